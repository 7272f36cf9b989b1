# Shared helpers for the end-to-end runs: the real binary in a tmux pane of 80x25.
# Usage in a test: source this file, with BIN (the program) and SRC (the source tree) set.
# Keys are sent without pausing: the program reads them in order. Every check polls the screen
# until it holds (or a time limit passes), so no step depends on how fast the machine is.
set -euo pipefail
export LC_ALL=C.UTF-8  # character-wise ${line:col:len} on the captured screen

SESSION="glint-e2e-$$-$RANDOM"
WORK=$(mktemp -d /tmp/glint-e2e-XXXXXX)
export TMUX_TMPDIR="$WORK"  # a private tmux server for this test
LIMIT=${GLINT_E2E_LIMIT:-20}  # seconds any one check may wait

cleanup() {
  tmux kill-server 2>/dev/null || true
  rm -rf "$WORK" 2>/dev/null || true
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "---- screen ----" >&2
  screen >&2 || true
  exit 1
}

keys() { tmux send-keys -t "$SESSION" "$@"; }
screen() { tmux capture-pane -p -t "$SESSION"; }

# Polls the command "$@" until it succeeds; false after $LIMIT seconds.
poll() {
  local deadline=$((SECONDS + LIMIT))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

shows() { [[ "$(screen)" == *"$1"* ]]; }
lacks() { [[ "$(screen)" != *"$1"* ]]; }

# The text of screen row $1 (0-based) from column $2, $3 cells long.
cells() {
  local line
  line=$(screen | sed -n "$(($1 + 1))p")
  printf '%s' "${line:$2:$3}"
}
cells_are() { [ "$(cells "$1" "$2" "${#3}")" = "$3" ]; }

# Starts a plain shell in an 80x25 pane, in directory $1, and waits for its prompt.
start_shell() {
  tmux -f /dev/null new-session -d -s "$SESSION" -x 80 -y 25 -c "$1" \
    env -i PATH="$PATH" HOME="$WORK" TERM=screen LANG=C.UTF-8 PS1='$ ' bash --norc --noprofile
  tmux set-option -t "$SESSION" status off >/dev/null
  poll shows '$' || fail "no shell prompt"  # capture-pane drops the trailing blank
}

# Waits until the screen shows / no longer shows the text $1.
wait_for() { poll shows "$1" || fail "screen never showed: $1"; }
wait_gone() { poll lacks "$1" || fail "screen still shows: $1"; }
expect_screen() { wait_for "$1"; }
expect_not_screen() { wait_gone "$1"; }

# Waits until row $1 from column $2 reads $3.
expect_cells() {
  poll cells_are "$1" "$2" "$3" || fail "row $1 col $2: expected '$3', got '$(cells "$1" "$2" "${#3}")'"
}

# Waits until the file $1 exists / the process $1 has ended.
wait_file() { poll test -e "$1" || fail "no file $1"; }
gone() { ! kill -0 "$1" 2>/dev/null; }
wait_exit() { poll gone "$1" || fail "process $1 still running"; }
