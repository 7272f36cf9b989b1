#!/usr/bin/env bash
# Builds Glintharbor and runs every test: unit, headless form tests and end-to-end runs in tmux
# (build/), the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer with
# warnings as errors (build-asan/), the tests of threaded code (the scan pass and the batch
# command) under ThreadSanitizer (build-tsan/),
# and the fuzz targets (build-fuzz/).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$top/scripts/ensure-packages.sh" cmake ninja-build g++ libncurses-dev libgtest-dev nettle-dev pkgconf libopenmpt-dev \
  nlohmann-json3-dev tmux file openmpt123 sound-icons clang
# Players that check the module builders, and game data packages with real MOD, S3M, XM and IT
# files for the formats tests (the small games among them share one set of SDL libraries).
"$top/scripts/ensure-packages.sh" xmp ironseed-data gl-117-data heroes-sound-tracks biniax2-data \
  ballz-data vor dodgindiamond2 vectoroids rockdodger

cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build"
ctest --test-dir "$top/build" --output-on-failure -j "$jobs"
"$top/scripts/skip-reasons.sh" "$top/build"

# A sanitizer build of one test program with clang (quicker to build than g++, and a second
# compiler's warnings): configure, build only that target, run its tests.
sanitized() {
  local dir=$1 sanitizers=$2 target=$3
  shift 3
  CXX=clang++ cmake -S "$top" -B "$top/$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS=-O1 -DGLINT_SANITIZE="$sanitizers" -DGLINT_WERROR=ON >/dev/null
  cmake --build "$top/$dir" --target "$target"
  "$@" ctest --test-dir "$top/$dir" --output-on-failure -j "$jobs"
  "$top/scripts/skip-reasons.sh" "$top/$dir"
}
sanitized build-asan address,undefined glint_tests
# ThreadSanitizer needs room in the address space that full randomisation may not leave; turn it
# off for the run where the system allows that.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then norandom=(setarch "$(uname -m)" -R); fi
sanitized build-tsan thread glint_thread_tests "${norandom[@]}"

# Fuzz targets, a few seconds each (a longer run: scripts/fuzz.sh SECONDS).
"$top/scripts/fuzz.sh" 5
