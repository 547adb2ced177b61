#!/usr/bin/env python3
"""The README's examples run as printed: each command between the <!-- examples --> marks
(the lines indented by four blanks) runs verbatim with bash in a scratch folder that holds the
checkout's data/ and build/ as the README's build leaves them, in order, and exits 0 without a
warning; the files each writes are then read back.

Usage: readme_examples_test.py PATH_TO_TESSALY_BATCH
"""
import glob
import os
import re
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

BATCH = None
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def readme_commands():
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        text = f.read()
    match = re.search(r"<!-- examples -->\n(.*?)<!-- /examples -->", text, re.S)
    assert match, "README.md has no <!-- examples --> section"
    return [line[4:] for line in match.group(1).splitlines() if line.startswith("    ")]


class ReadmeExamples(unittest.TestCase):
    def test_every_example_runs_as_printed(self):
        commands = readme_commands()
        # The seven jobs and the command that makes photos/.
        self.assertEqual(len(commands), 8, commands)
        build = os.path.dirname(os.path.dirname(os.path.abspath(BATCH)))
        with tempfile.TemporaryDirectory() as top:
            os.symlink(os.path.join(SOURCE, "data"), os.path.join(top, "data"))
            os.symlink(build, os.path.join(top, "build"))
            env = dict(os.environ, XDG_CONFIG_HOME=top)

            def run(command):
                done = subprocess.run(["bash", "-c", command], cwd=top, env=env,
                                      stdin=subprocess.DEVNULL, capture_output=True, text=True)
                self.assertEqual(done.returncode, 0, command + "\n" + done.stderr)
                self.assertNotIn(" is ignored ", done.stderr, command)
                return done.stderr

            logs = {}
            for command in commands:
                logs[command] = run(command)
            at = lambda *parts: os.path.join(top, *parts)
            top_level = sorted(glob.glob(at("photos", "*.png")))
            below = sorted(glob.glob(at("photos", "more", "*.png")))
            self.assertGreaterEqual(len(top_level), 2)
            self.assertGreaterEqual(len(below), 2)
            every = top_level + below
            name = lambda path, ext: os.path.splitext(os.path.basename(path))[0] + ext

            # JPEG at 85 %: libjpeg's luminance table scaled for quality 85 starts with 5.
            for source in every:
                with Image.open(at("web", name(source, ".jpg"))) as jpeg:
                    self.assertEqual(jpeg.format, "JPEG")
                    self.assertEqual(jpeg.quantization[0][0], 5, source)
            # Fit inside 1600 x 1600, smaller pictures left at their size.
            for source in every:
                with Image.open(source) as original, \
                        Image.open(at("fit", name(source, ".png"))) as fitted:
                    self.assertLessEqual(max(fitted.size), 1600)
                    if max(original.size) <= 1600:
                        self.assertEqual(fitted.size, original.size, source)
            # The contact sheet: four 200 x 200 thumbnails to a row.
            with Image.open(at("sheet.jpg")) as sheet:
                rows = (len(every) + 3) // 4
                self.assertEqual(sheet.size, (800, 200 * rows))
            # The animation: one 320 x 240 frame per picture of photos/, half a second each,
            # for ever.
            with Image.open(at("slideshow.gif")) as gif:
                self.assertEqual(gif.n_frames, len(top_level))
                self.assertEqual(gif.size, (320, 240))
                self.assertEqual(gif.info.get("duration"), 500)
                self.assertEqual(gif.info.get("loop"), 0)
            # Resuming: the same command again writes nothing and skips every file.
            resume = next(c for c in commands if "--when-exists skip" in c)
            self.assertIn("%d written" % len(every), logs[resume])
            again = run(resume)
            self.assertIn("0 written, 0 failed, %d skipped" % len(every), again)
            # The mirrored tree: photos/ and photos/more/ again as mirror/ and mirror/more/.
            written = sorted(os.path.relpath(os.path.join(folder, f), at("mirror"))
                             for folder, _, files in os.walk(at("mirror")) for f in files)
            expected = sorted([name(s, ".webp") for s in top_level] +
                              [os.path.join("more", name(s, ".webp")) for s in below])
            self.assertEqual(written, expected)
            # Converted to sRGB: JPEGs without a profile (the pictures carry none or sRGB).
            for source in every:
                with Image.open(at("srgb", name(source, ".jpg"))) as jpeg:
                    self.assertEqual(jpeg.format, "JPEG")
                    self.assertNotIn("icc_profile", jpeg.info, source)


if __name__ == "__main__":
    BATCH = sys.argv.pop(1)
    unittest.main()
