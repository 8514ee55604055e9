#!/usr/bin/env bash
# Builds the program and starts it on this desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
exe=build/default/src/app/quenloria-macros
if [ ! -x "$exe" ]; then
  echo "Built the engine and its tests. The desktop program itself does not exist yet: the Linux shell that hosts the page is still to be written." >&2
  exit 0
fi
exec "$exe"
