#!/usr/bin/env bash
# Builds Tessaly and makes its Debian package; prints the package's path on the last line.
#   bash scripts/package.sh [BUILD_DIR]        (default build/)
# Then: sudo apt-get install ./build/tessaly_VERSION_ARCH.deb
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=$(nproc 2>/dev/null || echo 2)

bash scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs"
deb=$(cd "$build" && cpack -G DEB | sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p')
if [[ -z $deb || ! -f $deb ]]; then
  echo "package.sh: cpack made no package" >&2
  exit 1
fi
echo "$deb"
