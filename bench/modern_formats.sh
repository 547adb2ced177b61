#!/usr/bin/env bash
# AVIF, HEIC, JPEG XL and camera RAW against avifenc, heif-enc, cjxl and dcraw_emu (all installed
# by scripts/install-deps.sh, which the tests need them from too), at one job and at all cores:
#   bash bench/modern_formats.sh [--files N] [--only avif,heic,jxl,raw]
# TESSALY_BUILD names the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build="${TESSALY_BUILD:-build}"
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target tessaly-batch
for jobs in 1 "$(nproc)"; do
  /usr/bin/python3 bench/modern_formats.py --tessaly "$build/cli/tessaly-batch" --jobs "$jobs" "$@"
done
