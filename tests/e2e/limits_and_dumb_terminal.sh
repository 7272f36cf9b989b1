#!/usr/bin/env bash
# A terminal that cannot position the cursor is refused with one line, the terminal untouched.
# Under a file-size limit a write past it fails as "Disk full" in the error prompt, and the
# program goes on; the status then says the copy had errors.
BIN=$1 SRC=$2
source "$SRC/tests/e2e/lib/common.bash"

dir="$WORK/limits"
mkdir -p "$dir"
head -c 5000 /dev/urandom >"$dir/source.bin"
start_shell "$dir"

keys "clear; TERM=dumb $BIN; echo status=\$?" Enter
wait_for "status="
expect_screen "glintharbor: terminal type 'dumb' cannot position the cursor"
expect_screen "status=1"
expect_not_screen "Progress:"

# ulimit -f counts 1024-byte blocks: 2 allow 2048 bytes of the 5000.
keys "clear; (ulimit -f 2; exec $BIN); echo status=\$?" Enter
wait_for "Glintharbor"
keys s  # source.bin
keys M-c
wait_for "Save ripped data to:"
keys -l "part.bin"
keys Tab
keys -l "0"
keys M-e
keys -l "4999"
keys Enter
wait_for "Disk full"
expect_screen "Ignore"
keys i
wait_for "Done extracting 5000 bytes (with err"  # the 36-cell status line clips the rest
[ "$(stat -c %s "$dir/part.bin")" = 2048 ] || fail "part.bin: $(stat -c %s "$dir/part.bin") bytes"
cmp -n 2048 "$dir/part.bin" "$dir/source.bin" || fail "the written part differs"
keys M-f x
wait_for "status=0"
keys "clear; stty -a | tr ' ' '\n' | grep -xE 'echo|icanon' | tr '\n' ' '; echo after" Enter
expect_screen "icanon echo after"
echo PASS
