#!/usr/bin/env bash
# examples/run_all.sh, one case at a time:
#   run_all_test.sh PROGRAM SOURCE_DIR CASE
# names              record names of any length and bytes give the tables of single runs
# no_records         a folder without records: a message, nothing created
# damping            refused values stop the batch before anything is made; accepted forms
# failures           a failed record is reported with the program's report, leaves no table,
#                    and the others go on
# other_file_system  records on a tmpfs: the table is renamed into t/, never copied
# pinning            each job on its share of the CPUs the batch may use, CPU 0 or not
# interrupt          SIGTERM to parallel, SIGKILL to a job, SIGTERM to the script: only complete
#                    tables under t/, and job folders of ended batches removed at the next start
# Exits 77 (skipped) where GNU parallel is missing, or what a case needs.
set -euo pipefail
suite="run_all test"
program=$1
source_dir=$2
case_name=$3
# shellcheck source=tests/batch/batch_support.sh
. "$source_dir/tests/batch/batch_support.sh"
run_all=$source_dir/examples/run_all.sh
parallel --version 2>/dev/null | grep -q 'GNU parallel' || skip "GNU parallel is missing"

work=$(mktemp -d)
background=()
cleanup() {
  local pid
  for pid in "${background[@]}"; do kill -KILL "$pid" 2>/dev/null || :; done
  rm -rf "$work"
}
trap cleanup EXIT
make_record "$work/record.csv" 120
single_run "$program" "$work/record.csv" 0.05 "$work/expected.csv"
export RESPX_7WAVES=$program

# A folder of copies of the record under the given names.
records_folder() {  # folder names...
  local folder=$1 name
  shift
  mkdir -p "$folder"
  for name in "$@"; do cp "$work/record.csv" "$folder/$name"; done
}

# Runs run_all.sh in folder with the given arguments; sets status, and keeps its standard error
# in $work/err.
run_in() {  # folder args...
  local folder=$1
  shift
  status=0
  (cd "$folder" && "$run_all" "$@") >"$work/out" 2>"$work/err" || status=$?
}

expect_status() {  # status what
  [ "$status" -eq "$1" ] || { cat "$work/err" >&2; fail "$2: exit status $status, not $1"; }
}

expect_message() {  # text what
  grep -qF -- "$1" "$work/err" || { cat "$work/err" >&2; fail "$2: no message '$1'"; }
}

# Every file under folder/t is the expected table, and no job folder is left.
expect_only_complete_tables() {  # folder what
  local table
  while IFS= read -r -d '' table; do
    cmp -s "$table" "$work/expected.csv" || fail "$2: $table is not a complete table"
  done < <(find "$1/t" -type f -print0)
  [ -z "$(find "$1/t" -name '.respx-job-*')" ] || fail "$2: a job folder is left in t/"
}

case_names() {
  local names=(
    "plain.csv"
    "ééééééééé.csv"                                    # 13 characters, 22 bytes
    "a record name of more than twenty bytes.csv"
    "地震記録_東京_南北方向_加速度_本震.csv"           # two long names that once met in one
    "地震記録_東京_南北方向_加速度_余震.csv"           # cut table name
    "-starts with a dash.csv"
    "quotes ' \" and \$HOME and \`x\` and * and ?.csv"
    "line
break.csv"
  )
  local folder=$work/records name
  records_folder "$folder" "${names[@]}"
  echo "not a record" >"$folder/notes.txt"
  mkdir "$folder/a folder.csv"
  listing "$folder" >"$work/before"
  run_in "$folder" 0.05 2
  expect_status 0 "all records"
  expect_message "${#names[@]} records: ${#names[@]} done, 0 failed" "the summary"
  for name in "${names[@]}"; do
    cmp -s "$folder/t/$name" "$work/expected.csv" || fail "t/$name differs from a single run"
  done
  [ "$(find "$folder/t" -type f -printf x | wc -c)" -eq "${#names[@]}" ] ||
    fail "other files under t/"
  expect_only_complete_tables "$folder" "all records"
  # Nothing else appears beside the records: no cut names such as ééééééééé.c.
  listing "$folder" | grep -v -e '^. ./t$' -e '^. ./t/' -e '^f ./run_all.log$' >"$work/after"
  diff "$work/before" "$work/after" || fail "the records' folder changed beyond t/ and the log"
  # A rerun replaces each table by a new one of the same bytes.
  run_in "$folder" 0.05
  expect_status 0 "a rerun"
  cmp -s "$folder/t/plain.csv" "$work/expected.csv" || fail "t/plain.csv after a rerun"
}

case_no_records() {
  local folder
  for folder in "$work/empty" "$work/no-csv"; do
    mkdir "$folder"
  done
  echo "not a record" >"$work/no-csv/notes.txt"
  mkdir "$work/no-csv/a folder.csv"
  for folder in "$work/empty" "$work/no-csv"; do
    listing "$folder" >"$work/before"
    run_in "$folder" 0.05
    expect_status 2 "no records in ${folder##*/}"
    expect_message "no records" "no records in ${folder##*/}"
    listing "$folder" | diff "$work/before" - || fail "something was made in ${folder##*/}"
  done
}

case_damping() {
  local refused=(1 1.0 0.99999998 -0.05 -0 0.05x x "" . 1e0 5E "0.05,0.1" "0.05 0.1" 0x1
    "0.050000000000000000001" "0.05
0.1" 1E999)
  local folder=$work/records damping
  records_folder "$folder" quake.csv
  listing "$folder" >"$work/before"
  for damping in "${refused[@]}"; do
    run_in "$folder" "$damping"
    expect_status 2 "damping '$damping'"
    expect_message "damping" "damping '$damping'"
    listing "$folder" | diff "$work/before" - || fail "damping '$damping': something was made"
  done
  run_in "$folder" 0.05 0
  expect_status 2 "JOBS 0"
  # Every form of 0.05 the program reads gives its table; 0 (undamped) is allowed.
  for damping in 0.05 .05 0.050 +0.05 5E-2 5e-2 5D-2 0.5E-1 5.E-2; do
    run_in "$folder" "$damping"
    expect_status 0 "damping '$damping'"
    cmp -s "$folder/t/quake.csv" "$work/expected.csv" || fail "damping '$damping': another table"
  done
  single_run "$program" "$work/record.csv" 0 "$work/undamped.csv"
  run_in "$folder" 0
  expect_status 0 "damping 0"
  cmp -s "$folder/t/quake.csv" "$work/undamped.csv" || fail "damping 0: another table"
}

case_failures() {
  local folder=$work/records
  records_folder "$folder" a.csv c.csv
  # A value that is not a number: the program's report, and an abort.
  { head -n 2 "$work/record.csv" && printf '0.02%s,x\r\n' "$(printf ',1.0%.0s' {1..32})"; } \
    >"$folder/b.csv"
  : >"$folder/empty.csv"
  run_in "$folder" 0.05 2
  expect_status 1 "two failed records"
  expect_message "b.csv: FAILED: the program was ended by SIGABRT" "the failed record"
  expect_message "invalid number" "the program's report"
  expect_message "empty.csv: FAILED" "the empty record"
  expect_message "4 records: 2 done, 2 failed" "the summary"
  expect_message "run_all.log" "the summary"
  expect_message "run_all.errors" "the summary"
  grep -qF "invalid number" "$folder/run_all.errors" || fail "run_all.errors lacks the report"
  [ "$(awk -F'\t' 'NR > 1 && $7 != 0' "$folder/run_all.log" | wc -l)" -eq 2 ] ||
    fail "run_all.log does not show two failed jobs"
  if [ -e "$folder/t/b.csv" ] || [ -e "$folder/t/empty.csv" ]; then
    fail "a failed record has a table"
  fi
  expect_only_complete_tables "$folder" "failed records"
  # A run that fails part way through its table (a full disk, an I/O error) leaves nothing under
  # the final name either.
  cat >"$work/partial.sh" <<EOF
#!/usr/bin/env bash
read -r record; read -r damping; read -r table
if [ "\$(head -c 7 "\$record")" = partial ]; then
  printf ' period(s)      ,Acc\r\n' >"\$table"
  echo "fmt: No space left on device" >&2
  exit 134
fi
exec "$program" <<<"\$record
\$damping
\$table"
EOF
  chmod +x "$work/partial.sh"
  rm -rf "$folder/t" "$folder/b.csv" "$folder/empty.csv"
  echo partial >"$folder/p.csv"
  status=0
  (cd "$folder" && RESPX_7WAVES=$work/partial.sh "$run_all" 0.05) 2>"$work/err" || status=$?
  expect_status 1 "a run failing part way"
  expect_message "No space left on device" "a run failing part way"
  [ ! -e "$folder/t/p.csv" ] || fail "a run failing part way left its table under the final name"
  expect_only_complete_tables "$folder" "a run failing part way"

  # The program missing: nothing starts.
  status=0
  (cd "$folder" && RESPX_7WAVES=$work/no-such-program "$run_all" 0.05) 2>"$work/err" || status=$?
  expect_status 2 "no program"
  expect_message "no such program" "no program"
}

# A program that runs the real one, then notes the device and inode of the table it wrote.
inode_probe() {  # script probe-folder
  cat >"$1" <<EOF
#!/usr/bin/env bash
"$program"
status=\$?
stat -c '%d %i' t.csv >"$2/\$\$" 2>/dev/null
exit \$status
EOF
  chmod +x "$1"
}

case_other_file_system() {
  local tables folder name
  [ -w /dev/shm ] || skip "no writable tmpfs at /dev/shm"
  shm=$(mktemp -d /dev/shm/run_all_test.XXXXXX)
  trap 'rm -rf "$shm"; cleanup' EXIT
  tables=$work/tables
  mkdir "$tables" "$work/probe"
  [ "$(stat -c %d "$shm")" != "$(stat -c %d "$tables")" ] ||
    skip "/dev/shm and $work are one file system"
  folder=$shm/records
  records_folder "$folder" one.csv "a long name on a tmpfs, more than 20 bytes.csv"
  ln -s "$tables" "$folder/t"  # the tables on another file system than the records
  inode_probe "$work/probe.sh" "$work/probe"
  status=0
  (cd "$folder" && RESPX_7WAVES=$work/probe.sh "$run_all" 0.05) 2>"$work/err" || status=$?
  expect_status 0 "records on a tmpfs"
  for name in one.csv "a long name on a tmpfs, more than 20 bytes.csv"; do
    cmp -s "$tables/$name" "$work/expected.csv" || fail "$name: not the table of a single run"
    grep -qxF "$(stat -c '%d %i' "$tables/$name")" "$work"/probe/* ||
      fail "$name: not the file the program wrote (copied, not renamed)"
  done
}

# A program that notes the CPUs it may use, then runs the real one.
affinity_probe() {  # script probe-folder
  cat >"$1" <<EOF
#!/usr/bin/env bash
sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status >"$2/\$\$"
exec "$program"
EOF
  chmod +x "$1"
}

case_pinning() {
  local cpus folder last
  command -v taskset >/dev/null || skip "taskset is missing"
  [ -r /proc/self/status ] || skip "no /proc/self/status"
  cpus=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
  last=$(taskset -pc $$ | sed 's/.*[,: -]//')
  [ "$(nproc)" -ge 2 ] || skip "one CPU: no CPU 0 to leave out"
  folder=$work/records
  records_folder "$folder" a.csv b.csv c.csv d.csv
  affinity_probe "$work/probe.sh" "$work/probe"
  export RESPX_7WAVES=$work/probe.sh

  # A cpuset without CPU 0: every job on the CPU it has.
  mkdir "$work/probe"
  status=0
  (cd "$folder" && taskset -c "$last" "$run_all" 0.05) 2>"$work/err" || status=$?
  expect_status 0 "a cpuset of CPU $last"
  [ "$(sort -u "$work"/probe/*)" = "$last" ] ||
    fail "jobs under CPU $last saw $(cat "$work"/probe/*)"
  expect_only_complete_tables "$folder" "a cpuset of CPU $last"

  # As many jobs as CPUs: one CPU each. One job: all of them.
  rm -rf "$work/probe" && mkdir "$work/probe"
  run_in "$folder" 0.05 "$(nproc)"
  expect_status 0 "one job per CPU"
  ! grep -q '[,-]' "$work"/probe/* || fail "a job had more than one CPU: $(cat "$work"/probe/*)"
  rm -rf "$work/probe" && mkdir "$work/probe"
  run_in "$folder" 0.05 1
  expect_status 0 "one job"
  [ "$(sort -u "$work"/probe/*)" = "$cpus" ] || fail "a lone job saw $(cat "$work"/probe/*)"

  # Where pinning fails, the jobs run unpinned.
  mkdir "$work/bin"
  printf '#!/bin/sh\necho "taskset: failed to set pid affinity" >&2\nexit 1\n' >"$work/bin/taskset"
  chmod +x "$work/bin/taskset"
  rm -rf "$work/probe" "$folder/t" && mkdir "$work/probe"
  status=0
  (cd "$folder" && PATH=$work/bin:$PATH "$run_all" 0.05 2) 2>"$work/err" || status=$?
  expect_status 0 "pinning refused"
  [ "$(sort -u "$work"/probe/*)" = "$cpus" ] || fail "unpinned jobs saw $(cat "$work"/probe/*)"
  expect_only_complete_tables "$folder" "pinning refused"
}

# A program that, for a record whose first line is "hang", writes the start of a table, says so
# in `mark`, and waits to be stopped; other records go to the real program.
hang_probe() {  # script mark
  cat >"$1" <<EOF
#!/usr/bin/env bash
read -r record; read -r damping; read -r table
if [ "\$(head -c 4 "\$record")" = hang ]; then
  printf ' period(s)      ,Acc\r\n' >"\$table"
  echo \$\$ >"$2.tmp" && mv "$2.tmp" "$2"
  exec sleep 300
fi
exec "$program" <<<"\$record
\$damping
\$table"
EOF
  chmod +x "$1"
}

# Starts run_all.sh in the background on folder; sets runner.
start_batch() {  # folder args...
  local folder=$1
  shift
  (cd "$folder" && exec "$run_all" "$@") >"$work/out" 2>"$work/err" &
  runner=$!
  background+=("$runner")
}

finish_batch() {
  status=0
  wait "$runner" || status=$?
}

has_file() { [ -f "$1" ]; }
child_parallel() { parallel_pid=$(pgrep -P "$runner" -x parallel) && [ -n "$parallel_pid" ]; }

case_interrupt() {
  local folder=$work/records host dead
  command -v pgrep >/dev/null || skip "pgrep is missing"
  records_folder "$folder" a1.csv a2.csv a3.csv z1.csv z2.csv
  echo hang >"$folder/m_hang.csv"
  hang_probe "$work/probe.sh" "$work/hanging"
  export RESPX_7WAVES=$work/probe.sh

  # SIGTERM to parallel while a job is part way through its table.
  start_batch "$folder" 0.05 2
  wait_for 60 "the hanging job" has_file "$work/hanging"
  wait_for 10 "parallel" child_parallel
  kill -TERM "$parallel_pid"
  finish_batch
  expect_status 1 "SIGTERM to parallel"
  expect_message "not run or stopped" "SIGTERM to parallel"
  [ ! -e "$folder/t/m_hang.csv" ] || fail "the stopped job's table is under its final name"
  expect_only_complete_tables "$folder" "SIGTERM to parallel"

  # SIGKILL to a job (the last step of parallel's termination, the OOM killer): no trap runs,
  # and the batch removes the job folder when it ends.
  rm -f "$work/hanging"
  start_batch "$folder" 0.05 2
  wait_for 60 "the hanging job" has_file "$work/hanging"
  kill -KILL "$(ps -o ppid= -p "$(cat "$work/hanging")" | tr -d ' ')" "$(cat "$work/hanging")"
  finish_batch
  expect_status 1 "SIGKILL to a job"
  expect_message "6 records: 5 done, 1 failed" "SIGKILL to a job"
  expect_only_complete_tables "$folder" "SIGKILL to a job"

  # SIGTERM to the script itself, as from a terminal closed or a job control system.
  rm -f "$work/hanging"
  start_batch "$folder" 0.05 2
  wait_for 60 "the hanging job" has_file "$work/hanging"
  kill -TERM "$runner"
  finish_batch
  expect_status 143 "SIGTERM to run_all.sh"
  expect_only_complete_tables "$folder" "SIGTERM to run_all.sh"
  ! kill -0 "$(cat "$work/hanging")" 2>/dev/null || fail "the stopped job's program still runs"

  # Job folders left by a batch killed outright: this host's whose batch has ended go when the
  # next batch starts; a running batch's and another host's stay.
  rm "$folder/m_hang.csv"
  host=$(uname -n | tr -c 'A-Za-z0-9\n' '-' | head -c 64)
  sh -c 'exit 0' &
  dead=$!
  wait "$dead"
  [ ! -e "/proc/$dead" ] || skip "pid $dead came back at once"
  mkdir "$folder/t/.respx-job-$host-$dead.abc123" "$folder/t/.respx-job-$host-$$.def456" \
    "$folder/t/.respx-job-other-host-1.ghi789"
  printf ' period(s)' >"$folder/t/.respx-job-$host-$dead.abc123/t.csv"
  run_in "$folder" 0.05
  expect_status 0 "after a killed batch"
  [ ! -e "$folder/t/.respx-job-$host-$dead.abc123" ] || fail "an ended batch's job folder stays"
  [ -d "$folder/t/.respx-job-$host-$$.def456" ] || fail "a running batch's job folder went"
  [ -d "$folder/t/.respx-job-other-host-1.ghi789" ] || fail "another host's job folder went"
}

"case_$case_name"
echo "$suite: $case_name: passed"
