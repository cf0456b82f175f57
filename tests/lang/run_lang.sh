#!/usr/bin/env bash
# Runs every script of the language corpus (tests/lang/**/*.kvps) through tavrin-run and
# compares what it does with the expectations written in the script's own comments:
#   // expect: TEXT                  the next line the script writes with OutputDebugString
#   // expect compile error: TEXT    a line of the compile report ("[Error] (row:col): ...")
#   // expect runtime error: TEXT    the start of the runtime error line ("... at line L, column C")
# A script without an error expectation must run to its end (exit status 0); one with an error
# expectation must fail with exit status 1 and that report.
# Usage: run_lang.sh TAVRIN_RUN [SCRIPT...]
set -u
run="$1"
shift
here=$(cd "$(dirname "$0")" && pwd)
if [ "$#" -gt 0 ]; then
  scripts=("$@")
else
  mapfile -t scripts < <(find "$here" -name '*.kvps' | sort)
fi
err_file=$(mktemp)
trap 'rm -f "$err_file"' EXIT
failures=0
passed=0

# The text after "// expect<KIND>: " on every line that has it, in order.
expectations() {
  sed -n "s|^[[:space:]]*// expect$2: \\(.*\\)\$|\\1|p" "$1"
}

fail() {
  printf 'FAIL %s: %s\n--- stdout:\n%s\n--- stderr:\n%s\n' "${script#"$here"/}" "$1" "$out" "$err"
  failures=$((failures + 1))
}

for script in "${scripts[@]}"; do
  want_out=$(expectations "$script" "")
  want_compile=$(expectations "$script" " compile error")
  want_runtime=$(expectations "$script" " runtime error")
  if [ -z "$want_out$want_compile$want_runtime" ]; then
    out="" err=""
    fail "no expectation in the script"
    continue
  fi
  out=$("$run" --show-output "$script" 2>"$err_file")
  status=$?
  err=$(cat "$err_file")
  if [ -n "$want_compile" ]; then
    report=$(printf '%s\n' "$err" | tail -n +2)
    if [ "$status" != 1 ] || [ "$(printf '%s\n' "$err" | head -1)" != "Compile error(s):" ]; then
      fail "expected a compile error (exit status $status)"
    elif [ "$report" != "$want_compile" ]; then
      fail $'compile report differs; want:\n'"$want_compile"
    else
      passed=$((passed + 1))
    fi
    continue
  fi
  if [ "$out" != "$want_out" ]; then
    fail $'output differs; want:\n'"$want_out"
  elif [ -n "$want_runtime" ]; then
    line=$(printf '%s\n' "$err" | sed -n 2p)
    if [ "$status" != 1 ] || [ "$(printf '%s\n' "$err" | head -1)" != "Runtime error" ]; then
      fail "expected a runtime error (exit status $status)"
    elif [ "${line#"$want_runtime"}" = "$line" ]; then
      fail "runtime error differs; want a line starting: $want_runtime"
    else
      passed=$((passed + 1))
    fi
  elif [ "$status" != 0 ] || [ -n "$err" ]; then
    fail "expected a clean run (exit status $status)"
  else
    passed=$((passed + 1))
  fi
done

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
