#!/usr/bin/env bash
# A new user's trial of the real tessaly window under Xvfb, by keyboard and one drop, with
# screenshots: a folder of 200 numbered pictures dropped from a file manager's drag, Select
# All, the Settings page by F4 and Tab, GIF Animation, Resize set in its dialog (OK ticks it),
# Ctrl+Return to convert, then Quit and a restart that brings the list back. The animation's
# frames are read back with Pillow: they must be img_1 ... img_200 in that order.
# Usage: bash scripts/desktop-trial.sh [FOLDER]     (default: build/desktop-trial)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/desktop-trial}
jobs=$(nproc 2>/dev/null || echo 2)
python=/usr/bin/python3

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" --target tessaly app_drag_source
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
mkdir -p "$work/numbered" "$work/config" "$work/out"
# Frame n is a 32 x 24 picture of grey level n, so that the order can be read back.
"$python" - "$work/numbered" <<'PY'
import sys
from PIL import Image
for n in range(1, 201):
    Image.new("RGB", (32, 24), (n, n, n)).save(f"{sys.argv[1]}/img_{n}.png")
PY

display=90
while [ -e "/tmp/.X${display}-lock" ] || [ -e "/tmp/.X11-unix/X${display}" ]; do
  display=$((display + 1))
done
Xvfb ":$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config"
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

shot() { import -window "${2:-$window}" "$out/$1.png"; echo "wrote $out/$1.png"; }
named() { timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -n 1; }
keys() { xdotool windowfocus --sync "$window" 2>/dev/null || true; xdotool key "$@"; sleep 0.5; }

start() {
  ./build/app/tessaly >>"$out/tessaly.log" 2>&1 &
  pids+=($!)
  window=$(named '^Quillmark Tessaly$')
  sleep 1
}
start
shot 01-first-start-empty-list

# A file manager's drag of the folder onto the list.
./build/tests/app_drag_source "$work/numbered" >>"$out/tessaly.log" 2>&1 &
pids+=($!)
source_window=$(named '^drag source$')
read -r wx wy < <(xdotool getwindowgeometry "$window" | awk '/Position/ {split($2, p, ","); print p[1], p[2]}')
xdotool mousemove 50 40 mousedown 1
for step in 1 2 3 4 5 6 7 8; do
  xdotool mousemove $((50 + (wx + 90 - 50) * step / 8)) $((40 + (wy + 200 - 40) * step / 8))
  sleep 0.1
done
sleep 0.3
xdotool mousemove $((wx + 95)) $((wy + 205)) mouseup 1
sleep 1.5
shot 02-folder-dropped-in-name-order

keys ctrl+a
shot 03-select-all

# The Settings page by keyboard: GIF Animation, then Resize from the effect list.
keys F4 Tab Tab Tab Tab Right Down
shot 04-gif-animation-chosen
# Alt+C (the heading "Effects") takes the keyboard to the effect list.
keys alt+c Home
shot 05-effect-list-focused
keys Return
resize=$(named '^Resize$')
shot 06-resize-dialog "$resize"
xdotool key Right Tab ctrl+a
xdotool type 16
xdotool key Tab ctrl+a
xdotool type 16
xdotool key Return
sleep 0.5
shot 07-resize-ticked-with-its-values

# Convert: the join's file is chosen in the save dialog, then "Start Conversion".
keys ctrl+Return
save=$(named '^Save As$')
xdotool type "$work/out/anim.gif"
xdotool key Return
confirm=$(named '^Confirm$')
xdotool key Return
converting=$(named '^Converting Images$')
for _ in $(seq 100); do [ -s "$work/out/anim.gif" ] && break; sleep 0.2; done
sleep 1
shot 08-converted "$converting"
xdotool key Escape
"$python" - "$work/out/anim.gif" <<'PY'
import sys
from PIL import Image, ImageSequence
gif = Image.open(sys.argv[1])
levels = [frame.convert("RGB").getpixel((2, 2))[0] for frame in ImageSequence.Iterator(gif)]
print(f"{sys.argv[1]}: {gif.size[0]} x {gif.size[1]}, {len(levels)} frames")
assert gif.size == (16, 12), gif.size
assert levels == list(range(1, 201)), levels
print("frames in name order: img_1 ... img_200")
PY

# Quit keeps the list and the page; the next start brings them back.
keys ctrl+q
for _ in $(seq 50); do [ -s "$work/config/Tessaly/window.ini" ] && break; sleep 0.1; done
ls "$work/config" "$work/config"/* >&2 || true
test -s "$work/config/Tessaly/window.ini"
start
shot 09-restart-brings-the-list-back
echo "Screenshots in $out"
