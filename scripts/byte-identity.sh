#!/usr/bin/env bash
# Compares what two builds of tessaly-batch write: a reference built from BASE (a commit) and the
# build in NEW_BUILD (default build/). Runs the corpus through every output type, a chain of
# every effect, joins and an animation, each at -j 1 and -j 8, and compares every output file
# byte for byte. Prints "IDENTICAL (N files)" or the files that differ, and exits 1 on a
# difference. For restructurings that must not change a single written byte.
#   bash scripts/byte-identity.sh BASE [NEW_BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
base=$(git rev-parse "${1:?usage: byte-identity.sh BASE [NEW_BUILD]}")
new_build=$(cd "${2:-build}" && pwd)
corpus=${TESSALY_CORPUS:-$(cd .. && pwd)/shared/corpus}
[ -d "$corpus" ] || { echo "no corpus at $corpus (set TESSALY_CORPUS)" >&2; exit 2; }
ref_src=${TMPDIR:-/tmp}/tessaly-ref-$base
if [ ! -x "$ref_src/build/cli/tessaly-batch" ]; then
  rm -rf "$ref_src"
  git worktree add -q --detach "$ref_src" "$base"
  cmake -S "$ref_src" -B "$ref_src/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$ref_src/build" -j"$(nproc)" --target tessaly-batch >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Only the valid corpus files: a malformed file writes nothing either way.
awk -F'\t' 'NR > 1 && $7 == "valid" { print $1 }' "$corpus/MANIFEST.tsv" |
  sed "s|^|$corpus/|" > "$work/valid.txt"
photos=$(grep -iE '\.(jpe?g|png)$' "$work/valid.txt" | head -n 12)
types="BMP GIF ICO J2K JP2 JPC JPE JPG PCX PNG PNM PPM RAS TGA TIF WBMP WEBP"
chain=(--effect resize:mode=fit,width=320,height=240,kernel=lanczos --effect rotate:degrees=30
  --effect crop:left=5,top=5,right=5,bottom=5 --effect thumbnail:width=200,height=150
  --effect addtext:text=Tessaly,x=10,y=10 --effect adjustrgb:red=20,green=-10,blue=5
  --effect gamma:gamma=1.4 --effect light:brightness=10,contrast=15
  --effect colorize:hue=30,saturation=40 --effect median:radius=3 --effect dilate:radius=3
  --effect erode:radius=3 --effect repair --effect flip --effect mirror --effect negative
  --effect grayscale --effect threshold:level=100 --effect bpp:bits=8 --effect dither)
run() {  # run BIN OUTROOT
  local bin=$1 out=$2 j
  for j in 1 8; do
    for t in $types; do
      "$bin" -q -y -j $j -t "$t" --copy-folder-structure=relative --files-from "$work/valid.txt" \
        -o "$out/j$j/type-$t" >/dev/null 2>&1 || true
    done
    # shellcheck disable=SC2086
    "$bin" -q -y -j $j -t png "${chain[@]}" -o "$out/j$j/chain" $photos >/dev/null 2>&1 || true
    "$bin" -q -y -j $j --effect thumbnail:width=96,height=96 --join horizontal --per-row 4 \
      -o "$out/j$j/grid.png" $photos >/dev/null 2>&1 || true
    "$bin" -q -y -j $j --effect thumbnail:width=96,height=96 --join vertical \
      -o "$out/j$j/column.jpg" $photos >/dev/null 2>&1 || true
    "$bin" -q -y -j $j --effect thumbnail:width=96,height=96 --join gif --gif-delay 20 \
      -o "$out/j$j/anim.gif" $photos >/dev/null 2>&1 || true
  done
}
run "$ref_src/build/cli/tessaly-batch" "$work/ref"
run "$new_build/cli/tessaly-batch" "$work/new"
n=$(find "$work/ref" -type f | wc -l)
if diff -rq "$work/ref" "$work/new" > "$work/diff.txt"; then
  echo "IDENTICAL ($n files)"
else
  sed "s|$work/||g" "$work/diff.txt" | head -n 40
  echo "DIFFERENT: $(wc -l < "$work/diff.txt") of $n files"
  exit 1
fi
