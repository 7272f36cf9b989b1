#!/usr/bin/env bash
# Builds Glintharbor and starts it on the demo directory.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/ensure-packages.sh" cmake ninja-build g++ libncurses-dev libgtest-dev nettle-dev pkgconf libopenmpt-dev
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" --target glintharbor make_fixtures
demo="$top/build/demo"
rm -rf "$demo" && mkdir -p "$demo"
cp "$top/demo/GLINTHB.CFG" "$demo/"
"$top/build/make_fixtures" "$demo" >/dev/null
cd "$demo"
exec "$top/build/glintharbor"
