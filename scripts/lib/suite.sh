# Sourced by each suite script (scripts/test-*.sh).
#   step TEXT    says what the suite does now: printed as "--- TEXT", and kept in the file named by
#                QM_SUITE_STEP_FILE, where scripts/test.sh reads it should the suite run out of time
#   skip REASON  ends the suite as not run: prints "skipped: REASON" and exits with skip_status
source "$(dirname "${BASH_SOURCE[0]}")/tools.sh"

step() {
  echo "--- $*"
  if [ -n "${QM_SUITE_STEP_FILE:-}" ]; then printf '%s\n' "$*" >"$QM_SUITE_STEP_FILE"; fi
}

skip() {
  echo "skipped: $*"
  exit "$skip_status"
}
