#!/usr/bin/env bash
# Runs the desktop program natively on Wayland, under a headless Weston compositor (pixman
# renderer, desktop shell; --debug lets weston-screenshooter take the screen), with a picture
# in its list, and takes a screenshot through the compositor. Fails when the program does not
# start on Wayland or its window never appears.
#   bash scripts/wayland-check.sh [FOLDER]     (default: build/screenshots-wayland)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/screenshots-wayland}
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target tessaly
mkdir -p "$out"
out=$(cd "$out" && pwd)
picture=${TESSALY_CORPUS:-../shared/corpus}/png/derived_hopper_rgb16.png
if [ ! -f "$picture" ]; then
  for picture in data/help/*.png; do break; done
fi

runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=tessaly-check
weston --backend=headless-backend.so --use-pixman --socket="$WAYLAND_DISPLAY" \
  --width=1280 --height=800 --debug > "$out/weston.log" 2>&1 &
weston_pid=$!
app_pid=
# shellcheck disable=SC2317  # run by the trap
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  kill "$weston_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$runtime"
}
trap cleanup EXIT
for _ in $(seq 50); do [ -S "$runtime/$WAYLAND_DISPLAY" ] && break; sleep 0.1; done
[ -S "$runtime/$WAYLAND_DISPLAY" ] || { echo "weston did not start" >&2; exit 1; }

# Nothing may force X11: the program is started as the desktop entry starts it, with only the
# Wayland display set.
grep -q 'QT_QPA_PLATFORM\|xcb' data/tessaly.desktop && { echo "the desktop entry forces a platform" >&2; exit 1; }
env -u DISPLAY XDG_CONFIG_HOME="$runtime/config" build/app/tessaly "$picture" \
  > "$out/tessaly.log" 2>&1 &
app_pid=$!

# The window is there once the screen holds a large area of the window's white.
shot="$out/wayland-window.png"
for _ in $(seq 30); do
  sleep 1
  kill -0 "$app_pid" 2>/dev/null || { cat "$out/tessaly.log" >&2; echo "tessaly exited" >&2; exit 1; }
  rm -f "$runtime"/wayland-screenshot-*.png
  (cd "$runtime" && timeout 10 weston-screenshooter >/dev/null 2>&1) || continue
  latest=
  for latest in "$runtime"/wayland-screenshot-*.png; do break; done
  [ -f "$latest" ] || continue
  white=$(/usr/bin/python3 -c "
from PIL import Image
im = Image.open('$latest').convert('RGB')
print(sum(1 for p in im.getdata() if p == (255, 255, 255)))")
  if [ "$white" -gt 100000 ]; then
    mv "$latest" "$shot"
    grep -qi "xcb\|could not connect" "$out/tessaly.log" && { cat "$out/tessaly.log" >&2; exit 1; }
    echo "the window runs on Wayland: $shot"
    exit 0
  fi
done
echo "no window appeared on the Wayland display" >&2
exit 1
