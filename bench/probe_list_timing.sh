#!/usr/bin/env bash
# Times `glintharbor list --probe` against `glintharbor list` over a page-cached tree (default
# the game data packages' /usr/share/games, whose modules all load), each round a fresh process
# pinned with taskset to the cores 0..N-1 and run with -j N. Rounds are interleaved (list,
# list --probe, list, ...) so that a machine whose speed drifts treats both alike; prints best
# and median of each and the ratio of probed to plain, in wall time and in CPU time (user +
# system, which a busy machine disturbs less). With OTHER=BINARY, that binary's two
# runs join every round too (e.g. the build before a change), so both are timed alike.
# Usage: [ROUNDS=R] [OTHER=BINARY] probe_list_timing.sh GLINTHARBOR [TREE] [CORES...]
#   e.g. ROUNDS=15 probe_list_timing.sh build/glintharbor /usr/share/games 2 6
set -euo pipefail
. "$(dirname "$0")/timing.sh"
bin=$(realpath "$1")
tree=${2:-/usr/share/games}
shift $(($# >= 2 ? 2 : 1))
cores=("$@")
[ ${#cores[@]} -eq 0 ] && cores=(2 6)
rounds=${ROUNDS:-9}
binaries=("$bin")
[ -n "${OTHER:-}" ] && binaries+=("$(realpath "$OTHER")")

bytes=$(find "$tree" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%.0f\n", s }')
files=$(find "$tree" -type f | wc -l)
echo "tree: $tree, $files files, $((bytes / 1048576)) MiB, $rounds rounds"
find "$tree" -type f -print0 | xargs -0 cat >/dev/null 2>&1 || true  # into the page cache
"$bin" list --probe "$tree" 2>&1 >/dev/null | sed -n 1p

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

quietly() { "$@" >/dev/null 2>&1 || true; }  # a run whose output and status do not count

for n in "${cores[@]}"; do
    pin=(taskset -c "0-$((n - 1))")
    for ((r = 0; r < rounds; r++)); do
        for b in "${!binaries[@]}"; do
            timed quietly "${pin[@]}" "${binaries[$b]}" list -q -j "$n" "$tree" >>"$work/plain.$b"
            timed quietly "${pin[@]}" "${binaries[$b]}" list -q --probe -j "$n" "$tree" >>"$work/probe.$b"
        done
    done
    for b in "${!binaries[@]}"; do
        read -r pb pm < <(stats 1 4 <"$work/plain.$b")
        read -r qb qm < <(stats 1 4 <"$work/probe.$b")
        read -r pcb pcm < <(stats 2 4 <"$work/plain.$b")
        read -r qcb qcm < <(stats 2 4 <"$work/probe.$b")
        printf '%s  cores %-2s list %.4f / %.4f s  list --probe %.4f / %.4f s  ratio %.2f / %.2f (best / median)\n' \
            "$(basename "${binaries[$b]}")" "$n" "$pb" "$pm" "$qb" "$qm" \
            "$(echo "$qb / $pb" | bc -l)" "$(echo "$qm / $pm" | bc -l)"
        printf '%s  cores %-2s CPU  list %.4f / %.4f s  list --probe %.4f / %.4f s  ratio %.2f / %.2f\n' \
            "$(basename "${binaries[$b]}")" "$n" "$pcb" "$pcm" "$qcb" "$qcm" \
            "$(echo "$qcb / $pcb" | bc -l)" "$(echo "$qcm / $pcm" | bc -l)"
        rm -f "$work/plain.$b" "$work/probe.$b"
    done
done
