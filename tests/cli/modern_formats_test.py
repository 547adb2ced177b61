#!/usr/bin/env python3
"""AVIF, HEIC and JPEG XL written by tessaly-batch, read back by the reference tools (avifdec,
heif-convert, heif-info, djxl, exiftool): picture quality against floors, lossless coding,
the encoder choices, metadata and orientation, and JPEG recompression that djxl undoes bit for
bit. JPEG XL files made by cjxl are read against djxl's own decode.

Usage: modern_formats_test.py PATH_TO_TESSALY_BATCH
"""
import io
import math
import os
import subprocess
import sys
import tempfile
import unittest

from PIL import Image, ImageChops, ImageStat

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import metadata_test as md  # noqa: E402  (EXIF block, sRGB profile and XMP packet)
import written_files_test as wf  # noqa: E402  (the runner and the test photograph)


def tool(*args):
    r = subprocess.run(list(args), capture_output=True, text=True)
    if r.returncode != 0:
        raise AssertionError(f"{args[0]} failed: {r.stdout}{r.stderr}")
    return r.stdout + r.stderr


def decoded(path, folder):
    """The picture as the format's reference decoder gives it (RGBA)."""
    out = os.path.join(folder, os.path.basename(path) + ".png")
    ext = os.path.splitext(path)[1]
    if ext == ".avif":
        tool("avifdec", path, out)
    elif ext == ".heic":
        tool("heif-convert", path, out)
    else:
        tool("djxl", path, out)
    with Image.open(out) as im:
        return im.convert("RGBA")


def psnr(a, b):
    diff = ImageChops.difference(a.convert("RGB"), b.convert("RGB"))
    mse = sum(v * v for v in ImageStat.Stat(diff).rms) / 3
    return 99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse)


def photo(width=96, height=64):
    """Smooth gradients with some texture: what a photograph asks of a lossy coder."""
    im = Image.new("RGB", (width, height))
    im.putdata([((x * 255) // width, (y * 255) // height, (128 + int(60 * math.sin(x / 5.0)
                 * math.cos(y / 7.0))) & 255) for y in range(height) for x in range(width)])
    return im


class ModernFormats(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.b = wf.Batch(self.tmp.name)
        self.picture = photo()
        self.src = self.b.path("photo.png")
        self.picture.save(self.src)

    def tearDown(self):
        self.tmp.cleanup()

    def test_lossy_quality_floors(self):
        # The floors sit a few dB under what the encoders reach on this picture; a quality that
        # did not reach the encoder, swapped channels or a shifted row fall far below them.
        floors = {"AVIF": {30: 30, 60: 34, 90: 40}, "HEIC": {30: 30, 60: 34, 90: 39},
                  "JXL": {30: 28, 60: 34, 90: 40}}
        for out_type, by_quality in floors.items():
            sizes = []
            for quality, floor in sorted(by_quality.items()):
                with self.subTest(type=out_type, quality=quality):
                    (out,) = self.b.convert([self.src], out_type, "--quality", str(quality))
                    back = decoded(out, self.tmp.name)
                    self.assertEqual(back.size, self.picture.size)
                    self.assertGreaterEqual(psnr(back, self.picture), floor)
                    sizes.append(os.path.getsize(out))
            self.assertEqual(sizes, sorted(sizes), out_type)  # higher quality, larger file

    def test_lossless_gives_every_colour_back(self):
        rgba = self.picture.convert("RGBA")
        rgba.putpixel((3, 3), (10, 20, 30, 0))
        rgba.putpixel((4, 3), (200, 100, 50, 128))
        src = self.b.path("alpha.png")
        rgba.save(src)
        for out_type, option in (("AVIF", "AvifLossless=1"), ("JXL", "JxlLossless=1")):
            with self.subTest(type=out_type):
                (out,) = self.b.convert([src], out_type, "--set", option)
                back = decoded(out, self.tmp.name)
                self.assertEqual(list(back.getdata()), list(rgba.getdata()))

    def test_encoder_choices_reach_the_file(self):
        for options, layout, depth in ((["--set", "AvifChroma=444"], "YUV444", 8),
                                       (["--set", "AvifChroma=422", "--set", "AvifDepth=10"],
                                        "YUV422", 10),
                                       ([], "YUV420", 8)):
            with self.subTest(options=options):
                (avif,) = self.b.convert([self.src], "AVIF", *options)
                info = tool("avifdec", "--info", avif)
                self.assertIn(layout, info)
                self.assertIn(f"Bit Depth      : {depth}", info)
                self.assertGreaterEqual(psnr(decoded(avif, self.tmp.name), self.picture), 34)
        for chroma, depth in (("444", 10), ("420", 8), ("422", 8)):
            with self.subTest(chroma=chroma, depth=depth):
                (heic,) = self.b.convert([self.src], "HEIC", "--set", f"HeicDepth={depth // 10}",
                                         "--set", f"HeicChroma={chroma}")
                tags = tool("exiftool", "-s", "-ChromaFormat", "-BitDepthLuma", heic)
                self.assertRegex(tags, rf"ChromaFormat\s+: {chroma[0]}:{chroma[1]}:{chroma[2]}")
                self.assertRegex(tags, rf"BitDepthLuma\s+: {depth}")
                self.assertGreaterEqual(psnr(decoded(heic, self.tmp.name), self.picture), 34)
        # Slower settings search harder: the files differ.
        for out_type, key, fast, slow in (("AVIF", "AvifSpeed", 9, 2), ("HEIC", "HeicSpeed", 9, 1),
                                          ("JXL", "JxlEffort", 1, 9)):
            with self.subTest(type=out_type):
                (a,) = self.b.convert([self.src], out_type, "--set", f"{key}={fast}")
                (b,) = self.b.convert([self.src], out_type, "--set", f"{key}={slow}")
                self.assertNotEqual(wf.read(a), wf.read(b))

    def test_metadata_and_orientation(self):
        # A JPEG with EXIF orientation 6 (turn a quarter clockwise), camera, profile and XMP.
        src = self.b.path("phone.jpg")
        buf = io.BytesIO()
        md.picture().save(buf, "JPEG", exif=b"Exif\0\0" + md.make_exif("<"), icc_profile=md.SRGB)
        with open(src, "wb") as f:
            f.write(md.with_jpeg_xmp(buf.getvalue(), md.XMP))
        for out_type in ("AVIF", "HEIC", "JXL"):
            with self.subTest(type=out_type):
                (out,) = self.b.convert([src], out_type)
                tags = tool("exiftool", "-s", "-EXIF:Make", "-EXIF:Orientation#",
                            "-XMP:Source", "-ICC_Profile:ProfileDescription", out)
                self.assertRegex(tags, r"Make\s+: PhoneMaker")
                self.assertRegex(tags, r"Orientation\s+: 1\b")  # the file's transform turns it
                self.assertRegex(tags, r"Source\s+: tessaly-xmp-marker")
                if out_type == "JXL":
                    # The code stream holds the orientation; an sRGB profile becomes its named
                    # colour space.
                    info = tool("jxlinfo", out)
                    self.assertIn("Orientation: 6", info)
                    self.assertIn("sRGB primaries", info)
                else:
                    self.assertRegex(tags, r"ProfileDescription\s+: sRGB")
                if out_type != "AVIF":  # avifdec writes the stored picture, untransformed
                    back = decoded(out, self.tmp.name)
                    # Turned upright: the red corner, top left in the stored picture, is now
                    # top right of a picture as tall as the stored one is wide.
                    self.assertEqual(back.size, (md.HEIGHT, md.WIDTH))
                    r, g, b, _ = back.getpixel((md.HEIGHT - 2, 1))
                    self.assertTrue(r > 200 and g < 60 and b < 60, back.getpixel((md.HEIGHT - 2, 1)))
        # --strip writes none of it.
        (out,) = self.b.convert([src], "JXL", "--strip")
        self.assertNotIn("PhoneMaker", tool("exiftool", "-s", "-EXIF:Make", out))

    def test_ten_bit_avif_this_libheif_cannot_make_is_refused_clearly(self):
        # libheif 1.15's AV1 set-up makes libaom abort at 10 bits with 4:2:0 or 4:4:4.
        r = subprocess.run(["heif-enc", "--version"], capture_output=True, text=True)
        if "libheif version: 1.15" not in r.stdout + r.stderr:
            self.skipTest("another libheif")
        out = self.b.path("ten")
        r = self.b.run("-t", "AVIF", "-o", out, "--set", "AvifDepth=10", self.src, expect=1)
        self.assertIn("10 bits at 4:2:0 needs libheif 1.16", r.stderr)
        self.assertEqual(os.listdir(out), [])

    def test_jpeg_recompression_comes_back_bit_for_bit(self):
        src = self.b.path("camera.jpg")
        self.picture.save(src, quality=80, exif=b"Exif\0\0" + md.make_exif("<", orientation=1))
        (out,) = self.b.convert([src], "JXL", "--set", "JxlLossless=1")
        again = self.b.path("again.jpg")
        tool("djxl", out, again)
        self.assertEqual(wf.read(again), wf.read(src))
        self.assertLess(os.path.getsize(out), os.path.getsize(src))
        # An effect changes the pixels: the file is then the lossless picture, no JPEG inside.
        (changed,) = self.b.convert([src], "JXL", "--set", "JxlLossless=1", "--effect",
                                    "negative")
        self.assertNotIn(b"jbrd", wf.read(changed))
        back = decoded(changed, self.tmp.name).convert("RGB")
        with Image.open(src) as im:
            self.assertEqual(list(back.getdata()),
                             [tuple(255 - v for v in p) for p in im.convert("RGB").getdata()])

    def test_jpeg_xl_files_of_cjxl_are_read_as_djxl_reads_them(self):
        rgba = self.picture.convert("RGBA")
        rgba.putpixel((0, 0), (1, 2, 3, 40))
        rgba.save(self.b.path("a.png"))
        cases = (("lossless.jxl", ["-d", "0"]), ("lossy.jxl", ["-d", "1.5"]),
                 ("alpha.jxl", ["-d", "0"]))
        for name, args in cases:
            with self.subTest(file=name):
                made = self.b.path(name)
                tool("cjxl", self.b.path("a.png") if name == "alpha.jxl" else self.src, made,
                     *args)
                (out,) = self.b.convert([made], "PNG")
                with Image.open(out) as im:
                    ours = im.convert("RGBA")
                reference = decoded(made, self.tmp.name)
                if name == "lossy.jxl":
                    self.assertGreaterEqual(psnr(ours, reference), 45)
                else:
                    self.assertEqual(list(ours.getdata()), list(reference.getdata()))

    def test_encoder_options_of_the_command_line(self):
        # Each option reaches its file; given for another output type it is warned about.
        (jpg,) = self.b.convert([self.src], "JPG", "--jpeg-progressive", "--jpeg-subsampling",
                                "444", "--jpeg-optimize")
        with Image.open(jpg) as im:
            self.assertTrue(im.info.get("progressive") or im.info.get("progression"))
            self.assertEqual(im.layer[0][1:3], (1, 1))  # luma sampled like chroma: 4:4:4
        (plain,) = self.b.convert([self.src], "JPG")
        with Image.open(plain) as im:
            self.assertFalse(im.info.get("progressive") or im.info.get("progression"))
            self.assertEqual(im.layer[0][1:3], (2, 2))
        (small,) = self.b.convert([self.src], "PNG", "--png-level", "9")
        (stored,) = self.b.convert([self.src], "PNG", "--png-level", "0")
        self.assertLess(os.path.getsize(small), os.path.getsize(stored))
        with Image.open(stored) as a, Image.open(small) as b:
            self.assertEqual(list(a.getdata()), list(b.getdata()))
        # A palette only for a picture of at most 256 colours, every colour (and alpha) kept.
        few = Image.new("RGBA", (40, 30), (10, 20, 30, 255))
        for x in range(40):
            few.putpixel((x, 5), (x * 6, 100, 200, 255 if x % 3 else 77))
        few.save(self.b.path("few.png"))
        (pal,) = self.b.convert([self.b.path("few.png")], "PNG", "--png-palette")
        with Image.open(pal) as im:
            self.assertEqual(im.mode, "P")
            self.assertEqual(list(im.convert("RGBA").getdata()), list(few.getdata()))
        (many,) = self.b.convert([self.src], "PNG", "--png-palette")
        with Image.open(many) as im:
            self.assertEqual(im.mode, "RGB")
        (avif,) = self.b.convert([self.src], "AVIF", "--avif-chroma", "444", "--avif-speed", "8")
        self.assertIn("YUV444", tool("avifdec", "--info", avif))
        (jxl,) = self.b.convert([self.src], "JXL", "--jxl-lossless", "--jxl-effort", "3")
        self.assertEqual(list(decoded(jxl, self.tmp.name).convert("RGB").getdata()),
                         list(self.picture.getdata()))
        r = self.b.run("-t", "PNG", "-o", self.b.path("w"), "--avif-speed", "3", self.src,
                       flags=("-y",))
        self.assertIn("--avif-speed is ignored for PNG output (only AVIF files use it)", r.stderr)
        r = self.b.run("-t", "AVIF", "-o", self.b.path("bad"), "--avif-speed", "12", self.src,
                       expect=2, flags=("-y",))
        self.assertIn("--avif-speed", r.stderr)

    def test_target_size_is_met_and_never_exceeded(self):
        big = photo(256, 192)
        src = self.b.path("big.png")
        big.save(src)
        for out_type in ("JPG", "WEBP", "AVIF", "HEIC", "JXL"):
            with self.subTest(type=out_type):
                (free,) = self.b.convert([src], out_type, "--quality", "95")
                target = os.path.getsize(free) // 2
                (out,) = self.b.convert([src], out_type, "--max-size", str(target))
                size = os.path.getsize(out)
                self.assertLessEqual(size, target)
                self.assertGreaterEqual(size, target * 0.75)  # the quality steps are coarse
                self.assertGreaterEqual(psnr(decoded(out, self.tmp.name) if out_type in
                                             ("AVIF", "HEIC", "JXL") else Image.open(out), big), 25)
        (k,) = self.b.convert([src], "JPG", "--max-size", "3K")
        self.assertLessEqual(os.path.getsize(k), 3 * 1024)
        # A size no quality reaches fails the file and writes nothing.
        out = self.b.path("tiny")
        r = self.b.run("-t", "JPG", "-o", out, "--max-size", "200", src, expect=1)
        self.assertIn("cannot be made 200 bytes or smaller", r.stderr)
        self.assertEqual(os.listdir(out), [])

    def test_camera_raw_fixtures(self):
        # Made by tests/image/fixtures/raw/make_dng.py: quadrants red, green, blue and a grey
        # that only the camera's white balance makes neutral, held turned a quarter clockwise.
        fixtures = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "image",
                                "fixtures", "raw")
        raw = os.path.join(fixtures, "quadrants.dng")
        (out,) = self.b.convert([raw], "PNG")
        with Image.open(out) as im:
            ours = im.convert("RGB")
        self.assertEqual(ours.size, (24, 32))
        # The same library's own developer with the same choices (camera white balance, sRGB).
        copy = self.b.path("copy.dng")
        with open(copy, "wb") as f:
            f.write(wf.read(raw))
        tool("dcraw_emu", "-w", "-o", "1", copy)
        with Image.open(copy + ".ppm") as im:
            self.assertEqual(list(ours.getdata()), list(im.convert("RGB").getdata()))
        def hue(x, y):
            r, g, b = ours.getpixel((x, y))
            return max((r, "red"), (g, "green"), (b, "blue"))[1]
        # Turned upright: the stored top left (red) is now top right.
        self.assertEqual((hue(20, 3), hue(20, 28), hue(3, 3)), ("red", "green", "blue"))
        r, g, b = ours.getpixel((3, 28))
        self.assertLess(max(r, g, b) - min(r, g, b), 12)  # neutral grey
        tags = tool("exiftool", "-s", "-EXIF:Make", "-EXIF:Model", "-EXIF:ISO",
                    "-EXIF:Orientation", out)
        self.assertRegex(tags, r"Make\s+: TessalyCam")
        self.assertRegex(tags, r"ISO\s+: 200")
        self.assertNotRegex(tags, r"Orientation\s+: Rotate")
        # The embedded preview: the camera's magenta picture instead of the sensor data.
        (prev,) = self.b.convert([os.path.join(fixtures, "preview.dng")], "PNG", "--raw-preview")
        with Image.open(prev) as im:
            self.assertEqual(im.size, (16, 12))
            r, g, b = im.convert("RGB").getpixel((8, 6))
            self.assertTrue(r > 230 and g < 30 and b > 230)
        (full,) = self.b.convert([os.path.join(fixtures, "preview.dng")], "PNG")
        with Image.open(full) as im:
            self.assertEqual(im.size, (32, 24))
        # A damaged raw file fails with LibRaw's text.
        cut = self.b.path("cut.dng")
        with open(cut, "wb") as f:
            f.write(wf.read(raw)[:300])
        r = self.b.run("-t", "PNG", "-o", self.b.path("none"), cut, expect=1)
        self.assertIn("RAW decoder", r.stderr)

    def test_damaged_jpeg_xl_fails_with_the_decoder_text_and_writes_nothing(self):
        made = self.b.path("good.jxl")
        tool("cjxl", self.src, made, "-d", "0")
        data = wf.read(made)
        for name, blob in (("cut.jxl", data[:len(data) // 2]), ("junk.jxl", b"\xff\x0a" + b"\0" * 40)):
            with self.subTest(file=name):
                path = self.b.path(name)
                with open(path, "wb") as f:
                    f.write(blob)
                out = self.b.path("out-" + name)
                r = self.b.run("-t", "PNG", "-o", out, path, expect=1)
                self.assertIn("JPEG XL decoder", r.stderr)
                self.assertEqual(os.listdir(out) if os.path.isdir(out) else [], [])


if __name__ == "__main__":
    wf.BATCH = os.path.abspath(sys.argv.pop(1))
    md.BATCH = wf.BATCH
    unittest.main(verbosity=1)
