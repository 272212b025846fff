#!/usr/bin/env bash
# The batch line of the README (examples/run_all.sh): three copies of the example record through
# GNU parallel give the tables of single runs; a name too long for an answer is refused before
# any job starts; the README shows the script's parallel line as it is.
#   batch_test.sh PROGRAM SOURCE_DIR
# Exits 77 (skipped) where GNU parallel or taskset is missing.
set -euo pipefail
program=$1
source_dir=$2
for tool in parallel taskset; do
  command -v "$tool" >/dev/null || { echo "batch test skipped: $tool is missing" >&2; exit 77; }
done
fail() { echo "batch test: FAIL: $*" >&2; exit 1; }

line=$(grep '^parallel ' "$source_dir/examples/run_all.sh")
grep -qF -- "$line" "$source_dir/README.md" || fail "README.md does not show the line of run_all.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/single" "$work/records"
cp "$source_dir/examples/quake33.csv" "$work/single/"
(cd "$work/single" && printf 'quake33.csv\n0.05\ntable.csv\n' | "$program" >/dev/null)
for name in quake_a.csv quake_b.csv quake_c.csv; do
  cp "$source_dir/examples/quake33.csv" "$work/records/$name"
done
(cd "$work/records" && RESPX_7WAVES=$program "$source_dir/examples/run_all.sh" 0.05 2)
for name in quake_a.csv quake_b.csv quake_c.csv; do
  cmp "$work/records/t/$name" "$work/single/table.csv" || fail "t/$name differs from a single run"
done

# 19 characters: t/ and the name would be 21, cut to 20 by the program.
cp "$source_dir/examples/quake33.csv" "$work/records/nineteen_chars1.csv"
if (cd "$work/records" && RESPX_7WAVES=$program "$source_dir/examples/run_all.sh" 0.05 2) \
  2>"$work/err"; then
  fail "a name of 19 characters was accepted"
fi
grep -q "nineteen_chars1.csv: name longer than 18 characters" "$work/err" || fail "no message"
echo "batch test: 3 tables equal to single runs; a long name refused"
