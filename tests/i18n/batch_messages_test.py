#!/usr/bin/python3
"""tessaly-batch's own catalogues (translations/LANG.po) and the program speaking them.

The catalogues against the sources: every message xgettext finds in cli/ and convert/ has a
finished (not fuzzy, not empty) translation in every catalogue, no catalogue keeps a message
the sources lost, and msgfmt --check accepts each (the printf placeholders of a translation
match its message's). Then the built program, and the program as installed, under LANGUAGE=de
and fr: the summary line, a usage error and an input without pictures in each language, and the
English words unchanged where no language is asked for.
    batch_messages_test.py SOURCE_DIR TESSALY_BATCH BUILD_DIR CMAKE"""
import ast
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE, BATCH, BUILD, CMAKE = sys.argv[1:5]
CORPUS = os.path.join(SOURCE, "..", "shared", "corpus")
PICTURE = os.path.join(CORPUS, "png", "local_python3.12-idle-idle_32.png")
LANGUAGES = ["de", "fr"]
NB = "\u00a0"
# What a run of one good and one broken picture ends with, a bad option and a folder without
# pictures end with, and the run starts with, in each language; and the bad option's error.
EXPECTED = {
    "en": ("tessaly-batch: Finished\ntessaly-batch: 1 written, 1 failed, 0 skipped, 0 warned\n",
           "Try 'tessaly-batch --help'.\n",
           "tessaly-batch: no image files found in the inputs given\n",
           "tessaly-batch: Converting...\n",
           "tessaly-batch: unknown option '--no-such-option'\n"),
    "de": ("tessaly-batch: Fertig\ntessaly-batch: geschrieben: 1, fehlgeschlagen: 1, "
           "übersprungen: 0, Warnungen: 0\n",
           "„tessaly-batch --help“ liefert weitere Informationen.\n",
           "tessaly-batch: in den angegebenen Eingaben wurden keine Bilddateien gefunden\n",
           "tessaly-batch: Konvertieren...\n",
           "tessaly-batch: unbekannte Option „--no-such-option“\n"),
    "fr": (f"tessaly-batch: Terminé\ntessaly-batch: écrits{NB}: 1, en échec{NB}: 1, "
           f"ignorés{NB}: 0, avertissements{NB}: 0\n",
           f"Saisissez «{NB}tessaly-batch --help{NB}» pour plus d'informations.\n",
           "tessaly-batch: aucun fichier image trouvé dans les entrées indiquées\n",
           "tessaly-batch: Conversion...\n",
           f"tessaly-batch: option «{NB}--no-such-option{NB}» inconnue\n"),
}


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def msgids(po_text):
    """The msgids of a catalogue with their translations and flags, header left out."""
    entries, flags, current, field = [], "", None, None
    for line in po_text.splitlines() + [""]:
        if line.startswith("#,"):
            flags = line
        elif line.startswith("msgid "):
            current, field = {"id": "", "str": "", "flags": flags}, "id"
            current["id"] = ast.literal_eval(line[6:])
        elif line.startswith("msgstr ") and current is not None:
            field = "str"
            current["str"] = ast.literal_eval(line[7:])
        elif line.startswith('"') and current is not None:
            current[field] += ast.literal_eval(line)
        elif not line.strip() and current is not None:
            if current["id"]:
                entries.append(current)
            current, flags = None, ""
    return entries


class Catalogues(unittest.TestCase):
    def test_every_message_is_translated_checked_and_none_is_stale(self):
        with tempfile.TemporaryDirectory() as tmp:
            pot = os.path.join(tmp, "tessaly.pot")
            sources = sorted(glob.glob(os.path.join(SOURCE, "cli", "*.cpp")) +
                             glob.glob(os.path.join(SOURCE, "convert", "*.cpp")))
            subprocess.run(["xgettext", "--keyword=_", "--keyword=N_", "--from-code=UTF-8",
                            "--language=C++", "--no-location", "-o", pot, *sources],
                           check=True)
            wanted = {e["id"] for e in msgids(read(pot))}
            self.assertIn("Try 'tessaly-batch --help'.", wanted)
            committed = {e["id"] for e in msgids(read(os.path.join(
                SOURCE, "translations", "tessaly.pot")))}
            self.assertEqual(committed, wanted, "translations/tessaly.pot lags the sources")
            for lang in LANGUAGES:
                po = os.path.join(SOURCE, "translations", f"{lang}.po")
                entries = msgids(read(po))
                have = {e["id"] for e in entries}
                self.assertEqual(sorted(wanted - have), [], f"{lang}.po lacks")
                self.assertEqual(sorted(have - wanted), [], f"{lang}.po keeps stale")
                unfinished = [e["id"] for e in entries
                              if not e["str"] or "fuzzy" in e["flags"]]
                self.assertEqual(unfinished, [], f"{lang}.po: untranslated or fuzzy")
                check = subprocess.run(["msgfmt", "--check", "-o", os.devnull, po],
                                       capture_output=True, text=True)
                self.assertEqual(check.returncode, 0, check.stderr)

    def test_a_changed_placeholder_is_caught(self):
        # The check above relies on msgfmt --check reading the c-format flag.
        with tempfile.TemporaryDirectory() as tmp:
            po = os.path.join(tmp, "x.po")
            text = read(os.path.join(SOURCE, "translations", "de.po"))
            broken = text.replace("geschrieben: %d,", "geschrieben: %s,", 1)
            self.assertNotEqual(broken, text)
            with open(po, "w", encoding="utf-8") as f:
                f.write(broken)
            check = subprocess.run(["msgfmt", "--check", "-o", os.devnull, po],
                                   capture_output=True, text=True)
            self.assertNotEqual(check.returncode, 0)


def run(program, folder, args, lang):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("LC_") and k not in ("LANG", "LANGUAGE")}
    env.update(XDG_CONFIG_HOME=folder, LC_ALL="C.UTF-8")
    if lang != "en":
        env["LANGUAGE"] = lang
    p = subprocess.run([program, *args], cwd=folder, stdin=subprocess.DEVNULL,
                       capture_output=True, env=env)
    return p.returncode, p.stderr.decode("utf-8")


class Program(unittest.TestCase):
    def check_speaks(self, program):
        for lang, (summary, try_help, nothing, start, unknown) in EXPECTED.items():
            with self.subTest(program=program, lang=lang), \
                    tempfile.TemporaryDirectory() as tmp:
                inputs = os.path.join(tmp, "in")
                os.mkdir(inputs)
                shutil.copy(PICTURE, os.path.join(inputs, "good.png"))
                with open(os.path.join(inputs, "broken.png"), "wb") as f:
                    f.write(b"\x89PNG\r\n\x1a\n\0\0\0\rIHDR")
                code, err = run(program, tmp, ["-t", "jpg", "-o", "out", "in"], lang)
                self.assertEqual(code, 1, err)
                self.assertTrue(err.startswith(start), err)
                self.assertTrue(err.endswith(summary), err)
                self.assertTrue(os.path.isfile(os.path.join(tmp, "out", "good.jpg")))
                code, err = run(program, tmp, ["--no-such-option"], lang)
                self.assertEqual(code, 2)
                self.assertEqual(err, unknown + try_help)
                os.mkdir(os.path.join(tmp, "empty"))
                code, err = run(program, tmp, ["-t", "jpg", "-o", "out", "empty"], lang)
                self.assertEqual((code, err), (1, nothing))

    def test_the_built_program(self):
        self.check_speaks(BATCH)

    def test_the_installed_program_finds_its_catalogues(self):
        with tempfile.TemporaryDirectory() as prefix:
            subprocess.run([CMAKE, "--install", BUILD, "--component", "batch",
                            "--prefix", prefix], check=True, capture_output=True)
            for lang in LANGUAGES:
                self.assertTrue(os.path.isfile(os.path.join(
                    prefix, "share", "locale", lang, "LC_MESSAGES", "tessaly.mo")))
            self.check_speaks(os.path.join(prefix, "bin", "tessaly-batch"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
