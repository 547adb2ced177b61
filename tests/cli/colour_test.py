#!/usr/bin/env python3
"""Colours that do not shift, checked against Little CMS's own tools (tificc) and read back with
Pillow and exiftool: --colour srgb converts a Display P3 and a ROMM-RGB photograph to sRGB
within one level of tificc, writes the sRGB profile into TIFF and none into PNG or JPEG, and
the default keeps pixels and profile; CMYK JPEGs and TIFFs go through their own profile or the standard
one; a join converts each of its differently profiled pictures.

Usage: colour_test.py PATH_TO_TESSALY_BATCH
"""
import io
import math
import os
import struct
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

BATCH = None
HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "..", "..", "..", "shared", "corpus")
PHOTO = os.path.join(CORPUS, "pnm", "pillow_hopper_8bit_plain.ppm")
GS_ICC = "/usr/share/color/icc/ghostscript"
ROMM = os.path.join(GS_ICC, "rommrgb.icc")
STANDARD_CMYK = os.path.join(GS_ICC, "default_cmyk.icc")
OTHER_CMYK = os.path.join(GS_ICC, "ps_cmyk.icc")


def s15(v):
    return struct.pack(">i", int(round(v * 65536)))


def tag_desc(text):
    a = text.encode() + b"\0"
    return b"desc" + bytes(4) + struct.pack(">I", len(a)) + a + bytes(4 + 4 + 2 + 1 + 67)


def tag_xyz(x, y, z):
    return b"XYZ " + bytes(4) + s15(x) + s15(y) + s15(z)


def tag_srgb_curve():
    def f(v):
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    values = [int(round(f(i / 1023) * 65535)) for i in range(1024)]
    return b"curv" + bytes(4) + struct.pack(">I", 1024) + struct.pack(">1024H", *values)


def display_p3_profile():
    """A matrix/TRC ICC version 2 profile of Display P3 (DCI-P3 primaries, D65 white, sRGB's tone
    curve), its colorants adapted to the D50 connection space with the Bradford matrix."""
    prim = [(0.680, 0.320), (0.265, 0.690), (0.150, 0.060)]
    white = (0.3127, 0.3290)

    def xyz(x, y):
        return [x / y, 1.0, (1 - x - y) / y]

    def solve(m, v):  # 3 × 3 Cramer
        def det(a):
            return (a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                    a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                    a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]))
        d = det(m)
        out = []
        for c in range(3):
            mc = [row[:] for row in m]
            for r in range(3):
                mc[r][c] = v[r]
            out.append(det(mc) / d)
        return out

    cols = [xyz(*p) for p in prim]
    m = [[cols[c][r] for c in range(3)] for r in range(3)]
    w = xyz(*white)
    scale = solve(m, w)
    colorants = [[cols[c][r] * scale[c] for r in range(3)] for c in range(3)]
    brad = [[0.8951, 0.2664, -0.1614], [-0.7502, 1.7135, 0.0367], [0.0389, -0.0685, 1.0296]]
    d50 = [0.9642, 1.0, 0.8249]

    def mul(a, v):
        return [sum(a[r][k] * v[k] for k in range(3)) for r in range(3)]
    src, dst = mul(brad, w), mul(brad, d50)
    # The inverse of Bradford's matrix, by solving for each unit column.
    inv_cols = [solve(brad, e) for e in ([1, 0, 0], [0, 1, 0], [0, 0, 1])]
    inv = [[inv_cols[c][r] for c in range(3)] for r in range(3)]

    def adapt(v):
        cone = mul(brad, v)
        return mul(inv, [cone[i] * dst[i] / src[i] for i in range(3)])
    adapted = [adapt(c) for c in colorants]
    curve = tag_srgb_curve()
    tags = [(b"desc", tag_desc("Display P3")), (b"cprt", b"text" + bytes(4) + b"none\0"),
            (b"wtpt", tag_xyz(*d50)), (b"rXYZ", tag_xyz(*adapted[0])),
            (b"gXYZ", tag_xyz(*adapted[1])), (b"bXYZ", tag_xyz(*adapted[2])),
            (b"rTRC", curve), (b"gTRC", curve), (b"bTRC", curve)]
    table_size = 4 + 12 * len(tags)
    offset = 128 + table_size
    table, data = struct.pack(">I", len(tags)), b""
    for sig, body in tags:
        while (offset + len(data)) % 4:
            data += b"\0"
        table += sig + struct.pack(">II", offset + len(data), len(body))
        data += body
    size = offset + len(data)
    header = (struct.pack(">I", size) + bytes(4) + bytes([2, 0x10, 0, 0]) + b"mntrRGB XYZ " +
              struct.pack(">6H", 2024, 1, 1, 0, 0, 0) + b"acsp" + bytes(24) + bytes(4) +
              s15(0.9642) + s15(1.0) + s15(0.8249) + bytes(4) + bytes(16) + bytes(28))
    assert len(header) == 128
    return header + table + data


def run(folder, *args):
    p = subprocess.run([BATCH, *args], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                       env=dict(os.environ, XDG_CONFIG_HOME=folder))
    return p.returncode, p.stdout.decode() + p.stderr.decode()


def tool(*args):
    p = subprocess.run(list(args), capture_output=True)
    if p.returncode != 0:
        raise AssertionError(f"{args[0]} failed: {p.stderr.decode()}")
    return p.stdout


def profile_description(path):
    return tool("exiftool", "-s3", "-ProfileDescription", path).decode().strip()


def mean_difference(a, b):
    a, b = a.convert("RGB"), b.convert("RGB")
    total = sum(abs(x - y) for p, q in zip(a.getdata(), b.getdata()) for x, y in zip(p, q))
    return total / (3 * a.size[0] * a.size[1])


def max_difference(a, b):
    a, b = a.convert("RGB"), b.convert("RGB")
    assert a.size == b.size, (a.size, b.size)
    return max(max(abs(x - y) for x, y in zip(p, q)) for p, q in zip(a.getdata(), b.getdata()))


class Colour(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.folder = self.tmp.name
        self.p3 = self.path("p3.icc")
        with open(self.p3, "wb") as f:
            f.write(display_p3_profile())
        # The photograph as sRGB, then made into a Display P3 and a ROMM-RGB picture by tificc,
        # each with its profile embedded.
        self.srgb = self.path("photo.tif")
        Image.open(PHOTO).convert("RGB").save(self.srgb)
        self.srgb_jpeg = self.path("photo.jpg")
        Image.open(PHOTO).convert("RGB").save(self.srgb_jpeg, quality=95)
        self.pictures = {}
        for name, icc in (("p3", self.p3), ("romm", ROMM)):
            out = self.path(f"{name}.tif")
            tool("tificc", "-t1", "-b", f"-o{icc}", "-e", self.srgb, out)
            self.pictures[name] = out

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.folder, name)

    def reference(self, picture):
        """tificc's conversion of the picture from its embedded profile to sRGB."""
        out = picture + ".ref.tif"
        tool("tificc", "-t1", "-b", "-o*sRGB", picture, out)
        return Image.open(out)

    def test_convert_to_srgb_matches_tificc_and_tags_the_output(self):
        # PNG and JPEG are taken as sRGB and get no profile; TIFF gets the sRGB one.
        for name, picture in self.pictures.items():
            ref = self.reference(picture)
            # The conversion did move the colours: the test could see a missing one.
            self.assertGreater(max_difference(Image.open(picture), ref), 8, name)
            for kind, ext in (("png", "png"), ("tif", "tif"), ("jpg", "jpg")):
                with self.subTest(picture=name, output=kind):
                    out = self.path(f"{name}-{kind}")
                    code, text = run(self.folder, "--colour", "srgb", "-t", kind,
                                     "--tif-compression", "none", "--quality", "95",
                                     "--jpeg-subsampling", "444", "-o", out, picture)
                    self.assertEqual(code, 0, text)
                    written = os.path.join(out, f"{name}.{ext}")
                    if kind == "jpg":  # lossy: near on average
                        self.assertLess(mean_difference(Image.open(written), ref), 2.5)
                    else:
                        self.assertLessEqual(max_difference(Image.open(written), ref), 1)
                    self.assertEqual(profile_description(written),
                                     "sRGB IEC61966-2.1" if kind == "tif" else "")
                    # The size predicted in memory is that of the file.
                    code, text = run(self.folder, "--estimate-size", "--colour", "srgb", "-t",
                                     kind, "--tif-compression", "none", "--quality", "95",
                                     "--jpeg-subsampling", "444", "-o", out + "-e", picture)
                    self.assertIn(f"({os.path.getsize(written)} bytes)", text)

    def test_a_jpeg_with_its_profile_converts_as_its_decoded_pixels_do(self):
        # A ROMM-RGB JPEG (jpgicc made and tagged it): Pillow's decode, given the file's profile,
        # through tificc is what the conversion must give (the decoders are the same library).
        jpeg = self.path("romm.jpg")
        tool("jpgicc", "-t1", "-b", f"-o{ROMM}", "-e", "-q95", self.srgb_jpeg, jpeg)
        decoded = self.path("romm-decoded.tif")
        with open(ROMM, "rb") as f:
            Image.open(jpeg).save(decoded, icc_profile=f.read())
        code, text = run(self.folder, "--color", "srgb", "-t", "png", "-o", "out", jpeg)
        self.assertEqual(code, 0, text)
        self.assertLessEqual(
            max_difference(Image.open(self.path("out/romm.png")), self.reference(decoded)), 1)

    def test_16_bit_pictures_convert_at_16_bits(self):
        # A 16-bit ROMM-RGB TIFF (tificc) and the same as a 16-bit PNG (ImageMagick keeps the
        # depth and the profile): each within a level of tificc's conversion of the 16-bit
        # samples, where reducing to 8 bits first would be further off in the darks.
        tif16 = self.path("romm16.tif")
        tool("tificc", "-t1", "-b", f"-o{ROMM}", "-e", "-w16", self.srgb, tif16)
        png16 = self.path("romm16.png")
        tool("convert", tif16, png16)
        self.assertEqual(tool("exiftool", "-s3", "-BitDepth", png16).decode().strip(), "16")
        self.assertEqual(profile_description(png16), "Artifex Software ROMMRGB ICC")
        ref = self.reference(tif16)
        # What converting the reduced samples gives, to show the test can tell the two apart.
        reduced = self.path("romm8.tif")
        tool("convert", tif16, "-depth", "8", reduced)
        self.assertGreater(max_difference(self.reference(reduced), ref), 1)
        for picture in (tif16, png16):
            with self.subTest(picture=os.path.basename(picture)):
                out = "wide-" + picture[-3:]
                code, text = run(self.folder, "--colour", "srgb", "-t", "png", "-o", out, picture)
                self.assertEqual(code, 0, text)
                written = self.path(f"{out}/romm16.png")
                self.assertLessEqual(max_difference(Image.open(written), ref), 1)
                self.assertEqual(profile_description(written), "")

    def test_keep_leaves_pixels_and_profile(self):
        picture = self.pictures["p3"]
        code, text = run(self.folder, "-t", "png", "-o", "keep", picture)
        self.assertEqual(code, 0, text)
        written = self.path("keep/p3.png")
        self.assertEqual(max_difference(Image.open(written), Image.open(picture)), 0)
        self.assertEqual(profile_description(written), "Display P3")

    def test_cmyk_goes_through_its_own_profile_or_the_standard_one(self):
        # The photograph separated into CMYK through a profile (jpgicc for JPEG, tificc for
        # TIFF): once with it embedded (the Artifex PS profile), once without, so that the reader
        # takes the standard SWOP profile.
        for kind in ("jpg", "tif"):
            for name, icc, embed in (("own", OTHER_CMYK, True), ("standard", STANDARD_CMYK, False)):
                with self.subTest(kind=kind, profile=name):
                    picture = self.path(f"cmyk-{name}.{kind}")
                    if kind == "jpg":
                        tool("jpgicc", "-t1", "-b", f"-o{icc}", *(["-e"] if embed else []),
                             "-q95", self.srgb_jpeg, picture)
                    else:
                        tool("tificc", "-t1", "-b", f"-o{icc}", *(["-e"] if embed else []),
                             self.srgb, picture)
                    self.assertEqual(Image.open(picture).mode, "CMYK")
                    # Reference: the decoded ink (Pillow undoes Adobe's inversion) as a CMYK
                    # TIFF, through tificc with the profile that applies.
                    ink = self.path(f"ink-{name}-{kind}.tif")
                    Image.open(picture).save(ink)
                    ref = self.path(f"ref-{name}-{kind}.tif")
                    tool("tificc", "-t1", "-b", "-n", f"-i{icc}", "-o*sRGB", ink, ref)
                    out = f"{name}-{kind}"
                    code, text = run(self.folder, "-t", "png", "-o", out, picture)
                    self.assertEqual(code, 0, text)
                    written = Image.open(self.path(f"{out}/cmyk-{name}.png"))
                    self.assertLessEqual(max_difference(written, Image.open(ref)), 1)
                    # Back near the photograph it was separated from (the round trip through a
                    # print profile loses some saturation, not the picture).
                    self.assertLess(mean_difference(written, Image.open(self.srgb)), 12)

    def test_join_converts_each_picture(self):
        # A P3 and a ROMM picture side by side: each half is its own conversion.
        code, text = run(self.folder, "--join", "horizontal", "-t", "png", "-o",
                         self.path("join.png"), self.pictures["p3"], self.pictures["romm"])
        self.assertEqual(code, 0, text)
        joined = Image.open(self.path("join.png")).convert("RGB")
        w, h = Image.open(self.pictures["p3"]).size
        self.assertEqual(joined.size, (2 * w, h))
        for k, name in enumerate(("p3", "romm")):
            with self.subTest(half=name):
                half = joined.crop((k * w, 0, (k + 1) * w, h))
                self.assertLessEqual(max_difference(half, self.reference(self.pictures[name])), 1)

    def test_a_damaged_profile_is_a_warning_and_keeps_the_pixels(self):
        broken = self.path("broken.tif")
        im = Image.open(self.srgb)
        bad = bytearray(display_p3_profile())
        bad[128:132] = struct.pack(">I", 200)  # a tag table that claims 200 tags
        im.save(broken, icc_profile=bytes(bad))
        code, text = run(self.folder, "--colour", "srgb", "-t", "png", "-o", "bad", broken)
        self.assertIn("colour profile", text)
        written = self.path("bad/broken.png")
        self.assertEqual(max_difference(Image.open(written), im), 0)

    def test_bad_colour_word_names_the_option(self):
        code, text = run(self.folder, "--colour", "p3", "-t", "png", "-o", "x", self.srgb)
        self.assertEqual(code, 2)
        self.assertIn("--colour", text)
        self.assertFalse(os.path.exists(self.path("x")))


if __name__ == "__main__":
    BATCH = os.path.abspath(sys.argv.pop(1))
    unittest.main()
