#!/usr/bin/env bash
# Installs, from Debian's packages, everything that building, running and testing need, then says
# in one line each what Debian cannot give (a Node.js recent enough for the page's tools, the .NET
# SDK for the Windows build) and restores the Windows build's sources where it can. A missing tool
# fails nothing here: the suites that need it report themselves skipped.
# Idempotent and quiet: it asks apt only when a package is missing.
set -euo pipefail
scripts=$(cd "$(dirname "$0")" && pwd)
source "$scripts/lib/tools.sh"

packages=(
  # native build and unit tests
  cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  # the fast JSON reader (3.0.1 in Debian 12; the Windows build compiles the same release's sources)
  libsimdjson-dev
  # Windows cross build and its tests under Wine
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 xvfb xdotool
  # the stand-in WebView2 loader of the Windows tests is generated from the SDK header
  python3
  # Linux desktop shell and embedded assets
  libgtk-3-dev libwebkit2gtk-4.1-dev libgl1-mesa-dri webkit2gtk-driver brotli libbrotli-dev
  # Linux input port
  libx11-dev libxcb1-dev libxi-dev libxtst-dev x11-xserver-utils
  # checking the digest of restored sources
  openssl
  # fetching the simdjson sources for the Windows build
  curl
  # page end-to-end tests
  chromium
  # the page's tools, the program's end-to-end tests (Debian 12's own Node.js is too old for the
  # page: see node_lack)
  nodejs npm
)

# Satisfied by the command as well as by Debian's package: a Node.js from elsewhere (NodeSource's
# nodejs carries npm and conflicts with Debian's npm package) must not be replaced by Debian's.
declare -A command_of=([nodejs]=node [npm]=npm)

# The WebView2 SDK for the Windows build comes from NuGet, not Debian; the brotli decoder's sources
# for it from the npm registry (Debian builds brotli for Linux only); simdjson's single-header
# sources for it from Debian's own source archive.
# Each needs its tool; without it the Windows suite is skipped, having said what is missing.
restore_sdk() {
  if command -v npm >/dev/null 2>&1; then "$scripts/restore-brotli-source.sh" >/dev/null; fi
  if dotnet_lack >/dev/null; then "$scripts/restore-webview2-sdk.sh" >/dev/null; fi
  "$scripts/restore-simdjson-source.sh" >/dev/null
}

missing=()
for p in "${packages[@]}"; do
  if [ -n "${command_of[$p]:-}" ] && command -v "${command_of[$p]}" >/dev/null 2>&1; then continue; fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}" >&2
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# What Debian 12 cannot give, one line each.
if ! line=$(node_lack); then echo "$line; until then the page, program and Windows suites are skipped" >&2; fi
if ! line=$(dotnet_lack); then echo "$line; until then the Windows suite is skipped" >&2; fi
restore_sdk
