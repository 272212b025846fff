#!/usr/bin/env bash
# Rewrites the golden files of every case: runs PROGRAM in a scratch folder holding the case's
# inputs, with the case's stdin, and stores standard output and every file the run made or
# changed under <case>/expected/. Then checks each table independently (check_table.py recomputes
# it in plain Python from the record and the damping that stdin gives) and, only where the check
# passes, records the golden files' checksums in <case>/checked.sha256, which ctest verifies: a
# golden file changed any other way fails the tests. Review the diff (git diff) before committing.
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
command -v python3 >/dev/null || { echo "update-golden needs python3 for the independent check" >&2; exit 1; }
for case_dir in "$here"/*/; do
  [ -f "$case_dir/stdin" ] || continue
  scratch=$(mktemp -d)
  find "$case_dir" -maxdepth 1 \( -type f -o -type l \) ! -name stdin ! -name README \
    ! -name checked.sha256 -exec cp -L {} "$scratch/" \;
  (cd "$scratch" && "$program" < "$case_dir/stdin" > "$scratch/.stdout") || true
  rm -rf "$case_dir/expected"
  mkdir -p "$case_dir/expected"
  cp "$scratch/.stdout" "$case_dir/expected/stdout"
  for f in "$scratch"/*; do
    name=$(basename "$f")
    if [ ! -f "$case_dir/$name" ] || ! cmp -s "$f" "$case_dir/$name"; then
      cp "$f" "$case_dir/expected/$name"
    fi
  done
  rm -rf "$scratch"
  # The answers: record, damping, table.
  { read -r record; read -r damping; read -r table; } < "$case_dir/stdin"
  rm -f "$case_dir/checked.sha256"
  python3 "$here/check_table.py" "$case_dir/$record" "$damping" "$case_dir/expected/$table"
  (cd "$case_dir" && sha256sum expected/* > checked.sha256)
  echo "updated and checked $(basename "$case_dir")"
done
