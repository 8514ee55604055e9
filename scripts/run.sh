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
  echo "Built the libraries and their tests. The desktop program is not assembled yet: its Linux shell is built (tests/program/qm-shell-fixture shows it with a stand-in page), and the program itself waits for the engine's setup and the application core's commands." >&2
  exit 0
fi
exec "$exe"
