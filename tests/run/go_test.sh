#!/usr/bin/env bash
# The headless GO end to end: a workbook made with openpyxl and a CSV file, a script that fills
# the workbook from the table, and the saved workbook read back with openpyxl. Also the run
# job's failures: the workbook is saved after a runtime error, a CSV file that cannot be read
# still closes the workbook untouched, and the delimiter texts.
# Usage: go_test.sh TAVRIN_RUN
set -u
run="$1"
py=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passed=0

expect() {  # NAME ACTUAL WANTED
  if [ "$2" != "$3" ]; then
    printf 'FAIL %s\n--- got:\n%s\n--- want:\n%s\n' "$1" "$2" "$3"
    failures=$((failures + 1))
  else
    passed=$((passed + 1))
  fi
}

"$py" - "$work/book.xlsx" <<'PY'
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Input"
ws["A1"] = "keep me"
ws["B1"] = "=1+1"
wb.create_sheet("Out")
wb.save(sys.argv[1])
PY
cp "$work/book.xlsx" "$work/pristine.xlsx"
printf 'Name\tScore\r\nAna\t7\r\nIvo\t9\r\n' > "$work/scores.csv"
cat > "$work/fill.kvps" <<'KVPS'
var r: Integer;
begin
  for r := 1 to DATA.RowCount - 1 do
  begin
    DOCUMENT.SheetByName['Out'].Cell[r, 1] := DATA[r][0];
    DOCUMENT.SheetByName['Out'].Cell[r, 2] := StrToInt(DATA.Cell[r, 1]) * 10;
  end;
  DOCUMENT.Sheet[2].CellByName['C1'] := PARAMETERS[0] + '/' + PARAMETERS[1];
  OutputDebugString(IntToStr(DOCUMENT.SheetCount) + ' sheets, ' + IntToStr(DATA.RowCount) + ' rows');
end.
KVPS
out=$("$run" --show-output --workbook "$work/book.xlsx" --csv "$work/scores.csv" --delimiter '\t' \
  --param first --param second "$work/fill.kvps" 2>&1)
expect "GO runs" "$out (status $?)" "2 sheets, 3 rows (status 0)"
saved=$("$py" - "$work/book.xlsx" <<'PY'
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print([[c.value for c in row] for row in wb["Out"].iter_rows()])
print(wb["Input"]["A1"].value, wb["Input"]["B1"].value)
PY
)
expect "saved values" "$saved" $'[[\'Ana\', 70, \'first/second\'], [\'Ivo\', 90, None]]\nkeep me =1+1'

# A runtime error after a write: the write is saved, the report names the line.
cp "$work/pristine.xlsx" "$work/book.xlsx"
printf "var i: Integer;\nbegin\n  DOCUMENT.Sheet[2].Cell[1, 1] := 'before';\n  i := 0;\n  i := 1 div i;\nend.\n" > "$work/fail.kvps"
err=$("$run" --workbook "$work/book.xlsx" "$work/fail.kvps" 2>&1)
status=$?
expect "runtime error report" "$(printf '%s' "$err" | head -1) $status" "Runtime error 1"
expect "runtime error line" "$(printf '%s' "$err" | sed -n 3p)" "::  i := 1 div i;"
after=$("$py" -c "import openpyxl,sys; print(openpyxl.load_workbook(sys.argv[1])['Out']['A1'].value)" "$work/book.xlsx")
expect "saved after a runtime error" "$after" "before"

# A CSV file that cannot be read: the workbook opened before is closed again, unchanged.
cp "$work/pristine.xlsx" "$work/book.xlsx"
err=$("$run" --workbook "$work/book.xlsx" --csv "$work/missing.csv" "$work/fill.kvps" 2>&1)
expect "missing CSV" "$err (status $?)" "Unable to open file \"$work/missing.csv\": No such file or directory (status 1)"
"$py" -c "import openpyxl,sys; openpyxl.load_workbook(sys.argv[1])" "$work/book.xlsx" && passed=$((passed + 1)) ||
  { echo "FAIL workbook unreadable after a CSV failure"; failures=$((failures + 1)); }

# Delimiter texts.
err=$("$run" --delimiter ';;' "$work/fill.kvps" 2>&1)
expect "two-character delimiter" "$err (status $?)" \
  "tavrin-run: CSV field delimiter must be a single character or \\t (status 2)"
printf 'begin if DOCUMENT = nil then OutputDebugString(%s); end.\n' "'no workbook'" > "$work/nodoc.kvps"
expect "DOCUMENT without a workbook" "$("$run" --show-output "$work/nodoc.kvps" 2>&1)" "no workbook"

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
