#!/usr/bin/env bash
# While the terminal is smaller than 80x25 only the size notice shows and no key acts: Alt+P
# (Play and its warning box) and Alt+F X (Exit) typed then do nothing once the screen fits again.
# Run as an ordinary user.
BIN=$1 SRC=$2
source "$SRC/tests/e2e/lib/common.bash"
source "$SRC/tests/e2e/lib/ordinary_user.bash"

dir="$WORK/music"
mkdir -p "$dir"
echo tune >"$dir/SONG.MOD"
allow_ordinary_user "$dir"

start_shell "$dir"
keys "clear; $AS_USER $BIN; echo status=\$?" Enter
wait_for "Progress:"
expect_ordinary_user

# Each key typed while small is checked on its own: a box opened by one would swallow the next.
# Back at full size, Alt+F opening the File menu shows that no box took the keys.
tmux resize-window -t "$SESSION" -x 60 -y 20
wait_for "needs an 80x25 terminal"
keys M-p
sleep 0.5  # read while small
tmux resize-window -t "$SESSION" -x 80 -y 25
wait_for "Progress:"
keys M-f
wait_for "Scan Setup"
expect_not_screen "Cannot play"
keys Escape
wait_gone "Scan Setup"

tmux resize-window -t "$SESSION" -x 60 -y 20
wait_for "needs an 80x25 terminal"
keys M-f x
sleep 0.5
tmux resize-window -t "$SESSION" -x 80 -y 25
wait_for "Progress:"
keys M-f
wait_for "Scan Setup"
expect_not_screen "status="
keys Escape
wait_gone "Scan Setup"

# Keys act again at full size.
keys M-p
wait_for "Cannot play"
keys Enter
wait_gone "Cannot play"
keys M-f
wait_for "Scan Setup"
keys x
wait_for "status=0"
echo PASS
