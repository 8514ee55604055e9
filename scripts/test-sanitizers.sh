#!/usr/bin/env bash
# Every unit test under AddressSanitizer and UndefinedBehaviorSanitizer; the engine's under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan -j "$(nproc)"
cmake --preset tsan >/dev/null
cmake --build --preset tsan
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --preset tsan -j "$(nproc)" -L "engine|app" --no-tests=ignore
