# Sourced by the scripts that use npm packages.
#   npm_install_from_lock DIR
# installs DIR's packages with `npm ci` when their lock file differs from the one they were last
# installed from (kept in node_modules/), and does nothing otherwise: `npm ci` wipes node_modules
# and fetches everything again, a minute or more on a slow machine.
npm_install_from_lock() {
  local dir=$1 kept=$1/node_modules/.installed-package-lock.json
  if [ -f "$kept" ] && cmp -s "$dir/package-lock.json" "$kept"; then return 0; fi
  (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  cp "$dir/package-lock.json" "$kept"
}
