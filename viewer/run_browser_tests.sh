#!/usr/bin/env bash
# Runs the viewer's page tests: the built page (spectra.html) in headless Chromium. The tests
# that need node alone are run_node_tests.sh.
#
#   viewer/run_browser_tests.sh [ARTIFACT_DIR]
#
# Screenshots and a saved panel go to ARTIFACT_DIR (default viewer/test-output/). Exits 77, the
# usual "skipped" status, with one line on stderr when node, the npm packages (npm ci not yet run
# in viewer/) or /usr/bin/chromium is missing; viewer/ci_setup.sh installs the last two.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
chromium="${CHROMIUM_PATH:-/usr/bin/chromium}"

if ! command -v node >/dev/null 2>&1; then
  echo "viewer tests skipped: node is not installed" >&2
  exit 77
fi
if [ ! -d "$here/node_modules/puppeteer-core" ] || [ ! -d "$here/node_modules/uplot" ]; then
  echo "viewer tests skipped: viewer/node_modules is missing (run npm ci in viewer/)" >&2
  exit 77
fi
if [ ! -x "$chromium" ]; then
  echo "viewer tests skipped: $chromium is missing (apt-get install chromium)" >&2
  exit 77
fi

# The folder is made absolute before the tests change directory.
artifacts="${1:-$here/test-output}"
mkdir -p "$artifacts"
artifacts="$(cd "$artifacts" && pwd)"

cd "$here"
export SPECTRA_ARTIFACT_DIR="$artifacts"
export CHROMIUM_PATH="$chromium"
node --test test/browser*.test.mjs
