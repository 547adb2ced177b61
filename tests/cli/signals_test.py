#!/usr/bin/env python3
"""tessaly-batch stopped by a signal: SIGINT, SIGTERM and SIGHUP end a run as a cancel does.
The run stops with exit status 3, every file it wrote is whole, and no temporary file stays.
The signal is sent once the run has logged its start (read from its standard error), so the
test waits on the program, never on a clock.

Usage: signals_test.py PATH_TO_TESSALY_BATCH
"""
import os
import signal
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

BATCH = None


class Signals(unittest.TestCase):
    def test_each_signal_stops_the_run_cleanly(self):
        with tempfile.TemporaryDirectory() as folder:
            src = os.path.join(folder, "big.bmp")
            Image.effect_noise((1500, 1500), 60).convert("RGB").save(src)
            inputs = [src] * 400  # far more work than the signal takes to arrive
            for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
                with self.subTest(signal=sig.name):
                    out = os.path.join(folder, "out-" + sig.name)
                    proc = subprocess.Popen(
                        [BATCH, "-y", "--when-exists", "number", "-j", "2", "-t", "PNG",
                         "--effect", "resize:width=1400,height=1400", "-o", out, *inputs],
                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                        stderr=subprocess.PIPE, env=dict(os.environ, XDG_CONFIG_HOME=folder))
                    first = proc.stderr.readline()
                    self.assertIn(b"Converting", first)
                    proc.send_signal(sig)
                    proc.stderr.read()
                    self.assertEqual(proc.wait(), 3)
                    written = os.listdir(out) if os.path.isdir(out) else []
                    self.assertLess(len(written), len(inputs))
                    for name in written:
                        self.assertTrue(name.endswith(".png"), name)  # no temporary file
                        with Image.open(os.path.join(out, name)) as im:
                            im.load()  # every written file is whole


if __name__ == "__main__":
    BATCH = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)
