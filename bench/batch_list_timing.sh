#!/usr/bin/env bash
# Times `glintharbor list` over a page-cached directory tree against `cat` of the same files to
# /dev/null, on two cores (taskset -c 0,1) and on all cores; prints the best of RUNS each and
# the ratio. The tree defaults to the machine's shared libraries (many files, real binary data).
# Usage: batch_list_timing.sh GLINTHARBOR [TREE] [RUNS]
set -euo pipefail
bin=$(realpath "$1")
tree=${2:-/usr/lib/x86_64-linux-gnu}
runs=${3:-5}
all="0-$(($(nproc) - 1))"

catTree() { find "$tree" -type f -print0 | xargs -0 cat >/dev/null; }
listTree() { "$bin" list "$tree" >/dev/null 2>&1 || true; }

best() {  # best wall time of RUNS runs of the command, in seconds
    local cores=$1
    shift
    local bestTime=
    for _ in $(seq "$runs"); do
        local start end t
        start=$(date +%s.%N)
        taskset -c "$cores" bash -c "$(declare -f "$@"); tree='$tree' bin='$bin' $*"
        end=$(date +%s.%N)
        t=$(echo "$end - $start" | bc)
        if [ -z "$bestTime" ] || (($(echo "$t < $bestTime" | bc))); then bestTime=$t; fi
    done
    echo "$bestTime"
}

bytes=$(find "$tree" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%.0f\n", s }')
files=$(find "$tree" -type f | wc -l)
echo "tree: $tree, $files files, $((bytes / 1048576)) MiB"
catTree
catTree  # into the page cache
"$bin" list "$tree" 2>&1 >/dev/null | tail -2
for cores in 0,1 "$all"; do
    c=$(best "$cores" catTree)
    g=$(best "$cores" listTree)
    printf 'cores %-6s cat %6.3f s  glintharbor list %6.3f s  ratio %.2f\n' "$cores" "$c" "$g" \
        "$(echo "$g / $c" | bc -l)"
done
