#!/usr/bin/env bash
# `glintharbor list -j N` beside the floor a parallel tool should reach: N readers of the same
# page-cached bytes on the same N cores, each run a fresh process as a user starts it. For a
# tree the readers are `xargs -P N cat`; for one file, N `dd`s reading disjoint ranges of it.
# Rounds are interleaved (list, floor, list, floor ...) so that a machine whose speed drifts
# treats both alike; prints best and median of each, their ratios, and list's peak RSS; then the
# same for CPU time (user + system, the readers' summed), which a busy machine disturbs less.
# GLINTHARBOR may name several binaries, separated by ':' (a build before and after a change):
# each round then runs each of them in turn, and each gets its line.
# Usage: [FIRST_CPU=C] [ROUNDS=R] batch_floor.sh GLINTHARBOR PATH [CORES...] [-- LIST OPTIONS]
#   e.g. batch_floor.sh build/glintharbor /usr/lib 2 6
#        batch_floor.sh build/glintharbor big.img 2 -- --kinds mod,s3m
#        batch_floor.sh old/glintharbor:build/glintharbor big.img 2 6
set -euo pipefail
. "$(dirname "$0")/timing.sh"
IFS=: read -r -a bins <<<"$1"
for i in "${!bins[@]}"; do bins[i]=$(realpath "${bins[i]}"); done
target=$2
shift 2
cores=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    cores+=("$1")
    shift
done
[ "${1:-}" = "--" ] && shift
extra=("$@")
[ ${#cores[@]} -eq 0 ] && cores=(2 "$(nproc)")
rounds=${ROUNDS:-7}
# The N cores of a run: FIRST_CPU (default 0) and the N - 1 after it, the same for both sides.
first_cpu=${FIRST_CPU:-0}
cpus() { echo "$first_cpu-$((first_cpu + $1 - 1))"; }

if [ -d "$target" ]; then
    bytes=$(find "$target" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%.0f\n", s }')
    files=$(find "$target" -type f | wc -l)
    echo "tree: $target, $files files, $((bytes / 1048576)) MiB"
    warm() { find "$target" -type f -print0 | xargs -0 cat >/dev/null 2>&1 || true; }
else
    bytes=$(stat -c %s "$target")
    echo "file: $target, $((bytes / 1048576)) MiB"
    warm() { cat "$target" >/dev/null; }
fi
warm
warm

# N readers of the same bytes on the cores 0..N-1.
floor() {
    local n=$1
    if [ -d "$target" ]; then
        find "$target" -type f -print0 |
            taskset -c "$(cpus "$n")" xargs -0 -P "$n" -n 64 cat >/dev/null 2>&1 || true
    else
        local part=$(((bytes + n - 1) / n)) i
        for ((i = 0; i < n; i++)); do
            taskset -c "$(cpus "$n")" dd if="$target" of=/dev/null bs=1M iflag=skip_bytes,count_bytes \
                skip=$((i * part)) count="$part" status=none &
        done
        wait
    fi
}

list() {  # N, the binary
    local n=$1 bin=$2
    /usr/bin/time -f '%M' -o /tmp/batch_floor.rss taskset -c "$(cpus "$n")" \
        "$bin" list -q -j "$n" "${extra[@]}" "$target" >/dev/null 2>&1 || true
}

for n in "${cores[@]}"; do
    : >/tmp/batch_floor.floor
    rss=()
    for b in "${!bins[@]}"; do
        : >"/tmp/batch_floor.list$b"
        rss[b]=0
    done
    for ((r = 0; r < rounds; r++)); do
        for b in "${!bins[@]}"; do
            timed list "$n" "${bins[b]}" >>"/tmp/batch_floor.list$b"
            rss[b]=$(($(cat /tmp/batch_floor.rss) > rss[b] ? $(cat /tmp/batch_floor.rss) : rss[b]))
        done
        timed floor "$n" >>/tmp/batch_floor.floor
    done
    read -r fb fm < <(stats 1 </tmp/batch_floor.floor)
    read -r fcb fcm < <(stats 2 </tmp/batch_floor.floor)
    for b in "${!bins[@]}"; do
        read -r lb lm < <(stats 1 <"/tmp/batch_floor.list$b")
        read -r lcb lcm < <(stats 2 <"/tmp/batch_floor.list$b")
        [ ${#bins[@]} -gt 1 ] && echo "${bins[b]}"
        printf 'cores %-3s list %7.3f / %7.3f s   %d readers %7.3f / %7.3f s   ratio %.2f / %.2f   peak RSS %d MiB\n' \
            "$n" "$lb" "$lm" "$n" "$fb" "$fm" "$(echo "$lb / $fb" | bc -l)" "$(echo "$lm / $fm" | bc -l)" \
            $((rss[b] / 1024))
        printf '    CPU  list %7.3f / %7.3f s   %d readers %7.3f / %7.3f s   ratio %.2f / %.2f\n' \
            "$lcb" "$lcm" "$n" "$fcb" "$fcm" "$(echo "$lcb / $fcb" | bc -l)" "$(echo "$lcm / $fcm" | bc -l)"
    done
done
