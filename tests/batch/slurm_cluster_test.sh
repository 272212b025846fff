#!/usr/bin/env bash
# examples/slurm_array.sh on a real Slurm: a private single-node cluster started for the test
# (munged, slurmctld and slurmd with their own key, sockets, ports, configuration and state in a
# temporary folder; never a system Slurm or munge), then
# - sbatch --wait on a LIST of four records, one with a long non-ASCII name, gives the tables of
#   single runs; a failed record is named in its task's log, and no table is written for it;
# - the CPUs a task's program may use are those Slurm gave the task (--cpus-per-task 1, and the
#   script's own 2).
# The daemons are stopped by their process ids on every exit.
#   slurm_cluster_test.sh PROGRAM SOURCE_DIR
# Exits 77 (skipped) where it is not root, or Slurm or munge is missing.
set -euo pipefail
suite="slurm cluster test"
program=$1
source_dir=$2
# shellcheck source=tests/batch/batch_support.sh
. "$source_dir/tests/batch/batch_support.sh"
script=$source_dir/examples/slurm_array.sh

# shellcheck source=tests/batch/private_slurm.sh
. "$source_dir/tests/batch/private_slurm.sh"
reason=$(private_slurm_unusable) && skip "$reason"
work=$(mktemp -d)
trap 'stop_private_slurm; rm -rf "$work"' EXIT
start_private_slurm "$work/cluster"
node_name=$slurm_node
cpus=$(nproc)

# --- The records: four, one of them in another folder with a long non-ASCII name.
mkdir "$work/records" "$work/more"
names=(a.csv b.csv c.csv)
for i in 1 2 3; do make_record "$work/records/${names[i - 1]}" 100 "$i"; done
long="地震記録_東京_南北方向_加速度_本震_2024年.csv"
make_record "$work/more/$long" 100 4
printf '%s\n' "$work/records"/*.csv "$work/more/$long" >"$work/list.txt"

# A program that notes the CPUs it may use and those Slurm gave its task, then runs the real one.
mkdir "$work/affinity"
cat >"$work/probe.sh" <<EOF
#!/usr/bin/env bash
{ echo "\${SLURM_CPUS_PER_TASK:-?}"
  sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status; } \
  >"$work/affinity/\$SLURM_JOB_ID"
exec "$program"
EOF
chmod +x "$work/probe.sh"
export RESPX_7WAVES=$work/probe.sh

# The number of CPUs in a list such as 0-3,6.
count_cpus() {
  local range n=0
  for range in ${1//,/ }; do
    if [[ $range == *-* ]]; then n=$((n + ${range#*-} - ${range%-*} + 1)); else n=$((n + 1)); fi
  done
  echo "$n"
}

submit() {  # sbatch options... -- script arguments
  local options=()
  while [ "$1" != -- ]; do options+=("$1"); shift; done
  shift
  status=0
  (cd "$work" && sbatch --wait --parsable "${options[@]}" "$script" "$@") \
    >"$work/job" 2>"$work/sbatch.err" || status=$?
  job=$(cut -d';' -f1 "$work/job")
}

# Whether each task's program may use exactly the CPUs Slurm gave the task.
expect_affinity() {  # cpus-per-task what
  local probe given allowed
  for probe in "$work"/affinity/*; do
    { read -r given && read -r allowed; } <"$probe"
    if [ "$given" != "$1" ] || [ "$(count_cpus "$allowed")" -ne "$1" ]; then
      fail "$2: a task given $given CPUs (want $1) ran its program on CPUs $allowed"
    fi
  done
}

# Four records, one CPU a task: two tasks at a time on two CPUs, each program on its own.
submit --array=1-4 --cpus-per-task=1 -- list.txt 0.05 tables
[ "$status" -eq 0 ] || { cat "$work"/slurm-*.out "$work/sbatch.err" >&2; fail "sbatch: $status"; }
[ "$(find "$work/affinity" -type f | wc -l)" -eq 4 ] || fail "not four tasks ran the program"
expect_affinity 1 "--cpus-per-task=1"
for record in "$work/records"/*.csv "$work/more/$long"; do
  name=${record##*/}
  single_run "$program" "$record" 0.05 "$work/expected.csv"
  cmp -s "$work/tables/$name" "$work/expected.csv" || fail "$name: not the table of a single run"
done
[ -z "$(find "$work/tables" -name '.respx-job-*')" ] || fail "a job folder is left"
! grep -l FAILED "$work"/slurm-"$job"_*.out || fail "a task log reports a failure"

# A failed record, with the script's own CPUs a task (2) where the node has them: sbatch --wait
# says so, the task's log names the record and holds the program's report, and no table is
# written.
{ head -n 2 "$work/records/a.csv" && printf '0.02%s,x\r\n' "$(printf ',1.0%.0s' {1..32})"; } \
  >"$work/records/bad.csv"
printf '%s\n' "$work/records/bad.csv" >"$work/bad.txt"
rm -rf "$work/affinity" && mkdir "$work/affinity"
per_task=()
[ "$cpus" -ge 2 ] || per_task=(--cpus-per-task=1)
submit --array=1-1 "${per_task[@]}" -- bad.txt 0.05 tables-bad
[ "$status" -ne 0 ] || fail "sbatch --wait reported success for a failed record"
expect_affinity $(((cpus >= 2) ? 2 : 1)) "the script's own --cpus-per-task"
grep -qF "FAILED: $work/records/bad.csv" "$work/slurm-${job}_1.out" ||
  fail "the task log does not name the failed record: $(cat "$work/slurm-${job}_1.out")"
grep -qF "invalid number" "$work/slurm-${job}_1.out" || fail "the task log lacks the report"
[ -z "$(ls -A "$work/tables-bad")" ] || fail "a failed task left $(ls -A "$work/tables-bad")"
echo "$suite: passed ($cpus CPUs; node $node_name)"
