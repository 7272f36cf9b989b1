# Timing helpers the bench scripts source. A run is a child of the calling shell, so its CPU
# time (user + system, its own children's included) is what `times` adds while it runs.

# The CPU seconds of the children in one `times` listing (its second line).
cpuOf() {
    awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/)
        printf "%.3f\n", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$1"
}

# Prints the wall time and the CPU time of one run of "$@", in seconds. Nothing else is forked
# between the two listings of `times`, which the calling shell itself makes (a subshell's own
# children are none).
timed() {
    local before after start end
    before=$(mktemp)
    after=$(mktemp)
    times >"$before"
    start=${EPOCHREALTIME/,/.}
    "$@"
    end=${EPOCHREALTIME/,/.}
    times >"$after"
    echo "$(echo "$end - $start" | bc) $(echo "$(cpuOf "$after") - $(cpuOf "$before")" | bc)"
    rm -f "$before" "$after"
}

# Best and median of column $1 of standard input, with $2 decimals (default 3).
stats() {
    awk -v c="$1" '{ print $c }' | sort -g |
        awk -v d="${2:-3}" '{ v[NR] = $1 } END { printf "%.*f %.*f\n", d, v[1], d, v[int((NR + 1) / 2)] }'
}
