#!/usr/bin/env bash
# Restores simdjson 3.0.1's single-header sources (simdjson.h, simdjson.cpp) for the Windows build
# into build/simdjson-source/. Linux builds use Debian's libsimdjson-dev of the same release; the
# cross compiler needs the sources, taken from the very same upstream tarball in Debian's archive,
# checked against the digest in Debian's source description (simdjson_3.0.1-1.dsc). Only the two
# files are kept; nothing of the tarball runs and nothing of it is committed.
# Quiet and quick when the sources are already there. Prints their folder on success.
set -euo pipefail
cd "$(dirname "$0")/.."

version=3.0.1
tarball_name=simdjson_$version.orig.tar.gz
url=http://deb.debian.org/debian/pool/main/s/simdjson/$tarball_name
sha256=156b1bc5eb0561b2bd166b46d191fd3d95a3e709cc63761477d3b7aec2b6e9ed
root=$PWD/build/simdjson-source
source=$root/$version
if [ -f "$source/simdjson.h" ] && [ -f "$source/simdjson.cpp" ]; then
  echo "$source"; exit 0
fi
command -v curl >/dev/null || { echo "curl is not on PATH: the simdjson sources cannot be restored" >&2; exit 1; }

mkdir -p "$root"
work=$(mktemp -d "$root/restore.XXXXXX")
trap 'rm -rf "$work"' EXIT
if ! out=$(curl -fsSL --max-time 300 --retry 2 -o "$work/$tarball_name" "$url" 2>&1); then
  echo "fetching $url failed:" >&2
  echo "$out" >&2
  exit 1
fi
actual=$(sha256sum "$work/$tarball_name" | cut -d' ' -f1)
if [ "$actual" != "$sha256" ]; then
  echo "$tarball_name does not match its pinned digest ($actual)" >&2
  exit 1
fi
top=simdjson-$version
tar xzf "$work/$tarball_name" -C "$work" "$top/singleheader/simdjson.h" "$top/singleheader/simdjson.cpp"
rm -rf "$source"
mkdir -p "$source"
mv "$work/$top/singleheader/simdjson.h" "$work/$top/singleheader/simdjson.cpp" "$source/"
echo "$source"
