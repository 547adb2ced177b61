#!/usr/bin/env python3
"""Shrink-on-load, read back from the files tessaly-batch writes.

A JPEG or WebP whose chain starts by shrinking it (resize, thumbnail) is decoded at 1/2, 1/4 or
1/8 of its size, never below three times the target. The output must have exactly the size a full decode
gives, and its pixels must stay within a PSNR floor of that output. --exact, and every chain
whose first step needs the full picture, write what a full decode writes byte for byte. The
full decode's reference is the same chain run on a PNG copy of the JPEG (PNG has no scaled
decode).

Usage: shrink_on_load_test.py PATH_TO_TESSALY_BATCH
"""
import math
import os
import sys
import tempfile
import unittest

from PIL import Image, ImageChops, ImageStat

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import written_files_test as wf  # noqa: E402  (the shared runner)

CORPUS = os.environ.get("TESSALY_CORPUS") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "shared", "corpus")

# The lowest PSNR between a shrunk-on-load output and the full decode's, in dB, over the corpus
# photographs and the chains below (bench/README.md gives the measured values).
PSNR_FLOOR = 34.0

SHRINKING_CHAINS = {
    "fit 100": ["--effect", "resize:mode=fit,width=100,height=100"],
    "thumbnail 96": ["--effect", "thumbnail:width=96,height=96"],
    "percent 20": ["--effect", "resize:mode=percent,width=20,height=20"],
    "x 120": ["--effect", "resize:mode=x,width=120"],
    "negative then fit": ["--effect", "negative", "--effect", "resize:mode=fit,width=90,height=90"],
}


def psnr(a, b):
    diff = ImageChops.difference(a.convert("RGB"), b.convert("RGB"))
    sq = sum(ImageStat.Stat(diff).sum2)
    mse = sq / (3 * a.width * a.height)
    return float("inf") if mse == 0 else 10 * math.log10(255 * 255 / mse)


def corpus_photographs():
    """The valid corpus JPEGs large enough that a shrink to about 100 pixels decodes scaled."""
    found = []
    with open(os.path.join(CORPUS, "MANIFEST.tsv")) as f:
        next(f)
        for line in f:
            cols = line.rstrip("\n").split("\t")
            if cols[1] == "JPEG" and cols[6] == "valid" and int(cols[2]) >= 400:
                found.append(os.path.join(CORPUS, cols[0]))
    return found


class ShrinkOnLoad(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.b = wf.Batch(self.tmp.name)
        self.n = 0

    def tearDown(self):
        self.tmp.cleanup()

    def one(self, src, chain, *options):
        """The single PNG written for src through the chain."""
        self.n += 1
        out = self.b.path(f"o{self.n}")
        self.b.run("-t", "png", "-o", out, *chain, *options, src)
        (name,) = os.listdir(out)
        return os.path.join(out, name)

    def full_decode(self, src, chain, *options):
        """What the chain gives from a full decode: run on a PNG copy of the JPEG."""
        copy = self.one(src, [], *options)
        return self.one(copy, chain)

    def test_corpus_photographs_within_the_floor_and_at_the_exact_size(self):
        photos = corpus_photographs()
        if not photos:
            if os.environ.get("TESSALY_REQUIRE_CORPUS") == "1":
                self.fail(f"no corpus at {CORPUS}")
            self.skipTest("no corpus")
        shrunk = 0
        for src in photos:
            for label, chain in SHRINKING_CHAINS.items():
                with self.subTest(file=os.path.relpath(src, CORPUS), chain=label):
                    ref = wf.read(self.full_decode(src, chain))
                    exact = wf.read(self.one(src, chain, "--exact"))
                    self.assertTrue(exact == ref, "--exact must write the full decode's bytes")
                    fast = Image.open(self.one(src, chain))
                    want = Image.open(self.full_decode(src, chain))
                    self.assertEqual(fast.size, want.size)
                    value = psnr(fast, want)
                    self.assertGreaterEqual(value, PSNR_FLOOR,
                                            f"{src} {label}: {value:.2f} dB")
                    shrunk += value != float("inf")
        # The scaled decode really ran: outputs differ from the full decode's.
        self.assertGreaterEqual(shrunk, len(photos))

    def test_sizes_where_rounding_shows_and_turned_photographs(self):
        src = self.b.path("odd.jpg")
        im = Image.radial_gradient("L").resize((1001, 667)).convert("RGB")
        im.save(src, quality=92)
        webp = self.b.path("odd.webp")
        Image.radial_gradient("L").resize((1001, 667)).convert("RGBA").save(webp, quality=92)
        turned = self.b.path("turned.jpg")
        exif = Image.Exif()
        exif[0x0112] = 6
        im.save(turned, quality=92, exif=exif.tobytes())
        cases = [
            (src, ["--effect", "resize:mode=fit,width=150,height=150"], []),
            (src, ["--effect", "resize:mode=percent,width=15,height=13"], []),
            (src, ["--effect", "resize:mode=y,height=111"], []),
            (src, ["--effect", "thumbnail:width=123,height=77"], []),
            (webp, ["--effect", "resize:mode=fit,width=150,height=150"], []),
            (webp, ["--effect", "thumbnail:width=100,height=100"], []),
            (turned, ["--effect", "resize:mode=fit,width=250,height=100"], ["--auto-orient"]),
            (turned, ["--effect", "resize:mode=x,width=100"], ["--auto-orient"]),
        ]
        for path, chain, options in cases:
            with self.subTest(file=os.path.basename(path), chain=chain, options=options):
                fast = Image.open(self.one(path, chain, *options))
                exact = Image.open(self.one(path, chain, "--exact", *options))
                self.assertEqual(fast.size, exact.size)
                self.assertTrue(fast.tobytes() != exact.tobytes(), "the scaled decode did not run")
                self.assertGreaterEqual(psnr(fast, exact), PSNR_FLOOR)

    def test_chains_that_need_the_whole_picture_decode_it_whole(self):
        src = os.path.join(CORPUS, "jpeg", "pillow_exif_typeerror.jpg")
        if not os.path.exists(src):
            src = self.b.path("p.jpg")
            wf.photo(800, 531).save(src, quality=90)
        cases = {
            "crop first": ["--effect", "crop:left=10,top=10,right=700,bottom=500",
                           "--effect", "resize:mode=fit,width=100,height=100"],
            "gamma first": ["--effect", "gamma:gamma=1.3",
                            "--effect", "resize:mode=fit,width=100,height=100"],
            "median first": ["--effect", "median:radius=3",
                             "--effect", "resize:mode=fit,width=100,height=100"],
            "sampling without averaging": [
                "--effect", "resize:mode=fit,width=100,height=100,disableaveraging=1"],
            "resize to a larger size": ["--effect", "resize:width=900,height=600"],
            "shrink to more than a third": ["--effect", "resize:mode=fit,width=300,height=300"],
        }
        for label, chain in cases.items():
            with self.subTest(chain=label):
                self.assertTrue(wf.read(self.one(src, chain)) ==
                                wf.read(self.one(src, chain, "--exact")), "decoded scaled")


if __name__ == "__main__":
    wf.BATCH = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)
