#!/usr/bin/env bash
# Custom Rip through the real program: the dialog, three fields typed, Extract, then the bytes
# compared with dd's copy of the same range and the status label read off the screen.
BIN=$1 SRC=$2
source "$SRC/tests/e2e/lib/common.bash"

dir="$WORK/rip"
mkdir -p "$dir"
head -c 100000 /dev/urandom >"$dir/source.bin"

start_shell "$dir"
keys "$BIN" Enter
wait_for "Glintharbor"
keys s  # the file list: source.bin
keys M-c
wait_for "Save ripped data to:"
expect_cells 7 14 "Save ripped data to:"
expect_cells 10 14 "Starting offset (0=first byte):"
expect_cells 13 34 "End offset:"
keys -l "part.bin"
keys Tab
keys -l "&H10"
keys M-e  # the end offset's label moves on to its field
keys -l "70015.5"
keys Enter
wait_for "Done extracting 70000 bytes"
expect_not_screen "Save ripped data to:"

dd if="$dir/source.bin" of="$WORK/expected.bin" bs=1 skip=16 count=70000 status=none
cmp "$dir/part.bin" "$WORK/expected.bin" || fail "the copy differs from dd's"

# The fields keep their text; an out-of-range last offset writes nothing.
keys M-c
wait_for "part.bin"
expect_screen "70015.5"
keys M-s M-e  # Alt+E is shared with Extract: from the first offset it reaches the last
keys End BSpace BSpace BSpace BSpace BSpace BSpace BSpace
keys -l "100000"
keys Enter
wait_for "Parameters are out of range, or input file is blank."
keys Enter
cmp -s "$dir/part.bin" "$WORK/expected.bin" || fail "the out-of-range Extract changed the output"
expect_screen "Done extracting 70000 bytes"
keys M-f x
echo PASS
