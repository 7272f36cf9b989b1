#!/usr/bin/env bash
# Configures the source tree as on a machine without libopenmpt (pkg-config finds no
# libopenmpt.pc): the configuration must fail and name the package to install.
# Usage: configure_without_libopenmpt.sh SOURCE_DIR CMAKE GENERATOR CXX_COMPILER
set -euo pipefail
src=$1 cmake=$2 generator=$3 cxx=$4
work=$(mktemp -d /tmp/glint-configure-XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "---- configure output ----" >&2
  cat "$work/configure.txt" >&2
  exit 1
}

mkdir -p "$work/pc"
if PKG_CONFIG_LIBDIR="$work/pc" PKG_CONFIG_PATH= "$cmake" -S "$src" -B "$work/build" \
  -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" >"$work/configure.txt" 2>&1; then
  fail "the configuration succeeded without libopenmpt"
fi
# CMake wraps errors: compare with the lines joined.
said=$(tr -s ' \n' ' ' <"$work/configure.txt")
[[ "$said" == *"libopenmpt not found"* ]] || fail "the error does not say libopenmpt is missing"
[[ "$said" == *"apt-get install libopenmpt-dev"* ]] || fail "the error does not name the package"
echo "refused without libopenmpt, naming libopenmpt-dev"
