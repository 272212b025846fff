#!/usr/bin/env bash
# Fails when the committed viewer/spectra.html is not what its sources build to, with the
# locked uPlot (run npm ci in viewer/ first). Exits 77 with one line on stderr when node or
# the npm packages are missing.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"

if ! command -v node >/dev/null 2>&1; then
  echo "viewer build check skipped: node is not installed" >&2
  exit 77
fi
if [ ! -f "$here/node_modules/uplot/package.json" ]; then
  echo "viewer build check skipped: viewer/node_modules is missing (run npm ci in viewer/)" >&2
  exit 77
fi
# The build must use the version the lock names, not whatever an npm install left behind.
locked="$(node -p "require('$here/package-lock.json').packages['node_modules/uplot'].version")"
installed="$(node -p "require('$here/node_modules/uplot/package.json').version")"
if [ "$locked" != "$installed" ]; then
  echo "viewer build check: uPlot $installed is installed but the lock names $locked (run npm ci in viewer/)" >&2
  exit 1
fi

fresh="$(mktemp)"
trap 'rm -f "$fresh"' EXIT
node "$here/build.mjs" --out "$fresh" >/dev/null
if ! cmp -s "$fresh" "$here/spectra.html"; then
  echo "viewer/spectra.html differs from a fresh build of viewer/src/ (run npm run build in viewer/ and commit it):" >&2
  diff -u "$here/spectra.html" "$fresh" | head -40 >&2 || true
  exit 1
fi
echo "viewer/spectra.html matches its sources (uPlot $installed)"
