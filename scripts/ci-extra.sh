#!/usr/bin/env bash
# The parts of CI beyond the two test builds: the Debian package and a short run of every fuzz
# target.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "== Debian package"
bash scripts/check-package.sh build
echo "== fuzz smoke runs"
# The two-second budget per input is held by the long runs on a known machine; on an unknown
# CI machine a hang is what the smoke run looks for, so the budget there is wider.
TESSALY_FUZZ_TIMEOUT=${TESSALY_FUZZ_TIMEOUT:-20} bash fuzz/run.sh "${TESSALY_FUZZ_SECONDS:-30}"
