#!/usr/bin/env bash
# Runs respx_7waves on every record (*.csv) of the current folder at one damping, several at a
# time with GNU parallel, and writes each table under t/ with its record's name.
#
#   cd my-records && run_all.sh DAMPING [JOBS]      e.g.  run_all.sh 0.05
#
# DAMPING is a fraction of critical damping, 0 <= DAMPING < 1, checked once before any job starts.
# JOBS (default: the CPUs this shell may use) records run at a time, each job pinned to its share
# of those CPUs; the program sweeps with one thread per CPU it may use.
# The program is $RESPX_7WAVES, or respx_7waves on PATH.
#
# Each job runs the program in a folder of its own inside t/ (.respx-job-HOST-PID.XXXXXX), on short
# fixed names: the record linked as r.csv, the answers r.csv, DAMPING and t.csv. Only when the
# program ends with status 0 is t.csv renamed to t/<record's name>. So record names may be of any
# length and bytes (the program reads at most 20 bytes per answer), no two jobs ever write one
# table, and a table appears under its final name only when it is complete: a failed or stopped
# job leaves nothing there. The job folder lies in t/ so that the final move is a rename within
# one file system, never a copy that can be seen half done.
#
# A failed record is reported with the program's report, and the other records go on. At the end
# the script says how many records were done and failed; parallel's job log is run_all.log and
# the reports of failed records are in run_all.errors, both in the current folder.
# Exit status: 0 every record done, 1 some failed or were not run, 2 nothing started (usage,
# damping, no records, no GNU parallel), 128+n stopped by signal n.
# shellcheck disable=SC2317  # pin and run_one run in the shells that parallel starts
set -uo pipefail
me=run_all.sh
usage="usage: $me DAMPING [JOBS]   (in the folder of the records, *.csv; tables go to t/)"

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

# The CPUs this shell may use, in the order of its allowed list ("0-3,8" -> 0 1 2 3 8): under a
# cpuset (docker --cpuset-cpus, Slurm, Kubernetes) CPU 0 may not be among them.
allowed_cpus() {
  local list range
  list=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status 2>/dev/null)
  [ -n "$list" ] || list=$(taskset -pc $$ 2>/dev/null | sed -n 's/.*: *//p')
  for range in ${list//,/ }; do
    if [[ $range =~ ^([0-9]+)-([0-9]+)$ ]]; then
      seq "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
    elif [[ $range =~ ^[0-9]+$ ]]; then
      echo "$range"
    fi
  done
}

# Pins the calling job's shell, and so its program, to slot's share of the allowed CPUs: one CPU
# when there are at least as many jobs as CPUs, else every JOBS-th CPU from position slot-1.
# Where pinning fails (no taskset, not permitted) the job runs unpinned.
pin() {  # slot
  local cpus share=() p n
  read -ra cpus <<<"$respx_cpus"
  n=${#cpus[@]}
  [ "$n" -gt 0 ] || return 0
  if [ "$respx_jobs" -ge "$n" ]; then
    share=("${cpus[(($1 - 1) % n)]}")
  else
    for ((p = $1 - 1; p < n; p += respx_jobs)); do share+=("${cpus[p]}"); done
  fi
  local IFS=,
  taskset -pc "${share[*]}" "$BASHPID" >/dev/null 2>&1 || :
}

# One job: the record through the program in its own folder, then the rename. Exit status 0 when
# the table is in place. Run by parallel in a shell of its own.
run_one() {  # slot record
  local record=$2 dir status why
  pin "$1"
  if ! dir=$(mktemp -d "t/.respx-job-$respx_tag.XXXXXX"); then
    echo "$me: $record: FAILED: no job folder could be made in t/" >&2
    return 1
  fi
  trap 'rm -rf "$dir"; exit 143' TERM
  trap 'rm -rf "$dir"; exit 130' INT
  trap 'rm -rf "$dir"; exit 129' HUP
  # A symbolic link costs nothing and crosses file systems. It is checked just before the run:
  # the program would create a missing record, here through a dangling link at its place.
  if ! ln -s "$PWD/$record" "$dir/r.csv" || [ ! -f "$dir/r.csv" ]; then
    why="the record is not there any more"
  elif ! printf 'r.csv\n%s\nt.csv\n' "$respx_damping" >"$dir/answers"; then
    why="its answers could not be written in $dir"
  else
    # Without the shell's own line on a program killed by a signal ("Aborted").
    { (cd "$dir" && exec "$respx_program" <answers >/dev/null 2>err); } 2>/dev/null
    status=$?
    if [ "$status" -eq 0 ] && mv -f -T "$dir/t.csv" "t/$record" 2>"$dir/mv-err"; then
      rm -rf "$dir"
      return 0
    elif [ "$status" -eq 0 ]; then
      why="the table could not be moved into t/: $(cat "$dir/mv-err")"
    elif [ "$status" -gt 128 ]; then
      why="the program was ended by SIG$(kill -l "$status") (exit status $status)"
    else
      why="the program ended with exit status $status"
    fi
  fi
  {
    echo "$me: $record: FAILED: $why"
    if [ -s "$dir/err" ]; then
      echo "  the program reported:"
      tr -d '\r' <"$dir/err" | awk '{ print "    " $0 }'
    fi
  } >"$dir/report"
  cat "$dir/report" >&2
  # Several jobs may fail at once: one report at a time into the shared file.
  (flock 8 && cat "$dir/report" >&8) 8>>"$respx_errors"
  rm -rf "$dir"
  return 1
}

alive() {  # pid
  if [ -d /proc/self ]; then [ -d "/proc/$1" ]; else ps -p "$1" >/dev/null 2>&1; fi
}

# Job folders of this host whose run_all.sh has ended: a job stopped by SIGKILL (parallel's last
# step, the OOM killer) runs no trap. Folders of other hosts are left to them.
remove_stale_job_folders() {
  local dir rest
  for dir in t/.respx-job-"$respx_host"-*; do
    [ -d "$dir" ] || continue
    rest=${dir#"t/.respx-job-$respx_host-"}
    [[ $rest =~ ^([0-9]+)[.][^.]+$ ]] || continue
    alive "${BASH_REMATCH[1]}" || rm -rf "$dir"
  done
}

if [ $# -lt 1 ] || [ $# -gt 2 ]; then die "$usage"; fi
damping_ok "$1" || die "damping '$1': give a fraction of critical damping, 0 <= DAMPING < 1, \
such as 0.05 (at most 20 characters)"
respx_damping=$1
mapfile -t cpus < <(allowed_cpus)
if [ $# -eq 2 ]; then
  [[ $2 =~ ^[1-9][0-9]*$ ]] || die "JOBS '$2': give a number of jobs, 1 or more"
  jobs=$2
elif [ ${#cpus[@]} -gt 0 ]; then
  jobs=${#cpus[@]}
else
  jobs=$(nproc 2>/dev/null || echo 1)
fi
parallel --version 2>/dev/null | grep -q 'GNU parallel' ||
  die "GNU parallel is needed (Debian: apt install parallel)"
respx_program=${RESPX_7WAVES:-respx_7waves}
program_path=$(command -v -- "$respx_program") || die "$respx_program: no such program \
(put respx_7waves on PATH, or name it in RESPX_7WAVES)"
case $program_path in
  /*) respx_program=$program_path ;;
  *) respx_program=$PWD/$program_path ;;  # the jobs run it from their own folders
esac

shopt -s nullglob
records=()
for record in *.csv; do
  [ -f "$record" ] && records+=("$record")
done
[ ${#records[@]} -gt 0 ] || die "no records (*.csv files) in $PWD: nothing to do"

mkdir -p t || die "cannot make the folder t/ for the tables"
respx_host=$(uname -n | tr -c 'A-Za-z0-9\n' '-' | head -c 64)
respx_tag=$respx_host-$$
respx_errors=$PWD/run_all.errors
respx_cpus=${cpus[*]}
respx_jobs=$jobs
joblog=run_all.log
remove_stale_job_folders
rm -f "$respx_errors"
export me respx_damping respx_program respx_tag respx_errors respx_cpus respx_jobs
export -f pin run_one

# A signal to this script stops parallel, which stops its jobs (TERM, then KILL); the summary and
# the removal of this run's job folders follow.
stopped_by=
trap 'stopped_by=${stopped_by:-143}; kill -TERM "$parallel_pid" 2>/dev/null' TERM
trap 'stopped_by=${stopped_by:-130}; kill -TERM "$parallel_pid" 2>/dev/null' INT
trap 'stopped_by=${stopped_by:-129}; kill -TERM "$parallel_pid" 2>/dev/null' HUP
printf '%s\0' "${records[@]}" |
  parallel -0 --halt never --joblog "$joblog" -j "$jobs" run_one '{%}' '{}' &
parallel_pid=$!
# wait returns early, above 128, when a trapped signal comes in: then wait again for parallel.
status=0
wait "$parallel_pid" || status=$?
while [ "$status" -gt 128 ] && kill -0 "$parallel_pid" 2>/dev/null; do
  status=0
  wait "$parallel_pid" || status=$?
done

# The job log: a header, then one line per finished job, with its exit value in column 7.
read -r n_done n_failed < <(awk -F'\t' 'NR > 1 { if ($7 == 0 && $8 == 0) d++; else f++ }
                                    END { print d + 0, f + 0 }' "$joblog" 2>/dev/null || echo 0 0)
not_run=$((${#records[@]} - n_done - n_failed))
rm -rf t/.respx-job-"$respx_tag".*  # stopped jobs' folders, where KILL came before their trap
summary="$me: ${#records[@]} records: $n_done done, $n_failed failed"
[ "$not_run" -eq 0 ] || summary+=", $not_run not run or stopped"
summary+="; tables in t/, job log in $joblog"
[ "$n_failed" -eq 0 ] || summary+=", reports of the failed runs in run_all.errors"
echo "$summary" >&2
[ -z "$stopped_by" ] || exit "$stopped_by"
[ "$n_done" -eq "${#records[@]}" ] || exit 1
exit 0
