#!/usr/bin/env python3
"""tessaly-batch's progress line on a terminal: "[N/M] elapsed[, remaining left], Converting
PATH", with a name's control characters escaped, never sent to the terminal raw. Standard
error is a pseudo-terminal; the test reads it until the program closes it.

Usage: progress_line_test.py PATH_TO_TESSALY_BATCH
"""
import os
import pty
import re
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

BATCH = None


def run_on_terminal(args, cwd):
    master, slave = pty.openpty()
    proc = subprocess.Popen([BATCH, *args], cwd=cwd, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=slave,
                            env=dict(os.environ, XDG_CONFIG_HOME=cwd))
    os.close(slave)
    seen = b""
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the program closed its end
            break
        if not chunk:
            break
        seen += chunk
    os.close(master)
    return proc.wait(), seen


class ProgressLine(unittest.TestCase):
    def test_line_reads_cleanly_and_names_are_escaped(self):
        with tempfile.TemporaryDirectory() as folder:
            os.mkdir(os.path.join(folder, "in"))
            names = ["a.bmp", "b.bmp", "e\x1b[31m.bmp"]
            for name in names:
                Image.new("RGB", (8, 8), (200, 10, 10)).save(os.path.join(folder, "in", name), "BMP")
            status, seen = run_on_terminal(["-o", "out", *("in/" + n for n in names)], folder)
            self.assertEqual(status, 0, seen)
            lines = [part.decode() for part in re.split(rb"\r\x1b\[K", seen) if part]
            line = r"\[(\d)/3\] \d\d:\d\d:\d\d(, \d\d:\d\d:\d\d left)?, Converting "
            progress = [l for l in lines if re.match(line, l)]
            self.assertTrue(any(l.endswith("Converting in/a.bmp") for l in progress), lines)
            self.assertTrue(
                any(l.endswith("Converting 'in/e'$'\\033''[31m.bmp'") for l in progress), lines)
            # The last line drawn for each file, one at a time, carries its own number.
            status, seen_one = run_on_terminal(["-j", "1", "-y", "-o", "out", "in/a.bmp", "in/b.bmp"],
                                               folder)
            self.assertEqual(status, 0, seen_one)
            last = {}
            for part in re.split(rb"\r\x1b\[K", seen_one):
                m = re.match(rb"\[(\d)/2\] .*Converting in/(\w)\.bmp$", part)
                if m:
                    last[m.group(2)] = int(m.group(1))
            self.assertEqual(last, {b"a": 1, b"b": 2}, seen_one)
            self.assertNotIn(b"\x1b[31m", seen)  # the name's escape never reaches the terminal
            self.assertIn("tessaly-batch: 3 written, 0 failed, 0 skipped, 0 warned", seen.decode())


if __name__ == "__main__":
    BATCH = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)
