#!/usr/bin/env python3
"""tessaly-batch --watch: pictures written slowly, moved in and renamed in a watched folder that
is also the output folder, then a stop signal.

Nothing here waits for time: each step waits for the watcher's own log line (read from its
pipes) or for a writer process to say where it is. A picture converted twice, a half-written
one read, an output converted again or a stop that leaves a partial file all show in the files
and the log.

Usage: watch_test.py PATH_TO_TESSALY_BATCH
"""
import os
import queue
import random
import signal
import subprocess
import sys
import tempfile
import threading
import unittest

from PIL import Image

BATCH = None
LIMIT = 60  # seconds a step may take before the test gives up (a hang, not a wait)

# Writes the file named in argv[1] in two pieces with one open: the first half, then, once a
# line arrives on standard input, the rest. Says "half" when the first half is on disk.
SLOW_WRITER = r"""
import sys
data = open(sys.argv[2], "rb").read()
with open(sys.argv[1], "wb") as f:
    f.write(data[: len(data) // 2])
    f.flush()
    print("half", flush=True)
    sys.stdin.readline()
    f.write(data[len(data) // 2 :])
"""


def picture(path, size=(64, 48), seed=1):
    rnd = random.Random(seed)
    im = Image.new("RGB", size)
    im.putdata([(rnd.randrange(256), rnd.randrange(256), rnd.randrange(256))
                for _ in range(size[0] * size[1])])
    im.save(path, quality=95)
    return path


class Watcher:
    """The watcher process with its standard output and error read line by line."""

    def __init__(self, folder, *options, env=None):
        self.proc = subprocess.Popen(
            [BATCH, "--watch", "-t", "png", "-j", "2", "-o", folder, *options, folder],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
        self.lines = queue.Queue()
        self.out, self.err = [], []
        for stream, kept in ((self.proc.stdout, self.out), (self.proc.stderr, self.err)):
            threading.Thread(target=self._read, args=(stream, kept), daemon=True).start()

    def _read(self, stream, kept):
        for line in stream:
            kept.append(line.rstrip("\n"))
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def wait_for(self, text):
        while True:
            line = self.lines.get(timeout=LIMIT)
            if line is None:
                raise AssertionError(f"watcher ended before {text!r}:\n" + "\n".join(self.err))
            if text in line:
                return line

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        status = self.proc.wait(timeout=LIMIT)
        for _ in range(2):  # both streams read to their end
            while self.lines.get(timeout=LIMIT) is not None:
                pass
        self.proc.stdout.close()
        self.proc.stderr.close()
        return status


class WatchedFolder(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name
        self.folder = os.path.join(self.root, "in")
        os.mkdir(self.folder)

    def tearDown(self):
        self.tmp.cleanup()

    def outside(self, name, seed):
        return picture(os.path.join(self.root, name), seed=seed)

    def drop(self, name, seed):
        """A picture moved in whole, as a download finishes."""
        os.rename(self.outside(name, seed), os.path.join(self.folder, name))

    def converted(self, watcher, name):
        return watcher.wait_for(os.path.join(self.folder, name) + " -> ")

    def test_arrivals_are_converted_once_and_whole(self):
        w = Watcher(self.folder)
        w.wait_for("watching for pictures")

        # Written slowly: while the first half is on disk the watcher sees another picture
        # arrive and converts it, so it has had every chance to read the half-written one.
        source = self.outside("slow-source.jpg", seed=2)
        writer = subprocess.Popen(
            [sys.executable, "-c", SLOW_WRITER, os.path.join(self.folder, "slow.jpg"), source],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.assertEqual(writer.stdout.readline().strip(), "half")
        self.drop("probe.jpg", seed=3)
        self.converted(w, "probe.jpg")
        self.assertFalse(os.path.exists(os.path.join(self.folder, "slow.png")))
        writer.stdin.write("go\n")
        writer.stdin.close()
        self.assertEqual(writer.wait(timeout=LIMIT), 0)
        writer.stdout.close()
        self.converted(w, "slow.jpg")

        # Renamed from a name that is no picture's (a browser's partial download).
        partial = os.path.join(self.folder, "download.jpg.part")
        os.rename(self.outside("download.jpg", seed=4), partial)
        os.rename(partial, os.path.join(self.folder, "download.jpg"))
        self.converted(w, "download.jpg")

        # A picture already converted, renamed inside the folder, is not converted again.
        os.rename(os.path.join(self.folder, "slow.jpg"), os.path.join(self.folder, "renamed.jpg"))
        w.wait_for("renamed.jpg: already converted")

        # A hidden file is where writers keep what is not whole yet.
        self.drop(".hidden.jpg", seed=5)
        # The last picture: once it is converted, every earlier arrival (the outputs too) has
        # been looked at.
        self.drop("last.jpg", seed=6)
        self.converted(w, "last.jpg")
        status = w.stop()

        self.assertEqual(status, 3, "\n".join(w.err))
        self.assertRegex(w.err[-1], r"Stopped by signal SIGTERM: 4 written, 0 failed, 0 skipped, 0 warned$")
        inputs = ["probe.jpg", "slow.jpg", "download.jpg", "last.jpg"]
        listed = [line.split(" -> ")[0] for line in w.out]
        self.assertEqual(sorted(listed), sorted(os.path.join(self.folder, n) for n in inputs))
        self.assertEqual(sorted(os.listdir(self.folder)),
                         sorted([".hidden.jpg", "download.jpg", "download.png", "last.jpg",
                                 "last.png", "probe.jpg", "probe.png", "renamed.jpg",
                                 "slow.png"]))
        self.assertFalse([line for line in w.err if "error" in line.lower() or "warning" in line])
        # Each output holds its whole picture: the slow one was read complete.
        for name, seed in (("slow", 2), ("probe", 3), ("download", 4), ("last", 6)):
            with Image.open(os.path.join(self.folder, name + ".png")) as out:
                out = out.convert("RGB")
            with Image.open(self.outside(f"expected-{name}.jpg", seed)) as expected:
                expected = expected.convert("RGB")
            self.assertEqual(out.size, expected.size)
            diff = max(abs(a - b) for p, q in zip(out.getdata(), expected.getdata())
                       for a, b in zip(p, q))
            self.assertLessEqual(diff, 8, name)

    def test_an_existing_output_is_skipped_unless_another_policy_is_chosen(self):
        picture(os.path.join(self.folder, "seen.png"), seed=7)
        for options, expected in (([], "Skipped"), (["--when-exists", "number"], " -> ")):
            with self.subTest(options=options):
                w = Watcher(self.folder, *options)
                w.wait_for("watching for pictures")
                os.rename(self.outside("seen.jpg", seed=8), os.path.join(self.folder, "seen.jpg"))
                w.wait_for(expected)
                self.assertEqual(w.stop(), 3)
                os.remove(os.path.join(self.folder, "seen.jpg"))
        self.assertEqual(sorted(os.listdir(self.folder)), ["seen-1.png", "seen.png"])

    def test_a_signal_during_a_save_leaves_no_partial_output(self):
        env = dict(os.environ, TESSALY_TEST_KILL_SAVE_AFTER_BYTES="512:TERM")
        w = Watcher(self.folder, env=env)
        w.wait_for("watching for pictures")
        os.rename(picture(os.path.join(self.root, "big.jpg"), size=(400, 300), seed=9),
                  os.path.join(self.folder, "big.jpg"))
        status = w.proc.wait(timeout=LIMIT)
        w.stop()
        self.assertEqual(status, 3, "\n".join(w.err))
        self.assertIn("Stopped by signal SIGTERM", w.err[-1])
        self.assertEqual(os.listdir(self.folder), ["big.jpg"])

    def test_a_watched_folder_that_goes_away_ends_the_watch_with_an_error(self):
        out = os.path.join(self.root, "out")
        proc = subprocess.Popen([BATCH, "--watch", "-o", out, self.folder],
                                stderr=subprocess.PIPE, text=True)
        self.assertIn("watching for pictures", proc.stderr.readline())
        os.rmdir(self.folder)
        rest = proc.stderr.read()
        proc.stderr.close()
        self.assertEqual(proc.wait(timeout=LIMIT), 1)
        self.assertIn("no longer watched", rest)
        self.assertIn("--watch: no watched folder is left", rest)

    def test_bad_uses_name_themselves(self):
        plain = picture(os.path.join(self.root, "plain.jpg"))
        for args, text in (([plain], "not a folder"),
                           ([os.path.join(self.root, "missing")], "No such file"),
                           (["--join", "horizontal", self.folder], "--join"),
                           (["--dry-run", self.folder], "--dry-run")):
            with self.subTest(args=args):
                run = subprocess.run([BATCH, "--watch", "-o", self.root, *args],
                                     capture_output=True, text=True, timeout=LIMIT)
                self.assertEqual(run.returncode, 2)
                self.assertIn(text, run.stderr)


if __name__ == "__main__":
    BATCH = os.path.abspath(sys.argv.pop(1))
    unittest.main()
