#!/usr/bin/env bash
# The parts of CI beyond the two test builds: a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "== fuzz smoke runs"
bash fuzz/run.sh "${TESSALY_FUZZ_SECONDS:-30}"
