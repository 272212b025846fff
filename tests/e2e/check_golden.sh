#!/usr/bin/env bash
# The golden files are those that update-golden wrote and check_table.py accepted: each case's
# expected/ files match the checksums recorded in its checked.sha256 at that moment.
#   check_golden.sh CASES_DIR
# Exits 77 (skipped) where sha256sum is missing.
set -euo pipefail
command -v sha256sum >/dev/null || { echo "sha256sum is missing: skipped"; exit 77; }
cases=0
for case_dir in "$1"/*/; do
  [ -f "$case_dir/stdin" ] || continue
  cases=$((cases + 1))
  [ -f "$case_dir/checked.sha256" ] ||
    { echo "$(basename "$case_dir"): no checked.sha256; run the update-golden target" >&2; exit 1; }
  listed=$(cut -d' ' -f3- "$case_dir/checked.sha256" | sort)
  present=$(cd "$case_dir" && ls expected/* | sort)
  [ "$listed" = "$present" ] ||
    { echo "$(basename "$case_dir"): golden files not all checked; run update-golden" >&2; exit 1; }
  (cd "$case_dir" && sha256sum --quiet -c checked.sha256) ||
    { echo "$(basename "$case_dir"): a golden file changed since update-golden checked it" >&2; exit 1; }
done
[ "$cases" -gt 0 ] || { echo "no golden cases in $1" >&2; exit 1; }
echo "$cases golden cases as update-golden checked them"
