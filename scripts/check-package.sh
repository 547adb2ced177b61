#!/usr/bin/env bash
# Builds the Debian packages (tessaly-batch, tessaly) and checks them: lintian --pedantic
# reports nothing, tessaly-batch needs no Qt, and the programs and files unpacked from them
# (dpkg-deb -x into a temporary root) work. With TESSALY_PACKAGE_INSTALL=1 (as root) they are
# also installed with apt-get, removed again, and nothing may be left behind.
#   bash scripts/check-package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)
build=${1:-build}

read -ra debs <<<"$(bash scripts/package.sh "$build" | tail -n 1)"
echo "== packages ${debs[*]}"
version=$(dpkg-deb -f "${debs[0]}" Version)
fail() { echo "check-package: $*" >&2; exit 1; }
[[ $(dpkg-deb -f "${debs[0]}" Package) == tessaly-batch ]] || fail "no tessaly-batch package"
if dpkg-deb -f "${debs[0]}" Depends | grep -qi 'qt'; then
  fail "tessaly-batch depends on Qt"
fi
# The codec libraries opened on first use are not linked, so their packages are named by hand.
for lib in libheif libjxl; do
  dpkg-deb -f "${debs[0]}" Depends | grep -q "$lib" || fail "tessaly-batch does not depend on $lib"
done

echo "== lintian --pedantic"
# Any tag fails the check, pedantic ones too (data/debian has no override file: none is needed).
for deb in "${debs[@]}"; do
  status=0
  report=$(lintian --pedantic --fail-on error,warning,info,pedantic "$deb" 2>&1) || status=$?
  grep -v '^running with root privileges' <<<"$report" || true
  ((status == 0)) || fail "lintian reports tags for $deb"
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$root/pkg"; done
pkg=$root/pkg

echo "== unpacked tessaly-batch"
batch=$pkg/usr/bin/tessaly-batch
[[ $("$batch" --version) == *"$version"* ]] || fail "tessaly-batch --version is not $version"
# Two small pictures it reads, converted with an effect, and joined.
mkdir -p "$root/in"
{ printf 'P6\n4 3\n255\n'; head -c 36 /dev/zero | tr '\0' '\200'; } >"$root/in/grey.ppm"
{ printf 'P5\n3 2\n255\n'; printf '\000\100\200\300\377\020'; } >"$root/in/ramp.pgm"
"$batch" -q -t png --effect mirror -o "$root/out" "$root/in" </dev/null
"$batch" -q --join horizontal -o "$root/joined.jpg" "$root/in" </dev/null
for f in "$root/out/grey.png" "$root/out/ramp.png"; do
  [[ $(head -c 4 "$f" | tail -c 3) == PNG ]] || fail "$f is not a PNG file"
done
[[ $(head -c 3 "$root/joined.jpg" | od -An -tx1 | tr -d ' ') == ffd8ff ]] ||
  fail "the join wrote no JPEG file"
# Its messages in German from the catalogue its own package installs into share/locale/.
for lang in de fr; do
  dpkg-deb -c "${debs[0]}" | grep -q "/usr/share/locale/$lang/LC_MESSAGES/tessaly.mo$" ||
    fail "tessaly-batch's package lacks its $lang catalogue"
done
[[ $(LC_ALL=C.UTF-8 LANGUAGE=de "$batch" --no-such-option 2>&1 | tail -n 1) == \
  "„tessaly-batch --help“ liefert weitere Informationen." ]] || fail "the unpacked tessaly-batch speaks no German"

echo "== installed files"
bash "$src/tests/packaging/test_completion.sh" "$pkg/usr/share/bash-completion/completions/tessaly-batch"
for page in "$pkg"/usr/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "$(basename "$page"): $warnings"
done
if [[ -x $pkg/usr/bin/tessaly ]]; then
  # --version prints without a window, so it needs no display.
  [[ $(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$pkg/usr/bin/tessaly" --version) == \
    *"$version"* ]] || fail "tessaly --version is not $version"
  desktop-file-validate "$pkg/usr/share/applications/tessaly.desktop"
  appstreamcli validate --no-net "$pkg"/usr/share/metainfo/*.metainfo.xml
  for size in 16 22 24 32 48 64 128 256; do
    [[ -f $pkg/usr/share/icons/hicolor/${size}x${size}/apps/tessaly.png ]] ||
      fail "no ${size}x${size} icon"
  done
  [[ -f $pkg/usr/share/tessaly/convert.gif ]] || fail "the progress clip is not in share/tessaly/"
  if [[ -d $src/data/help ]]; then
    diff -r "$src/data/help" "$pkg/usr/share/tessaly/help" >/dev/null ||
      fail "share/tessaly/help/ is not the help manual of data/help/"
  fi
else
  echo "(no desktop program in this package)"
fi

if [[ ${TESSALY_PACKAGE_INSTALL:-0} == 1 ]]; then
  echo "== apt-get install and remove"
  export DEBIAN_FRONTEND=noninteractive
  paths=()
  for deb in "${debs[@]}"; do paths+=("$(realpath "$deb")"); done
  apt-get install -y -q "${paths[@]}"
  files=$(dpkg -L tessaly-batch tessaly 2>/dev/null |
    while read -r f; do if [[ -f $f ]]; then echo "$f"; fi; done)
  man -w tessaly-batch >/dev/null || fail "man cannot find tessaly-batch"
  tessaly-batch --version
  if [[ -x /usr/bin/tessaly ]]; then
    # The desktop's trigger registered the menu entry for the picture types.
    grep -q '^image/png=.*tessaly\.desktop' /usr/share/applications/mimeinfo.cache ||
      fail "tessaly.desktop is not registered for image/png"
  fi
  apt-get remove -y -q tessaly tessaly-batch
  for f in $files; do
    [[ ! -e $f ]] || fail "$f is left after apt-get remove"
  done
  [[ ! -e /usr/share/tessaly && ! -e /usr/share/doc/tessaly && ! -e /usr/share/doc/tessaly-batch ]] ||
    fail "folders left after remove"
  ! grep -q 'tessaly\.desktop' /usr/share/applications/mimeinfo.cache ||
    fail "tessaly.desktop is still registered after remove"
fi
echo "== package checks passed"
