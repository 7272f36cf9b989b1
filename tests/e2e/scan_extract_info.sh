#!/usr/bin/env bash
# Scan a file holding a MOD, an S3M and a 669 among other data, save each module through the
# input boxes, and check that a real player library loads what was saved. Then the Information
# report of a MOD and of a 669 as the screen shows it.
BIN=$1 SRC=$2 FIXTURES=$3
source "$SRC/tests/e2e/lib/common.bash"

dir="$WORK/data"
"$FIXTURES" "$dir" >/dev/null
mkdir -p "$dir/out"

start_shell "$dir"
keys "$BIN" Enter
wait_for "Glintharbor"
# The file list has the focus at start; a letter jumps to the first name starting with it.
keys m
keys M-s
wait_for "Enter filename to save MOD #1 (TEST SONG) to, or click on"
expect_screen "Extract MOD"
keys -l "out/song"
keys Enter
wait_for "Enter filename to save S3M #2 (S3M FIXTURE) to, or click"
keys -l "out/tracker.s3m"
keys Enter
wait_for "Enter filename to save 669 #3 (DEMO 669 SONG) to, or click"
keys -l "out/c.669"
keys Enter
wait_for "Done"
expect_screen "██████████████████████████████ 100%"

[ -f "$dir/out/song.MOD" ] || fail "song.MOD not saved (the kind is the default extension)"
[ "$(stat -c %s "$dir/out/c.669")" = 8155 ] || fail "669 length"
cmp -s "$dir/out/c.669" "$dir/fixture.669" || fail "669 bytes differ from the fixture"
if command -v openmpt123 >/dev/null; then
  for f in song.MOD:mod tracker.s3m:s3m c.669:669; do
    name=${f%%:*} type=${f##*:}
    info=$(openmpt123 --info "$dir/out/$name" 2>&1 || true)
    grep -q "^Type.*: $type " <<<"$info" || fail "openmpt123 does not load $name as $type: $info"
  done
fi

# Information: back to the file list (Scan kept the focus), Alt+I reaches the button.
keys BTab BTab
keys Home
keys f
keys M-i Enter  # the letter is shared with the directory label: it moves the focus only
wait_for "Type: Composer 669 music module"
expect_screen " $dir/fixture.669 "
expect_screen "Size: 8155"
expect_screen "Title: DEMO 669 SONG"
keys Enter
keys BTab BTab BTab BTab BTab
keys Home
keys f
keys f
keys f
keys f
keys M-i Enter
wait_for "Type: 4-channel ProTracker music module"
expect_screen "Size: 3108"
expect_screen "Title: TEST SONG"
keys Enter
keys M-f x
echo PASS
