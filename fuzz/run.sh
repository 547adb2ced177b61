#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS seconds (default 30), seeded from
# the shared corpus, the test fixtures and the regression inputs in tests/fuzz/<target>/.
#   bash fuzz/run.sh [SECONDS] [TARGET...]
# Environment:
#   TESSALY_FUZZ_BUILD  build folder (default build-fuzz)
#   TESSALY_FUZZ_JOBS   targets run at once (default: half the cores, at least 1)
#   TESSALY_FUZZ_NOBUILD=1  run the targets already built
#   TESSALY_FUZZ_TIMEOUT  seconds one input may take before it counts as a hang (default 2)
# Each target keeps its growing corpus in BUILD/seeds/<target>/ (so a later run goes on from
# there), its log in BUILD/fuzz_<target>.log and any crash, leak, timeout or out-of-memory input
# in BUILD/crashes/<target>-*. The summary gives executions and coverage per target; the exit
# status is 1 when any target found something.
# The whole script is one block, read before it runs: editing it during a run is safe.
{
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
cores=$(nproc 2>/dev/null || echo 2)
build=${TESSALY_FUZZ_BUILD:-build-fuzz}
parallel=${TESSALY_FUZZ_JOBS:-$(( cores / 2 > 0 ? cores / 2 : 1 ))}
if [ -z "${TESSALY_FUZZ_NOBUILD:-}" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESSALY_FUZZ=ON -DTESSALY_TESTS=OFF >/dev/null
  cmake --build "$build" -j"$cores"
fi

# Shared-corpus folder of each target (auto takes every folder).
declare -A folders=([bmp]=bmp [gif]=gif [jpg]=jpeg [png]=png [ico]=ico [tif]=tiff [tga]=tga
  [pcx]=pcx [wbmp]=wbmp [wmf]=wmf [jp2]=jp2 [jpc]=jp2 [pgx]=pgx [pnm]=pnm [ras]=ras [webp]=webp
  [heif]=heif [apng]=png [gif_frames]=gif [webp_frames]=webp [tif_frames]=tiff [auto]=.)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  # Every target the build made: one per row of the format table, and the settings reader.
  for f in "$build"/fuzz/fuzz_*; do
    [ -x "$f" ] && [ -f "$f" ] && targets+=("${f##*/fuzz_}")
  done
fi
mkdir -p "$build"/crashes

seed() {
  local t=$1 seeds=$build/seeds/$1 folder=${folders[$1]:-}
  mkdir -p "$seeds"
  if [ -n "$folder" ] && [ -d ../shared/corpus/$folder ]; then
    find ../shared/corpus/$folder -type f ! -name '*.tsv' ! -name '*.md' -size -256k \
      -exec cp -n {} "$seeds"/ \; 2>/dev/null || true
  fi
  local dirs=(tests/*/fixtures/"$t" tests/fuzz/"$t")
  [ -n "$folder" ] && [ "$folder" != . ] && dirs+=(tests/*/fixtures/"$folder")
  # Detection takes every fixture and every regression input.
  [ "$t" = auto ] && dirs=(tests/*/fixtures tests/fuzz)
  local d
  for d in "${dirs[@]}"; do
    [ -d "$d" ] && find "$d" -type f -size -256k -exec cp -n {} "$seeds"/ \; 2>/dev/null || true
  done
}

run_one() {
  local t=$1 log=$build/fuzz_$1.log
  # halt_on_error turns every UndefinedBehaviorSanitizer report into a crash libFuzzer keeps.
  if ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
      UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      LSAN_OPTIONS=suppressions="$PWD"/fuzz/lsan.supp \
      "$build"/fuzz/fuzz_$t "$build"/seeds/$t -max_total_time="$seconds" -max_len=65536 \
      -timeout="${TESSALY_FUZZ_TIMEOUT:-2}" -rss_limit_mb=2048 -artifact_prefix="$build"/crashes/"$t"- \
      -print_final_stats=1 >"$log" 2>&1; then
    echo ok >"$build"/fuzz_$t.status
  else
    echo failed >"$build"/fuzz_$t.status
  fi
}

echo "== fuzz: ${#targets[@]} targets, ${seconds}s each, $parallel at once"
running=0
for t in "${targets[@]}"; do
  seed "$t"
  rm -f "$build"/fuzz_$t.status
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

status=0
printf '%-10s %-7s %12s %8s %8s\n' target result executions cov ft
for t in "${targets[@]}"; do
  log=$build/fuzz_$t.log
  result=$(cat "$build"/fuzz_$t.status 2>/dev/null || echo missing)
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" 2>/dev/null | tail -n 1 |
    awk '{print $2}' || true)
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" 2>/dev/null | tail -n 1 || true)
  printf '%-10s %-7s %12s %8s %8s\n' "$t" "$result" "${execs:--}" \
    "$(echo "$cov" | awk '{print $2}')" "$(echo "$cov" | awk '{print $4}')"
  if [ "$result" != ok ]; then
    status=1
  fi
done
for t in "${targets[@]}"; do
  if [ "$(cat "$build"/fuzz_$t.status 2>/dev/null)" != ok ]; then
    echo "== fuzz_$t FAILED: $build/fuzz_$t.log"
    grep -A 40 -m 1 -E '^==[0-9]+==|runtime error|ERROR: libFuzzer' "$build"/fuzz_$t.log || \
      tail -n 30 "$build"/fuzz_$t.log
  fi
done
exit $status
}
