#!/usr/bin/env bash
# Sets everything up, builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs the
# whole test suite; then builds the Release configuration (tests included, no sanitizers) and
# runs the suite again. Both builds treat warnings as errors: the optimizer's extra analysis
# finds warnings a Debug build never shows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
# Changed lines must follow .clang-format before anything is built.
bash "$root/scripts/check_format.sh"

build="$root/build/asan"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVRIN_SANITIZE=ON -DTAVRIN_WERROR=ON
cmake --build "$build"
(
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  ctest --test-dir "$build" --output-on-failure -j2
)

release="$root/build/release-tests"
cmake -S "$root" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIN_WERROR=ON
cmake --build "$release"
ctest --test-dir "$release" --output-on-failure -j2
