#!/usr/bin/env bash
# examples/run_all.bat under Wine's cmd, against the cross-built program, from this host:
#   run_all_bat_test.sh PROGRAM.exe SOURCE_DIR
# - records named with blanks, %, ^, &, !, parentheses, non-ASCII characters and more than 20
#   bytes, a failed record and a *.csvx decoy: the tables of single runs under t\ (the script
#   with CR LF line ends, as the zip holds it, beside the .exe), the failure reported with the
#   program's report, job folders of a stopped batch removed;
# - refused dampings and a folder without records: nothing made;
# - in a console (a pseudo-terminal from script(1)) with chcp 65001, a failed record's
#   non-ASCII name is printed in UTF-8. Without a console Wine's cmd refuses code page 65001
#   and prints names in the ANSI code page.
# WINEPREFIX is taken from the environment (the Makefile's), else one beside the program.
# Exits 77 (skipped) where wine or the program is missing.
set -euo pipefail
suite="run_all.bat test"
exe=$1
source_dir=$2
# shellcheck source=tests/batch/batch_support.sh
. "$source_dir/tests/batch/batch_support.sh"
command -v wine >/dev/null || skip "wine is missing"
[ -f "$exe" ] || skip "$exe is missing (make windows)"
export WINEDEBUG=-all
export WINEPREFIX=${WINEPREFIX:-$(cd "$(dirname "$exe")/.." && pwd)/wineprefix}
[ -d "$WINEPREFIX" ] || wineboot -i >/dev/null 2>&1 || :

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/kit"
cp "$exe" "$work/kit/respx_7waves.exe"
sed 's/\r*$/\r/' "$source_dir/examples/run_all.bat" >"$work/kit/run_all.bat"
make_record "$work/record.csv" 80

# The reference: the .exe itself on the record, answers from a file.
mkdir "$work/single"
cp "$work/record.csv" "$work/single/r.csv"
printf 'r.csv\r\n0.05\r\nt.csv\r\n' >"$work/single/answers.txt"
(cd "$work/single" && wine "$work/kit/respx_7waves.exe" <answers.txt >/dev/null 2>&1) ||
  fail "a single run of the .exe failed"
mv "$work/single/t.csv" "$work/expected.csv"

# Runs run_all.bat from the kit in folder under wine cmd /c; sets status, keeps the output.
run_bat() {  # folder args...
  local folder=$1
  shift
  status=0
  (cd "$folder" && wine cmd /c "$(winepath -w "$work/kit/run_all.bat")" "$@") \
    >"$work/out" 2>"$work/err" || status=$?
  tr -d '\r' <"$work/err" >"$work/err.txt"
}

expect_status() {  # status what
  if [ "$status" -ne "$1" ]; then
    cat "$work/out" "$work/err" >&2
    fail "$2: exit status $status, not $1"
  fi
}

expect_in() {  # file text what
  grep -qF -- "$2" "$1" || { cat "$1" >&2; fail "$3: no '$2'"; }
}

names=(
  "plain.csv"
  "blank and more blanks.csv"
  "100% sure %PATH% %%b %~x.csv"  # (not %f: Wine's cmd crashes on the loop variable's name)
  "caret^and^^two.csv"
  "this & that && more.csv"
  "bang! and !bang!.csv"
  "record (2).csv"
  "ééééééééé.csv"
  "地震記録_東京_南北方向_加速度_本震.csv"
  "地震記録_東京_南北方向_加速度_余震.csv"
  "a record name of far more than twenty bytes.csv"
)
folder=$work/records
mkdir "$folder"
for name in "${names[@]}"; do cp "$work/record.csv" "$folder/$name"; done
{ head -n 2 "$work/record.csv" && printf '0.02%s,x\r\n' "$(printf ',1.0%.0s' {1..32})"; } \
  >"$folder/bad.csv"
echo "not a record" >"$folder/notes.csvx"
mkdir -p "$folder/t/.respx-job-windows_123"
printf ' period(s)' >"$folder/t/.respx-job-windows_123/t.csv"
listing "$folder" | grep -v -e '^. ./t$' -e '^. ./t/' >"$work/before"
run_bat "$folder" 0.05
expect_status 1 "a batch with a failed record"
for name in "${names[@]}"; do
  cmp -s "$folder/t/$name" "$work/expected.csv" || fail "t\\$name is not the table of a single run"
done
[ "$(find "$folder/t" -mindepth 1 | wc -l)" -eq "${#names[@]}" ] ||
  fail "t\\ holds more than the tables: $(ls -A "$folder/t")"
listing "$folder" | grep -v -e '^. ./t$' -e '^. ./t/' -e '^f ./run_all.errors$' >"$work/after"
diff "$work/before" "$work/after" || fail "the records' folder changed beyond t\\ and the errors"
expect_in "$work/err.txt" "bad.csv: FAILED" "the failed record"
expect_in "$work/err.txt" "exit status 3" "the failed record"
expect_in "$work/err.txt" "invalid number" "the program's report"
expect_in "$work/err.txt" "$((${#names[@]} + 1)) records: ${#names[@]} done, 1 failed" "the summary"
expect_in "$folder/run_all.errors" "invalid number" "run_all.errors"

# Another way to write 0.05 gives the same tables; refused dampings and no records make nothing.
mkdir "$work/one"
cp "$work/record.csv" "$work/one/quake.csv"
run_bat "$work/one" .05
expect_status 0 "damping .05"
expect_in "$work/out" "1 records: 1 done, 0 failed" "damping .05"
cmp -s "$work/one/t/quake.csv" "$work/expected.csv" || fail "damping .05: another table"
rm -r "$work/one/t"
for damping in 1 1.0 -0.05 0.05x 5E-2 . '0.05"' "0.0500000000000000000" "0.05&echo x"; do
  run_bat "$work/one" "$damping"
  expect_status 2 "damping '$damping'"
  expect_in "$work/err.txt" "damping" "damping '$damping'"
  [ ! -e "$work/one/t" ] || fail "damping '$damping': t was made"
done
mkdir "$work/empty"
run_bat "$work/empty" 0.05
expect_status 2 "no records"
expect_in "$work/err.txt" "no records" "no records"
[ -z "$(ls -A "$work/empty")" ] || fail "something was made in a folder without records"

# Names in UTF-8 where the console's code page is 65001.
if command -v script >/dev/null; then
  mkdir "$work/console"
  cp "$folder/bad.csv" "$work/console/地震_bad.csv"
  (cd "$work/console" && LC_ALL=C.UTF-8 script -qec "wine cmd /c 'chcp 65001 >nul & $(winepath -w \
    "$work/kit/run_all.bat") 0.05'" /dev/null) </dev/null >"$work/console.txt" 2>&1 || :
  grep -qF "地震_bad.csv: FAILED" "$work/console.txt" ||
    fail "in a console of code page 65001, no name in UTF-8: $(cat -v "$work/console.txt")"
  console="; a console with code page 65001 prints names in UTF-8"
else
  console="; names in a console's code page untested (no script(1))"
fi
echo "$suite: passed (${#names[@]} names, a failed record$console)"
