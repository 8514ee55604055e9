#!/usr/bin/env bash
# Every unit test under AddressSanitizer and UndefinedBehaviorSanitizer; the engine's and the
# application core's under ThreadSanitizer. Each build compiles only what its tests link (the
# presets leave the program and the display's tests out). When the native suite of the same run
# (scripts/test.sh) has passed, its differential tests have read their whole corpus of mutated
# texts there: here they read every fifth of those texts, which under a sanitizer costs about what
# the whole corpus costs natively.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/suite.sh
if [ -n "${QM_SUITES_PASSED:-}" ] && [ -f "$QM_SUITES_PASSED/native" ]; then
  export QM_MUTANTS_PERCENT=${QM_MUTANTS_PERCENT:-20}
  echo "the native suite read the differential tests' whole corpus: here they read $QM_MUTANTS_PERCENT % of it"
fi
step "configuring the asan preset"
cmake --preset asan >/dev/null
step "building the asan preset"
cmake --build --preset asan
step "running the unit tests under ASan and UBSan (ctest --preset asan)"
ctest --preset asan -j "$(nproc)"
step "configuring the tsan preset"
cmake --preset tsan >/dev/null
# Only what runs under it: the engine's and the application core's tests.
step "building the engine's and the application core's tests under TSan"
cmake --build --preset tsan --target qm_engine_tests qm_core_tests
step "running the engine's and the application core's tests under TSan (ctest --preset tsan)"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --preset tsan -j "$(nproc)" -L "engine|core" --no-tests=ignore
