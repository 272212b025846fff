#!/usr/bin/env bash
# Runs the viewer's tests that need node alone: the table reader, the statistics, the chart
# arithmetic, the design computations and the file formats. No browser and no npm package is
# needed, so these run wherever node does (the page's tests in Chromium are
# run_browser_tests.sh). Exits 77, the usual "skipped" status, with one line on stderr when node
# is missing.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
if ! command -v node >/dev/null 2>&1; then
  echo "viewer node tests skipped: node is not installed" >&2
  exit 77
fi
cd "$here"
tests=()
for f in test/*.test.mjs; do
  case "$f" in test/browser*) ;; *) tests+=("$f") ;; esac
done
node --test "${tests[@]}"
