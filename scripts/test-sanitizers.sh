#!/usr/bin/env bash
# Every unit test under AddressSanitizer and UndefinedBehaviorSanitizer; the engine's under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan -j "$(nproc)"
cmake --preset tsan >/dev/null
# Only what runs under it: the engine's and the application core's tests.
cmake --build --preset tsan --target qm_engine_tests qm_app_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --preset tsan -j "$(nproc)" -L "engine|app" --no-tests=ignore
