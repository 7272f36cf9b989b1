#!/usr/bin/env bash
# The interactive scan pass as the first pass of a fresh process, beside N fresh `dd` readers of
# disjoint ranges of the same page-cached file on the same N cores (the floor). The pass is timed
# inside the process (`scan_bench --time`: from the start of ScanPass to its end, as from
# pressing Scan to the first input box); the whole process's wall time is shown too. Rounds are
# interleaved (pass, floor, pass, floor ...); prints best and median of each and their ratios.
# SCAN_BENCH may name several binaries, separated by ':': each round runs each of them in turn.
# Usage: [FIRST_CPU=C] [ROUNDS=R] scan_floor.sh SCAN_BENCH FILE [CORES...]
#   e.g. scan_floor.sh build/bench/scan_bench big.bin 2 6
#        scan_floor.sh old/scan_bench:build/bench/scan_bench big.bin 2 6
set -euo pipefail
IFS=: read -r -a benches <<<"$1"
for i in "${!benches[@]}"; do benches[i]=$(realpath "${benches[i]}"); done
target=$2
shift 2
cores=("$@")
[ ${#cores[@]} -eq 0 ] && cores=(2 "$(nproc)")
rounds=${ROUNDS:-9}
# The N cores of a run: FIRST_CPU (default 0) and the N - 1 after it, the same for both sides.
first_cpu=${FIRST_CPU:-0}
cpus() { echo "$first_cpu-$((first_cpu + $1 - 1))"; }
bytes=$(stat -c %s "$target")
echo "file: $target, $((bytes / 1048576)) MiB"
cat "$target" >/dev/null
cat "$target" >/dev/null

floor() {
    local n=$1 part=$(((bytes + $1 - 1) / $1)) i
    for ((i = 0; i < n; i++)); do
        taskset -c "$(cpus "$n")" dd if="$target" of=/dev/null bs=1M iflag=skip_bytes,count_bytes \
            skip=$((i * part)) count="$part" status=none &
    done
    wait
}

now() { date +%s.%N; }

stats() {  # best and median of the numbers on standard input
    sort -g | awk '{ v[NR] = $1 } END { printf "%.3f %.3f\n", v[1], v[int((NR + 1) / 2)] }'
}

for n in "${cores[@]}"; do
    : >/tmp/scan_floor.floor
    for b in "${!benches[@]}"; do
        : >"/tmp/scan_floor.pass$b"
        : >"/tmp/scan_floor.process$b"
    done
    for ((r = 0; r < rounds; r++)); do
        for b in "${!benches[@]}"; do
            start=$(now)
            taskset -c "$(cpus "$n")" "${benches[b]}" "$target" --scan-only --time --repeat 1 \
                --threads "$n" 2>/tmp/scan_floor.err >/dev/null
            end=$(now)
            echo "$end - $start" | bc >>"/tmp/scan_floor.process$b"
            sed -n 's/^scan pass 1: \([0-9.]*\) s$/\1/p' /tmp/scan_floor.err >>"/tmp/scan_floor.pass$b"
        done
        start=$(now)
        floor "$n"
        end=$(now)
        echo "$end - $start" | bc >>/tmp/scan_floor.floor
    done
    read -r fb fm < <(stats </tmp/scan_floor.floor)
    for b in "${!benches[@]}"; do
        read -r pb pm < <(stats <"/tmp/scan_floor.pass$b")
        read -r wb wm < <(stats <"/tmp/scan_floor.process$b")
        [ ${#benches[@]} -gt 1 ] && echo "${benches[b]}"
        printf 'cores %-3s first pass %6.3f / %6.3f s (process %6.3f / %6.3f)   %d readers %6.3f / %6.3f s   ratio %.2f / %.2f\n' \
            "$n" "$pb" "$pm" "$wb" "$wm" "$n" "$fb" "$fm" "$(echo "$pb / $fb" | bc -l)" "$(echo "$pm / $fm" | bc -l)"
    done
done
