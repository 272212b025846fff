#!/usr/bin/env bash
# Prepares a fresh Debian machine (as root, no terminal) for the viewer's tests: Debian's
# Chromium when /usr/bin/chromium is missing, then the locked npm packages in viewer/.
# Debian's own npm package is not installed: it conflicts with the node and npm already there.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
export DEBIAN_FRONTEND=noninteractive

if [ ! -x /usr/bin/chromium ]; then
  apt-get update -qq && apt-get install -y -qq chromium
fi

if ! command -v npm >/dev/null 2>&1; then
  echo "viewer set-up skipped: npm is not installed" >&2
  exit 77
fi
cd "$here"
npm ci --no-audit --no-fund
