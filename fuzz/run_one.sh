#!/usr/bin/env bash
# Runs one fuzz target for a number of seconds on a scratch copy of its seed corpus, so the
# committed corpus only changes when someone means it to. Fails on a crash, hang or leak, and on
# an input that takes longer than TIMEOUT seconds (default 2): the work of an examination is
# bounded by its input, so a slow input is a finding.
#   run_one.sh TARGET SEEDS SECONDS [TIMEOUT]
set -euo pipefail
target=$1 seeds=$2 seconds=$3 timeout=${4:-2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/artifacts"
[ -d "$seeds" ] && cp -r "$seeds/." "$work/corpus/"
"$target" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 \
  -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$work/corpus" 2>"$work/log" || {
  tail -40 "$work/log" >&2
  for f in "$work/artifacts"/*; do [ -e "$f" ] && echo "input: $(xxd -p "$f" | head -c 400)" >&2; done
  exit 1
}
grep -E '^stat::number_of_executed_units' "$work/log" || true
