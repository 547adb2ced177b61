#!/usr/bin/env bash
# Builds the fuzz targets with clang (build-fuzz/) and runs each for SECONDS seconds (default
# 30), seeded from the shared corpus and the test fixtures. Crashes land in build-fuzz/crashes/.
#   bash fuzz/run.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
jobs=$(nproc 2>/dev/null || echo 2)
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSALY_FUZZ=ON -DTESSALY_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$jobs"

declare -A folders=([bmp]=bmp [gif]=gif [jpg]=jpeg [png]=png [ico]=ico [tif]=tiff [tga]=tga
  [pcx]=pcx [wbmp]=wbmp [wmf]=wmf [jp2]=jp2 [jpc]=jp2 [pgx]=pgx [pnm]=pnm [ras]=ras [auto]=.)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(auto bmp gif jpg png ico tif tga pcx wbmp wmf jp2 jpc pgx pnm ras)
  [ -x build-fuzz/fuzz/fuzz_settings ] && targets+=(settings)
fi
mkdir -p build-fuzz/crashes
status=0
for t in "${targets[@]}"; do
  seeds=build-fuzz/seeds/$t
  mkdir -p "$seeds"
  folder=${folders[$t]:-}
  if [ -n "$folder" ] && [ -d ../shared/corpus/$folder ]; then
    find ../shared/corpus/$folder -type f ! -name '*.tsv' ! -name '*.md' -size -256k -exec cp -n {} "$seeds"/ \; 2>/dev/null || true
  fi
  for d in tests/*/fixtures/$t tests/*/fixtures/$folder tests/fuzz/$t; do
    [ -d "$d" ] && cp -n "$d"/* "$seeds"/ 2>/dev/null || true
  done
  echo "== fuzz_$t for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 ./build-fuzz/fuzz/fuzz_$t "$seeds" \
      -max_total_time="$seconds" -max_len=65536 -timeout=2 -rss_limit_mb=2048 \
      -artifact_prefix=build-fuzz/crashes/"$t"- -print_final_stats=1 2>build-fuzz/fuzz_$t.log; then
    echo "fuzz_$t FAILED: see build-fuzz/fuzz_$t.log"; tail -n 30 build-fuzz/fuzz_$t.log
    status=1
  else
    grep -E "stat::number_of_executed_units|cov:" build-fuzz/fuzz_$t.log | tail -n 2
  fi
done
exit $status
