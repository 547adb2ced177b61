#!/usr/bin/env python3
"""Kept file dates, read back with os.stat from the files tessaly-batch writes: a plain run,
a join and an animation (the newest input's times), the stored value, and the default.

Usage: file_dates_test.py PATH_TO_TESSALY_BATCH
"""
import os
import sys
import tempfile
import time
import unittest

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import written_files_test as wf  # noqa: E402  (the shared runner)

# Modification times long ago and access times an hour back (after them, so that reading the
# inputs does not move them on a relatime mount), to the nanosecond.
NOW = time.time_ns()
TIMES = [(NOW - 3600 * 10**9 - 123, 1_500_000_000_123_456_789),
         (NOW - 7200 * 10**9 - 456, 1_600_000_000_987_654_321),
         (NOW - 5400 * 10**9 - 789, 1_550_000_000_000_000_001)]


class FileDates(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.b = wf.Batch(self.tmp.name)
        self.inputs = []
        for i in range(len(TIMES)):
            path = self.b.path(f"in{i}.png")
            Image.new("RGB", (6, 4), (40 * i, 90, 200)).save(path)
            self.inputs.append(path)
        self.set_times()

    def set_times(self):
        # A run reads the inputs, which may move their access times.
        for path, (atime, mtime) in zip(self.inputs, TIMES):
            os.utime(path, ns=(atime, mtime))

    def tearDown(self):
        self.tmp.cleanup()

    def times(self, path):
        st = os.stat(path)
        return st.st_atime_ns, st.st_mtime_ns

    def test_each_output_gets_its_inputs_times(self):
        outputs = self.b.convert(self.inputs, "BMP", "--keep-dates")
        self.assertEqual([self.times(p) for p in outputs], TIMES)
        # Without the option an output has the time it was written.
        (plain,) = self.b.convert(self.inputs[:1], "BMP")
        self.assertGreater(self.times(plain)[1], NOW - 60 * 10**9)

    def test_a_join_and_an_animation_get_the_newest_inputs_times(self):
        for join, name in (("horizontal", "joined.png"), ("gif", "anim.gif")):
            out = self.b.path(name)
            self.set_times()
            self.b.run("--join", join, "-o", out, "--keep-dates", *self.inputs)
            self.assertEqual(self.times(out), TIMES[1], join)

    def test_stored_as_a_general_setting(self):
        job = self.b.path("job.reg")
        self.b.run("--keep-dates", "--save-settings", job)
        self.assertIn('"KeepDates"=dword:00000001', wf.read(job).decode())
        out = self.b.path("from-file")
        self.b.run("--settings", job, "-t", "png", "-o", out, self.inputs[2])
        self.assertEqual(self.times(os.path.join(out, "in2.png")), TIMES[2])
        # A settings file from before the value loads with the dates not kept.
        old = self.b.path("old.reg")
        with open(old, "w") as f:
            f.write(wf.read(job).decode().replace('"KeepDates"=dword:00000001\n', ""))
        out = self.b.path("from-old")
        self.b.run("--settings", old, "-t", "png", "-o", out, self.inputs[2])
        self.assertNotEqual(self.times(os.path.join(out, "in2.png")), TIMES[2])


if __name__ == "__main__":
    wf.BATCH = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)
