#!/usr/bin/env bash
# Sets everything up, builds in release mode and runs the bundled example headless, as the main
# window's GO does: examples/fill_orders.kvps fills the sheet "Orders" of a copy of
# examples/orders.xlsx from examples/prices.csv, and every cell it writes is shown.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIN_TESTS=OFF >/dev/null
cmake --build "$build" --target tavrin-run

# The run saves the workbook in place: it works on a copy, never on the bundled file.
work="$root/build/example"
mkdir -p "$work"
cp "$root/examples/orders.xlsx" "$work/orders.xlsx"
"$build/tools/tavrin-run" --show-output --workbook "$work/orders.xlsx" --csv "$root/examples/prices.csv" \
  --delimiter ';' --param 'Orders of the week' "$root/examples/fill_orders.kvps"
echo "Saved: $work/orders.xlsx"
