#!/usr/bin/env bash
# Unit tests of the portable code and the Linux ports, in the default (debug) preset. The page is
# built first, so that the program this build makes embeds it and later suites build nothing again;
# without Node.js the program embeds no page, which these tests do not need.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/suite.sh
step "building the page (scripts/build-page.sh)"
./scripts/build-page.sh || [ $? -eq "$skip_status" ]
step "configuring the default preset"
cmake --preset default >/dev/null
step "building the default preset"
cmake --build --preset default
step "running the unit tests (ctest --preset default)"
ctest --preset default -j "$(nproc)"
