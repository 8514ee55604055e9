#!/usr/bin/env bash
# Unit tests of the portable code and the Linux ports, in the default (debug) preset.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default
ctest --preset default -j "$(nproc)"
