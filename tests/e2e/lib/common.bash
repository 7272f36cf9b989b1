# Shared helpers for the end-to-end runs: the real binary in a tmux pane of 80x25.
# Usage in a test: source this file, with BIN (the program) and SRC (the source tree) set.
set -euo pipefail
export LC_ALL=C.UTF-8  # character-wise ${line:col:len} on the captured screen

SESSION="glint-e2e-$$-$RANDOM"
WORK=$(mktemp -d /tmp/glint-e2e-XXXXXX)
export TMUX_TMPDIR="$WORK"  # a private tmux server for this test

cleanup() {
  tmux kill-server 2>/dev/null || true
  sleep 0.2
  rm -rf "$WORK" 2>/dev/null || true
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "---- screen ----" >&2
  screen >&2 || true
  exit 1
}

# Starts a plain shell in an 80x25 pane, in directory $1.
start_shell() {
  tmux -f /dev/null new-session -d -s "$SESSION" -x 80 -y 25 -c "$1" \
    env -i PATH="$PATH" HOME="$WORK" TERM=screen LANG=C.UTF-8 PS1='$ ' bash --norc --noprofile
  tmux set-option -t "$SESSION" status off >/dev/null
  sleep 0.3
}

keys() { tmux send-keys -t "$SESSION" "$@"; sleep 0.25; }
screen() { tmux capture-pane -p -t "$SESSION"; }

# Waits until the screen shows the text $1 (up to $2 seconds, default 10).
wait_for() {
  local text=$1 limit=${2:-10} i
  for ((i = 0; i < limit * 10; i++)); do
    [[ "$(screen)" == *"$text"* ]] && return 0
    sleep 0.1
  done
  fail "screen never showed: $text"
}

# The text of screen row $1 (0-based) from column $2, $3 cells long.
cells() {
  local line
  line=$(screen | sed -n "$(($1 + 1))p")
  printf '%s' "${line:$2:$3}"
}

expect_cells() {
  local got
  got=$(cells "$1" "$2" "${#3}")
  [ "$got" = "$3" ] || fail "row $1 col $2: expected '$3', got '$got'"
}

expect_screen() { [[ "$(screen)" == *"$1"* ]] || fail "screen does not show: $1"; }
expect_not_screen() { [[ "$(screen)" != *"$1"* ]] || fail "screen still shows: $1"; }
