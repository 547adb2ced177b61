#!/usr/bin/env python3
"""Output names from templates and outputs next to their inputs, checked on the files
tessaly-batch writes (read back with Pillow): every token on real files (the EXIF date and the
modification-time fallback, the size after the chain and the EXIF orientation), the counter in
the run's order and the same names in a dry run, refused templates, names made safe, and an
output next to its input that would replace it.

Usage: output_names_test.py PATH_TO_TESSALY_BATCH
"""
import os
import sys
import tempfile
import time
import unittest

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import written_files_test as wf  # noqa: E402  (the shared runner)


def with_exif(path, size, date=None, orientation=1, kind="JPEG"):
    exif = Image.Exif()
    exif[0x0112] = orientation
    if date is not None:
        exif[0x8769] = {0x9003: date}  # DateTimeOriginal in the EXIF directory
    wf.photo(*size).save(path, kind, exif=exif.tobytes())


def local_epoch(year, month, day, hour, minute, second):
    return time.mktime((year, month, day, hour, minute, second, 0, 0, -1))


class OutputNames(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.b = wf.Batch(self.tmp.name)
        trip = self.b.path("photos/Trip")
        os.makedirs(trip)
        # In the run's order: a portrait photograph stored sideways (EXIF orientation 6) with
        # its date taken, a PNG without EXIF and a BMP, whose dates are their files' times.
        self.inputs = [os.path.join(trip, n) for n in ("Beach.JPG", "b.png", "c.bmp")]
        with_exif(self.inputs[0], (40, 30), "2020:01:02 03:04:05", orientation=6)
        wf.photo(31, 17).save(self.inputs[1])
        wf.photo(9, 7).save(self.inputs[2])
        for path, when in ((self.inputs[1], local_epoch(2001, 2, 3, 4, 5, 6)),
                           (self.inputs[2], local_epoch(1999, 12, 31, 23, 59, 58))):
            os.utime(path, (when, when))

    def tearDown(self):
        self.tmp.cleanup()

    def test_every_token_on_written_files_and_the_same_names_in_a_dry_run(self):
        template = ("{date:%Y%m%d-%H%M%S}_{n:03}_{name:lower}_{width}x{height}_{folder:upper}"
                    "_{ext}_{type:upper}")
        args = ["-t", "png", "--auto-orient", "--name", template, "--counter-start", "0",
                "--counter-step", "25", "--effect", "resize:mode=percent,width=50,height=50"]
        out = self.b.path("out")
        dry = self.b.run("--dry-run", "-o", out, *args, *self.inputs, flags=("-y",))
        self.assertFalse(os.path.exists(out))
        self.b.run("-o", out, *args, *self.inputs)
        expected = ["20200102-030405_000_beach_15x20_TRIP_JPG_PNG.png",
                    "20010203-040506_025_b_16x9_TRIP_png_PNG.png",
                    "19991231-235958_050_c_5x4_TRIP_bmp_PNG.png"]
        self.assertEqual(sorted(os.listdir(out)), sorted(expected))
        # The size a name shows is the size written (the sideways photograph upright).
        for name in expected:
            with Image.open(os.path.join(out, name)) as im:
                self.assertEqual("%dx%d" % im.size, name.split("_")[3], name)
        listed = [line.split(" -> ")[1] for line in dry.stdout.splitlines()]
        self.assertEqual(listed, [os.path.join(out, n) for n in expected])

    def test_the_exif_of_png_and_webp_files(self):
        # Their date taken and their orientation, read without decoding them, as the readers
        # take them: the name's size is the size written.
        trip = self.b.path("photos/Trip")
        files = [os.path.join(trip, "d.webp"), os.path.join(trip, "e.png")]
        with_exif(files[0], (20, 10), "2019:08:07 06:05:04", orientation=6, kind="WEBP")
        with_exif(files[1], (14, 6), "2018:01:31 12:00:00", orientation=8, kind="PNG")
        outputs = self.b.convert(files, "BMP", "--auto-orient", "--name",
                                 "{date:%Y-%m-%d_%H%M%S}_{width}x{height}")
        self.assertEqual([os.path.basename(p) for p in outputs],
                         ["2018-01-31_120000_6x14.bmp", "2019-08-07_060504_10x20.bmp"])
        for path in outputs:
            with Image.open(path) as im:
                self.assertEqual("%dx%d" % im.size, os.path.basename(path)[18:-4], path)

    def test_names_made_safe_and_clashes_numbered(self):
        # A date format with '/' stays one name; a name that comes out as dots is no folder;
        # outputs that share a name are numbered in the run's order.
        cases = [("{date:%Y/%m}", ["2020_01.bmp", "2001_02.bmp", "1999_12.bmp"]),
                 ("..", ["__.bmp", "__-2.bmp", "__-3.bmp"]),
                 ("{folder}", ["Trip.bmp", "Trip-2.bmp", "Trip-3.bmp"])]
        for template, names in cases:
            with self.subTest(template=template):
                outputs = self.b.convert(self.inputs, "BMP", "--name", template)
                self.assertEqual(sorted(os.path.basename(p) for p in outputs), sorted(names))
                for path in outputs:
                    with Image.open(path) as im:
                        im.load()

    def test_a_bad_template_names_the_option_and_writes_nothing(self):
        out = self.b.path("out")
        cases = [("{nme}", "--name: unknown token {nme} at 1"),
                 ("x_{n:abc}", "--name: bad padding {n:abc} at 3"),
                 ("a/{name}", "--name: '/' at 2"),
                 ("{name", "--name: '{' without its '}' at 1")]
        for template, message in cases:
            with self.subTest(template=template):
                r = self.b.run("-t", "png", "-o", out, "--name", template, *self.inputs, expect=2)
                self.assertIn(message, r.stderr)
                self.assertFalse(os.path.exists(out))
        r = self.b.run("-t", "png", "-o", out, "--counter-step", "0", *self.inputs, expect=2)
        self.assertIn("--counter-step", r.stderr)

    def test_a_template_round_trips_through_a_preset_and_settings(self):
        template = "{date:%Y-%m-%d}_{n:03}"
        self.b.run("-t", "png", "--name", template, "--counter-start", "7", "--next-to-input",
                   "--save-preset", "Dated")
        saved = self.b.path("saved.reg")
        self.b.run("--preset", "Dated", "--save-settings", saved)
        values = wf.reg_values(saved)
        self.assertEqual((values["NameTemplate"], values["CounterStart"], values["NextToInput"]),
                         (template, 7, 1))
        # The preset runs next to the inputs with its names.
        self.b.run("--preset", "Dated", self.inputs[1])
        self.assertTrue(os.path.exists(self.b.path("photos/Trip/2001-02-03_007.png")))
        # A settings file whose template does not read is refused by its name.
        with open(saved, encoding="utf-8") as f:
            text = f.read()
        with open(saved, "w", encoding="utf-8") as f:
            f.write(text.replace(template, "{when}"))
        r = self.b.run("--settings", saved, self.inputs[1], expect=2)
        self.assertIn("NameTemplate: unknown token {when} at 1", r.stderr)


class NextToInput(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.b = wf.Batch(self.tmp.name)
        for folder in ("a", "b/deeper"):
            os.makedirs(self.b.path(folder))
        self.x = self.b.path("a/x.png")
        self.y = self.b.path("b/deeper/y.bmp")
        wf.photo(12, 8).save(self.x)
        wf.photo(6, 5).save(self.y)

    def tearDown(self):
        self.tmp.cleanup()

    def test_each_output_goes_into_its_inputs_folder(self):
        self.b.run("-t", "jpg", "--next-to-input", self.x, self.y)
        for path, size in ((self.b.path("a/x.jpg"), (12, 8)),
                           (self.b.path("b/deeper/y.jpg"), (6, 5))):
            with Image.open(path) as im:
                self.assertEqual((im.format, im.size), ("JPEG", size))
        # Relative paths from the current folder work the same.
        self.b.run("-t", "gif", "--next-to-input", "a/x.png")
        self.assertTrue(os.path.exists(self.b.path("a/x.gif")))
        r = self.b.run("-t", "jpg", "--next-to-input", "-o", self.b.path("o"), self.x, expect=2)
        self.assertIn("--next-to-input", r.stderr)

    def test_an_input_is_never_replaced_whatever_the_policy(self):
        before = wf.read(self.x)
        png_y = self.b.path("b/deeper/y.png")
        for policy in (["-y"], ["--when-exists", "overwrite"], ["--when-exists", "number"]):
            with self.subTest(policy=policy):
                if os.path.exists(png_y):
                    os.remove(png_y)
                r = self.b.run("-t", "png", "--next-to-input", *policy, self.x, self.y,
                               flags=())
                self.assertEqual(wf.read(self.x), before)
                self.assertIn("would replace an input", r.stderr)
                self.assertIn("1 written", r.stderr)
                self.assertIn("1 skipped", r.stderr)
                self.assertEqual(sorted(os.listdir(self.b.path("a"))), ["x.png"])
                self.assertTrue(os.path.exists(png_y))

    def test_a_name_differing_in_case_is_another_file(self):
        # On a file system that tells case apart, x.PNG is not the input x.png: it is written
        # beside it, and the input stays as it was.
        upper = self.b.path("a/Z.PNG")
        wf.photo(4, 4).save(upper, "PNG")
        before = wf.read(upper)
        probe = self.b.path("a/z.png")
        if os.path.exists(probe):  # a file system that ignores case
            self.skipTest("the scratch folder ignores letter case")
        self.b.run("-t", "png", "--next-to-input", upper)
        self.assertEqual(wf.read(upper), before)
        with Image.open(self.b.path("a/Z.png")) as im:
            self.assertEqual(im.size, (4, 4))


if __name__ == "__main__":
    wf.BATCH = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)
