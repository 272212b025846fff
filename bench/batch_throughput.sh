#!/usr/bin/env bash
# Records per second of the batch runners on this machine, and the time of one run, for the
# README's figures and estimates. Never run by ctest.
#   bench/batch_throughput.sh [PROGRAM] [COPIES]
# PROGRAM defaults to build/bin/respx_7waves (make test builds it). For the example record
# (2,500 samples) and a generated 12,000-sample record, COPIES (default 16) copies each go
# through a plain loop, run_all.sh (one job per CPU, and one job), and, as root with Slurm and
# munge installed, slurm_array.sh on a private single-node Slurm (one task a record, 2 and 1 CPUs
# a task). One run is also timed on a generated 8,000-sample record (the size of a typical
# NGA-West2 run), on every CPU and on one. The load average is printed before and after: the
# figures mean little on a busy machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$root/build/bin/respx_7waves}")
copies=${2:-16}
suite="batch throughput"
# shellcheck source=tests/batch/batch_support.sh
. "$root/tests/batch/batch_support.sh"
# shellcheck source=tests/batch/private_slurm.sh
. "$root/tests/batch/private_slurm.sh"
[ -x "$program" ] || fail "$program: no such program (make test builds it)"
export RESPX_7WAVES=$program

work=$(mktemp -d)
trap 'stop_private_slurm; rm -rf "$work"' EXIT
cp "$root/examples/quake33.csv" "$work/example.csv"
make_record "$work/long12000.csv" 12000 1 0.005
make_record "$work/long8000.csv" 8000 1 0.005
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) CPUs; $copies copies a record"

now() { echo "$EPOCHREALTIME"; }
rate() { awk -v n="$1" -v a="$2" -v b="$3" 'BEGIN { printf "%6.2f records/s  (%.3f s a record)", n / (b - a), (b - a) / n }'; }

# A folder of copies of record, the names short enough for the plain loop's answers.
copies_of() {  # record folder
  local i
  rm -rf "$2" && mkdir "$2"
  for ((i = 1; i <= copies; i++)); do cp "$1" "$2/r$i.csv"; done
}

# The median time of five single runs, under the given command prefix.
single_run_time() {  # record prefix...
  local record=$1 i start times=()
  shift
  mkdir -p "$work/one"
  cp "$record" "$work/one/r.csv"
  for i in 1 2 3 4 5; do
    start=$(now)
    (cd "$work/one" && printf 'r.csv\n0.05\nt.csv\n' | "$@" "$program" >/dev/null)
    times+=("$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')")
  done
  printf '%s\n' "${times[@]}" | sort -g | sed -n 3p
}

first_cpu=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*\([0-9]*\).*/\1/p' /proc/self/status)
for record in example long8000 long12000; do
  printf '%-10s one run: %.3f s on every CPU, %.3f s on one CPU\n' "$record" \
    "$(single_run_time "$work/$record.csv")" \
    "$(single_run_time "$work/$record.csv" taskset -c "$first_cpu")"
done

slurm_reason=$(private_slurm_unusable) || slurm_reason=
if [ -z "$slurm_reason" ]; then
  start_private_slurm "$work/cluster"
fi

# The array from submission until every table is in place and the job has left the queue.
slurm_array_rate() {  # folder cpus-per-task
  local start job
  ls -d "$1"/*.csv >"$work/list.txt"
  rm -rf "$work/tables"
  start=$(now)
  job=$(cd "$work" && sbatch --parsable --cpus-per-task="$2" --array=1-"$copies" \
    "$root/examples/slurm_array.sh" list.txt 0.05 "$work/tables")
  job=${job%%;*}
  all_done() {  # shellcheck disable=SC2317  # called by wait_for
    [ -z "$(squeue -h -j "$job" -o %A 2>/dev/null)" ] &&
      [ "$(find "$work/tables" -maxdepth 1 -name 'r*.csv' 2>/dev/null | wc -l)" -eq "$copies" ]
  }
  wait_for 600 "the array's tables" all_done
  rate "$copies" "$start" "$(now)"
}

for record in example long12000; do
  copies_of "$work/$record.csv" "$work/records"
  start=$(now)
  (cd "$work/records" && mkdir t && for f in r*.csv; do
    printf '%s\n0.05\nt/%s\n' "$f" "$f" | "$program" >/dev/null
  done)
  echo "$record  plain loop:          $(rate "$copies" "$start" "$(now)")"
  for jobs in "$(nproc)" 1; do
    rm -rf "$work/records/t"
    start=$(now)
    (cd "$work/records" && "$root/examples/run_all.sh" 0.05 "$jobs" 2>/dev/null)
    printf '%s  run_all.sh -j %-3s    %s\n' "$record" "$jobs" "$(rate "$copies" "$start" "$(now)")"
  done
  if [ -n "$slurm_reason" ]; then
    echo "$record  Slurm array: not measured ($slurm_reason)"
    continue
  fi
  for per_task in 2 1; do
    [ "$per_task" -le "$(nproc)" ] || continue
    echo "$record  Slurm array, $per_task CPUs a task: $(slurm_array_rate "$work/records" "$per_task")"
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
