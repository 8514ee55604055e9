#!/usr/bin/env bash
# The page: installs its npm packages from the lock file, type-checks, builds it with Vite, checks
# that the build is exactly the embedded file set, then runs Vitest and the end-to-end tests in
# the system's Chromium. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/../ui"

export CHROMIUM="${CHROMIUM:-/usr/bin/chromium}"
[ -x "$CHROMIUM" ] || { echo "no Chromium at $CHROMIUM (scripts/install-deps.sh installs it)" >&2; exit 1; }

echo "--- npm ci"
npm ci --no-audit --no-fund --loglevel=error >/dev/null
echo "--- type check"
npx tsc --noEmit -p tsconfig.json
echo "--- build"
npx vite build --logLevel warn
node scripts/check-build.mjs
echo "--- unit tests"
npx vitest run
echo "--- end-to-end tests"
node --test --test-concurrency=2 --test-timeout=180000 --test-reporter=spec e2e/
