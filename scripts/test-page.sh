#!/usr/bin/env bash
# The page: builds it when its sources changed (scripts/build-page.sh, which installs its npm
# packages only when the lock file changed), type-checks, checks that the build is exactly the
# embedded file set, then runs Vitest and the end-to-end tests in the system's Chromium. Exits
# non-zero on the first failure; skipped when Node.js is missing or too old.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/suite.sh
if ! lack=$(node_lack); then skip "$lack"; fi

export CHROMIUM="${CHROMIUM:-/usr/bin/chromium}"
[ -x "$CHROMIUM" ] || { echo "no Chromium at $CHROMIUM (scripts/install-deps.sh installs it)" >&2; exit 1; }

step "building the page (scripts/build-page.sh)"
./scripts/build-page.sh
cd ui
step "type check"
npx tsc --noEmit -p tsconfig.json
step "checking the build"
node scripts/check-build.mjs
step "unit tests (Vitest)"
npx vitest run
step "end-to-end tests (Chromium)"
node --test --test-concurrency=2 --test-timeout=180000 --test-reporter=spec e2e/
