#!/bin/bash
# Brings the catalogues up to date with the sources: writes app/effect_table_texts.h
# (the texts the window shows from the engine's tables) with tessaly-docgen from the build
# folder, then lets lupdate add the new texts of app/ and dialogs/ to translations/*.ts as
# unfinished and drop the texts the sources lost. Translate the unfinished ones afterwards
# (Qt Linguist, or by hand); the i18n_catalogues test names any that are left.
#   scripts/update-translations.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target tessaly-docgen >/dev/null
"$build/data/tessaly-docgen" trtexts > app/effect_table_texts.h.new
mv app/effect_table_texts.h.new app/effect_table_texts.h
lupdate=/usr/lib/qt6/bin/lupdate
[ -x "$lupdate" ] || lupdate=lupdate
"$lupdate" -silent -no-obsolete -locations none app dialogs -ts translations/tessaly_*.ts
grep -c 'type="unfinished"' translations/tessaly_*.ts || true
# tessaly-batch's messages: what cli/ and convert/ mark with _() or N_() merged into
# translations/LANG.po (new ones empty, lost ones dropped); translations/tessaly.pot is made
# with the command written at its top.
pot=$(mktemp --suffix=.pot)
xgettext --keyword=_ --keyword=N_ --from-code=UTF-8 --language=C++ --package-name=tessaly \
  --no-location -o "$pot" cli/*.cpp convert/*.cpp
for po in translations/*.po; do
  msgmerge --quiet --update --no-fuzzy-matching --no-location --backup=none "$po" "$pot"
  msgattrib --no-obsolete --output-file="$po" "$po"
done
rm -f "$pot"
