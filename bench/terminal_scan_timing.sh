#!/usr/bin/env bash
# Times a scan pass in the real program at 80x25 in tmux: from pressing Scan to the first input
# box (the end of the pass). Compare with `scan_bench FILE --read-only-compare`.
# Usage: terminal_scan_timing.sh GLINTHARBOR FILE
set -euo pipefail
bin=$(realpath "$1") file=$(realpath -s "$2")
export TMUX_TMPDIR=$(mktemp -d)
trap 'tmux kill-server 2>/dev/null; rm -rf "$TMUX_TMPDIR"' EXIT
dir=$(dirname "$file") name=$(basename "$file")
tmux -f /dev/null new-session -d -s t -x 80 -y 25 -c "$dir" "env TERM=screen LANG=C.UTF-8 $bin"
sleep 0.5
tmux send-keys -t t -l "${name:0:1}"
sleep 0.3
start=$(date +%s.%N)
tmux send-keys -t t M-s
until [[ "$(tmux capture-pane -p -t t)" == *"Enter filename"* ]]; do sleep 0.005; done
end=$(date +%s.%N)
echo "scan pass in the terminal: $(echo "$end - $start" | bc) s"
