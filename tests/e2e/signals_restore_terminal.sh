#!/usr/bin/env bash
# SIGTERM, SIGHUP, SIGINT and SIGQUIT end the program with the terminal given back: echo and
# canonical input on again, the shell usable. SIGTERM during Play reaches the player too, and
# the program then ends the same way. A terminal smaller than 80x25 shows a notice until resized.
BIN=$1 SRC=$2
source "$SRC/tests/e2e/lib/common.bash"

start_shell "$WORK"
shell_pid=$(tmux display-message -p -t "$SESSION" '#{pane_pid}')

for sig in TERM HUP INT QUIT; do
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

# A player that stays until it is signalled; Play, then SIGTERM to the program.
mkdir -p "$WORK/play"
printf 'MOD,exec sleep 300,\r\n' >"$WORK/play/GLINTHB.CFG"
echo data >"$WORK/play/song.MOD"
keys "clear; cd $WORK/play" Enter
keys "$BIN" Enter
wait_for "Glintharbor"
pid=$(pgrep -P "$shell_pid" | head -n 1)
keys s M-p
wait_gone "Progress:"
poll pgrep -P "$pid" sleep >/dev/null || fail "the player did not start"
player=$(pgrep -P "$pid" sleep)
kill -TERM "$pid"
wait_exit "$player"
wait_exit "$pid"
keys "clear; stty -a | tr ' ' '\n' | grep -xE 'echo|icanon' | tr '\n' ' '; echo after-play" Enter
wait_for "after-play"
expect_screen "icanon echo after-play"
keys "cd $WORK" Enter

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
