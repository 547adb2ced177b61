#!/usr/bin/env bash
# The README's recipe for a batch over several machines, with this machine standing in for two
# hosts: GNU parallel deals a NUL-separated list out to two tessaly-batch runs, each converts
# its share, and every file is written once.
#   test_parallel_share.sh TESSALY_BATCH
set -euo pipefail
batch=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/in"
for i in $(seq 1 40); do
    { printf 'P6\n2 2\n255\n'; head -c 12 /dev/zero; } >"$work/in/pic $i.ppm"
done
{ printf 'P6\n2 2\n255\n'; head -c 12 /dev/zero; } >"$work/in/line"$'\n'"break.ppm"

# Small blocks, so that both job slots get a share of the list.
find "$work/in" -name '*.ppm' -print0 |
    parallel --will-cite --pipe --round-robin --recend '\0' --block 300 --sshlogin 2/: \
        --joblog "$work/jobs.log" \
        "$batch" --files-from - --null -t png --when-exists skip -q -o "$work/out" 2>/dev/null

jobs=$(tail -n +2 "$work/jobs.log" | wc -l)
failed=$(tail -n +2 "$work/jobs.log" | awk -F'\t' '$7 != 0' | wc -l)
written=$(find "$work/out" -name '*.png' -print0 | tr -cd '\0' | wc -c)
[[ -f $work/out/line$'\n'break.png ]] || { echo "FAIL: the name with a line break"; exit 1; }
if ((jobs != 2 || failed != 0 || written != 41)); then
    echo "FAIL: $jobs jobs, $failed failed, $written of 41 files written"
    exit 1
fi
echo "parallel share: all checks passed"
