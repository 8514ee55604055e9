#!/usr/bin/env bash
# The X11 input port's timing benchmarks on a private Xvfb: holds against xdotool, and a trigger
# press through the engine to its first synthetic input.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release -j4 --target qm_x11_hold_bench qm_x11_trigger_bench
source scripts/lib/xvfb.sh
trap stop_xvfb EXIT
# -noreset: the server must outlive each test's last connection. QM_BENCH_DISPLAYS="FIRST LAST" picks
# the displays to try, for a machine where others run X servers of their own.
read -r first_display last_display <<<"${QM_BENCH_DISPLAYS:-81 89}"
start_xvfb "$first_display" "$last_display" 1024x768x24 -noreset
display=$DISPLAY
build/release/bench/platform/qm_x11_hold_bench "$display"
build/release/bench/platform/qm_x11_trigger_bench "$display"
