#!/usr/bin/env bash
# Installs what is missing, builds Tessaly and runs every test: once in a normal build and once
# under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

echo "== layers"
# A layer includes nothing of the layers above it or beside it: platform/ not even the image
# layer, image/ nothing of the engine, convert/ neither front end, and the two front ends
# (cli/ and the desktop program in app/ and dialogs/) nothing of each other.
layer_check() {
  local folder=$1
  shift
  local above
  above=$(IFS='|'; echo "$*")
  if grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"](\.\./)*($above)/" "$folder"; then
    echo "$folder/ includes from $* (above or beside it)" >&2
    exit 1
  fi
}
layer_check platform image convert cli app dialogs
layer_check image convert cli app dialogs
layer_check convert cli app dialogs
layer_check cli app dialogs
layer_check dialogs app cli
layer_check app cli
# Only the desktop program (app/, dialogs/) uses Qt: the engine and tessaly-batch build without
# it, neither including a Qt header nor linking a Qt library.
for folder in platform image convert cli; do
  if grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<(Qt[A-Za-z]*/)?(Q[A-Z][A-Za-z]*|q[a-z]+\.h)>" "$folder" ||
    grep -nE "Qt[0-9]*::" "$folder/CMakeLists.txt"; then
    echo "$folder/ uses Qt (only app/ and dialogs/ may)" >&2
    exit 1
  fi
done

bash scripts/install-deps.sh

echo "== build (build/)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
echo "== tests"
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== build with sanitizers (build-asan/)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_SANITIZE=ON
cmake --build build-asan -j"$jobs"
echo "== tests under sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

if [ -x scripts/ci-extra.sh ]; then
  bash scripts/ci-extra.sh "$root"
fi
echo "== all tests passed"
