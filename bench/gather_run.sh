#!/usr/bin/env bash
# Times respx_gather on 33 generated PEER AT2 files of 20,000 samples at 0.005 s (in g, 5 values
# to a line as PEER writes them; made in a temporary folder, not kept), beside the program's own
# run on the record it writes (answers on standard input), and prints both and their ratio.
#   bench/gather_run.sh [RUNS]        the median of RUNS runs of each (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${1:-5}
make gather >/dev/null
cmake --build build --target respx_7waves >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Wave w: a few decaying sines, unlike for every wave, peak about 0.3 g.
for w in $(seq 1 33); do
  awk -v w="$w" 'BEGIN {
    n = 20000; dt = 0.005
    print "PEER NGA STRONG MOTION DATABASE RECORD"
    printf "Benchmark quake, 1/1/2000, Station %d, H1\n", w
    print "ACCELERATION TIME SERIES IN UNITS OF G"
    printf "NPTS=%7d, DT=%9.4f SEC,\n", n, dt
    for (i = 0; i < n; i++) {
      t = i * dt
      a = 0.3 * exp(-0.05 * t) * (sin((5 + w / 7) * t + w) + 0.5 * sin((19 + w) * t))
      printf "%15.7E", a
      if (i % 5 == 4 || i == n - 1) printf "\n"
    }
  }' >"w$(printf %02d "$w").AT2"
done

seconds() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for _ in $(seq "$runs"); do
  start=$(seconds)
  "$root/build/bin/respx_gather" --force -o rec.csv w*.AT2 >/dev/null
  end=$(seconds)
  echo "$end - $start" | bc
done | median >gather.time
for _ in $(seq "$runs"); do
  start=$(seconds)
  printf 'rec.csv\n0.05\ntable.csv\n' | "$root/build/bin/respx_7waves" >/dev/null
  end=$(seconds)
  echo "$end - $start" | bc
done | median >program.time

gather=$(cat gather.time)
program=$(cat program.time)
echo "33 AT2 files of 20000 samples ($(du -cb w*.AT2 | tail -1 | cut -f1) bytes) into a" \
  "$(stat -c %s rec.csv)-byte record, median of $runs runs:"
printf '  respx_gather  %.3f s\n  respx_7waves  %.3f s (the record, h = 0.05)\n' "$gather" "$program"
printf '  gathering is %.1f %% of the program'"'"'s run\n' "$(echo "100 * $gather / $program" | bc -l)"
