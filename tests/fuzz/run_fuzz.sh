#!/usr/bin/env bash
# Runs one fuzz target for a while, at the lowest priority, with the memory caps of every run:
# script values of one input hold at most 64 MiB (fuzz_limits.cpp, built in), no single block
# may take more than 512 MiB and the process no more than 2 GiB (libFuzzer's limits), and one
# input may take at most 30 seconds. The corpus grows in a scratch copy of the seeds; failing
# inputs land in /tmp/fuzz-artifacts/TARGET/.
#
#   tests/fuzz/run_fuzz.sh BUILD_DIR TARGET SECONDS [more libFuzzer options]
#
# TARGET is one of fuzz_tokenizer, fuzz_disassembler, fuzz_compile, fuzz_loader,
# fuzz_debug_data, fuzz_csv, fuzz_workbook.
set -eu
build="$1"
target="$2"
seconds="$3"
shift 3
here=$(cd "$(dirname "$0")" && pwd)
seeds="${target#fuzz_}"
corpus="/tmp/corpus-$seeds"
artifacts="/tmp/fuzz-artifacts/$target/"
rm -rf "$corpus"
mkdir -p "$corpus" "$artifacts"
if [ "$target" = fuzz_workbook ]; then
  /usr/bin/python3 "$here/workbook_corpus.py" "$corpus"
elif [ -d "$here/corpus/$seeds" ]; then
  cp -r "$here/corpus/$seeds/." "$corpus/"
fi
exec nice -n 19 "$build/tests/fuzz/$target" -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=30 \
  -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts" "$@" "$corpus"
