#!/usr/bin/env python3
"""Metadata kept from input to output by tessaly-batch, read back by independent readers.

Inputs (JPEG, PNG, TIFF) are made here with Pillow and a hand-built EXIF block (camera, date,
orientation 6, pixel dimensions and a thumbnail), an sRGB profile from Pillow's colour
management and an XMP packet; Pillow and the byte parsers below read what was written.

Usage: metadata_test.py PATH_TO_TESSALY_BATCH
"""
import io
import os
import struct
import subprocess
import sys
import tempfile
import unittest

from PIL import Image, ImageCms, ImageOps, PngImagePlugin

BATCH = None


def read(path):
    with open(path, "rb") as f:
        return f.read()


def load(path):
    """The picture with its metadata, read whole and the file closed."""
    with Image.open(path) as im:
        im.load()
        im.getexif()
        return im

SRGB = ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes()
XMP = (b'<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/">'
       b'<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description '
       b'xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:tiff="http://ns.adobe.com/tiff/1.0/" '
       b'dc:source="tessaly-xmp-marker" tiff:Orientation="6"/>'
       b'</rdf:RDF></x:xmpmeta><?xpacket end="w"?>')
XMP_MARK = b"tessaly-xmp-marker"
WIDTH, HEIGHT = 48, 32


def thumbnail_jpeg():
    buf = io.BytesIO()
    Image.new("RGB", (16, 16), (1, 2, 3)).save(buf, "JPEG", quality=50, comment=b"thumb-mark")
    return buf.getvalue()


THUMB = thumbnail_jpeg()


def make_exif(endian, orientation=6, make=b"PhoneMaker", model=b"Model X"):
    """A TIFF-structured EXIF block: IFD0 (Make, Model, Orientation, EXIF pointer), the EXIF
    directory (DateTimeOriginal, PixelXDimension, PixelYDimension) and IFD1 with a thumbnail."""
    e = endian
    date = b"2024:01:02 03:04:05\0"
    make, model = make + b"\0", model + b"\0"
    ifd0 = 8
    n0 = 4
    values0 = ifd0 + 2 + 12 * n0 + 4
    exif_ifd = values0 + len(make) + len(model)
    n1 = 3
    values1 = exif_ifd + 2 + 12 * n1 + 4
    ifd1 = values1 + len(date)
    n2 = 2
    thumb_at = ifd1 + 2 + 12 * n2 + 4
    out = (b"MM\0*" if e == ">" else b"II*\0") + struct.pack(e + "I", ifd0)

    def entry(tag, typ, count, value):
        if isinstance(value, bytes):
            return struct.pack(e + "HHI", tag, typ, count) + value.ljust(4, b"\0")
        if typ == 3:
            return struct.pack(e + "HHIHH", tag, typ, count, value, 0)
        return struct.pack(e + "HHII", tag, typ, count, value)

    out += struct.pack(e + "H", n0)
    out += entry(0x010F, 2, len(make), values0)
    out += entry(0x0110, 2, len(model), values0 + len(make))
    out += entry(0x0112, 3, 1, orientation)
    out += entry(0x8769, 4, 1, exif_ifd)
    out += struct.pack(e + "I", ifd1) + make + model
    out += struct.pack(e + "H", n1)
    out += entry(0x9003, 2, len(date), values1)
    out += entry(0xA002, 3, 1, WIDTH)
    out += entry(0xA003, 3, 1, HEIGHT)
    out += struct.pack(e + "I", 0) + date
    out += struct.pack(e + "H", n2)
    out += entry(0x0201, 4, 1, thumb_at)
    out += entry(0x0202, 4, 1, len(THUMB))
    out += struct.pack(e + "I", 0) + THUMB
    return out


def tiff_with_exif(e):
    """A 4 x 2 RGB TIFF whose first directory points to an EXIF directory (exposure time,
    date, maker's note) and a GPS directory, built byte by byte in byte order `e`."""
    buf = bytearray((b"MM\0*" if e == ">" else b"II*\0") + bytes(4))

    def directory(entries):
        if len(buf) % 2:
            buf.append(0)
        at = len(buf)
        values_at = at + 2 + 12 * len(entries) + 4
        head, values = struct.pack(e + "H", len(entries)), bytearray()
        for tag, typ, count, value in sorted(entries):
            if len(value) <= 4:
                head += struct.pack(e + "HHI", tag, typ, count) + value.ljust(4, b"\0")
            else:
                head += struct.pack(e + "HHII", tag, typ, count, values_at + len(values))
                values += value + b"\0" * (len(value) % 2)
        buf.extend(head + struct.pack(e + "I", 0) + values)
        return at

    short = lambda v: struct.pack(e + "H", v)
    long_ = lambda v: struct.pack(e + "I", v)
    strip = len(buf)
    buf.extend(bytes([200, 30, 30]) * 8)
    exif = directory([(0x829A, 5, 1, struct.pack(e + "II", 1, 250)),
                      (0x9003, 2, 20, b"2024:01:02 03:04:05\0"),
                      (0x927C, 7, 16, b"MAKERNOTE-BYTES!")])
    gps = directory([(1, 2, 2, b"N\0"), (2, 5, 3, struct.pack(e + "6I", 52, 1, 30, 1, 0, 1))])
    ifd0 = directory([(256, 3, 1, short(4)), (257, 3, 1, short(2)),
                      (258, 3, 3, short(8) * 3), (259, 3, 1, short(1)), (262, 3, 1, short(2)),
                      (271, 2, 11, b"PhoneMaker\0"), (273, 4, 1, long_(strip)),
                      (277, 3, 1, short(3)), (278, 3, 1, short(2)), (279, 4, 1, long_(24)),
                      (0x8769, 4, 1, long_(exif)), (0x8825, 4, 1, long_(gps))])
    buf[4:8] = long_(ifd0)
    return bytes(buf)


def picture():
    im = Image.new("RGB", (WIDTH, HEIGHT), (255, 255, 255))
    for y in range(8):
        for x in range(8):
            im.putpixel((x, y), (255, 0, 0))  # a red corner, top left
    return im


def jpeg_segments(data):
    """(marker, payload) of the segments before the first scan."""
    out, pos = [], 2
    while pos + 4 <= len(data) and data[pos] == 0xFF:
        marker = data[pos + 1]
        if marker == 0xDA:
            break
        length = struct.unpack(">H", data[pos + 2:pos + 4])[0]
        out.append((marker, data[pos + 4:pos + 2 + length]))
        pos += 2 + length
    return out


def with_jpeg_xmp(data, xmp):
    """The JPEG with an XMP segment right after its start-of-image marker."""
    payload = b"http://ns.adobe.com/xap/1.0/\0" + xmp
    return data[:2] + b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload + data[2:]


def written_exif(path):
    """The raw EXIF block of a written file (without JPEG's prefix), or None."""
    data = read(path)
    if data[:2] == b"\xff\xd8":
        for marker, payload in jpeg_segments(data):
            if marker == 0xE1 and payload[:6] == b"Exif\0\0":
                return payload[6:]
        return None
    if data[:8] == b"\x89PNG\r\n\x1a\n":
        # A PNG may hold one eXIf chunk only.
        found = []
        pos = 8
        while pos + 8 <= len(data):
            length, kind = struct.unpack(">I4s", data[pos:pos + 8])
            if kind == b"eXIf":
                found.append(data[pos + 8:pos + 8 + length])
            pos += 12 + length
        if len(found) > 1:
            raise AssertionError("%s has %d eXIf chunks" % (path, len(found)))
        return found[0] if found else None
    if data[:4] == b"RIFF" and data[8:12] == b"WEBP":
        pos = 12
        while pos + 8 <= len(data):
            kind, length = struct.unpack("<4sI", data[pos:pos + 8])
            if kind == b"EXIF":
                return data[pos + 8:pos + 8 + length]
            pos += 8 + length + (length & 1)
        return None
    return None


def next_ifd_of_first(exif):
    e = ">" if exif[:2] == b"MM" else "<"
    ifd0 = struct.unpack(e + "I", exif[4:8])[0]
    count = struct.unpack(e + "H", exif[ifd0:ifd0 + 2])[0]
    return struct.unpack(e + "I", exif[ifd0 + 2 + 12 * count:ifd0 + 6 + 12 * count])[0]


def xmp_of(path, im):
    """The XMP packet as the written file holds it, by its format's own place."""
    data = read(path)
    if im.format == "JPEG":
        for marker, payload in jpeg_segments(data):
            if marker == 0xE1 and payload.startswith(b"http://ns.adobe.com/xap/1.0/\0"):
                return payload[29:]
        return None
    if im.format == "PNG":
        value = im.info.get("XML:com.adobe.xmp")
        return value.encode() if value is not None else None
    if im.format == "TIFF":
        value = im.tag_v2.get(700)
        return bytes(value) if value is not None else None
    if im.format == "WEBP":
        return im.info.get("xmp")
    return None


class Batch:
    def __init__(self, root):
        self.root = root
        self.n = 0

    def path(self, name):
        return os.path.join(self.root, name)

    def convert(self, inputs, out_type, *options):
        self.n += 1
        out_dir = self.path(f"out{self.n}")
        r = subprocess.run([BATCH, "-q", "-y", "-t", out_type, "-o", out_dir, *options, *inputs],
                           capture_output=True, text=True)
        assert r.returncode == 0, r.stderr
        return [os.path.join(out_dir, name) for name in sorted(os.listdir(out_dir))]


def make_inputs(b):
    """One input of each kind that carries all three kinds of metadata."""
    src = {}
    buf = io.BytesIO()
    picture().save(buf, "JPEG", quality=95, exif=b"Exif\0\0" + make_exif(">"),
                        icc_profile=SRGB)
    src["jpg"] = b.path("in-jpg.jpg")
    with open(src["jpg"], "wb") as f:
        f.write(with_jpeg_xmp(buf.getvalue(), XMP))
    info = PngImagePlugin.PngInfo()
    info.add_itxt("XML:com.adobe.xmp", XMP.decode())
    src["png"] = b.path("in-png.png")
    picture().save(src["png"], exif=make_exif("<"), icc_profile=SRGB, pnginfo=info)
    src["tif"] = b.path("in-tif.tif")
    picture().save(src["tif"], icc_profile=SRGB,
                   tiffinfo={700: XMP, 0x010F: "PhoneMaker", 0x0110: "Model X"})
    return src


class Metadata(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.b = Batch(self.tmp.name)
        self.src = make_inputs(self.b)

    def tearDown(self):
        self.tmp.cleanup()

    def test_every_input_kind_into_every_output_kind(self):
        for kind, src in self.src.items():
            for out_type in ("JPG", "PNG", "TIF", "WEBP"):
                with self.subTest(input=kind, output=out_type):
                    (out,) = self.b.convert([src], out_type)
                    im = load(out)
                    self.assertEqual(im.info.get("icc_profile"), SRGB)
                    self.assertEqual(xmp_of(out, im), XMP)
                    exif = im.getexif()
                    self.assertEqual(exif.get(0x010F), "PhoneMaker")
                    self.assertEqual(exif.get(0x0110), "Model X")
                    if kind != "tif":
                        self.assertEqual(exif.get(0x0112), 6)
                    data = read(out)
                    self.assertNotIn(b"thumb-mark", data)
                    if kind != "tif":
                        sub = exif.get_ifd(0x8769)
                        self.assertEqual(sub.get(0x9003), "2024:01:02 03:04:05")
                        self.assertEqual((sub.get(0xA002), sub.get(0xA003)), (WIDTH, HEIGHT))
                    raw = written_exif(out)
                    if raw is not None:
                        self.assertEqual(next_ifd_of_first(raw), 0)

    def test_auto_orient_sets_the_tag_to_one(self):
        for kind in ("jpg", "png"):
            for out_type in ("JPG", "PNG"):
                with self.subTest(input=kind, output=out_type):
                    (out,) = self.b.convert([self.src[kind]], out_type, "--auto-orient")
                    im = load(out)
                    self.assertEqual(im.size, (HEIGHT, WIDTH))
                    self.assertEqual(im.getexif().get(0x0112), 1)
                    self.assertEqual(xmp_of(out, im), XMP.replace(b'Orientation="6"', b'Orientation="1"'))
                    # The written pixel dimensions are those of the turned picture.
                    sub = im.getexif().get_ifd(0x8769)
                    self.assertEqual((sub.get(0xA002), sub.get(0xA003)), (HEIGHT, WIDTH))

    def test_phone_photograph_shows_upright_without_auto_orient(self):
        # A viewer turns the written picture by its kept tag into what the camera saw.
        expected = ImageOps.exif_transpose(load(self.src["jpg"])).convert("RGB")
        for out_type in ("PNG", "JPG", "TIF"):
            with self.subTest(output=out_type):
                (out,) = self.b.convert([self.src["jpg"]], out_type)
                # Pillow turns a TIFF upright by its orientation tag as it loads it.
                shown = load(out)
                if shown.format != "TIFF":
                    shown = ImageOps.exif_transpose(shown)
                shown = shown.convert("RGB")
                self.assertEqual(shown.size, expected.size)
                # The red corner is where the camera had it: top right of the upright picture.
                for picture in (expected, shown):
                    red, green, blue = picture.getpixel((HEIGHT - 2, 1))
                    self.assertTrue(red > 200 and green < 60 and blue < 60, picture)

    def test_resize_gives_the_written_pixel_dimensions(self):
        (out,) = self.b.convert([self.src["jpg"]], "PNG",
                                "--effect", "resize:mode=0,width=24,height=10")
        sub = load(out).getexif().get_ifd(0x8769)
        self.assertEqual((sub.get(0xA002), sub.get(0xA003)), (24, 10))

    def test_strip_writes_none(self):
        for kind, src in self.src.items():
            for out_type in ("JPG", "PNG", "TIF", "WEBP"):
                with self.subTest(input=kind, output=out_type):
                    (out,) = self.b.convert([src], out_type, "--strip")
                    im = load(out)
                    self.assertIsNone(im.info.get("icc_profile"))
                    self.assertNotIn(0x010F, im.getexif())
                    data = read(out)
                    self.assertNotIn(XMP_MARK, data)
                    self.assertNotIn(b"PhoneMaker", data)

    def test_profile_only_where_its_colour_space_fits(self):
        # A grey JPEG is written as an RGB JPEG, a palette PNG and a grey TIFF: a grey profile
        # (the sRGB one relabelled) is kept only in the TIFF, an RGB profile everywhere else.
        gray_profile = bytearray(SRGB)
        gray_profile[16:20] = b"GRAY"
        for profile, name in ((bytes(gray_profile), "GRAY"), (SRGB, "RGB")):
            src = self.b.path(f"grey-{name}.jpg")
            Image.new("L", (16, 16), 128).save(src, icc_profile=profile)
            for out_type in ("JPG", "PNG", "TIF"):
                with self.subTest(profile=name, output=out_type):
                    (out,) = self.b.convert([src], out_type)
                    kept = (out_type == "TIF") == (name == "GRAY")
                    self.assertEqual(load(out).info.get("icc_profile"), profile if kept else None)

    def test_large_profile_in_several_jpeg_chunks(self):
        big = bytearray(SRGB + bytes(range(256)) * 600)  # about 150 kB: three segments
        big[0:4] = struct.pack(">I", len(big))
        src = self.b.path("big.jpg")
        picture().save(src, icc_profile=bytes(big))
        for out_type in ("JPG", "PNG", "TIF"):
            with self.subTest(output=out_type):
                (out,) = self.b.convert([src], out_type)
                self.assertEqual(load(out).info.get("icc_profile"), bytes(big))

    def test_tiff_exif_and_gps_directories_reach_other_formats(self):
        for e, name in (("<", "ii"), (">", "mm")):
            src = self.b.path(f"exif-{name}.tif")
            with open(src, "wb") as f:
                f.write(tiff_with_exif(e))
            for out_type in ("JPG", "PNG", "WEBP", "TIF"):
                with self.subTest(order=e, output=out_type):
                    (out,) = self.b.convert([src], out_type)
                    exif = load(out).getexif()
                    self.assertEqual(exif.get(0x010F), "PhoneMaker")
                    sub = exif.get_ifd(0x8769)
                    self.assertEqual(sub.get(0x9003), "2024:01:02 03:04:05")
                    self.assertAlmostEqual(float(sub.get(0x829A)), 1 / 250)
                    self.assertEqual((sub.get(0xA002), sub.get(0xA003)), (None, None))
                    self.assertEqual(exif.get_ifd(0x8825).get(1), "N")
                    # The maker's note is left out: its inner offsets would point elsewhere.
                    self.assertNotIn(b"MAKERNOTE", read(out))

    def test_webp_and_heif_inputs(self):
        # The HEIF fixture was made by heif-enc from the JPEG of make_inputs; its reader has
        # turned the picture already, so the written orientation says 1.
        webp = self.b.path("in.webp")
        picture().save(webp, exif=b"Exif\0\0" + make_exif("<"), icc_profile=SRGB, xmp=XMP)
        heif = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "image", "fixtures",
                            "heif", "metadata.heic")
        for src, orientation in ((webp, 6), (heif, 1)):
            xmp = XMP.replace(b'Orientation="6"', f'Orientation="{orientation}"'.encode())
            for out_type in ("JPG", "PNG"):
                with self.subTest(input=os.path.basename(src), output=out_type):
                    (out,) = self.b.convert([src], out_type)
                    im = load(out)
                    # The fixture's profile was made on another day: its header's date differs.
                    self.assertEqual(im.info.get("icc_profile")[128:], SRGB[128:])
                    self.assertEqual(xmp_of(out, im), xmp)
                    self.assertEqual(im.getexif().get(0x010F), "PhoneMaker")
                    self.assertEqual(im.getexif().get(0x0112), orientation)

    def test_join_takes_no_metadata(self):
        out = self.b.path("joined.png")
        r = subprocess.run([BATCH, "-q", "-y", "--join", "horizontal", "-o", out,
                            self.src["jpg"], self.src["png"]], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        im = load(out)
        self.assertIsNone(im.info.get("icc_profile"))
        self.assertNotIn(0x010F, im.getexif())


if __name__ == "__main__":
    BATCH = sys.argv.pop(1)
    unittest.main()
