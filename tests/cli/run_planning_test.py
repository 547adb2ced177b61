#!/usr/bin/env python3
"""tessaly-batch plans its outputs the same way for a dry run and a real run: for every policy,
with standard input a terminal or not, --dry-run exits with the real run's status and lists the
files the real run writes (its --verbose lines), and says what it would skip, ask or stop at.
Two inputs of one run that would share an output name are told apart before any work.

Usage: run_planning_test.py PATH_TO_TESSALY_BATCH
"""
import os
import pty
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

BATCH = None


def make_inputs(folder):
    for name, colour in (("in/a.bmp", (200, 0, 0)), ("in/b.bmp", (0, 200, 0)),
                         ("in/sub/a.bmp", (0, 0, 200))):
        os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
        Image.new("RGB", (6, 4), colour).save(os.path.join(folder, name))
    os.makedirs(os.path.join(folder, "out"))
    # An output that exists before the run: a.png, the first input's name.
    Image.new("RGB", (2, 2), (9, 9, 9)).save(os.path.join(folder, "out", "a.png"))


def run(folder, args, terminal):
    """Runs the program in `folder`; with `terminal`, standard input is a pseudo-terminal on
    which every question is answered "y"."""
    cmd = [BATCH, "-t", "PNG", "-o", "out", *args, "in/a.bmp", "in/b.bmp", "in/sub/a.bmp"]
    env = dict(os.environ, XDG_CONFIG_HOME=folder)
    if not terminal:
        p = subprocess.run(cmd, cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                           env=env)
        return p.returncode, p.stdout.decode(), p.stderr.decode()
    master, slave = pty.openpty()
    os.write(master, b"y\n" * 8)
    p = subprocess.run(cmd, cwd=folder, stdin=slave, capture_output=True, env=env)
    os.close(slave)
    os.close(master)
    return p.returncode, p.stdout.decode(), p.stderr.decode()


def summary(err):
    last = err.strip().splitlines()[-1]
    return last.replace(" to write,", " written,")


class Planning(unittest.TestCase):
    def test_dry_run_predicts_the_real_run(self):
        policies = {
            "prompt": [],
            "overwrite": ["--when-exists", "overwrite"],
            "number": ["--when-exists", "number"],
            "skip": ["--when-exists", "skip"],
            "yes to all": ["-y"],
        }
        # What each run says beyond the files it writes (a fragment of standard error), and
        # its status; the same for the dry run with "would" in front.
        expected = {
            ("prompt", False): (3, "would stop: out/a.png exists and there is no terminal to ask"),
            ("prompt", True): (0, "would ask whether to replace out/a.png"),
            ("overwrite", False): (0, ""),
            ("overwrite", True): (0, ""),
            ("number", False): (0, ""),
            ("number", True): (0, ""),
            ("skip", False): (0, "tessaly-batch: out/a.png: would skip"),
            ("skip", True): (0, "tessaly-batch: out/a.png: would skip"),
            ("yes to all", False): (0, ""),
            ("yes to all", True): (0, ""),
        }
        for (policy, terminal), (status, said) in expected.items():
            with self.subTest(policy=policy, terminal=terminal), \
                    tempfile.TemporaryDirectory() as folder:
                make_inputs(folder)
                before = sorted(os.listdir(os.path.join(folder, "out")))
                dry = run(folder, ["--dry-run", *policies[policy]], terminal)
                self.assertEqual(sorted(os.listdir(os.path.join(folder, "out"))), before)
                real = run(folder, ["--verbose", *policies[policy]], terminal)
                self.assertEqual(dry[0], status, dry[2])
                self.assertEqual(real[0], status, real[2])
                self.assertEqual(dry[1], real[1])  # the files written, one line each
                self.assertEqual(summary(dry[2]), summary(real[2]))
                self.assertIn(said, dry[2])
                if policy == "prompt" and terminal:
                    self.assertIn("Overwrite?", real[2])  # asked, and answered on the terminal
                # The second a.bmp never meets the first one's output.
                self.assertIn("in/sub/a.bmp: shares the output name out/a.png with in/a.bmp: "
                              "written as out/a-2.png", real[2])
                if status == 0 and policy != "skip":
                    self.assertIn("in/sub/a.bmp -> out/a-2.png\n", real[1])
                    with Image.open(os.path.join(folder, "out", "a-2.png")) as im:
                        self.assertEqual(im.getpixel((0, 0)), (0, 0, 200))

    def test_same_named_inputs_of_other_types(self):
        # IMG_1.png and IMG_1.bmp converted to JPEG: both written, the second numbered.
        with tempfile.TemporaryDirectory() as folder:
            os.makedirs(os.path.join(folder, "in"))
            Image.new("RGB", (8, 8), (250, 0, 0)).save(os.path.join(folder, "in", "IMG_1.png"))
            Image.new("RGB", (8, 8), (0, 0, 250)).save(os.path.join(folder, "in", "IMG_1.bmp"))
            p = subprocess.run([BATCH, "--verbose", "-t", "JPG", "-o", "out", "in/IMG_1.png",
                                "in/IMG_1.bmp"], cwd=folder, stdin=subprocess.DEVNULL,
                               capture_output=True, env=dict(os.environ, XDG_CONFIG_HOME=folder))
            self.assertEqual(p.returncode, 0, p.stderr)
            self.assertEqual(p.stdout.decode(),
                             "in/IMG_1.png -> out/IMG_1.jpg\nin/IMG_1.bmp -> out/IMG_1-2.jpg\n")
            self.assertIn(b"2 written", p.stderr)
            for name, red in (("IMG_1.jpg", True), ("IMG_1-2.jpg", False)):
                with Image.open(os.path.join(folder, "out", name)) as im:
                    r, g, b = im.convert("RGB").getpixel((4, 4))
                    self.assertEqual(r > b, red, name)

    def test_numbers_follow_a_separator(self):
        # a1.png present: a1.bmp gives a1-1.png and a11.bmp gives a11.png, never a111.png.
        with tempfile.TemporaryDirectory() as folder:
            os.makedirs(os.path.join(folder, "in"))
            os.makedirs(os.path.join(folder, "out"))
            Image.new("RGB", (2, 2), (1, 1, 1)).save(os.path.join(folder, "out", "a1.png"))
            Image.new("RGB", (3, 3), (200, 0, 0)).save(os.path.join(folder, "in", "a1.bmp"))
            Image.new("RGB", (4, 4), (0, 200, 0)).save(os.path.join(folder, "in", "a11.bmp"))
            p = subprocess.run([BATCH, "--when-exists", "number", "-t", "PNG", "-o", "out",
                                "in/a1.bmp", "in/a11.bmp"], cwd=folder,
                               stdin=subprocess.DEVNULL, capture_output=True,
                               env=dict(os.environ, XDG_CONFIG_HOME=folder))
            self.assertEqual(p.returncode, 0, p.stderr)
            sizes = {}
            for name in sorted(os.listdir(os.path.join(folder, "out"))):
                with Image.open(os.path.join(folder, "out", name)) as im:
                    sizes[name] = im.size[0]
            self.assertEqual(sizes, {"a1.png": 2, "a1-1.png": 3, "a11.png": 4})


class ConcurrentRuns(unittest.TestCase):
    """Three runs into one folder at once, each of 200 inputs named x.bmp: "number" keeps all
    600 pictures, "skip" exactly one file per name; none replaces a file of another."""

    def test_two_writers_lose_nothing(self):
        for policy, expected in (("number", 600), ("skip", 200)):
            with self.subTest(policy=policy), tempfile.TemporaryDirectory() as folder:
                src = os.path.join(folder, "x.bmp")
                Image.new("RGB", (16, 16), (10, 20, 30)).save(src)
                inputs = []
                for i in range(200):
                    os.makedirs(os.path.join(folder, "in", str(i)))
                    inputs.append(os.path.join(folder, "in", str(i), "x.bmp"))
                    os.symlink(src, inputs[-1])
                out = os.path.join(folder, "out")
                runs = [subprocess.Popen(
                    [BATCH, "-q", "-j", "4", "--when-exists", policy, "-t", "PNG", "-o", out,
                     *inputs], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                    stderr=subprocess.PIPE, env=dict(os.environ, XDG_CONFIG_HOME=folder))
                    for _ in range(3)]
                errors = [p.communicate()[1] for p in runs]
                self.assertEqual([p.returncode for p in runs], [0, 0, 0], errors)
                names = os.listdir(out)
                self.assertEqual(len(names), expected, sorted(names))
                for name in names:
                    self.assertRegex(name, r"^x(-\d+)*\.png$")
                    with Image.open(os.path.join(out, name)) as im:
                        self.assertEqual(im.size, (16, 16))


if __name__ == "__main__":
    BATCH = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)
