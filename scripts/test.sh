#!/usr/bin/env bash
# Builds Glintharbor and runs every test: unit, headless form tests and end-to-end runs in tmux.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/ensure-packages.sh" cmake ninja-build g++ libncurses-dev libgtest-dev tmux file \
  openmpt123 sound-icons clang
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build"
cd "$top/build" && ctest --output-on-failure -j "$(nproc)"
# Fuzz targets, a few seconds each (a longer run: scripts/fuzz.sh SECONDS).
"$top/scripts/fuzz.sh" 5
