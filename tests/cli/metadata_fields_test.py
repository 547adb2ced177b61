#!/usr/bin/env python3
"""Metadata by field (--strip, --strip=location, --strip=private), read back with exiftool.

The input is a portrait phone photograph as cameras write it: pixels stored sideways with
orientation 6, a GPS position, body and lens serial numbers, artist, copyright, an sRGB profile
and an XMP packet naming the place (exiftool writes the tags). Each mode goes into JPEG, PNG,
TIFF, WebP, HEIC and AVIF outputs; exiftool reads what was written, Pillow and heif-convert the
pixels as a viewer shows them.

Usage: metadata_fields_test.py PATH_TO_TESSALY_BATCH
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

from PIL import Image, ImageCms

BATCH = None
SRGB = ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes()
RED, BLUE = (255, 0, 0), (0, 0, 255)
# Stored sideways: 60 × 40 with a red block in the top left corner. Upright (turned a quarter
# clockwise, as orientation 6 says) it is 40 × 60 with the block in the top right corner.
STORED, UPRIGHT = (60, 40), (40, 60)

LOCATION = {"GPS:GPSLatitude", "GPS:GPSLongitude", "GPS:GPSLatitudeRef", "GPS:GPSVersionID",
            "ExifIFD:SerialNumber", "ExifIFD:LensSerialNumber", "XMP-exif:GPSLatitude",
            "XMP-exif:GPSLongitude", "XMP-photoshop:City", "XMP-photoshop:Country",
            "XMP-iptcCore:Location", "XMP-aux:SerialNumber"}
ESSENTIAL = {"IFD0:Artist": "Ann Artist", "IFD0:Copyright": "(c) Ann Artist",
             "XMP-dc:Creator": "Ann Artist", "XMP-dc:Rights": "(c) Ann Artist"}
OTHER = {"IFD0:Make": "PhoneMaker", "IFD0:Model": "Model X", "XMP-dc:Title": "The tower",
         "ExifIFD:DateTimeOriginal": "2024:05:06 07:08:09"}
TYPES = ["jpg", "png", "tif", "webp", "heic", "avif"]
MODES = {"keep": [], "location": ["--strip=location"], "private": ["--strip=private"],
         "strip": ["--strip"]}


def exiftool(path, *extra):
    out = subprocess.run(["exiftool", "-j", "-a", "-G1", "-n", *extra, path],
                         capture_output=True, text=True, check=True).stdout
    return json.loads(out)[0]


# What a viewer does for each EXIF orientation.
TURNS = {1: [], 2: [Image.Transpose.FLIP_LEFT_RIGHT], 3: [Image.Transpose.ROTATE_180],
         4: [Image.Transpose.FLIP_TOP_BOTTOM], 5: [Image.Transpose.TRANSPOSE],
         6: [Image.Transpose.ROTATE_270], 7: [Image.Transpose.TRANSVERSE],
         8: [Image.Transpose.ROTATE_90]}


def shown(path):
    """The picture as a viewer shows it: the orientation tag exiftool reads applied (for HEIC
    the container's turn, which heif-convert applies)."""
    orientation = 1
    if path.endswith((".heic", ".avif")):
        png = path + ".png"
        subprocess.run(["heif-convert", "-q", "100", path, png], capture_output=True, check=True)
        path = png
    else:
        tags = exiftool(path)
        orientation = tags.get("IFD0:Orientation", 1)
    with Image.open(path) as im:
        im = im.convert("RGB")
    if path.endswith(".tif") and im.size != (tags["IFD0:ImageWidth"], tags["IFD0:ImageHeight"]):
        orientation = 1  # Pillow's libtiff reader has turned it already
    for turn in TURNS[orientation]:
        im = im.transpose(turn)
    return im


def make_photo(path):
    im = Image.new("RGB", STORED, BLUE)
    im.paste(RED, (0, 0, 20, 14))
    im.save(path, quality=95, icc_profile=SRGB)
    subprocess.run(
        ["exiftool", "-q", "-overwrite_original", "-Orientation#=6", "-Make=PhoneMaker",
         "-Model=Model X", "-DateTimeOriginal=2024:05:06 07:08:09",
         "-GPSLatitude=48.8584", "-GPSLatitudeRef=N", "-GPSLongitude=2.2945",
         "-GPSLongitudeRef=E", "-SerialNumber=BODY12345", "-LensSerialNumber=LENS67890",
         "-Artist=Ann Artist", "-Copyright=(c) Ann Artist",
         "-XMP-exif:GPSLatitude=48.8584", "-XMP-exif:GPSLongitude=2.2945",
         "-XMP-photoshop:City=Paris", "-XMP-photoshop:Country=France",
         "-XMP-iptcCore:Location=Champ de Mars", "-XMP-aux:SerialNumber=BODY12345",
         "-XMP-dc:Creator=Ann Artist", "-XMP-dc:Rights=(c) Ann Artist",
         "-XMP-dc:Title=The tower", path], check=True)


class MetadataFields(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.photo = os.path.join(cls.tmp.name, "photo.jpg")
        make_photo(cls.photo)
        tags = exiftool(cls.photo)
        assert LOCATION <= set(tags) and tags["IFD0:Orientation"] == 6, tags
        cls.outputs = {}
        for mode, options in MODES.items():
            for kind in TYPES:
                out = os.path.join(cls.tmp.name, f"{mode}-{kind}")
                subprocess.run([BATCH, "-q", "-t", kind, *options, "-o", out, cls.photo],
                               check=True)
                cls.outputs[mode, kind] = os.path.join(out, "photo." + kind)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_each_mode_keeps_and_drops_its_fields(self):
        for (mode, kind), path in self.outputs.items():
            with self.subTest(mode=mode, type=kind):
                tags = exiftool(path)
                present = set(tags)
                # Structure readers complain about: offsets outside the block, a bad directory.
                self.assertNotIn("ExifTool:Warning", tags)
                if mode in ("keep", "location"):
                    for key, value in {**ESSENTIAL, **OTHER}.items():
                        if kind == "tif" and key.startswith("ExifIFD:DateTime"):
                            continue
                        self.assertEqual(tags.get(key), value, key)
                if mode == "keep":
                    self.assertTrue({"GPS:GPSLatitude", "ExifIFD:SerialNumber",
                                     "XMP-photoshop:City"} <= present)
                else:
                    self.assertFalse(LOCATION & present, LOCATION & present)
                if mode == "private":
                    for key, value in ESSENTIAL.items():
                        self.assertEqual(tags.get(key), value, key)
                    self.assertFalse(set(OTHER) & present)
                    self.assertNotIn("ExifIFD:ExifVersion", present)
                if mode == "strip":
                    self.assertFalse(set(ESSENTIAL) & present)
                    self.assertFalse(any(k.startswith(("XMP", "ExifIFD")) for k in present))
                # The colour profile stays unless everything goes.
                has_profile = any(k.startswith("ICC_Profile:") for k in present)
                self.assertEqual(has_profile, mode != "strip")

    def test_a_portrait_photograph_is_shown_upright_under_every_mode(self):
        for (mode, kind), path in self.outputs.items():
            with self.subTest(mode=mode, type=kind):
                im = shown(path)
                self.assertEqual(im.size, UPRIGHT)
                r, g, b = im.getpixel((UPRIGHT[0] - 3, 3))
                self.assertTrue(r > 200 and b < 60, (r, g, b))
                r, g, b = im.getpixel((3, UPRIGHT[1] - 3))
                self.assertTrue(b > 200 and r < 60, (r, g, b))
                if mode in ("strip", "private") and kind not in ("heic", "avif"):
                    # No tag says how to turn it: the pixels themselves stand upright.
                    self.assertIn(exiftool(path).get("IFD0:Orientation", 1), (1, None))
                    with Image.open(path) as raw:
                        self.assertEqual(raw.size, UPRIGHT)

    def test_outputs_without_a_place_for_the_tag_are_turned_upright(self):
        # BMP keeps no metadata, and a join none of its pictures'.
        bmp = os.path.join(self.tmp.name, "bmp")
        subprocess.run([BATCH, "-q", "-t", "bmp", "-o", bmp, self.photo], check=True)
        joined = os.path.join(self.tmp.name, "joined.png")
        subprocess.run([BATCH, "-q", "--join", "horizontal", "-o", joined, self.photo,
                        self.photo], check=True)
        for path, size in ((os.path.join(bmp, "photo.bmp"), UPRIGHT),
                           (joined, (2 * UPRIGHT[0], UPRIGHT[1]))):
            with self.subTest(path=os.path.basename(path)):
                with Image.open(path) as im:
                    im = im.convert("RGB")
                self.assertEqual(im.size, size)
                r, g, b = im.getpixel((UPRIGHT[0] - 3, 3))
                self.assertTrue(r > 200 and b < 60, (r, g, b))

    def test_location_leaves_whatever_type_carried_it(self):
        # Each kept output as an input in its turn: the EXIF block reaches the editor through
        # that type's reader (a TIFF's directories, PNG's eXIf, WebP's and HEIF's boxes).
        for kind in TYPES:
            with self.subTest(input=kind):
                out = os.path.join(self.tmp.name, f"again-{kind}")
                subprocess.run([BATCH, "-q", "-t", "jpg", "--strip=location", "-o", out,
                                self.outputs["keep", kind]], check=True)
                path = os.path.join(out, "photo.jpg")
                tags = exiftool(path)
                self.assertFalse(LOCATION & set(tags), LOCATION & set(tags))
                self.assertEqual(tags.get("IFD0:Make"), "PhoneMaker")
                self.assertEqual(tags.get("IFD0:Artist"), "Ann Artist")
                self.assertEqual(shown(path).size, UPRIGHT)

    def test_the_mode_is_stored_and_read_back(self):
        saved = os.path.join(self.tmp.name, "job.reg")
        subprocess.run([BATCH, "--strip=private", "--save-settings", saved], check=True)
        with open(saved, "rb") as f:
            self.assertIn(b'"Metadata"=dword:00000003', f.read())
        out = os.path.join(self.tmp.name, "from-settings")
        subprocess.run([BATCH, "-q", "--settings", saved, "-t", "jpg", "-o", out, self.photo],
                       check=True)
        tags = exiftool(os.path.join(out, "photo.jpg"))
        self.assertEqual(tags.get("IFD0:Artist"), "Ann Artist")
        self.assertNotIn("IFD0:Make", tags)

    def test_the_web_preset_removes_the_location(self):
        out = os.path.join(self.tmp.name, "web")
        subprocess.run([BATCH, "-q", "--preset", "Web — JPEG 1600 px", "-o", out, self.photo],
                       check=True)
        tags = exiftool(os.path.join(out, "photo.jpg"))
        self.assertFalse(LOCATION & set(tags))
        self.assertEqual(tags.get("IFD0:Make"), "PhoneMaker")

    def test_a_bad_mode_names_itself(self):
        run = subprocess.run([BATCH, "--strip=gps", "-o", self.tmp.name, self.photo],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 2)
        self.assertIn("--strip", run.stderr)
        self.assertIn("gps", run.stderr)


if __name__ == "__main__":
    BATCH = os.path.abspath(sys.argv.pop(1))
    unittest.main()
