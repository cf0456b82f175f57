#!/usr/bin/env bash
# Sets everything up, builds in release mode and runs the bundled example script headless,
# showing every line the script outputs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIN_TESTS=OFF >/dev/null
cmake --build "$build" --target tavrin-run
"$build/tools/tavrin-run" --show-output "$root/examples/hello.kvps"
