#!/usr/bin/env bash
# Installs the pinned font packages into .cache/fonts (skipped when present).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dest="$here/.cache/fonts"

if [ -f "$dest/.complete" ] && cmp -s "$here/resources/fonts/package.json" "$dest/package.json"; then
    exit 0
fi

rm -rf "$dest"
mkdir -p "$dest"
cp "$here/resources/fonts/package.json" "$dest/package.json"
( cd "$dest" && npm install --no-audit --no-fund --ignore-scripts --loglevel=error > /dev/null )
touch "$dest/.complete"
