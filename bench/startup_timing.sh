#!/usr/bin/env bash
# Times the real program from its start to the first frame on an 80x25 tmux pane, in a given
# directory (e.g. one of 100,000 files). Usage: startup_timing.sh GLINTHARBOR DIR [RUNS]
set -euo pipefail
bin=$(realpath "$1") dir=$2 runs=${3:-5}
export TMUX_TMPDIR=$(mktemp -d)
trap 'tmux kill-server 2>/dev/null; rm -rf "$TMUX_TMPDIR"' EXIT
for ((i = 0; i < runs; i++)); do
  start=$(date +%s%N)
  tmux -f /dev/null new-session -d -s t -x 80 -y 25 -c "$dir" "env TERM=screen LANG=C.UTF-8 $bin"
  until [[ "$(tmux capture-pane -p -t t 2>/dev/null)" == *"Progress:"* ]]; do :; done
  end=$(date +%s%N)
  echo "first frame after $(((end - start) / 1000000)) ms"
  tmux kill-server 2>/dev/null || true
  sleep 0.2
done
