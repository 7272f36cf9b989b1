#!/usr/bin/env bash
# As an ordinary user: starting in a directory that can be entered but not listed, and opening
# one that cannot be read, show the error prompt instead of ending the program. Ignore stays in
# the directory shown before, Retry asks again, Abort ends.
BIN=$1 SRC=$2
source "$SRC/tests/e2e/lib/common.bash"
source "$SRC/tests/e2e/lib/ordinary_user.bash"

top="$WORK/top"
mkdir -p "$top/listless" "$top/locked"
echo tune >"$top/listless/SONG.MOD"
echo tune >"$top/TOP.MOD"
allow_ordinary_user "$top"
if [ -n "$AS_USER" ]; then
  chown root "$top/listless" "$top/locked"  # not the user's: its mode bits apply
fi
chmod 711 "$top/listless"
chmod 700 "$top/locked"
[ -z "$AS_USER" ] && [ -r "$top/locked" ] && skip "permission bits do not stop the owner"

start_shell "$top/listless"
keys "clear; $AS_USER $BIN; echo status=\$?" Enter
wait_for "Permission denied"
expect_screen "Ignore"
expect_ordinary_user
keys i
wait_for "Progress:"
expect_cells 7 4 "Directory: ${top:0:21}"
expect_not_screen "SONG.MOD"

# Up to the parent, which lists; then down to the locked directory: listless, locked.
keys M-d Tab Up Enter  # the drive list, then the directory list after it
wait_for "TOP.MOD"
keys Down Down Enter
wait_for "Permission denied"
keys r
sleep 0.3
wait_for "Permission denied"
keys i
wait_gone "Permission denied"
expect_screen "TOP.MOD"
expect_not_screen "status="

keys Enter
wait_for "Permission denied"
keys a
wait_for "status=1"
expect_not_screen "Progress:"
echo PASS
