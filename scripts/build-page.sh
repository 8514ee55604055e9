#!/usr/bin/env bash
# Builds the page into ui/dist when it is missing or older than the page's sources; the program's
# build embeds ui/dist. Installs the page's npm packages only when their lock file changed. Does
# nothing while the page's sources are not in the tree; exits with status 77, having said why, when
# Node.js is missing or too old for the page's tools.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/tools.sh
source scripts/lib/npm.sh
[ -f ui/package.json ] || exit 0
if ! lack=$(node_lack); then echo "the page is not built: $lack" >&2; exit "$skip_status"; fi
npm_install_from_lock ui
cd ui
# What the tests write (test-results/) is no source of the page: it must not make the build stale.
stamp=dist/index.html
if [ -f "$stamp" ] && [ -z "$(find . \( -path ./node_modules -o -path ./dist -o -path ./test-results \) -prune -o -type f -newer "$stamp" -print -quit)" ]; then
  exit 0
fi
npx vite build --logLevel warn
