#!/usr/bin/env bash
# Times a whole run of the program on a generated 12,000-sample, 33-wave record (made in a
# temporary folder, not kept) and prints the time and the share spent outside the sweep.
#   bench/whole_run.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
make build >/dev/null
build/bin/whole_run_bench build/bin/respx_7waves "${1:-5}"
