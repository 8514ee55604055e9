#!/usr/bin/env bash
# The real program and its shell under Xvfb, driven through WebKitWebDriver (tests/program).
# The page is built first, so that the program embeds the real ui/dist; skipped when Node.js is
# missing or too old.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/suite.sh
source scripts/lib/npm.sh
if ! lack=$(node_lack); then skip "$lack"; fi
step "building the page (scripts/build-page.sh)"
./scripts/build-page.sh
step "building the default preset"
cmake --preset default >/dev/null
cmake --build --preset default -j4
step "installing the tests' npm packages"
npm_install_from_lock tests/program
cd tests/program
# The shell under its stand-in page, then the real program with the real page.
# Each test, the suite files and the whole run are bounded in time: a program that ends early or a
# step that never answers fails the run with what the program printed instead of holding it.
step "the shell and the program under Xvfb (node --test in tests/program)"
timeout --kill-after=30 1200 node --test --test-concurrency=1 --test-timeout=180000 harness.test.mjs shell.test.mjs program.test.mjs ending.test.mjs
