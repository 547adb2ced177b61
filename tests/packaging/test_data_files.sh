#!/usr/bin/env bash
# The files Tessaly installs besides its programs, as the desktop's own tools read them: the
# menu entry, the AppStream metainfo and the manual pages.
#   test_data_files.sh SOURCE_DIR BUILD_DIR VERSION
set -uo pipefail
src=$1
build=$2
version=$3
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

desktop-file-validate "$src/data/tessaly.desktop" || fail "desktop-file-validate"
# The menu entry offers Tessaly for the MIME type of every extension it reads, as the
# shared MIME database names them (an extension without a registered type, such as pgx, has
# nothing to list), and for no other type.
desktop_types=$(sed -n 's/^MimeType=//p' "$src/data/tessaly.desktop" | tr ';' '\n' | sed '/^$/d' | sort -u)
read_types=$(for ext in $("$build/data/tessaly-docgen" extensions); do
    awk -F: -v glob="*.$ext" 'tolower($3) == glob { print $2; exit }' /usr/share/mime/globs2
done | sort -u)
[[ -n $read_types ]] || fail "no MIME types found for the read extensions"
missing=$(comm -13 <(echo "$desktop_types") <(echo "$read_types"))
extra=$(comm -23 <(echo "$desktop_types") <(echo "$read_types"))
[[ -z $missing ]] || fail "tessaly.desktop lacks MIME types:" $missing
[[ -z $extra ]] || fail "tessaly.desktop lists MIME types of no read extension:" $extra
# The desktop entry's actions and Dolphin's service menu start the window with presets that come
# with the program.
presets_exist() {
    local preset
    while IFS= read -r preset; do
        [[ -f "$src/data/presets/$preset.reg" ]] || fail "$(basename "$1") starts an unknown preset: $preset"
    done < <(sed -n 's/^Exec=tessaly --preset "\(.*\)" -- %F$/\1/p' "$1")
}
grep -q '^Actions=web-jpeg;contact-sheet;$' "$src/data/tessaly.desktop" || fail "tessaly.desktop actions"
presets_exist "$src/data/tessaly.desktop"
# The service menu is valid as a desktop file apart from the keys a KDE service menu has by
# design (MimeType and Actions in a Type=Service entry), for the menu entry's MIME types and
# folders.
menu=$build/data/file-manager/tessaly.desktop
menu_errors=$(desktop-file-validate "$menu" 2>&1 | grep -v -e 'key "MimeType" is present in group "Desktop Entry", but the type is "Service"' \
    -e 'key "Actions" is present in group "Desktop Entry", but the type is "Service"')
[[ -z $menu_errors ]] || fail "service menu: $menu_errors"
[[ "$(sed -n 's/^MimeType=//p' "$menu")" == "$(sed -n 's/^MimeType=//p' "$src/data/tessaly.desktop")inode/directory;" ]] ||
    fail "service menu MIME types differ from the menu entry's"
[[ $(grep -c '^Exec=tessaly --preset' "$menu") == 2 ]] || fail "service menu: the two preset actions"
presets_exist "$menu"
# The GNOME Files script passes shellcheck.
script="$src/data/file-manager/Convert with Tessaly"
[[ -x $script ]] || fail "the GNOME Files script is not executable"
shellcheck "$script" || fail "shellcheck: $script"
appstreamcli validate --no-net "$build/data/org.quillmark.Tessaly.metainfo.xml" ||
    fail "appstreamcli validate"
# The metainfo names the version of this build.
grep -q "<release version=\"$version\"" "$build/data/org.quillmark.Tessaly.metainfo.xml" ||
    fail "metainfo release is not $version"

# The release notes are NEWS's: every "- " note of the newest release, in the metainfo.
first_note=$(sed -n '/^- /{s/^- //;p;q}' "$src/NEWS")
grep -qF "<li>$first_note" "$build/data/org.quillmark.Tessaly.metainfo.xml" ||
    fail "metainfo release notes are not those of NEWS"
grep -q "^Tessaly $version (" "$src/NEWS" || fail "NEWS has no entry for $version"
# A converter, not a viewer: the menu puts it with the graphics programs.
grep -qx 'Categories=Graphics;2DGraphics;RasterGraphics;' "$src/data/tessaly.desktop" ||
    fail "tessaly.desktop categories"
grep -q '<category>Viewer</category>' "$build/data/org.quillmark.Tessaly.metainfo.xml" &&
    fail "metainfo lists the Viewer category"

# Its screenshots are ones scripts/screenshots.sh takes.
for image in $(sed -n 's|.*<image>.*/\([^/<]*\)\.png</image>.*|\1|p' \
    "$build/data/org.quillmark.Tessaly.metainfo.xml"); do
    grep -qE "^shot $image( |\$)" "$src/scripts/screenshots.sh" ||
        fail "metainfo screenshot $image.png is not taken by scripts/screenshots.sh"
done

# The manual pages render without a warning from man or groff.
for page in "$build"/data/man/*.1.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "$(basename "$page"): $warnings"
done
# Each manual page holds every option its program's --help lists.
options_in_help() {
    "$@" --help | grep -oE '^ +(-[a-z], +)?--[a-z0-9-]*' | grep -oE -- '--[a-z0-9-]*'
}
pages_cover_help() {
    local page=$1 option text
    shift
    text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null)
    for option in $(options_in_help "$@"); do
        grep -qwe "$option" <<<"$text" || fail "$(basename "$page") lacks $option"
    done
}
pages_cover_help "$build/data/man/tessaly-batch.1.gz" "$build/cli/tessaly-batch"
if [[ -x $build/app/tessaly ]]; then
    QT_QPA_PLATFORM=offscreen pages_cover_help "$build/data/man/tessaly.1.gz" "$build/app/tessaly"
fi

# The manual page's OPTIONS section has one entry for each option line of --help, in its order,
# an =WORD form as its own entry: "--copy-folder-structure=relative".
help_heads=$("$build/cli/tessaly-batch" --help | grep -E '^  -' |
    sed -E 's/^  (-[a-z], )?(--[a-z0-9-]+(=[a-z]+)?).*/\2/')
man_heads=$(gzip -dc "$build/data/man/tessaly-batch.1.gz" | sed -n '/^\.SH OPTIONS/,/^\.SH /p' |
    grep -A1 '^\.TP' | grep -v -e '^\.TP' -e '^--$' | sed 's/\\-/-/g; s/\\f[BIR]//g' |
    sed -E 's/^(-[a-z], )?(--[a-z0-9-]+(=[a-z]+)?).*/\2/')
[[ -n $help_heads && $man_heads == "$help_heads" ]] ||
    fail "tessaly-batch.1 options differ from --help:" $(diff <(echo "$help_heads") <(echo "$man_heads"))
# Every option the README gives tessaly-batch is one it takes.
for option in $(grep -oE 'tessaly-batch( +[^ `]+)*' "$src/README.md" | grep -oE -- ' --[a-z][a-z0-9-]*' | sort -u); do
    option=${option# }
    grep -qxF -- "$option" <<<"$help_heads" || fail "README.md gives tessaly-batch $option, which it does not take"
done

if ((failures > 0)); then
    echo "$failures data file check(s) failed"
    exit 1
fi
echo "data files: all checks passed"
