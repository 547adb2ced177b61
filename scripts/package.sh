#!/usr/bin/env bash
# Builds Tessaly and makes its Debian packages, tessaly-batch (the command line, no Qt) and
# tessaly (the desktop program, which depends on it); prints their paths on the last line,
# tessaly-batch first.
#   bash scripts/package.sh [BUILD_DIR]        (default build/)
# Then: sudo apt-get install ./build/tessaly-batch_VERSION_ARCH.deb ./build/tessaly_VERSION_ARCH.deb
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=$(nproc 2>/dev/null || echo 2)

bash scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs"

mapfile -t debs < <(cd "$build" && cpack -G DEB |
  sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' | sort)
if [[ ${#debs[@]} -eq 0 ]]; then
  echo "package.sh: cpack made no package" >&2
  exit 1
fi
for deb in "${debs[@]}"; do
  [[ -f $deb ]] || { echo "package.sh: $deb is missing" >&2; exit 1; }
done
echo "${debs[*]}"
