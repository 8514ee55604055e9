#!/usr/bin/env bash
# Remakes the Windows icon file (config/win32/quenloria-macros.ico) from the page's logo.
# The icon file is committed; run this when the logo changes.
set -euo pipefail
cd "$(dirname "$0")/.."
logo=${1:-ui/public/macros_logo.png}
cmake --preset default >/dev/null
cmake --build --preset default --target qm-make-icon
build/default/config/qm-make-icon "$logo" config/win32/quenloria-macros.ico
echo "wrote config/win32/quenloria-macros.ico from $logo"
