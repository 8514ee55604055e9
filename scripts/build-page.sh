#!/usr/bin/env bash
# Builds the page into ui/dist when it is missing or older than the page's sources; the program's
# build embeds ui/dist. Does nothing while the page's sources are not in the tree.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f ui/package.json ] || exit 0
cd ui
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules ]; then
  npm ci --no-audit --no-fund
fi
stamp=dist/index.html
if [ -f "$stamp" ] && [ -z "$(find . -path ./node_modules -prune -o -path ./dist -prune -o -type f -newer "$stamp" -print -quit)" ]; then
  exit 0
fi
npm run build
