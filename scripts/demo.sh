#!/usr/bin/env bash
# Installs what is missing and builds Tessaly. Where a display is available it starts the
# desktop program `tessaly` with a handful of real pictures in its list; without one it converts
# them with tessaly-batch into demo-output/, one folder per output type, and says how to start
# the window.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"

# Real pictures: the shared corpus when it sits beside the checkout, otherwise the icons and
# pictures that Debian packages install.
inputs=()
corpus=../shared/corpus
if [ -d "$corpus" ]; then
  for f in jpeg/pillow_flower.jpg bmp/bmpsuite-g_pal8w126.bmp bmp/gdiplus_test.bmp bmp/imagers_V5_24_Bit.bmp \
           png/pngsuite_tp1n3p08.png png/derived_hopper_rgb16.png jpeg/pillow_hopper.jpg gif/local_tk8.6-logo100.gif \
           tiff/pillow_hopper_lzw.tif; do
    [ -f "$corpus/$f" ] && inputs+=("$corpus/$f")
  done
fi
if [ ${#inputs[@]} -eq 0 ]; then
  while IFS= read -r f; do inputs+=("$f"); done < <(
    find /usr/share/pixmaps /usr/share/icons -maxdepth 4 -type f \( -name '*.png' -o -name '*.bmp' \) 2>/dev/null | sort | head -n 8)
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/app/tessaly ]; then
  echo "Starting tessaly with ${#inputs[@]} pictures in its list (click a row to preview it)."
  exec ./build/app/tessaly "${inputs[@]}"
fi

rm -rf demo-output
status=0
for type in BMP PNG JPG GIF; do
  ./build/cli/tessaly-batch -y -t "$type" -o "demo-output/$type" "${inputs[@]}" || status=$?
done
echo
echo "Converted ${#inputs[@]} images into $(pwd)/demo-output/ (one folder per output type)."
ls -R demo-output | head -n 60
echo
if [ -x build/app/tessaly ]; then
  echo "No display here: on a desktop, start the window with"
  echo "    $(pwd)/build/app/tessaly ${inputs[*]}"
  echo "(scripts/screenshots.sh shows it under Xvfb and writes screenshots)."
fi
exit $status
