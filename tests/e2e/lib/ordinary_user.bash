# Runs the program as an ordinary user: permission bits only stop a user that is not root.
# Sets AS_USER to the command prefix ("" when the tests already run unprivileged); when the tests
# run as root and cannot drop privileges, the test is skipped with the reason printed.
skip() {
  echo "SKIPPED: $*"
  exit 77
}

AS_USER=""
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || skip "running as root and setpriv(1) is missing"
  id nobody >/dev/null 2>&1 || skip "running as root and there is no user nobody"
  AS_USER="setpriv --reuid=nobody --regid=$(id -g nobody) --clear-groups"
fi

# Lets the ordinary user reach $1 (and the test's scratch directory above it) and the program.
allow_ordinary_user() {
  [ -z "$AS_USER" ] && return 0
  chmod 755 "$WORK"
  chown -R nobody "$1"
  $AS_USER test -x "$BIN" || skip "user nobody cannot run $BIN"
}

# Fails unless the program runs as the ordinary user.
expect_ordinary_user() {
  [ -z "$AS_USER" ] && return 0
  pgrep -u nobody -x glintharbor >/dev/null || fail "the program does not run as nobody"
}
