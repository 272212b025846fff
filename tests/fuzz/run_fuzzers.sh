#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in a build folder of their own and runs each for a
# bounded time on its seed corpus. Fails on any finding: a crash, a sanitizer report, a leak, a
# hang (an input taking more than 10 s), an input needing more than 2 GB, or a FINDING from a
# target's own checks. The input that found it is kept under <build>/fuzz-findings/<target>/;
# add it to the normal tests before fixing.
#
#   tests/fuzz/run_fuzzers.sh [seconds per target, default 60] [target ...]
#
# FUZZ_BUILD names the build folder (default build-fuzz). Inputs the fuzzer found interesting are
# kept in <build>/fuzz-corpus/<target>/, so later runs go on from there. Prints, per target, the
# executions per second and the total executions.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(list_in_fuzzer format_fuzzer ground_motion_fuzzer)
build=${FUZZ_BUILD:-build-fuzz}

mkdir -p "$build"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRESPX_FUZZ=ON -DRESPX_BENCH=OFF -DBUILD_TESTING=OFF >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

failed=0
for target in "${targets[@]}"; do
  work="$build/fuzz-corpus/$target"
  findings="$build/fuzz-findings/$target"
  log="$build/fuzz-logs/$target.log"
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  status=0
  # Standard error is closed for the target (-close_fd_mask=2): the layer's own messages for bad
  # formats would flood the log. Sanitizer reports and findings still come through.
  "$build/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=8192 -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$findings/" \
    "$work" "tests/fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  if [ "$status" -ne 0 ]; then
    echo "$target: FAILED (status $status); the end of $log:"
    tail -n 60 "$log"
    ls -l "$findings"
    failed=1
  else
    echo "$target: ${runs:-?} executions, ${rate:-?} per second, no finding"
  fi
done
exit $failed
