#!/usr/bin/env bash
# examples/slurm_array.sh without a cluster: run directly, as Slurm runs a task (with the
# variables Slurm sets, and stand-ins for squeue and scontrol on PATH), one case at a time:
#   slurm_array_test.sh PROGRAM SOURCE_DIR CASE
# check    run outside Slurm: LIST, DAMPING and OUTDIR checked, the sbatch lines printed, in
#          chunks with an offset past MaxArraySize
# tasks    task i takes line i (plus RESPX_OFFSET): tables of single runs, names of any bytes,
#          records on a tmpfs renamed into OUTDIR; a failed record, a missing one, a line past
#          the end
# stale    job folders of ended jobs removed, of running jobs and unclear answers kept
# signal   SIGTERM to a task stops its program at once and leaves no table and no job folder
set -euo pipefail
suite="slurm_array test"
program=$1
source_dir=$2
case_name=$3
# shellcheck source=tests/batch/batch_support.sh
. "$source_dir/tests/batch/batch_support.sh"
script=$source_dir/examples/slurm_array.sh

work=$(mktemp -d)
shm=
background=()
cleanup() {
  local pid
  for pid in "${background[@]}"; do kill -KILL "$pid" 2>/dev/null || :; done
  rm -rf "$work" ${shm:+"$shm"}
}
trap cleanup EXIT
make_record "$work/record.csv" 120
single_run "$program" "$work/record.csv" 0.05 "$work/expected.csv"
export RESPX_7WAVES=$program

# Stand-ins: scontrol reports MaxArraySize 1001; squeue answers from $work/squeue/<job id>
# (its output, or "invalid" for Slurm's answer on a purged job id, or "down").
mkdir "$work/bin" "$work/squeue"
cat >"$work/bin/scontrol" <<'EOF'
#!/bin/sh
echo "MaxArraySize            = 1001"
EOF
cat >"$work/bin/squeue" <<EOF
#!/usr/bin/env bash
while [ \$# -gt 0 ]; do [ "\$1" = -j ] && id=\$2; shift; done
answer=\$(cat "$work/squeue/\$id" 2>/dev/null || echo invalid)
case \$answer in
  invalid) echo "slurm_load_jobs error: Invalid job id specified" >&2; exit 1 ;;
  down) echo "slurm_load_jobs error: Unable to contact slurm controller" >&2; exit 1 ;;
  *) echo "\$answer" ;;
esac
EOF
chmod +x "$work/bin/scontrol" "$work/bin/squeue"
export PATH=$work/bin:$PATH
unset SLURM_JOB_ID SLURM_ARRAY_TASK_ID SLURM_ARRAY_JOB_ID RESPX_OFFSET

# Runs the script from $work with the given arguments, as task `task` of job `job`; sets status,
# and keeps standard output and error.
run_task() {  # job task args...
  local job=$1 task=$2
  shift 2
  status=0
  (cd "$work" && SLURM_JOB_ID=$job SLURM_ARRAY_TASK_ID=$task "$script" "$@") \
    >"$work/out" 2>"$work/err" || status=$?
}

run_outside() {  # args...
  status=0
  (cd "$work" && env -u SLURM_JOB_ID -u SLURM_ARRAY_TASK_ID "$script" "$@") \
    >"$work/out" 2>"$work/err" || status=$?
}

expect_status() {  # status what
  [ "$status" -eq "$1" ] || { cat "$work/err" >&2; fail "$2: exit status $status, not $1"; }
}

expect_in() {  # file text what
  grep -qF -- "$2" "$1" || { cat "$1" >&2; fail "$3: no '$2'"; }
}

case_check() {
  mkdir "$work/a" "$work/b"
  cp "$work/record.csv" "$work/a/one.csv"
  cp "$work/record.csv" "$work/b/two.csv"
  printf '%s\n' "$work/a/one.csv" "$work/b/two.csv" >"$work/list.txt"
  run_outside list.txt 0.05 tables
  expect_status 0 "a good list"
  expect_in "$work/out" "2 records in list.txt" "a good list"
  expect_in "$work/out" "sbatch --array=1-2 $script list.txt 0.05 tables" "a good list"
  [ -z "$(ls -A "$work/tables")" ] || fail "a check wrote into OUTDIR"

  # Past MaxArraySize (task indexes 0-1000): chunks of 1000 with an offset.
  seq -f "$work/records/r%g.csv" 2500 >"$work/long.txt"
  run_outside long.txt 0.05 tables
  expect_status 0 "a long list"
  expect_in "$work/out" "MaxArraySize is 1001" "a long list"
  expect_in "$work/out" "--export=ALL,RESPX_OFFSET=0 --array=1-1000 " "a long list"
  expect_in "$work/out" "--export=ALL,RESPX_OFFSET=1000 --array=1-1000 " "a long list"
  expect_in "$work/out" "--export=ALL,RESPX_OFFSET=2000 --array=1-500 " "a long list"

  # Refused, whether outside Slurm or in a task: nothing runs.
  local cases=(
    "two.csv twice|$work/a/two.csv|$work/b/two.csv|lines 1 and 2: two records named two.csv"
    "an empty line|$work/a/one.csv||line 2: no record file name"
    "a folder|$work/a/|line 1: no record file name"
  )
  local entry what expected lines
  for entry in "${cases[@]}"; do
    IFS='|' read -r -a lines <<<"$entry"
    what=${lines[0]}
    expected=${lines[-1]}
    printf '%s\n' "${lines[@]:1:${#lines[@]}-2}" >"$work/bad.txt"
    for job in "" 7; do
      if [ -n "$job" ]; then
        run_task "$job" 1 bad.txt 0.05 tables
      else
        run_outside bad.txt 0.05 tables
      fi
      expect_status 2 "a list with $what"
      expect_in "$work/err" "$expected" "a list with $what"
    done
  done
  : >"$work/empty.txt"
  for args in "empty.txt 0.05 tables" "missing.txt 0.05 tables" "list.txt 1 tables" \
    "list.txt -0.05 tables" "list.txt 0.05x tables" "list.txt 0.05" "list.txt 0.05 tables x"; do
    # shellcheck disable=SC2086  # the arguments are split on blanks on purpose
    run_outside $args
    expect_status 2 "arguments $args"
  done
  run_outside
  expect_status 2 "no arguments"
  expect_in "$work/err" "MaxArraySize, 1001, allows N up to 1000" "the usage text"
  [ -z "$(ls -A "$work/tables")" ] || fail "a refused task wrote into OUTDIR"
  # A job without --array.
  status=0
  (cd "$work" && SLURM_JOB_ID=7 "$script" list.txt 0.05 tables) 2>"$work/err" || status=$?
  expect_status 2 "a job without --array"
  expect_in "$work/err" "--array is missing" "a job without --array"
}

case_tasks() {
  local names=("plain.csv" "地震記録_東京_南北方向_加速度_本震_2024年.csv"
    "a name with 'quotes' & more.csv")
  local name i=0
  [ -w /dev/shm ] || skip "no writable tmpfs at /dev/shm"
  shm=$(mktemp -d /dev/shm/slurm_array_test.XXXXXX)
  [ "$(stat -c %d "$shm")" != "$(stat -c %d "$work")" ] || skip "/dev/shm and $work are one fs"
  for name in "${names[@]}"; do cp "$work/record.csv" "$shm/$name"; done
  printf '%s\n' "${names[@]/#/$shm/}" >"$work/list.txt"
  # The program notes the device and inode of the table it wrote.
  cat >"$work/probe.sh" <<EOF
#!/usr/bin/env bash
"$program"
status=\$?
stat -c '%d %i' t.csv >>"$work/inodes"
exit \$status
EOF
  chmod +x "$work/probe.sh"
  for name in "${names[@]}"; do
    i=$((i + 1))
    RESPX_7WAVES=$work/probe.sh run_task $((100 + i)) "$i" list.txt 0.05 tables
    expect_status 0 "task $i"
    cmp -s "$work/tables/$name" "$work/expected.csv" || fail "task $i: $name differs"
    grep -qxF "$(stat -c '%d %i' "$work/tables/$name")" "$work/inodes" ||
      fail "task $i: $name was copied into OUTDIR, not renamed"
  done
  [ -z "$(find "$work/tables" -name '.respx-job-*')" ] || fail "a job folder is left"

  # RESPX_OFFSET: task 1 takes line offset+1.
  RESPX_OFFSET=2 run_task 110 1 list.txt 0.05 tables2
  expect_status 0 "an offset"
  if [ ! -f "$work/tables2/${names[2]}" ] || [ -e "$work/tables2/plain.csv" ]; then
    fail "task 1 with RESPX_OFFSET=2 did not take line 3"
  fi
  RESPX_OFFSET=2 run_task 111 2 list.txt 0.05 tables2
  expect_status 2 "past the end"
  expect_in "$work/err" "task 2 (line 4): list.txt has 3 lines" "past the end"

  # A failed record: its name and the program's report in the task's log; a missing record.
  { head -n 2 "$work/record.csv" && printf '0.02%s,x\r\n' "$(printf ',1.0%.0s' {1..32})"; } \
    >"$shm/bad.csv"
  printf '%s\n' "$shm/bad.csv" "$shm/missing.csv" >"$work/bad.txt"
  run_task 120 1 bad.txt 0.05 tables
  expect_status 1 "a bad record"
  expect_in "$work/err" "task 1: FAILED: $shm/bad.csv: the program was ended by SIGABRT" "bad"
  expect_in "$work/err" "invalid number" "a bad record"
  run_task 121 2 bad.txt 0.05 tables
  expect_status 1 "a missing record"
  expect_in "$work/err" "task 2: FAILED: $shm/missing.csv: no such record" "a missing record"
  [ ! -e "$shm/missing.csv" ] || fail "a missing record was created"
  if [ -e "$work/tables/bad.csv" ] || [ -e "$work/tables/missing.csv" ]; then
    fail "a failed task left a table"
  fi
  [ -z "$(find "$work/tables" -name '.respx-job-*')" ] || fail "a failed task left a job folder"
}

case_stale() {
  local id
  printf '%s\n' "$work/record.csv" >"$work/list.txt"
  mkdir -p "$work/tables"
  # job id -> what squeue says; the folder goes when the job has ended.
  local gone=(200 201 202 203 204) kept=(300 301 302 303)
  echo COMPLETED >"$work/squeue/200"
  echo CANCELLED >"$work/squeue/201"
  echo TIMEOUT >"$work/squeue/202"
  printf 'COMPLETED\nFAILED\n' >"$work/squeue/203"  # an array's own id: all its tasks
  # 204: purged ("Invalid job id"); 205 is the task's own id (an earlier start, requeued)
  echo RUNNING >"$work/squeue/300"
  echo PENDING >"$work/squeue/301"
  printf 'COMPLETED\nRUNNING\n' >"$work/squeue/302"
  echo down >"$work/squeue/303"
  for id in "${gone[@]}" 205 "${kept[@]}"; do
    mkdir "$work/tables/.respx-job-slurm_$id.abcdef"
    printf ' period(s)' >"$work/tables/.respx-job-slurm_$id.abcdef/t.csv"
  done
  mkdir "$work/tables/.respx-job-vm-1.abcdef"  # run_all.sh's, not ours
  run_task 205 1 list.txt 0.05 tables
  expect_status 0 "a task among stale folders"
  for id in "${gone[@]}" 205; do
    [ ! -e "$work/tables/.respx-job-slurm_$id.abcdef" ] || fail "job $id's folder stayed"
  done
  for id in "${kept[@]}"; do
    [ -d "$work/tables/.respx-job-slurm_$id.abcdef" ] || fail "job $id's folder went"
  done
  [ -d "$work/tables/.respx-job-vm-1.abcdef" ] || fail "run_all.sh's job folder went"
}

case_signal() {
  local hanging=$work/hanging task
  printf '%s\n' "$work/record.csv" >"$work/list.txt"
  cat >"$work/probe.sh" <<EOF
#!/usr/bin/env bash
printf ' period(s)      ,Acc\r\n' >t.csv
echo \$\$ >"$hanging.tmp" && mv "$hanging.tmp" "$hanging"
exec sleep 300
EOF
  chmod +x "$work/probe.sh"
  (cd "$work" && SLURM_JOB_ID=400 SLURM_ARRAY_TASK_ID=1 RESPX_7WAVES=$work/probe.sh \
    exec "$script" list.txt 0.05 tables) 2>"$work/err" &
  task=$!
  background+=("$task")
  wait_for 30 "the task's program" test -f "$hanging"
  kill -TERM "$task"  # the task's shell only: it must stop the program itself
  status=0
  wait "$task" || status=$?
  expect_status 143 "SIGTERM to a task"
  expect_in "$work/err" "stopped; no table written" "SIGTERM to a task"
  ! kill -0 "$(cat "$hanging")" 2>/dev/null || fail "the task's program still runs"
  [ -z "$(ls -A "$work/tables")" ] || fail "a stopped task left $(ls -A "$work/tables")"
}

"case_$case_name"
echo "$suite: $case_name: passed"
