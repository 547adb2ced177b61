#!/usr/bin/python3
"""The window's catalogues (translations/tessaly_LANG.ts) against the sources: every text the
sources hand to tr() has a finished translation in every catalogue, no catalogue keeps a text
the sources no longer have, each translation keeps its source's placeholders (%1, %2, ... and
%n) and, where the source marks a keyboard accelerator with &, marks exactly one. The texts the
window shows from the engine's tables reach lupdate through app/effect_table_texts.h, which must
be what the tables give now (tessaly-docgen trtexts).
    catalogues_test.py SOURCE_DIR LUPDATE DOCGEN"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

SOURCE, LUPDATE, DOCGEN = sys.argv[1], sys.argv[2], sys.argv[3]
PLACEHOLDER = re.compile(r"%(?:\d+|n)")


def accelerators(text):
    return len(re.findall(r"&(?!&)", text.replace("&&", "")))


def messages(path):
    for context in ET.parse(path).getroot().findall("context"):
        name = context.find("name").text
        for m in context.findall("message"):
            tr = m.find("translation")
            forms = [f.text or "" for f in tr.findall("numerusform")] or [tr.text or ""]
            yield name, m.find("source").text or "", tr.get("type"), forms


class Catalogues(unittest.TestCase):
    def setUp(self):
        self.catalogues = sorted(glob.glob(os.path.join(SOURCE, "translations", "tessaly_*.ts")))
        self.assertTrue(self.catalogues, "no catalogues")

    def test_every_source_text_is_translated_and_none_is_stale(self):
        with tempfile.TemporaryDirectory() as tmp:
            for catalogue in self.catalogues:
                copy = os.path.join(tmp, os.path.basename(catalogue))
                shutil.copy(catalogue, copy)
                # lupdate adds the sources' new texts as unfinished and marks texts the sources
                # lost as vanished; the committed catalogue must need neither.
                subprocess.run([LUPDATE, "-locations", "none", "-silent",
                                os.path.join(SOURCE, "app"), os.path.join(SOURCE, "dialogs"),
                                "-ts", copy], check=True, capture_output=True)
                lacking = [f"{c}: {s!r} ({t})" for c, s, t, _ in messages(copy)
                           if t in ("unfinished", "vanished", "obsolete")]
                self.assertEqual(lacking, [], os.path.basename(catalogue))

    def test_table_texts_are_current(self):
        made = subprocess.run([DOCGEN, "trtexts"], check=True, capture_output=True,
                              text=True).stdout
        with open(os.path.join(SOURCE, "app", "effect_table_texts.h"), encoding="utf-8") as f:
            committed = f.read()
        self.assertIn('QT_TRANSLATE_NOOP("EffectTable", "Resize*")', made)
        self.assertEqual(committed, made,
                         "the tables changed: run scripts/update-translations.sh")

    def test_placeholders_and_accelerators_are_kept(self):
        for catalogue in self.catalogues:
            wrong = []
            for context, source, kind, forms in messages(catalogue):
                for form in forms:
                    if not form.strip():
                        wrong.append(f"{context}: {source!r} has an empty translation")
                        continue
                    want = sorted(set(PLACEHOLDER.findall(source)))
                    if sorted(set(PLACEHOLDER.findall(form))) != want:
                        wrong.append(f"{context}: {source!r} -> {form!r}: placeholders {want}")
                    if accelerators(source) and accelerators(form) != 1:
                        wrong.append(f"{context}: {source!r} -> {form!r}: one & wanted")
            self.assertEqual(wrong, [], os.path.basename(catalogue))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
