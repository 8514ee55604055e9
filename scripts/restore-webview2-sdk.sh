#!/usr/bin/env bash
# Restores the WebView2 SDK (the NuGet package Microsoft.Web.WebView2, at one pinned version) into
# build/webview2-sdk/, for the Windows build. Nothing of the SDK is committed. Quiet and quick when
# the package is already there. Prints the SDK's folder on success.
set -euo pipefail
cd "$(dirname "$0")/.."

version=1.0.4314.35
root=$PWD/build/webview2-sdk
sdk=$root/packages/microsoft.web.webview2/$version
if [ -f "$sdk/build/native/include/WebView2.h" ] && [ -f "$sdk/build/native/x64/WebView2Loader.dll" ]; then
  echo "$sdk"; exit 0
fi
command -v dotnet >/dev/null || { echo "dotnet is not on PATH: the WebView2 SDK cannot be restored" >&2; exit 1; }

mkdir -p "$root"
# A project with one package reference: the ordinary client restores exactly that package.
cat > "$root/webview2-sdk.csproj" <<PROJECT
<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup><TargetFramework>netstandard2.0</TargetFramework></PropertyGroup>
  <ItemGroup><PackageReference Include="Microsoft.Web.WebView2" Version="$version" /></ItemGroup>
</Project>
PROJECT
export DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1
if ! out=$(timeout 300 dotnet restore "$root/webview2-sdk.csproj" --packages "$root/packages" 2>&1); then
  echo "restoring Microsoft.Web.WebView2 $version failed:" >&2
  echo "$out" >&2
  exit 1
fi
[ -f "$sdk/build/native/include/WebView2.h" ] || { echo "the restored package has no build/native/include/WebView2.h" >&2; exit 1; }
echo "$sdk"
