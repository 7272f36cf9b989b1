#!/usr/bin/env bash
# SIGTERM, SIGHUP and SIGINT end the program with the terminal given back: echo and canonical
# input on again, the shell usable. A terminal smaller than 80x25 shows a notice until resized.
BIN=$1 SRC=$2
source "$SRC/tests/e2e/lib/common.bash"

start_shell "$WORK"
shell_pid=$(tmux display-message -p -t "$SESSION" '#{pane_pid}')

for sig in TERM HUP INT; do
  keys "clear" Enter
  keys "$BIN" Enter
  wait_for "Glintharbor"
  pid=$(pgrep -P "$shell_pid" | head -n 1)
  [ -n "$pid" ] || fail "program not running"
  kill "-$sig" "$pid"
  wait_exit "$pid"
  keys "clear; stty -a | tr ' ' '\n' | grep -xE 'echo|icanon' | tr '\n' ' '; echo after-$sig" Enter
  wait_for "after-$sig"
  expect_screen "icanon echo after-$sig"
done

keys "clear" Enter
keys "$BIN" Enter
wait_for "Glintharbor"
tmux resize-window -t "$SESSION" -x 60 -y 20
wait_for "needs an 80x25 terminal"
tmux resize-window -t "$SESSION" -x 80 -y 25
wait_for "Progress:"
keys M-f x
wait_gone "Progress:"
keys "echo shell-\$((40 + 2))" Enter
wait_for "shell-42"
echo PASS
