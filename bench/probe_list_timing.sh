#!/usr/bin/env bash
# Times `glintharbor list --probe` against `glintharbor list` over a page-cached tree (default
# the game data packages' /usr/share/games, whose modules all load), with one job and with the
# default number of jobs; prints the best of RUNS each and the ratio.
# Usage: probe_list_timing.sh GLINTHARBOR [TREE] [RUNS]
set -euo pipefail
bin=$(realpath "$1")
tree=${2:-/usr/share/games}
runs=${3:-5}

best() {  # best wall time of RUNS runs of glintharbor with these arguments, in seconds
    local bestTime=
    for _ in $(seq "$runs"); do
        local start end t
        start=$(date +%s.%N)
        "$bin" "$@" "$tree" >/dev/null 2>&1 || true
        end=$(date +%s.%N)
        t=$(echo "$end - $start" | bc)
        if [ -z "$bestTime" ] || (($(echo "$t < $bestTime" | bc))); then bestTime=$t; fi
    done
    echo "$bestTime"
}

bytes=$(find "$tree" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
files=$(find "$tree" -type f | wc -l)
echo "tree: $tree, $files files, $((bytes / 1048576)) MiB"
find "$tree" -type f -print0 | xargs -0 cat >/dev/null  # into the page cache
"$bin" list --probe "$tree" 2>&1 >/dev/null | sed -n 2p
for jobs in 1 "$(nproc)"; do
    plain=$(best list -j "$jobs")
    probed=$(best list --probe -j "$jobs")
    printf 'jobs %-3s list %6.3f s  list --probe %6.3f s  ratio %.2f\n' "$jobs" "$plain" \
        "$probed" "$(echo "$probed / $plain" | bc -l)"
done
