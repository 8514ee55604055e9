#!/usr/bin/env bash
# Installs, from Debian's packages, everything that building, running and testing need.
# Idempotent and quiet: it asks apt only when a package is missing.
set -euo pipefail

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
)

# The WebView2 SDK for the Windows build comes from NuGet, not Debian; the brotli decoder's sources
# for it from the npm registry (Debian builds brotli for Linux only); simdjson's single-header
# sources for it from Debian's own source archive.
restore_sdk() {
  "$(dirname "$0")/restore-webview2-sdk.sh" >/dev/null
  "$(dirname "$0")/restore-brotli-source.sh" >/dev/null
  "$(dirname "$0")/restore-simdjson-source.sh" >/dev/null
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then restore_sdk; exit 0; fi

echo "installing: ${missing[*]}" >&2
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
restore_sdk
