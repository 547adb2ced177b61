#!/usr/bin/env python3
"""The heavy codec libraries (libheif with its HEVC and AV1 codecs, libjxl) are loaded when a
file of their format is read or written, not when tessaly-batch starts: the dynamic loader's
own account (LD_DEBUG=files) lists what each run loaded. --version, --help and a PNG to JPEG
conversion load neither; writing and reading HEIC, AVIF and JPEG XL load the one needed and
give a picture that Pillow reads the same size.

Usage: lazy_codecs_test.py PATH_TO_TESSALY_BATCH
"""
import os
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

BATCH = None
HEAVY = ("libheif.so", "libjxl.so", "libx265.so", "libaom.so", "libdav1d.so", "libde265.so")


def loaded(args):
    """Exit status, stderr and the heavy libraries the run loaded."""
    env = dict(os.environ, LD_DEBUG="files")
    r = subprocess.run([BATCH, *args], stdin=subprocess.DEVNULL, capture_output=True,
                       text=True, env=env)
    libs = set()
    for line in r.stderr.splitlines():
        if "file=" not in line:
            continue
        name = line.split("file=", 1)[1].split()[0]
        for heavy in HEAVY:
            if os.path.basename(name).startswith(heavy):
                libs.add(heavy)
    return r.returncode, r.stderr, libs


class LazyCodecs(unittest.TestCase):
    def test_libraries_load_only_for_their_formats(self):
        with tempfile.TemporaryDirectory() as folder:
            png = os.path.join(folder, "in.png")
            Image.new("RGB", (40, 30), (200, 60, 20)).save(png)
            for args in (["--version"], ["--help"],
                         ["-q", "-y", "-t", "JPG", "-o", os.path.join(folder, "jpg"), png]):
                status, err, libs = loaded(args)
                self.assertEqual(status, 0, err[-2000:])
                self.assertEqual(libs, set(), args)
            for kind, ext, needed in (("HEIC", ".heic", "libheif.so"),
                                      ("AVIF", ".avif", "libheif.so"),
                                      ("JXL", ".jxl", "libjxl.so")):
                out = os.path.join(folder, kind)
                status, err, libs = loaded(["-q", "-y", "-t", kind, "-o", out, png])
                self.assertEqual(status, 0, err[-2000:])
                self.assertIn(needed, libs, kind)
                self.assertNotIn("libjxl.so" if needed != "libjxl.so" else "libheif.so", libs)
                written = os.path.join(out, "in" + ext)
                back = os.path.join(folder, kind + "-back")
                status, err, libs = loaded(["-q", "-y", "-t", "PNG", "-o", back, written])
                self.assertEqual(status, 0, err[-2000:])
                self.assertIn(needed, libs, kind)
                with Image.open(os.path.join(back, "in.png")) as picture:
                    self.assertEqual(picture.size, (40, 30))


if __name__ == "__main__":
    BATCH = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)
