#!/usr/bin/env python3
"""Outputs laid out as people read them, read back with Pillow: a grid join of five tiles fills
its rows from the top left (or from the bottom with --join-order bottom-up), its empty cells
and the see-through parts of its pictures show the background colour (white unless
--background says otherwise), and alpha goes onto that colour for outputs without transparency.
ICO and WBMP outputs keep the picture's aspect inside their limits, and say so.

Usage: join_layout_test.py PATH_TO_TESSALY_BATCH
"""
import os
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

BATCH = None

# (size, colour) of the five tiles, in list order; the last has a see-through right half:
# its left columns opaque, then alpha 128, then alpha 0.
TILES = [((20, 10), (255, 0, 0)), ((10, 16), (0, 255, 0)), ((10, 10), (0, 0, 255)),
         ((16, 8), (255, 255, 0)), ((12, 12), (255, 0, 255))]


def blend(over, under, alpha):
    return tuple((o * alpha + u * (255 - alpha) + 127) // 255 for o, u in zip(over, under))


def tile_pixel(k, x, y, background):
    (w, h), colour = TILES[k]
    if k < 4:
        return colour
    alpha = 255 if x < 6 else 128 if x < 9 else 0
    return blend(colour, background, alpha)


def expected_grid(tops, background):
    """The picture a grid of two per row makes when tile k's top-left corner is at tops[k]."""
    sheet = Image.new("RGB", (30, 38), background)
    for k, (x0, y0) in enumerate(tops):
        (w, h), _ = TILES[k]
        for y in range(h):
            for x in range(w):
                sheet.putpixel((x0 + x, y0 + y), tile_pixel(k, x, y, background))
    return sheet


def run(folder, *args):
    p = subprocess.run([BATCH, *args], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                       env=dict(os.environ, XDG_CONFIG_HOME=folder))
    return p.returncode, p.stderr.decode()


class Layout(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.folder = self.tmp.name
        self.inputs = []
        for k, ((w, h), colour) in enumerate(TILES):
            tile = Image.new("RGBA", (w, h), colour + (255,))
            if k == 4:
                for y in range(h):
                    for x in range(6, w):
                        tile.putpixel((x, y), colour + (128 if x < 9 else 0,))
            name = "t%d.png" % k
            tile.save(os.path.join(self.folder, name))
            self.inputs.append(name)

    def tearDown(self):
        self.tmp.cleanup()

    def test_five_tile_grid_read_back_pixel_by_pixel(self):
        white, blue_grey = (255, 255, 255), (0x33, 0x66, 0x99)
        cases = [
            # Rows from the top, each picture at the top of its row.
            ([], white, [(0, 0), (20, 0), (0, 16), (10, 16), (0, 26)]),
            # Earlier versions' order: rows from the bottom, each picture at its row's bottom.
            (["--join-order", "bottom-up", "--background", "336699"], blue_grey,
             [(0, 28), (20, 22), (0, 12), (10, 14), (0, 0)]),
        ]
        for args, background, tops in cases:
            with self.subTest(args=args):
                status, err = run(self.folder, "--join", "horizontal", "--per-row", "2",
                                  *args, "-o", "sheet.png", *self.inputs)
                self.assertEqual(status, 0, err)
                with Image.open(os.path.join(self.folder, "sheet.png")) as sheet:
                    got = sheet.convert("RGB")
                want = expected_grid(tops, background)
                self.assertEqual(got.size, want.size)
                bad = [(x, y, got.getpixel((x, y)), want.getpixel((x, y)))
                       for y in range(38) for x in range(30)
                       if got.getpixel((x, y)) != want.getpixel((x, y))]
                self.assertEqual(bad, [])
                os.remove(os.path.join(self.folder, "sheet.png"))

    def test_alpha_goes_onto_the_background_without_transparency(self):
        for args, background in (([], (255, 255, 255)), (["--background", "336699"],
                                                         (0x33, 0x66, 0x99))):
            with self.subTest(args=args):
                status, err = run(self.folder, "-y", "-t", "BMP", *args, "-o", "flat", "t4.png")
                self.assertEqual(status, 0, err)
                with Image.open(os.path.join(self.folder, "flat", "t4.bmp")) as im:
                    self.assertEqual(im.mode, "RGB")
                    for x in (0, 7, 11):
                        self.assertEqual(im.getpixel((x, 5)), tile_pixel(4, x, 5, background), x)
        status, err = run(self.folder, "-t", "JPG", "-o", "flat", "t4.png")
        self.assertEqual(status, 0, err)
        with Image.open(os.path.join(self.folder, "flat", "t4.jpg")) as im:
            self.assertGreater(min(im.getpixel((11, 5))), 235)  # white, not black

    def test_icon_and_wbmp_keep_the_aspect_inside_their_limits(self):
        Image.new("RGB", (400, 200), (10, 120, 250)).save(os.path.join(self.folder, "wide.png"))
        Image.new("RGB", (100, 600), (10, 120, 250)).save(os.path.join(self.folder, "tall.png"))
        status, err = run(self.folder, "-t", "ICO", "-o", "ico", "wide.png", "tall.png")
        self.assertEqual(status, 0, err)
        self.assertIn("wide.png: warning: resized from 400 × 200 to 256 × 128 to fit the ICO "
                      "limit of 256 × 256", err)
        self.assertIn("tall.png: warning: resized from 100 × 600 to 43 × 256", err)
        for name, size in (("wide.ico", (256, 128)), ("tall.ico", (43, 256))):
            with Image.open(os.path.join(self.folder, "ico", name)) as im:
                self.assertEqual(im.size, size)
                self.assertEqual(im.convert("RGB").getpixel((size[0] // 2, size[1] // 2)),
                                 (10, 120, 250))
        status, err = run(self.folder, "-t", "WBMP", "-o", "wbmp", "wide.png")
        self.assertEqual(status, 0, err)
        self.assertIn("resized from 400 × 200 to 255 × 127 to fit the WBMP limit", err)
        with open(os.path.join(self.folder, "wbmp", "wide.wbmp"), "rb") as f:
            data = f.read()

        def number(at):  # a WBMP multi-byte integer
            value = 0
            while True:
                value = value << 7 | data[at] & 0x7F
                at += 1
                if not data[at - 1] & 0x80:
                    return value, at

        width, at = number(2)
        height, at = number(at)
        self.assertEqual((width, height), (255, 127))
        # A picture inside the limits is left alone, without a word.
        status, err = run(self.folder, "-t", "ICO", "-o", "small", "t0.png")
        self.assertEqual(status, 0, err)
        self.assertNotIn("resized", err)


if __name__ == "__main__":
    BATCH = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)
