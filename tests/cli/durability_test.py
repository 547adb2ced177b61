#!/usr/bin/env python3
"""Durability at batch cost, seen in the system calls tessaly-batch makes (strace) and in the
files a killed run leaves.

New outputs are not synced one by one: one syncfs per file system ends the run. An output that
replaces an existing file is synced before its rename, each one. A run killed in the middle of
a save leaves the files finished before it whole and the file in flight absent.

Usage: durability_test.py PATH_TO_TESSALY_BATCH
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import written_files_test as wf  # noqa: E402  (the shared runner and pictures)


def sync_calls(folder, args):
    """The run's fsync/fdatasync and syncfs calls, counted."""
    log = os.path.join(folder, "strace.log")
    subprocess.run(["strace", "-f", "-qq", "-e", "trace=fsync,fdatasync,syncfs", "-o", log,
                    wf.BATCH, "-q", *args], cwd=folder, check=True, stdin=subprocess.DEVNULL,
                   env=dict(os.environ, XDG_CONFIG_HOME=folder,
                            # LeakSanitizer cannot run under ptrace.
                            ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"))
    with open(log) as f:
        lines = [line for line in f if "(" in line and "resumed" not in line]
    count = lambda name: sum(1 for line in lines if f" {name}(" in line or line.startswith(name + "("))
    return count("fsync") + count("fdatasync"), count("syncfs")


@unittest.skipUnless(shutil.which("strace"), "strace is not installed")
class Durability(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.inputs = []
        for i in range(12):
            path = os.path.join(self.dir, f"in{i:02d}.png")
            wf.photo(40 + i, 30).save(path)
            self.inputs.append(path)

    def tearDown(self):
        self.tmp.cleanup()

    def test_new_files_are_synced_once_and_replaced_ones_each_before_the_rename(self):
        for jobs in ("1", "4"):
            with self.subTest(jobs=jobs):
                out = os.path.join(self.dir, "out" + jobs)
                fsyncs, syncfs = sync_calls(self.dir, ["-j", jobs, "-t", "jpg", "-o", out,
                                                       *self.inputs])
                self.assertEqual(len(os.listdir(out)), 12)
                self.assertEqual((fsyncs, syncfs), (0, 1))
                fsyncs, syncfs = sync_calls(self.dir, ["-j", jobs, "-t", "jpg", "--when-exists",
                                                       "overwrite", "-o", out, *self.inputs])
                self.assertEqual((fsyncs, syncfs), (12, 0))

    def test_a_killed_run_leaves_the_finished_files_whole(self):
        out = os.path.join(self.dir, "killed")
        big = os.path.join(self.dir, "zz-big.png")
        wf.photo(400, 300).save(big)
        env = dict(os.environ, XDG_CONFIG_HOME=self.dir,
                   TESSALY_TEST_KILL_SAVE_AFTER_BYTES="30000")
        r = subprocess.run([wf.BATCH, "-q", "-j", "1", "-t", "bmp", "-o", out, *self.inputs, big],
                           env=env, stdin=subprocess.DEVNULL, capture_output=True)
        self.assertEqual(r.returncode, -9)
        finished = sorted(n for n in os.listdir(out) if not n.startswith("."))
        self.assertEqual(finished, [f"in{i:02d}.bmp" for i in range(12)])
        for name in finished:
            with Image.open(os.path.join(out, name)) as im:
                im.load()
        self.assertFalse(os.path.exists(os.path.join(out, "zz-big.bmp")))


if __name__ == "__main__":
    wf.BATCH = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)
