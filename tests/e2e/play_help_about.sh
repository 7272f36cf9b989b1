#!/usr/bin/env bash
# Play hands the terminal to a stand-in player that records its argument, and the main window
# comes back; a file name with shell metacharacters is passed as one argument and runs nothing
# else. Then the five Help pages in order, the About box and a placeholder button.
BIN=$1 SRC=$2
source "$SRC/tests/e2e/lib/common.bash"

dir="$WORK/play"
mkdir -p "$dir"
player="$WORK/player.sh"
cat >"$player" <<'SH'
#!/bin/sh
printf '%s\n' "$#" "$1" >"$(dirname "$0")/played.txt"
echo "stand-in player ran"
sleep 0.5
SH
chmod +x "$player"
printf 'MOD,"%s %%F",\r\n' "$player" >"$dir/GLINTHB.CFG"
name='a b;touch x.MOD'
echo data >"$dir/$name"

start_shell "$dir"
keys "$BIN" Enter
wait_for "Glintharbor"
keys a  # the file list has the focus: jump to "a b;touch x.MOD"
keys M-p
wait_for "Progress:" 5
sleep 0.8
[ -f "$WORK/played.txt" ] || fail "the player did not run"
[ "$(sed -n 1p "$WORK/played.txt")" = 1 ] || fail "the path was split into several arguments"
[ "$(sed -n 2p "$WORK/played.txt")" = "$dir/$name" ] || fail "wrong path: $(cat "$WORK/played.txt")"
[ ! -e "$dir/x.MOD" ] && [ ! -e "$dir/x" ] || fail "a command inside the file name ran"
expect_screen "Progress:"
expect_screen "a b;touch x.MOD"
expect_not_screen "stand-in player ran"

# Help: five pages, each closed with Enter, in order.
keys M-h
for page in 1 2 3 4 5; do
  wait_for "Help: Page $page/5"
  keys Enter
done
sleep 0.3
expect_not_screen "Help: Page"

keys M-f
keys a
wait_for "About"
expect_screen "Glintharbor version"
keys Enter
keys M-a  # Sample Rip
wait_for "This feature will be in Glintharbor 3.0."
keys Enter
expect_not_screen "This feature"
keys M-f x
keys "echo done" Enter
wait_for "done"
echo PASS
