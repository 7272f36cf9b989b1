#!/usr/bin/env bash
# The program starts at 80x25 with its captions in place, a typed pattern narrows the file list,
# File, Exit leaves a working shell, and a malformed GLINTHB.CFG is reported on stderr.
BIN=$1 SRC=$2
source "$SRC/tests/e2e/lib/common.bash"

dir="$WORK/music"
mkdir -p "$dir/sub"
for f in SONG.MOD tune.s3m readme.txt; do echo "$f" >"$dir/$f"; done

start_shell "$dir"
keys "$BIN" Enter
wait_for "Glintharbor"
expect_cells 1 3 "File  Help"
expect_cells 3 4 "Drive:"
expect_cells 7 4 "Directory: ${dir:0:23}"
expect_cells 7 42 "Files:"
expect_cells 7 64 "*.*"
expect_cells 4 42 "Play"
expect_cells 4 48 "Scan"
expect_cells 4 54 "Sample Rip"
expect_cells 4 66 "Custom Rip"
expect_cells 17 4 "Progress:"
expect_cells 20 4 "Status:"
expect_cells 21 3 "(none)"
expect_cells 23 44 "Information"
expect_cells 23 67 "Convert"
expect_screen "readme.txt"

# The pattern field is last in tab order: Shift+Tab from the drive list reaches it.
keys M-d
keys BTab
keys End BSpace BSpace BSpace
expect_not_screen "SONG.MOD"
keys -l "*.MOD"
wait_for "SONG.MOD"
expect_not_screen "readme.txt"
expect_not_screen "tune.s3m"

keys M-f
wait_for "Scan Setup"
keys x
wait_gone "Progress:"
keys "echo shell-alive-\$?" Enter
wait_for "shell-alive-0"
expect_not_screen "Progress:"

# A file that vanished after it was listed: Information shows the error prompt; Abort ends the
# program at once and gives the terminal back.
keys "clear; $BIN; echo status=\$?" Enter
wait_for "Glintharbor"
keys r  # readme.txt
rm "$dir/readme.txt"
keys M-i Enter
wait_for "File not found"
expect_screen "Abort"
expect_screen "Retry"
expect_screen "Ignore"
keys a
wait_for "status=1"
expect_not_screen "Progress:"

# A GLINTHB.CFG whose fields do not make whole rows ends the program before the window shows.
printf 'MOD,player %%F\r\n' >"$dir/GLINTHB.CFG"
keys "clear; $BIN; echo status=\$?" Enter
wait_for "status="
expect_screen "glintharbor: GLINTHB.CFG: Input past end of file"
expect_screen "status=1"
echo "PASS"
