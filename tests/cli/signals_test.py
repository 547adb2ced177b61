#!/usr/bin/env python3
"""tessaly-batch stopped by a signal: every catchable stop signal ends a run as a cancel does.
The run stops with exit status 3 and says which signal stopped it with the counts, every file
it wrote is whole, and no temporary file stays. A closed standard output (SIGPIPE) stops the run
the same way without a word. The signal is sent once the run has logged its start (read from its
standard error), so the test waits on the program, never on a clock.

Usage: signals_test.py PATH_TO_TESSALY_BATCH
"""
import os
import re
import resource
import signal
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

BATCH = None


class Signals(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.folder = self.tmp.name
        src = os.path.join(self.folder, "big.bmp")
        Image.effect_noise((1500, 1500), 60).convert("RGB").save(src)
        # Far more work than the signal takes to arrive, under names of their own.
        self.inputs = []
        for i in range(400):
            self.inputs.append(os.path.join(self.folder, "in%03d.bmp" % i))
            os.symlink(src, self.inputs[-1])

    def tearDown(self):
        self.tmp.cleanup()

    def start(self, out, stdout=subprocess.DEVNULL, extra=()):
        return subprocess.Popen(
            [BATCH, "-y", "-j", "2", "-t", "PNG", *extra,
             "--effect", "resize:width=1400,height=1400", "-o", out, *self.inputs],
            stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.PIPE,
            env=dict(os.environ, XDG_CONFIG_HOME=self.folder))

    def assert_whole_outputs(self, out):
        written = os.listdir(out) if os.path.isdir(out) else []
        self.assertLess(len(written), len(self.inputs))
        for name in written:
            self.assertTrue(name.endswith(".png"), name)  # no temporary file
            with Image.open(os.path.join(out, name)) as im:
                im.load()  # every written file is whole
        return written

    def test_each_stop_signal_stops_the_run_cleanly(self):
        # (signal, whether the stop is said): SIGPIPE, sent by a closed pipe, stops quietly.
        for sig, said in ((signal.SIGINT, True), (signal.SIGTERM, True), (signal.SIGHUP, True),
                          (signal.SIGUSR1, True), (signal.SIGUSR2, True), (signal.SIGALRM, True),
                          (signal.SIGXCPU, True), (signal.SIGXFSZ, True), (signal.SIGPIPE, False)):
            with self.subTest(signal=sig.name):
                out = os.path.join(self.folder, "out-" + sig.name)
                with self.start(out) as proc:
                    first = proc.stderr.readline()
                    self.assertIn(b"Converting", first)
                    proc.send_signal(sig)
                    err = proc.stderr.read().decode()
                    self.assertEqual(proc.wait(), 3, err)
                written = self.assert_whole_outputs(out)
                self.assertNotIn("Finished", err)
                # The last line names the signal and counts what was written.
                last = err.strip().splitlines()[-1]
                stop = "Stopped by signal %s: " % sig.name if said else ""
                self.assertRegex(last, r"^tessaly-batch: %s(\d+) written, 0 failed, 0 skipped, "
                                       r"0 warned$" % stop)
                self.assertEqual(int(re.search(r"(\d+) written", last).group(1)), len(written))

    def test_a_closed_standard_output_stops_quietly(self):
        # --verbose | head -1: the reader goes after the first line.
        out = os.path.join(self.folder, "out-pipe")
        with self.start(out, stdout=subprocess.PIPE, extra=("--verbose",)) as proc:
            self.assertIn(b" -> ", proc.stdout.readline())
            proc.stdout.close()
            err = proc.stderr.read().decode()
            self.assertEqual(proc.wait(), 3, err)
        self.assert_whole_outputs(out)
        self.assertNotIn("Stopped", err)
        self.assertNotIn("Finished", err)

    def test_a_file_past_the_size_limit_fails_and_the_run_goes_on(self):
        # The kernel's SIGXFSZ for a file grown past RLIMIT_FSIZE is a failed save, not a stop.
        small = os.path.join(self.folder, "small.bmp")
        Image.new("RGB", (8, 8), (10, 200, 30)).save(small)
        out = os.path.join(self.folder, "out-limit")
        limit = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (100000, 100000))
        proc = subprocess.run(
            [BATCH, "-t", "PNG", "-o", out, self.inputs[0], small], stdin=subprocess.DEVNULL,
            capture_output=True, preexec_fn=limit, env=dict(os.environ, XDG_CONFIG_HOME=self.folder))
        err = proc.stderr.decode()
        self.assertEqual(proc.returncode, 1, err)
        self.assertNotIn("Stopped", err)
        self.assertIn("in000.png", err)
        self.assertEqual(os.listdir(out), ["small.png"])


if __name__ == "__main__":
    BATCH = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)
