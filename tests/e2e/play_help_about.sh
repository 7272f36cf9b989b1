#!/usr/bin/env bash
# Play hands the terminal to a stand-in player that records its argument, and the main window
# comes back; a file name with shell metacharacters is passed as one argument and runs nothing
# else, also where GLINTHB.CFG puts quotes around %F. Then the five Help pages in order, the
# About box and a placeholder button.
BIN=$1 SRC=$2
source "$SRC/tests/e2e/lib/common.bash"

dir="$WORK/play"
mkdir -p "$dir"
player="$WORK/player.sh"
cat >"$player" <<'SH'
#!/bin/sh
printf '%s\n' "$#" "$1" >"$(dirname "$0")/played.txt"
echo "stand-in player ran"
# Stays until the test has seen its output.
while [ ! -e "$(dirname "$0")/go" ]; do sleep 0.05; done
SH
chmod +x "$player"
# The second row quotes %F as DOS users do; the name must still not run anything.
printf 'MOD,"%s %%F",\r\nmod,echo "%%F" >> played.txt,x\r\n' "$player" >"$dir/GLINTHB.CFG"
quoted='$(touch PWNED).mod'
echo data >"$dir/$quoted"
name='a b;touch x.MOD'
echo data >"$dir/$name"

start_shell "$dir"
keys "$BIN" Enter
wait_for "Glintharbor"
keys a  # the file list has the focus: jump to "a b;touch x.MOD"
keys M-p
wait_for "stand-in player ran"
wait_gone "Progress:"
[ -f "$WORK/played.txt" ] || fail "the player did not run"
[ "$(sed -n 1p "$WORK/played.txt")" = 1 ] || fail "the path was split into several arguments"
[ "$(sed -n 2p "$WORK/played.txt")" = "$dir/$name" ] || fail "wrong path: $(cat "$WORK/played.txt")"
[ ! -e "$dir/x.MOD" ] && [ ! -e "$dir/x" ] || fail "a command inside the file name ran"
touch "$WORK/go"
expect_screen "Progress:"
expect_screen "a b;touch x.MOD"
expect_not_screen "stand-in player ran"


# Help: five pages, each closed with Enter, in order.
keys M-h
for page in 1 2 3 4 5; do
  wait_for "Help: Page $page/5"
  keys Enter
  wait_gone "Help: Page $page/5"
done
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
wait_gone "Progress:"
keys "echo shell-\$((40 + 2))" Enter
wait_for "shell-42"

# Again, for the row that quotes %F.
keys "clear; $BIN" Enter
wait_for "Glintharbor"
keys Home  # "$(touch PWNED).mod" sorts first
keys M-p
wait_file "$dir/played.txt"
expect_screen "Progress:"
[ "$(cat "$dir/played.txt")" = "$dir/$quoted" ] || fail "echo got: $(cat "$dir/played.txt")"
[ ! -e "$dir/PWNED" ] || fail "a command inside the file name ran"
keys M-f x
wait_gone "Progress:"
echo PASS
