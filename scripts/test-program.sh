#!/usr/bin/env bash
# The real program and its shell under Xvfb, driven through WebKitWebDriver (tests/program).
# The page is built first, so that the program embeds the real ui/dist.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build-page.sh
cmake --preset default >/dev/null
cmake --build --preset default -j4
cd tests/program
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules ]; then
  npm ci --no-audit --no-fund
fi
# The shell under its stand-in page, then the real program with the real page.
# Each test, the suite files and the whole run are bounded in time: a program that ends early or a
# step that never answers fails the run with what the program printed instead of holding it.
timeout --kill-after=30 1200 node --test --test-concurrency=1 --test-timeout=180000 harness.test.mjs shell.test.mjs program.test.mjs ending.test.mjs
