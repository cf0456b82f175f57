#!/usr/bin/env bash
# The headless runner's exit paths with their exact reports. Usage: run_test.sh TAVRIN_RUN
set -u
run="$1"
here=$(cd "$(dirname "$0")" && pwd)
scripts="$here/scripts"
err_file=$(mktemp)
trap 'rm -f "$err_file"' EXIT
failures=0
passed=0

# check NAME STATUS STDOUT STDERR_PATTERN ARGS...: the exit status and standard output must be
# exactly as given; standard error must match the pattern (bash glob, whole text).
check() {
  local name="$1" want_status="$2" want_out="$3" want_err="$4"
  shift 4
  local out err status
  out=$("$run" "$@" 2>"$err_file")
  status=$?
  err=$(cat "$err_file")
  # shellcheck disable=SC2053
  if [ "$status" != "$want_status" ] || [ "$out" != "$want_out" ] || [[ "$err" != $want_err ]]; then
    printf 'FAIL %s: status %s (want %s)\n--- stdout:\n%s\n--- want:\n%s\n--- stderr:\n%s\n--- want:\n%s\n' \
      "$name" "$status" "$want_status" "$out" "$want_out" "$err" "$want_err"
    failures=$((failures + 1))
  else
    passed=$((passed + 1))
  fi
}

check "output shown" 0 $'line 1\nline 2\nline 3' "" --show-output "$scripts/output.kvps"
check "output hidden" 0 "" "" "$scripts/output.kvps"
check "compile only" 0 "" "" --compile-only "$scripts/output.kvps"
check "runtime error" 1 "" \
  $'Runtime error\ndivide by Zero at line 5, column 3, bytecode(0:[0-9]*)\n::  a := 10 div b;' \
  "$scripts/div_zero.kvps"
check "deep recursion" 0 "300000" "" --show-output "$scripts/deep_recursion.kvps"
check "endless recursion" 1 "" \
  $'Runtime error\nOut Of Memory at line 10, column 3, bytecode(1:[0-9]*)\n::  Forever(depth + 1, block);' \
  "$scripts/endless_recursion.kvps"
check "compile error" 1 "" \
  $'Compile error(s):\n\\[Error\\] (4:3): Unknown identifier \'x\'' "$scripts/compile_error.kvps"
check "missing file" 2 "" 'tavrin-run: Unable to open file "/nonexistent.kvps": No such file or directory' \
  /nonexistent.kvps
check "no script" 2 "" "usage: tavrin-run *"
check "unknown option" 2 "" "usage: tavrin-run *" --bogus "$scripts/output.kvps"

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
