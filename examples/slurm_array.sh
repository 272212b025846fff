#!/usr/bin/env bash
# One respx_7waves run per array task of a Slurm job:
#
#   sbatch --array=1-N[%M] slurm_array.sh LIST DAMPING OUTDIR
#
# LIST holds one record path per line (ls -d "$PWD"/*.csv > list.txt); task i takes line i, or
# line RESPX_OFFSET+i when RESPX_OFFSET is set. Its table goes to OUTDIR/<record's file name>.
# DAMPING is a fraction of critical damping, 0 <= DAMPING < 1. The program is $RESPX_7WAVES, or
# respx_7waves on PATH.
#
# Run without sbatch, the script checks LIST, DAMPING and OUTDIR (no two records may share a file
# name, which would meet in one table) and prints the sbatch lines to submit them all. Slurm's
# default MaxArraySize is 1001 (task indexes 0-1000): a longer LIST is submitted in chunks with
# an offset (sbatch --export=ALL,RESPX_OFFSET=1000 --array=1-1000 ...), or the cluster's
# administrator raises MaxArraySize in slurm.conf.
#
# Each task runs the program in a folder of its own inside OUTDIR (.respx-job-slurm_JOBID.XXXXXX),
# on short fixed names: the record linked as r.csv, the answers r.csv, DAMPING and t.csv. Only
# when the program ends with status 0 is t.csv renamed to its final name: record names may be of
# any length and bytes, no two tasks ever write one table, and a table appears under its final
# name only when complete. The folder lies in OUTDIR so that the move is a rename, never a copy
# across file systems. A task stopped by SIGKILL (scancel, the time limit) leaves its folder:
# every task removes those of jobs that Slurm says have ended.
#
# The program sweeps with one thread per CPU it may use: the CPUs Slurm binds the task to, as
# many as --cpus-per-task where the cluster binds tasks (TaskPlugin task/affinity or task/cgroup).
# Exit status: 0 the table is in place, 1 the record failed, 2 a wrong LIST, DAMPING or OUTDIR.
#SBATCH --job-name=respx_7waves
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=2
# shellcheck disable=SC2317  # the traps' commands run on signals
set -uo pipefail
me=slurm_array.sh
usage="usage: sbatch --array=1-N[%M] $me LIST DAMPING OUTDIR
  Run it without sbatch first: it checks LIST, DAMPING and OUTDIR and prints the sbatch lines.
  Slurm's default MaxArraySize, 1001, allows N up to 1000: a longer LIST goes in chunks, each
  with --export=ALL,RESPX_OFFSET=<lines before it>, or the limit is raised in slurm.conf."
default_max_array_size=1001

die() {  # message [status]
  echo "$me: $1" >&2
  exit "${2:-2}"
}

# The program keeps the damping in single precision, where every value from 1 - 2^-25 up rounds
# to 1: the limit is that, not 1. Fortran's D exponent (5D-2) is the program's, awk's is E.
# Forms:  0.05  .05  5.  +0.05  5E-2  5D-2 ; no sign but +, at most 20 bytes (one answer).
damping_ok() {
  local LC_ALL=C
  [[ ${#1} -le 20 && $1 =~ ^[+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([EeDd][+-]?[0-9]+)?$ ]] || return 1
  awk -v h="${1//[Dd]/E}" 'BEGIN { exit !(h + 0 < 1 - 2 ^ -25) }'
}

# Refuses a LIST with an empty line or two records of one file name, naming the lines.
check_list() {  # list
  awk '
    { name = $0; sub(/.*\//, "", name) }
    name == "" { printf "line %d: no record file name: \"%s\"\n", NR, $0; bad = 1; next }
    name in line { printf "lines %d and %d: two records named %s, one table\n", line[name], NR,
                          name; bad = 1; next }
    { line[name] = NR }
    END { if (NR == 0) { print "no lines"; bad = 1 }; exit bad }' "$1"
}

# Whether Slurm says job id has ended: only then may its job folder go. An answer that is not
# clear (no squeue, no controller) keeps the folder.
job_ended() {  # job id
  local answer
  if answer=$(squeue -h -t all -j "$1" -o %T 2>&1); then
    # The array's own job id is also one of its tasks' ids, and squeue then answers for every
    # task: ended when all of them have.
    [ -n "$answer" ] && ! grep -qvxE \
      'BOOT_FAIL|CANCELLED|COMPLETED|DEADLINE|FAILED|NODE_FAIL|OUT_OF_MEMORY|PREEMPTED|TIMEOUT' \
      <<<"$answer"
  else
    [[ $answer == *"Invalid job id"* ]]  # long gone: purged from the controller
  fi
}

# This job's folders from an earlier start (a requeued task keeps its job id), and those of
# ended jobs.
remove_stale_job_folders() {  # outdir
  local dir id
  for dir in "$1"/.respx-job-slurm_*; do
    [ -d "$dir" ] || continue
    id=${dir##*/.respx-job-slurm_}
    id=${id%%.*}
    [[ $id =~ ^[0-9]+$ ]] || continue
    if [ "$id" = "$SLURM_JOB_ID" ] || job_ended "$id"; then rm -rf "$dir"; fi
  done
}

# The sbatch lines for a LIST of n records, in chunks of at most the largest array index.
print_submission() {  # list damping outdir n
  local max offset count quoted
  max=$(scontrol show config 2>/dev/null | awk '$1 == "MaxArraySize" { print $3 }')
  [[ ${max:-} =~ ^[0-9]+$ ]] || max=$default_max_array_size
  quoted=$(printf '%q %q %q' "$1" "$2" "$3")
  echo "$me: $4 records in $1; submit with"
  if [ "$4" -le $((max - 1)) ]; then
    echo "  sbatch --array=1-$4 $0 $quoted"
    return
  fi
  echo "  (MaxArraySize is $max here: task indexes up to $((max - 1)), so in chunks)"
  for ((offset = 0; offset < $4; offset += max - 1)); do
    count=$(($4 - offset < max - 1 ? $4 - offset : max - 1))
    echo "  sbatch --export=ALL,RESPX_OFFSET=$offset --array=1-$count $0 $quoted"
  done
}

# A signal (scancel, the time limit) stops the program at once, not after its run: it runs in
# the background, and this shell forwards the signal and removes the job folder (the EXIT trap).
child=
stopped=
on_signal() {  # exit status
  stopped=$1
  if [ -n "$child" ]; then kill -TERM "$child" 2>/dev/null; else exit "$1"; fi
}

# Runs the program in dir; sets status to its exit status.
run_program() {  # dir program
  (cd "$1" && exec "$2" <answers >/dev/null 2>err) 2>/dev/null &
  child=$!
  status=0
  wait "$child" || status=$?
  while kill -0 "$child" 2>/dev/null; do  # wait was cut short by a signal
    status=0
    wait "$child" || status=$?
  done
  child=
}

[ $# -eq 3 ] || die "$usage"
list=$1
damping=$2
outdir=$3
damping_ok "$damping" || die "damping '$damping': give a fraction of critical damping, \
0 <= DAMPING < 1, such as 0.05 (at most 20 characters)"
if [ ! -f "$list" ] || [ ! -r "$list" ]; then die "LIST '$list': no such readable file"; fi
problems=$(check_list "$list") || die "LIST $list: $problems"
records=$(awk 'END { print NR }' "$list")
offset=${RESPX_OFFSET:-0}
[[ $offset =~ ^[0-9]+$ ]] || die "RESPX_OFFSET '$offset': give a number of lines, 0 or more"
mkdir -p -- "$outdir" || die "OUTDIR '$outdir': cannot make it"
[ -w "$outdir" ] || die "OUTDIR '$outdir': not writable"

if [ -z "${SLURM_ARRAY_TASK_ID:-}" ]; then
  [ -z "${SLURM_JOB_ID:-}" ] || die "$usage (an array job: --array is missing)"
  print_submission "$list" "$damping" "$outdir" "$records"
  exit 0
fi

task=$((offset + SLURM_ARRAY_TASK_ID))
if [ "$task" -lt 1 ] || [ "$task" -gt "$records" ]; then
  die "task $SLURM_ARRAY_TASK_ID (line $task): $list has $records lines"
fi
record=$(sed -n "${task}p" "$list")
name=${record##*/}
program=${RESPX_7WAVES:-respx_7waves}
program=$(command -v -- "$program") || die "${RESPX_7WAVES:-respx_7waves}: no such program \
(put respx_7waves on PATH, or name it in RESPX_7WAVES)"
case $program in /*) ;; *) program=$PWD/$program ;; esac
case $record in /*) ;; *) record=$PWD/$record ;; esac  # the program runs in the job folder
case $outdir in /*) ;; *) outdir=$PWD/$outdir ;; esac

trap 'on_signal 143' TERM
trap 'on_signal 130' INT
trap 'on_signal 129' HUP
remove_stale_job_folders "$outdir"
dir=$(mktemp -d "$outdir/.respx-job-slurm_$SLURM_JOB_ID.XXXXXX") ||
  die "OUTDIR $outdir: no job folder could be made" 1
trap 'rm -rf "$dir"' EXIT
# The program would create a missing record, here through a dangling link at its place.
if ! ln -s -- "$record" "$dir/r.csv" || [ ! -f "$dir/r.csv" ]; then
  why="no such record"
elif ! printf 'r.csv\n%s\nt.csv\n' "$damping" >"$dir/answers"; then
  why="its answers could not be written in $dir"
else
  run_program "$dir" "$program"
  if [ -n "$stopped" ]; then
    echo "$me: task $SLURM_ARRAY_TASK_ID: $record: stopped; no table written" >&2
    exit "$stopped"
  elif [ "$status" -eq 0 ] && mv -f -T "$dir/t.csv" "$outdir/$name" 2>"$dir/mv-err"; then
    exit 0
  elif [ "$status" -eq 0 ]; then
    why="the table could not be moved into $outdir: $(cat "$dir/mv-err")"
  elif [ "$status" -gt 128 ]; then
    why="the program was ended by SIG$(kill -l "$status") (exit status $status)"
  else
    why="the program ended with exit status $status"
  fi
fi
{
  echo "$me: task $SLURM_ARRAY_TASK_ID: FAILED: $record: $why"
  if [ -s "$dir/err" ]; then
    echo "  the program reported:"
    tr -d '\r' <"$dir/err" | awk '{ print "    " $0 }'
  fi
} >&2
exit 1
