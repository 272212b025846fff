#!/usr/bin/env bash
# Rewrites the golden files of every case: runs PROGRAM in a scratch folder holding the case's
# inputs, with the case's stdin, and stores standard output and every file the run made or
# changed under <case>/expected/. Review the diff (git diff) before committing it.
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
for case_dir in "$here"/*/; do
  [ -f "$case_dir/stdin" ] || continue
  scratch=$(mktemp -d)
  find "$case_dir" -maxdepth 1 \( -type f -o -type l \) ! -name stdin ! -name README \
    -exec cp -L {} "$scratch/" \;
  (cd "$scratch" && "$program" < "$case_dir/stdin" > "$scratch/.stdout") || true
  mkdir -p "$case_dir/expected"
  cp "$scratch/.stdout" "$case_dir/expected/stdout"
  for f in "$scratch"/*; do
    name=$(basename "$f")
    if [ ! -f "$case_dir/$name" ] || ! cmp -s "$f" "$case_dir/$name"; then
      cp "$f" "$case_dir/expected/$name"
    fi
  done
  rm -rf "$scratch"
  echo "updated $(basename "$case_dir")"
done
