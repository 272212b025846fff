#!/usr/bin/env bash
# Runs respx_7waves on every record (*.csv) of the current folder at one damping, two or more at a
# time with GNU parallel, one job per CPU. Each table is written under t/ with its record's name,
# so that a rerun never takes a table for a record.
#
#   cd my-records && run_all.sh 0.05 [JOBS]
#
# The program takes at most 20 characters per answer: a name longer than 18 characters (the table's
# answer is t/ and the name) is refused before any job starts, so that no two jobs can write one
# table. Each job is pinned to its own CPU, and the program then sweeps with one thread.
set -euo pipefail
damping=${1:?usage: run_all.sh DAMPING [JOBS]}
jobs=${2:-$(nproc)}
program=${RESPX_7WAVES:-respx_7waves}
export program damping
mkdir -p t
for record in *.csv; do
  if [ ${#record} -gt 18 ]; then
    echo "run_all.sh: $record: name longer than 18 characters; rename it" >&2
    exit 1
  fi
done
parallel --halt now,fail=1 -j "$jobs" 'printf "%s\n%s\nt/%s\n" {} "$damping" {} | taskset -c $(( ({%} - 1) % $(nproc) )) "$program" > /dev/null' ::: *.csv
