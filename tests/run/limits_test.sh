#!/usr/bin/env bash
# Runaway scripts end cleanly. A string doubled without end, an array, a string list and a
# memory stream grown without end stop with "Out Of Memory" under the default memory ceiling
# and under --max-memory; SIGINT and SIGTERM stop an endless loop as the runtime error "Script
# stopped"; in every case the run job cleans up as after any runtime error, so the workbook
# holds what the script wrote before and opens in openpyxl. A second signal ends the process at
# once. Bad --max-memory values are usage errors.
# Usage: limits_test.sh TAVRIN_RUN
set -u
run="$1"
here=$(cd "$(dirname "$0")" && pwd)
scripts="$here/scripts"
py=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passed=0
# Background jobs keep SIGINT (a shell without job control makes them ignore it).
set -m

expect() {  # NAME ACTUAL WANTED
  if [ "$2" != "$3" ]; then
    printf 'FAIL %s\n--- got:\n%s\n--- want:\n%s\n' "$1" "$2" "$3"
    failures=$((failures + 1))
  else
    passed=$((passed + 1))
  fi
}

expect_match() {  # NAME ACTUAL PATTERN (bash glob, whole text)
  # shellcheck disable=SC2053
  if [[ "$2" != $3 ]]; then
    printf 'FAIL %s\n--- got:\n%s\n--- want (pattern):\n%s\n' "$1" "$2" "$3"
    failures=$((failures + 1))
  else
    passed=$((passed + 1))
  fi
}

new_book() {  # PATH: a workbook with one sheet and a cell the scripts leave alone
  "$py" - "$1" <<'PY'
import sys, openpyxl
wb = openpyxl.Workbook()
wb.active.title = "Data"
wb.active["B1"] = "kept"
wb.save(sys.argv[1])
PY
}

saved_cells() {  # PATH: A1, A2 and B1 of the saved workbook, as openpyxl reads them
  "$py" -c "import openpyxl,sys; s=openpyxl.load_workbook(sys.argv[1]).active; print(s['A1'].value, s['A2'].value, s['B1'].value)" "$1" 2>&1
}

# check_report NAME REPORT STATUS LINE SOURCE_LINE ERROR: the runtime report of a failed run.
check_report() {
  expect "$1: status" "$3" 1
  expect "$1: first line" "$(printf '%s\n' "$2" | sed -n 1p)" "Runtime error"
  expect_match "$1: error" "$(printf '%s\n' "$2" | sed -n 2p)" "$6 at line $4, column [0-9]*, bytecode([0-9]*:[0-9]*)"
  expect "$1: source line" "$(printf '%s\n' "$2" | sed -n 3p)" "::$5"
}

# ---- The memory ceiling ----
for ceiling in default 100M; do
  options=()
  [ "$ceiling" != default ] && options=(--max-memory "$ceiling")
  new_book "$work/book.xlsx"
  err=$(timeout 300 "$run" "${options[@]}" --workbook "$work/book.xlsx" "$scripts/doubling_string.kvps" 2>&1)
  check_report "doubling string, $ceiling ceiling" "$err" $? 9 "  for i := 1 to 64 do s := s + s;" "Out Of Memory"
  expect "doubling string, $ceiling ceiling: saved" "$(saved_cells "$work/book.xlsx")" "before the string None kept"

  new_book "$work/book.xlsx"
  err=$(timeout 300 "$run" "${options[@]}" --workbook "$work/book.xlsx" "$scripts/growing_array.kvps" 2>&1)
  check_report "growing array, $ceiling ceiling" "$err" $? 8 "  while True do SetLength(a, Length(a) + 1000000);" \
    "Out Of Memory"
  expect "growing array, $ceiling ceiling: saved" "$(saved_cells "$work/book.xlsx")" "before the array None kept"
done

# Objects a script creates hold their contents under the ceiling too (a small one here: the list
# grows by one line a step).
new_book "$work/book.xlsx"
err=$(timeout 300 "$run" --max-memory 16M --workbook "$work/book.xlsx" "$scripts/growing_list.kvps" 2>&1)
check_report "growing string list" "$err" $? 11 "    while True do lines.Add('');" "Out Of Memory"
expect "growing string list: saved" "$(saved_cells "$work/book.xlsx")" "before the list None kept"
err=$(timeout 300 "$run" --max-memory 16M "$scripts/growing_stream.kvps" 2>&1)
check_report "growing memory stream" "$err" $? 11 "    while True do stream.Write(s, Length(s));" "Out Of Memory"

for bad in 0 -5 12X 1.5G M "" 99999999999999999999G; do
  out=$("$run" --max-memory "$bad" "$scripts/output.kvps" 2>&1)
  status=$?
  expect "--max-memory '$bad'" "$status $(printf '%s\n' "$out" | head -1 | cut -c1-17)" "2 usage: tavrin-run"
done
out=$("$run" --max-memory 64k --show-output "$scripts/output.kvps" 2>&1)
expect "--max-memory 64k" "$out (status $?)" $'line 1\nline 2\nline 3 (status 0)'

# ---- Stop signals ----
for signal in INT TERM; do
  new_book "$work/book.xlsx"
  rm -f "$work/looping"
  "$run" --workbook "$work/book.xlsx" --param "$work/looping" "$scripts/endless_loop.kvps" 2>"$work/err" &
  pid=$!
  for _ in $(seq 600); do
    [ -e "$work/looping" ] && break
    sleep 0.1
  done
  kill "-$signal" "$pid"
  for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null  # still looping after a minute: the signal did not stop it
  wait "$pid"
  status=$?
  check_report "SIG$signal in an endless loop" "$(cat "$work/err")" $status 14 \
    "  while i >= 0 do i := (i + 1) mod 1000;" "Script stopped"
  expect "SIG$signal in an endless loop: saved" "$(saved_cells "$work/book.xlsx")" "before the loop None kept"
done

# A second signal ends the process at once: sent while a long script still compiles (after the
# handler is in place), the process dies of it and the workbook stays as it was.
{
  echo "var i: Integer;"
  echo "begin"
  echo "  DOCUMENT.Sheet[1].CellByName['A1'] := 'never written';"
  for _ in $(seq 40000); do echo "  i := i + 1; if i > 3 then i := i - 2;"; done
  echo "end."
} >"$work/long.kvps"
new_book "$work/book.xlsx"
cp "$work/book.xlsx" "$work/pristine.xlsx"
"$run" --workbook "$work/book.xlsx" "$work/long.kvps" 2>/dev/null &
pid=$!
# Whether the process catches SIGINT (bit 2 of the caught-signal mask).
catches_sigint() {
  local caught
  caught=$(awk '/^SigCgt:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
  [ -n "$caught" ] && (( 16#$caught & 2 ))
}
for _ in $(seq 600); do
  catches_sigint && break
  sleep 0.01
done
kill -INT "$pid"
# Two signals sent before the process runs would arrive as one: wait until the first one has
# been handled (the handler gives SIGINT its default action back).
for _ in $(seq 600); do
  catches_sigint || break
  sleep 0.01
done
kill -INT "$pid"
wait "$pid"
expect "second SIGINT ends the process" "$?" 130
cmp -s "$work/book.xlsx" "$work/pristine.xlsx"
expect "second SIGINT leaves the workbook as it was" "$?" 0

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
