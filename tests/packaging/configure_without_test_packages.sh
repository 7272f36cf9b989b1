#!/usr/bin/env bash
# Configures the source tree as on a machine without GoogleTest and nlohmann-json: the
# configuration must succeed, say which packages the unit tests need, and generate the program
# and its installation without the unit-test program.
# Usage: configure_without_test_packages.sh SOURCE_DIR CMAKE GENERATOR CXX_COMPILER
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

# The targets of the configuration come back from CMake's file API.
mkdir -p "$work/build/.cmake/api/v1/query"
touch "$work/build/.cmake/api/v1/query/codemodel-v2"
"$cmake" -S "$src" -B "$work/build" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON \
  >"$work/configure.txt" 2>&1 || fail "the configuration failed"
# CMake wraps warnings: compare with the lines joined.
said=$(tr -s ' \n' ' ' <"$work/configure.txt")
[[ "$said" == *"GoogleTest and nlohmann-json not found: the unit tests (glint_tests) are not built"* ]] ||
  fail "no warning that the unit tests are left out"
[[ "$said" == *"apt-get install libgtest-dev nlohmann-json3-dev"* ]] ||
  fail "the warning does not name the packages"

targets=$(ls "$work/build/.cmake/api/v1/reply")
grep -q '^target-glintharbor-' <<<"$targets" || fail "no glintharbor target"
! grep -q '^target-glint_tests-' <<<"$targets" || fail "the unit-test program is still a target"
grep -q 'bin/glintharbor' "$work/build/cmake_install.cmake" || fail "the program is not installed"
grep -q 'man1' "$work/build/cmake_install.cmake" || fail "the man page is not installed"
echo "configured without the test packages: program and man page, no unit tests"
