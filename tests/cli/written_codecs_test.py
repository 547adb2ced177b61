#!/usr/bin/env python3
"""The quality of the JPEG 2000 and TIFF JPEG writers, and resolution at values where rounding
shows, read back from the files tessaly-batch writes.

JPEG 2000 quality is a rate: the wanted fraction of the uncompressed size, so a noisy picture
(which no coder shrinks on its own) comes out at that fraction of its raw bytes. TIFF JPEG
quality scales the standard tables like a plain JPEG; the file keeps them in its JPEGTables tag.

Usage: written_codecs_test.py PATH_TO_TESSALY_BATCH
"""
import os
import random
import struct
import sys
import tempfile
import unittest

from PIL import Image, TiffImagePlugin

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import written_files_test as wf  # noqa: E402  (the shared readers and the runner)


def noise(width, height, seed=7):
    """A picture of random bytes: no coder makes it smaller than it is."""
    rnd = random.Random(seed)
    im = Image.new("RGB", (width, height))
    im.putdata([(rnd.randrange(256), rnd.randrange(256), rnd.randrange(256))
                for _ in range(width * height)])
    return im


def tiff_entry_bytes(data, wanted):
    """The raw value bytes of one tag of a TIFF file's first directory, or None."""
    endian = "<" if data[:2] == b"II" else ">"
    offset = struct.unpack(endian + "I", data[4:8])[0]
    count = struct.unpack(endian + "H", data[offset:offset + 2])[0]
    sizes = {1: 1, 2: 1, 3: 2, 4: 4, 5: 8, 7: 1}
    for n in range(count):
        e = data[offset + 2 + 12 * n:offset + 14 + 12 * n]
        tag, typ, n_values = struct.unpack(endian + "HHI", e[:8])
        if tag != wanted:
            continue
        size = sizes[typ] * n_values
        if size <= 4:
            return e[8:8 + size]
        at = struct.unpack(endian + "I", e[8:12])[0]
        return data[at:at + size]
    return None


def j2k_code_stream(data):
    """The code stream of a JP2 file (its jp2c box), or the data itself for a raw code stream."""
    if data[:2] == b"\xff\x4f":
        return data
    pos = 0
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"jp2c":
            return data[pos + 8:pos + length] if length else data[pos + 8:]
        pos += length
    raise AssertionError("no code stream box")


def ppm_of(dpi):
    """Pixels per metre a resolution in dots per inch is stored as (nearest, halves up)."""
    return int(dpi * 10000 / 254 + 0.5)


class WrittenCodecs(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.b = wf.Batch(self.tmp.name)

    def tearDown(self):
        self.tmp.cleanup()

    def test_jpeg2000_quality_is_the_rate_of_the_code_stream(self):
        # 96 x 96 random pixels are 27648 raw bytes; quality q asks for q % of them. Every JPEG
        # 2000 output type is checked at the default (75) and at two given qualities, and the
        # default writes the same file as --quality 75 given.
        src = self.b.path("noise.bmp")
        picture = noise(96, 96)
        picture.save(src)
        raw = 96 * 96 * 3
        for out_type in ["J2K", "JP2", "JPC"]:
            sizes = {}
            for quality in [None, 75, 40, 10]:
                options = [] if quality is None else ["--quality", str(quality)]
                with self.subTest(type=out_type, quality=quality):
                    (out,) = self.b.convert([src], out_type, *options)
                    data = wf.read(out)
                    stream = j2k_code_stream(data)
                    self.assertEqual(stream[:2], b"\xff\x4f")
                    sizes[quality] = len(stream)
                    wanted = (75 if quality is None else quality) / 100 * raw
                    self.assertLessEqual(len(stream), wanted * 1.02 + 64)
                    self.assertGreaterEqual(len(stream), wanted * 0.85)
                    with Image.open(out) as im:
                        self.assertEqual(im.size, (96, 96))
                        im.load()
                    if quality is None:
                        default_data = data
                    elif quality == 75:
                        self.assertEqual(data, default_data)

    def test_jpeg2000_quality_100_is_lossless(self):
        src = self.b.path("noise.bmp")
        picture = noise(40, 24, seed=3)
        picture.save(src)
        for out_type in ["JP2", "JPC"]:
            with self.subTest(type=out_type):
                (out,) = self.b.convert([src], out_type, "--quality", "100")
                with Image.open(out) as im:
                    self.assertEqual(list(im.convert("RGB").getdata()), list(picture.getdata()))

    def test_tif_jpeg_quality_scales_the_standard_tables(self):
        # The tables sit in the JPEGTables tag (347), as an abbreviated JPEG stream. "default"
        # compression on a 24-bit picture is JPEG too, at the same quality.
        src = self.b.path("photo.bmp")
        wf.photo().save(src)
        for compression, options, quality in [("jpeg", [], 75), ("jpeg", ["--quality", "40"], 40),
                                              ("jpeg", ["--quality", "90"], 90),
                                              ("default", ["--quality", "60"], 60)]:
            with self.subTest(compression=compression, quality=quality):
                (out,) = self.b.convert([src], "TIF", "--tif-compression", compression,
                                        *options)
                data = wf.read(out)
                self.assertEqual(wf.tiff_tags(data)[259], 7)
                blob = tiff_entry_bytes(data, 347)
                self.assertIsNotNone(blob, "no JPEGTables tag")
                tables = wf.jpeg_tables(blob)
                self.assertEqual(tables[0], wf.scaled_table(wf.LUMA, quality))
                # An RGB file codes every component with table 0; a YCbCr one has chroma's too.
                if 1 in tables:
                    self.assertEqual(tables[1], wf.scaled_table(wf.CHROMA, quality))
                with Image.open(out) as im:
                    im.load()

    def test_resolution_read_and_written_where_rounding_shows(self):
        # Each input carries its resolution in its own unit; each writer stores it in its own.
        # 72 dpi is 2834.65 pixels per metre, 301 dpi 11850.39: both round, 72 up and 301 down,
        # and come back to the same number. Through centimetres: TIFF 28.35 and 118.5 per cm are
        # 72.01 and 300.99 dpi and round to 72 and 301; JFIF keeps whole dots per cm, so 28 and
        # 119 per cm are 71.12 and 302.26 dpi and read as 71 and 302.
        cases = []
        for dpi in [72, 301]:
            png = self.b.path(f"r{dpi}.png")
            wf.photo().save(png, dpi=(dpi, dpi))
            cases.append((f"png {dpi}", png, dpi))
            bmp = self.b.path(f"r{dpi}.bmp")
            wf.photo().save(bmp, dpi=(dpi, dpi))
            cases.append((f"bmp {dpi}", bmp, dpi))
            tif = self.b.path(f"r{dpi}.tif")
            wf.photo().save(tif, resolution=dpi, resolution_unit=2)
            cases.append((f"tif {dpi}", tif, dpi))
            pcx = self.b.path(f"r{dpi}.pcx")
            wf.photo().save(pcx)
            data = bytearray(wf.read(pcx))
            data[12:16] = struct.pack("<HH", dpi, dpi)
            with open(pcx, "wb") as f:
                f.write(data)
            cases.append((f"pcx {dpi}", pcx, dpi))
        for per_cm, dpi in [(28.35, 72), (118.5, 301)]:
            tif = self.b.path(f"c{dpi}.tif")
            wf.photo().save(tif, resolution=per_cm, resolution_unit=3)
            cases.append((f"tif {per_cm}/cm", tif, dpi))
        for per_cm, dpi in [(28, 71), (119, 302)]:
            jpg = self.b.path(f"c{per_cm}.jpg")
            wf.photo().save(jpg, quality=90)
            data = bytearray(wf.read(jpg))
            data[13:18] = bytes([2]) + struct.pack(">HH", per_cm, per_cm)
            with open(jpg, "wb") as f:
                f.write(data)
            cases.append((f"jfif {per_cm}/cm", jpg, dpi))
        # Fractions that must round, not truncate: TIFF 299.9994 per inch (11811 per metre as
        # another program writes it) and EXIF 200 and 118.1102 per cm (507.99997 and 299.99991
        # through the unit's factor) read as 300, 508 and 300.
        tif = self.b.path("f300.tif")
        wf.photo().save(tif, resolution=299.9994, resolution_unit=2)
        cases.append(("tif 299.9994", tif, 300))
        for (num, den), dpi in [((200, 1), 508), ((1181102, 10000), 300)]:
            jpg = self.b.path(f"exif{dpi}.jpg")
            exif = Image.Exif()
            exif[296] = 3
            exif[282] = exif[283] = TiffImagePlugin.IFDRational(num, den)
            wf.photo().save(jpg, quality=90, exif=exif)
            cases.append((f"exif {num}/{den} per cm", jpg, dpi))
        for name, src, dpi in cases:
            with self.subTest(input=name):
                (bmp,) = self.b.convert([src], "BMP")
                self.assertEqual(struct.unpack("<ii", wf.read(bmp)[38:46]), (ppm_of(dpi),) * 2)
                (png,) = self.b.convert([src], "PNG")
                self.assertEqual(wf.png_phys(wf.read(png)), (ppm_of(dpi), ppm_of(dpi), 1))
                (jpg,) = self.b.convert([src], "JPG")
                self.assertEqual(wf.jfif_density(wf.read(jpg)), (1, dpi, dpi))
                (tif,) = self.b.convert([src], "TIF")
                tags = wf.tiff_tags(wf.read(tif))
                self.assertEqual((tags[296], tags[282], tags[283]), (2, float(dpi), float(dpi)))
                (pcx,) = self.b.convert([src], "PCX")
                self.assertEqual(struct.unpack("<HH", wf.read(pcx)[12:16]), (dpi, dpi))
                # Each written file read back: by Pillow, and by tessaly-batch itself (a PCX
                # keeps whole dots per inch, so its header shows what was read).
                for out in (bmp, png, jpg, tif):
                    with Image.open(out) as im:
                        self.assertEqual(tuple(round(v) for v in im.info["dpi"]), (dpi, dpi), out)
                    (again,) = self.b.convert([out], "PCX")
                    self.assertEqual(struct.unpack("<HH", wf.read(again)[12:16]), (dpi, dpi), out)

    def test_resolution_keeps_its_two_directions_apart(self):
        # 72 across and 300 down: a writer that stores one direction twice, or swaps them,
        # shows here and not with a square resolution.
        src = self.b.path("wide.png")
        wf.photo().save(src, dpi=(72, 300))
        (bmp,) = self.b.convert([src], "BMP")
        self.assertEqual(struct.unpack("<ii", wf.read(bmp)[38:46]), (ppm_of(72), ppm_of(300)))
        (png,) = self.b.convert([src], "PNG")
        self.assertEqual(wf.png_phys(wf.read(png)), (ppm_of(72), ppm_of(300), 1))
        (jpg,) = self.b.convert([src], "JPG")
        self.assertEqual(wf.jfif_density(wf.read(jpg)), (1, 72, 300))
        (tif,) = self.b.convert([src], "TIF")
        tags = wf.tiff_tags(wf.read(tif))
        self.assertEqual((tags[296], tags[282], tags[283]), (2, 72.0, 300.0))
        (pcx,) = self.b.convert([src], "PCX")
        self.assertEqual(struct.unpack("<HH", wf.read(pcx)[12:16]), (72, 300))
        for out in (bmp, jpg, tif, pcx):
            (again,) = self.b.convert([out], "PNG")
            self.assertEqual(wf.png_phys(wf.read(again)), (ppm_of(72), ppm_of(300), 1), out)


if __name__ == "__main__":
    wf.BATCH = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)
