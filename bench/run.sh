#!/usr/bin/env bash
# Installs the peer converters (benchmark only; never a dependency of Tessaly), builds Tessaly
# and runs the workloads:   bash bench/run.sh [--runs N] [--only W1] [--tool NAME]
# TESSALY_BUILD names the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
peers=(imagemagick graphicsmagick libvips-tools libjpeg-turbo-progs)
missing=()
for p in "${peers[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=(); [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
build="${TESSALY_BUILD:-build}"
if [ -f "$build/CMakeCache.txt" ]; then
  cmake "$build" >/dev/null
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target tessaly-batch
exec python3 bench/bench.py --tessaly "$build/cli/tessaly-batch" "$@"
