#!/usr/bin/env bash
# The batch command in a terminal: its progress bar shows on stderr while it runs, the table and
# the summary that follow leave no trace of it, paths typed at the terminal after "-" are read
# without a bar, no PATH at the terminal is a usage error, and the full-screen program never
# appears.
BIN=$1 SRC=$2 FIXTURES=$3
source "$SRC/tests/e2e/lib/common.bash"

dir="$WORK/games"
mkdir -p "$dir"
"$FIXTURES" "$dir" >/dev/null

start_shell "$dir"
# The path list arrives slowly through a pipe: the run waits, with its bar drawn.
keys "(echo all_kinds.bin; sleep 2) | $BIN list" Enter
wait_for "[????????????????????????] 34.1 KiB"
lacks "Glintharbor" || fail "the batch command drew the screen"
wait_for "1 file, "
expect_screen "OFFSET   KIND     LENGTH VERDICT"
expect_screen "S3M FIXTURE"
expect_screen "0 errors"
expect_not_screen "[????"
keys "clear" Enter
wait_gone "OFFSET"
# No PATH with the terminal on standard input: the usage error says how to give paths instead
# of waiting for them.
keys "$BIN list --kinds mod; echo status=\$?" Enter
wait_for "no PATH given: name files or directories"
wait_for "status=2"
keys "clear" Enter
wait_gone "status=2"
# Paths typed at the terminal after "-": no bar between the typed lines.
keys "$BIN list --kinds mod -" Enter
sleep 0.3
keys -l "mod_s3m_669.bin"
keys Enter C-d
wait_for "by kind: MOD 1"
expect_not_screen "[????"
# A usage error: message, hint, status 2.
keys "$BIN list --kinds wav; echo status=\$?" Enter
wait_for "unknown kind 'wav'"
wait_for "status=2"
