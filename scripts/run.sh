#!/usr/bin/env bash
# Builds the program and starts it on this desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build-page.sh
cmake --preset default >/dev/null
cmake --build --preset default
exe=build/default/src/app/quenloria-macros
if [ ! -x "$exe" ]; then
  echo "The program was not built: its Linux shell needs GTK 3 and WebKitGTK 4.1 (scripts/install-deps.sh installs them)." >&2
  exit 1
fi
exec "$exe"
