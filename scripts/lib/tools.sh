# Sourced by the scripts: the tools a fresh Debian 12 may lack, or have too old, that Debian's own
# packages cannot give. Each check prints nothing and succeeds when the tool is fit; otherwise it
# prints one line (what to install, and why) and fails.
#   node_lack     Node.js and npm for the page's tools (the page, the program and the Windows build)
#   dotnet_lack   the .NET SDK, whose `dotnet restore` fetches the WebView2 SDK for the Windows build
# A suite that cannot run without one exits with skip_status after saying "skipped: <reason>".
skip_status=77

# The page's tools (Vite 8 and its bundler, jsdom) take these releases and no others.
node_fit() {
  local major=$1 minor=$2
  { [ "$major" -eq 20 ] && [ "$minor" -ge 19 ]; } || { [ "$major" -eq 22 ] && [ "$minor" -ge 13 ]; } || [ "$major" -ge 24 ]
}

node_lack() {
  local how="install Node.js 20.19+, 22.13+ or 24+ with npm (https://nodejs.org, or NodeSource's Debian packages)"
  if ! command -v node >/dev/null 2>&1; then
    echo "Node.js is missing (the page is built and tested with it): $how"; return 1
  fi
  local version
  version=$(node -p process.versions.node 2>/dev/null) || version=unknown
  if ! [[ $version =~ ^([0-9]+)\.([0-9]+)\. ]] || ! node_fit "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"; then
    echo "Node.js $version is too old for the page's tools (Vite 8 needs 20.19 or later; Debian 12 has 18): $how"
    return 1
  fi
  if ! command -v npm >/dev/null 2>&1; then
    echo "npm is missing beside Node.js $version (it installs the page's packages): $how"; return 1
  fi
}

dotnet_lack() {
  local how="install the .NET SDK 8 or later (https://learn.microsoft.com/dotnet/core/install/linux-debian)"
  if ! command -v dotnet >/dev/null 2>&1; then
    echo "the .NET SDK is missing (its dotnet restore fetches the WebView2 SDK for the Windows build): $how"; return 1
  fi
  if ! dotnet --list-sdks 2>/dev/null | grep -q .; then
    echo "dotnet has no SDK, only a runtime (the SDK's dotnet restore fetches the WebView2 SDK for the Windows build): $how"
    return 1
  fi
}
