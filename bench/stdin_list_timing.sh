#!/usr/bin/env bash
# Times `glintharbor list -` over a list on standard input whose first path is LENGTH bytes with
# no separator, followed by a real one; prints the wall time and the largest resident size.
# Reading the list should take time in proportion to its length, and memory bounded by the
# longest path the system takes.
# Usage: stdin_list_timing.sh GLINTHARBOR [LENGTH]
set -euo pipefail
bin=$(realpath "$1")
length=${2:-300000000}

{
    head -c "$length" /dev/zero | tr '\0' a
    printf '\n%s\n' "$bin"
} | /usr/bin/time -f "path of $length bytes: %e s, %M KiB largest resident size" \
    "$bin" list - 2>&1 >/dev/null | grep -v -e '^glintharbor: ' -e '^Command exited' || true
