#!/usr/bin/env bash
# Fails when a change to the C++ sources is not formatted as .clang-format says. Only the lines
# the change touches are checked (against HEAD, or against the revision in TAVRIN_FORMAT_BASE,
# for instance the branch a pull request starts from), so older code keeps its layout until
# someone edits it. Prints the reformatting it expects.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
base="${TAVRIN_FORMAT_BASE:-HEAD}"
cd "$root"
expected=$(git diff -U0 --no-color "$base" -- '*.cpp' '*.h' | clang-format-diff-14 -p1 -style=file)
# New files that git does not track yet are new in every line.
while IFS= read -r file; do
  expected+=$(clang-format-14 -style=file "$file" | diff -u --label "a/$file" --label "b/$file" "$file" - || true)
done < <(git ls-files --others --exclude-standard -- '*.cpp' '*.h')
if [ -n "$expected" ]; then
  printf '%s\n' "$expected"
  echo "check_format: the change above is not formatted as .clang-format says (apply it, or run" \
       "clang-format-diff-14 -p1 -i on the diff)" >&2
  exit 1
fi
echo "check_format: the changed lines are formatted"
