#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for SECONDS (default 60)
# on a copy of its seed corpus; an input that takes longer than TIMEOUT seconds (default 2) is a
# finding. One target by hand: build-fuzz/fuzz/NAME_fuzz -timeout=2 fuzz/corpus/NAME
#   scripts/fuzz.sh [SECONDS [TIMEOUT]]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
timeout=${2:-2}
"$top/scripts/ensure-packages.sh" cmake ninja-build clang libncurses-dev nettle-dev
CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGLINT_FUZZ=ON -DGLINT_FUZZ_SECONDS="$seconds" -DGLINT_FUZZ_TIMEOUT="$timeout" >/dev/null
cmake --build "$top/build-fuzz"
cd "$top/build-fuzz" && ctest --output-on-failure -j "$(nproc)"
