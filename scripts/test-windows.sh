#!/usr/bin/env bash
# The Windows build: cross-compiles the windows preset, so the portable code never stops compiling for Windows.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset windows >/dev/null
cmake --build --preset windows
