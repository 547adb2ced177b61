#!/usr/bin/env bash
# Runs the real tessaly window under Xvfb, uses it as a person would (a list of pictures, a
# click, zooming, dragging, the Settings page, the About box, the list's details and grid) and
# writes screenshots.
# Usage: bash scripts/screenshots.sh [FOLDER]     (default: build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=${1:-build/screenshots}
jobs=$(nproc 2>/dev/null || echo 2)

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" --target tessaly dialogs_screenshots app_settings_screenshots
mkdir -p "$out"
out=$(cd "$out" && pwd)

# Real pictures: the shared corpus beside the checkout, otherwise pictures Debian installs.
pictures=()
corpus=${TESSALY_CORPUS:-../shared/corpus}
for f in jpeg/pillow_flower.jpg png/derived_hopper_rgb16.png bmp/gdiplus_test.bmp \
         gif/local_tk8.6-logo100.gif tiff/pillow_hopper_lzw.tif jpeg/pillow_hopper.jpg; do
  [ -f "$corpus/$f" ] && pictures+=("$(cd "$(dirname "$corpus/$f")" && pwd)/$(basename "$f")")
done
if [ ${#pictures[@]} -eq 0 ]; then
  while IFS= read -r f; do pictures+=("$f"); done < <(
    find /usr/share/pixmaps /usr/share/icons -maxdepth 4 -type f -name '*.png' 2>/dev/null | sort | head -n 6)
fi

# A display of our own: the first free number from 90 on.
display=90
while [ -e "/tmp/.X${display}-lock" ] || [ -e "/tmp/.X11-unix/X${display}" ]; do
  display=$((display + 1))
done
Xvfb ":$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=":$display"
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

export QT_QPA_PLATFORM=xcb
./build/app/tessaly "${pictures[@]}" >"$out/tessaly.log" 2>&1 &
app=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quillmark Tessaly$' | head -n 1)
xdotool windowmove "$window" 40 30 windowsize "$window" 1100 760
sleep 1

shot() {  # shot NAME [WINDOW]
  import -window "${2:-$window}" "$out/$1.png"
  echo "wrote $out/$1.png"
}

# Click the first row of the list (below the filter box and the column headings): the picture
# comes in fitted, the info line under the list tells what it is.
xdotool mousemove --window "$window" 60 156 click 1
sleep 2
shot 01-list-and-fitted-picture

# Zoom in three steps (Ctrl++) and drag the picture a little to the left and up.
xdotool key --window "$window" ctrl+plus ctrl+plus ctrl+plus
sleep 1
xdotool mousemove --window "$window" 700 420 mousedown 1 mousemove --window "$window" 640 380 \
  sleep 0.3 mouseup 1
sleep 1
shot 02-zoomed-and-dragged

# Another row, at its fitted size.
xdotool mousemove --window "$window" 60 212 click 1
sleep 2
shot 03-second-picture

# The Settings page (F4) and back.
xdotool key --window "$window" F4
sleep 1
shot 04-settings-page
xdotool key --window "$window" F4

# Help > About.
xdotool key --window "$window" alt+h
sleep 0.5
xdotool key Up Return
about=$(timeout 10 xdotool search --sync --onlyvisible --name '^About$' | head -n 1)
sleep 1
shot 05-about-box "$about"
shot 06-whole-screen root
xdotool key Return
sleep 0.5

# The list of pictures made wider (the splitter dragged to the right): details with their
# columns, then the grid of thumbnails (Ctrl+2), then details again (Ctrl+1).
xdotool mousemove --window "$window" 231 400 mousedown 1 mousemove --window "$window" 420 400 \
  mousemove --window "$window" 640 400 sleep 0.3 mouseup 1
sleep 2
shot 07-picture-list-details
xdotool key --window "$window" ctrl+2
sleep 2
shot 08-picture-list-grid
xdotool key --window "$window" ctrl+1

# Every effect dialog with its start-up values, Add Text previewing a font on a box colour, the
# font dialog, and the effect list with a chain, drawn by the same windows on this display.
./build/tests/dialogs_screenshots "$out/dialogs" >>"$out/tessaly.log" 2>&1
echo "wrote $out/dialogs/*.png"

# The Settings page for each join type, and the conversion window during and after a run over
# a dozen real pictures (the program keeps its settings apart from the user's).
run_pictures="$corpus/jpeg"
[ -d "$run_pictures" ] || run_pictures=$(dirname "${pictures[0]}")
./build/tests/app_settings_screenshots "$out/settings" "$run_pictures" >>"$out/tessaly.log" 2>&1
echo "wrote $out/settings/*.png"
# The same window under a desktop that prefers dark colours (GTK_THEME's dark variant, as the
# portal's colour scheme would say): the Files and Settings pages.
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
GTK_THEME=Adwaita:dark ./build/app/tessaly "${pictures[@]}" >>"$out/tessaly.log" 2>&1 &
app=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quillmark Tessaly$' | head -n 1)
xdotool windowmove "$window" 40 30 windowsize "$window" 1100 760
sleep 1
xdotool mousemove --window "$window" 60 96 click 1
sleep 2
shot 07-dark-files-page
xdotool mousemove --window "$window" 88 71 click 1
sleep 1
shot 08-dark-settings-page

echo "Screenshots in $out"
