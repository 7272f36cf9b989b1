#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for SECONDS (default 60)
# on a copy of its seed corpus. One target by hand: build-fuzz/fuzz/NAME_fuzz fuzz/corpus/NAME
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
"$top/scripts/ensure-packages.sh" cmake ninja-build clang libncurses-dev nettle-dev
CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGLINT_FUZZ=ON -DGLINT_FUZZ_SECONDS="$seconds" >/dev/null
cmake --build "$top/build-fuzz"
cd "$top/build-fuzz" && ctest --output-on-failure -j "$(nproc)"
