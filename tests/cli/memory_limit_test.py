#!/usr/bin/env python3
"""tessaly-batch --memory-limit: with many jobs, the decoded pictures in work stay within the
budget. Four large PNGs (tiny on disk) are converted with -j 8, once with a budget a bit above
one picture's need and once with a budget that holds them all; the peak resident memory of each
run is read from the kernel's accounting of that child alone (wait4). The budgeted run holds
one picture at a time, the other clearly more, and both write the same bytes. A budget smaller
than one picture still converts every file, one at a time.

Usage: memory_limit_test.py PATH_TO_TESSALY_BATCH
"""
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

BATCH = None
SIDE = 8000
RASTER = SIDE * SIDE * 3  # the decoded picture: 24 bits a pixel
# What the run expects one such picture to need on its way to a baseline JPEG: its raster
# (the encoder works a few rows at a time).
NEED = RASTER
# Room for the program, its libraries and the encoder's buffers beside the pictures.
ALLOWANCE = 64 << 20


def write_png(path, width, height):
    """An RGB PNG of four repeating coloured rows, compressed to a few hundred kilobytes."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    rows = [b"\0" + bytes([40 * k, 128, 255 - 40 * k]) * width for k in range(4)]
    packer = zlib.compressobj(9)
    data = b"".join(packer.compress(rows[y % 4]) for y in range(height)) + packer.flush()
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", data))
        f.write(chunk(b"IEND", b""))


def run(args):
    """Exit status and peak resident memory in bytes of one tessaly-batch run."""
    proc = subprocess.Popen([BATCH, *args], stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    err = proc.stderr.read()
    proc.stderr.close()
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    return proc.returncode, usage.ru_maxrss * 1024, err.decode(errors="replace")


def outputs(folder):
    result = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            result[name] = f.read()
    return result


class MemoryLimit(unittest.TestCase):
    def test_the_budget_bounds_the_pictures_in_work(self):
        with tempfile.TemporaryDirectory() as folder:
            first = os.path.join(folder, "p0.png")
            write_png(first, SIDE, SIDE)
            inputs = [first]
            for i in range(1, 4):
                inputs.append(os.path.join(folder, "p%d.png" % i))
                os.link(first, inputs[-1])

            def convert(name, limit):
                out = os.path.join(folder, name)
                status, peak, err = run(["-q", "-y", "-j", "8", "-t", "JPG", "--memory-limit",
                                         limit, "-o", out, *inputs])
                self.assertEqual(status, 0, err)
                return peak, outputs(out)

            limit = NEED + NEED // 5  # one picture fits, two do not
            limited_peak, limited = convert("limited", str(limit))
            open_peak, unlimited = convert("open", str(8 * NEED))
            alone_peak, alone = convert("alone", "100M")  # smaller than one picture

            self.assertEqual(len(limited), 4)
            self.assertEqual(limited, unlimited)
            self.assertEqual(alone, unlimited)
            self.assertLess(limited_peak, limit + ALLOWANCE)
            # One picture at a time: a second one in work would add a whole raster.
            for peak in (limited_peak, alone_peak):
                self.assertLess(peak, RASTER * 3 // 2 + ALLOWANCE, peak)
            # Without the budget several are decoded at once.
            self.assertGreater(open_peak, 2 * RASTER + ALLOWANCE, open_peak)

    def test_each_input_is_opened_once_for_its_header_and_once_to_decode(self):
        """The --memory-limit check, the budget and the shrink-on-load scale share one read of
        the header: strace counts the opens of each input."""
        from PIL import Image
        with tempfile.TemporaryDirectory() as folder:
            inputs = [os.path.join(folder, "photo.jpg"), os.path.join(folder, "drawing.png")]
            Image.new("RGB", (640, 480), (30, 120, 200)).save(inputs[0], quality=90)
            Image.new("RGB", (320, 200), (200, 60, 20)).save(inputs[1])
            trace = os.path.join(folder, "trace")
            r = subprocess.run(["strace", "-f", "-qq", "-e", "trace=openat", "-o", trace, BATCH,
                                "-q", "-y", "-j", "2", "--memory-limit", "1G", "-t", "PNG",
                                "--effect", "resize:mode=fit,width=100,height=100",
                                "-o", os.path.join(folder, "out"), *inputs],
                               capture_output=True, text=True)
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(trace) as f:
                lines = [line for line in f if "= -1" not in line]
            for path in inputs:
                opened = sum(1 for line in lines if '"%s"' % path in line)
                self.assertEqual(opened, 2, path)
            self.assertEqual(len(os.listdir(os.path.join(folder, "out"))), 2)


if __name__ == "__main__":
    BATCH = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)
