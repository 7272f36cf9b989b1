#!/usr/bin/env bash
# Prints each test that the last CTest run in build directory $1 skipped, with the reason the
# test gave: ctest itself only lists the names.
set -euo pipefail
log="$1/Testing/Temporary/LastTest.log"
[ -f "$log" ] || exit 0
awk '
  /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); sub(/  # GetParam.*/, ""); name = $0; next }
  /: Skipped$/ { reading = 1; reason = ""; next }
  reading && /^\[  SKIPPED \]/ { print "skipped: " name ": " reason; reading = 0; next }
  reading { reason = reason (reason == "" ? "" : " ") $0; next }
  /^SKIPPED: / { sub(/^SKIPPED: /, ""); print "skipped: " name ": " $0 }
' "$log"
