#!/usr/bin/env bash
# The real program and its shell under Xvfb, driven through WebKitWebDriver (tests/program).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build-page.sh
cmake --preset default >/dev/null
cmake --build --preset default -j4
cd tests/program
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules ]; then
  npm ci --no-audit --no-fund
fi
tests=(shell.test.mjs)
# The program's own suite needs the page, the commands and the engine in the build.
[ -x ../../build/default/src/app/quenloria-macros ] && [ -f ../../ui/dist/index.html ] && tests+=(program.test.mjs)
node --test --test-concurrency=1 "${tests[@]}"

# The Windows icon loader and resources, under Wine.
cd ../..
./scripts/test-windows-icon.sh
