#!/usr/bin/env python3
"""Named presets, read back from the files tessaly-batch writes: the shipped ones, the user's
own under $XDG_CONFIG_HOME/Tessaly/presets/, the order they apply in, and their names.

Usage: presets_test.py PATH_TO_TESSALY_BATCH
"""
import os
import sys
import tempfile
import unittest

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import written_files_test as wf  # noqa: E402  (the shared runner, readers and pictures)

WEB = "Web — JPEG 1600 px"
SHEET = "Contact sheet — JPEG grid"
SHIPPED = {"Archive — TIFF LZW", SHEET, "Thumbnails — PNG 256 px", WEB, "WebP for the web"}


class Presets(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.b = wf.Batch(self.tmp.name)
        self.src = self.b.path("wide.png")
        Image.radial_gradient("L").resize((2000, 1000)).convert("RGB").save(self.src)
        self.user_folder = os.path.join(self.tmp.name, "Tessaly", "presets")

    def tearDown(self):
        self.tmp.cleanup()

    def listed(self):
        lines = self.b.run("--list-presets").stdout.splitlines()
        return {name: (kind, path) for name, kind, path in (line.split("\t") for line in lines)}

    def jpeg_quality_tables(self, path):
        return wf.jpeg_tables(wf.read(path))[0]

    def one(self, *options):
        out = self.b.path(f"out{len(os.listdir(self.tmp.name))}")
        self.b.run("-o", out, *options, self.src)
        (name,) = os.listdir(out)
        return os.path.join(out, name)

    def test_shipped_presets_are_listed_and_do_what_their_names_say(self):
        listed = self.listed()
        self.assertEqual(set(listed), SHIPPED)
        self.assertTrue(all(kind == "shipped" for kind, _ in listed.values()))
        web = self.one("--preset", WEB)
        with Image.open(web) as im:
            self.assertEqual((im.format, im.size), ("JPEG", (1600, 800)))
        self.assertEqual(self.jpeg_quality_tables(web), wf.scaled_table(wf.LUMA, 82))
        with Image.open(self.one("--preset", "Thumbnails — PNG 256 px")) as im:
            self.assertEqual((im.format, im.size), ("PNG", (256, 128)))
        with Image.open(self.one("--preset", "WebP for the web")) as im:
            self.assertEqual((im.format, im.size), ("WEBP", (2000, 1000)))
        archive = self.one("--preset", "Archive — TIFF LZW")
        self.assertEqual(wf.tiff_tags(wf.read(archive))[259], 5)
        # Seven pictures fitted inside 256 px, five to a row from the top left, on white.
        sheet = self.b.path("sheet.jpg")
        self.b.run("--preset", SHEET, "-o", sheet, *[self.src] * 7)
        with Image.open(sheet) as im:
            self.assertEqual((im.format, im.size), ("JPEG", (5 * 256, 2 * 128)))
            self.assertGreater(min(im.convert("L").crop((2 * 256, 128, 5 * 256, 256)).getextrema()), 250)
            self.assertLess(im.convert("L").getpixel((128, 64)), 200)

    def test_a_preset_comes_after_the_window_defaults_and_before_files_and_options(self):
        # An option wins over the preset wherever it stands on the line.
        early = self.one("--quality", "50", "--preset", WEB)
        self.assertEqual(self.jpeg_quality_tables(early), wf.scaled_table(wf.LUMA, 50))
        # A --settings file wins over the preset.
        job = self.b.path("job.reg")
        self.b.run("-t", "jpg", "--quality", "60", "--save-settings", job)
        filed = self.one("--settings", job, "--preset", WEB)
        self.assertEqual(self.jpeg_quality_tables(filed), wf.scaled_table(wf.LUMA, 60))
        # The window's defaults come first: the preset wins over them.
        defaults = os.path.join(self.tmp.name, "Tessaly", "registry.reg")
        self.b.run("-t", "png", "--quality", "30", "--save-settings", defaults)
        over = self.one("--preset", WEB, "--use-defaults")
        self.assertEqual(self.jpeg_quality_tables(over), wf.scaled_table(wf.LUMA, 82))

    def test_user_presets_round_trip_and_hide_a_shipped_one(self):
        options = ["-t", "png", "--effect", "resize:mode=fit,width=300,height=300"]
        self.b.run(*options, "--save-preset", "small png")
        self.b.run(*options, "--save-settings", self.b.path("same.reg"))
        mine = os.path.join(self.user_folder, "small png.reg")
        self.assertEqual(wf.read(mine), wf.read(self.b.path("same.reg")))
        self.assertEqual(self.listed()["small png"], ("user", mine))
        # Loaded and saved again, byte for byte the same.
        self.b.run("--preset", "small png", "--save-settings", self.b.path("again.reg"))
        self.assertEqual(wf.read(self.b.path("again.reg")), wf.read(mine))
        with Image.open(self.one("--preset", "small png")) as im:
            self.assertEqual(im.size, (300, 150))
        # A user preset of a shipped name wins.
        self.b.run("-t", "bmp", "--save-preset", WEB)
        self.assertEqual(self.listed()[WEB][0], "user")
        with Image.open(self.one("--preset", WEB)) as im:
            self.assertEqual(im.format, "BMP")

    def test_bad_names_and_missing_presets_are_usage_errors(self):
        for name in ["a/b", "", "..", "tab\there"]:
            with self.subTest(name=name):
                r = self.b.run("-t", "png", "--save-preset", name, expect=2)
                self.assertIn("--save-preset:", r.stderr)
        r = self.b.run("--preset", "no such", "-o", self.b.path("x"), self.src, expect=2)
        self.assertIn('--preset: no preset named "no such"', r.stderr)
        self.assertFalse(os.path.exists(self.b.path("x")))
        self.assertFalse(os.path.exists(self.user_folder))


if __name__ == "__main__":
    wf.BATCH = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)
