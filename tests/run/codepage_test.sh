#!/usr/bin/env bash
# Scripts and CSV files written on Windows (no byte-order mark, not UTF-8) are read in the code
# page of the user's language, or the one --codepage or TAVRIN_CODEPAGE names.
# Usage: codepage_test.sh TAVRIN_RUN
set -u
run="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
err_file="$work/stderr"
failures=0
passed=0

# OutputDebugString('čaša žličica Čakovec') as a Croatian Windows user saves it: Windows-1250.
printf "begin\r\n  OutputDebugString('\xE8a\x9Aa \x9Eli\xE8ica \xC8akovec');\r\nend.\r\n" >"$work/croatian.kvps"
# The same script in UTF-8, which every locale's UTF-8 reads as it is.
printf "begin\r\n  OutputDebugString('čaša žličica Čakovec');\r\nend.\r\n" >"$work/utf8.kvps"
# A CSV file in Windows-1250 and a script that prints its cells.
printf "Grad;\x8Eupanija\r\n\xC8akovec;Me\xF0imurska\r\n" >"$work/cities.csv"
printf "begin\r\n  OutputDebugString(DATA.Header[1] + ': ' + DATA.Cell[1, 0] + ', ' + DATA.Cell[1, 1]);\r\nend.\r\n" \
  >"$work/cells.kvps"

croatian="čaša žličica Čakovec"
western="èaša žlièica Èakovec"  # the same bytes in Windows-1252

# check NAME STATUS STDOUT STDERR ENV... -- ARGS...: runs tavrin-run with the given environment
# (the locale variables and TAVRIN_CODEPAGE cleared first); status and both outputs must match.
check() {
  local name="$1" want_status="$2" want_out="$3" want_err="$4"
  shift 4
  local env_args=()
  while [ "$1" != "--" ]; do
    env_args+=("$1")
    shift
  done
  shift
  local out err status
  out=$(env -u LC_ALL -u LC_CTYPE -u LANG -u TAVRIN_CODEPAGE "${env_args[@]}" "$run" "$@" 2>"$err_file")
  status=$?
  err=$(cat "$err_file")
  if [ "$status" != "$want_status" ] || [ "$out" != "$want_out" ] || [ "$err" != "$want_err" ]; then
    printf 'FAIL %s: status %s (want %s)\n--- stdout:\n%s\n--- want:\n%s\n--- stderr:\n%s\n--- want:\n%s\n' \
      "$name" "$status" "$want_status" "$out" "$want_out" "$err" "$want_err"
    failures=$((failures + 1))
  else
    passed=$((passed + 1))
  fi
}

show=(--show-output "$work/croatian.kvps")
check "Croatian user" 0 "$croatian" "" LANG=hr_HR.UTF-8 -- "${show[@]}"
check "German user" 0 "$western" "" LANG=de_DE.UTF-8 -- "${show[@]}"
check "C locale" 0 "$western" "" LANG=C.UTF-8 -- "${show[@]}"
check "LC_ALL before LANG" 0 "$western" "" LANG=hr_HR.UTF-8 LC_ALL=de_DE.UTF-8 -- "${show[@]}"
check "LC_CTYPE before LANG" 0 "$croatian" "" LANG=de_DE.UTF-8 LC_CTYPE=hr_HR.UTF-8 -- "${show[@]}"
check "option overrides the language" 0 "$croatian" "" LANG=de_DE.UTF-8 -- --codepage 1250 "${show[@]}"
check "variable overrides the language" 0 "$croatian" "" LANG=de_DE.UTF-8 TAVRIN_CODEPAGE=1250 -- "${show[@]}"
check "option overrides the variable" 0 "$western" "" LANG=hr_HR.UTF-8 TAVRIN_CODEPAGE=1250 -- \
  --codepage 1252 "${show[@]}"
check "UTF-8 stays UTF-8" 0 "$croatian" "" LANG=de_DE.UTF-8 -- --codepage 1251 --show-output "$work/utf8.kvps"
check "CSV of a Croatian user" 0 "Županija: Čakovec, Međimurska" "" LANG=hr_HR.UTF-8 -- \
  --show-output --csv "$work/cities.csv" --delimiter ";" "$work/cells.kvps"
check "CSV with the option" 0 "Županija: Čakovec, Međimurska" "" LANG=en_US.UTF-8 -- \
  --codepage 1250 --show-output --csv "$work/cities.csv" --delimiter ";" "$work/cells.kvps"
check "unknown code page option" 2 "" 'tavrin-run: --codepage: Unknown code page "12x"' LANG=hr_HR.UTF-8 -- \
  --codepage 12x "${show[@]}"
check "code page without a converter" 2 "" 'tavrin-run: --codepage: Unknown code page "4711"' -- \
  --codepage 4711 "${show[@]}"
check "unknown code page variable" 2 "" 'tavrin-run: TAVRIN_CODEPAGE: Unknown code page "latin2"' \
  TAVRIN_CODEPAGE=latin2 -- "${show[@]}"

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
