#!/usr/bin/env python3
"""tessaly-batch --estimate-size prints, for each output, the size the real run's file has:
a JPEG, a palette GIF and a PNG with alpha, to several output types with non-default settings,
as plain outputs, one join and one animation; the listing names the real run's outputs and
nothing is created.

Usage: estimate_size_test.py PATH_TO_TESSALY_BATCH
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

BATCH = None
CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "shared",
                      "corpus")
INPUTS = ["jpeg/derived_hopper_exif_cm.jpg",          # a photograph with EXIF
          "gif/local_cscope-world2.gif",              # 8 colours with a transparent index
          "png/local_python3.12-idle-idle_32.png"]    # RGBA
LINE = re.compile(r"^(.*) -> (.*) \((\d+) bytes\)$")


def run(folder, args):
    p = subprocess.run([BATCH, *args], cwd=folder, stdin=subprocess.DEVNULL,
                       capture_output=True, env=dict(os.environ, XDG_CONFIG_HOME=folder))
    return p.returncode, p.stdout.decode(), p.stderr.decode()


class EstimateSize(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        os.makedirs(os.path.join(self.folder, "in"))
        self.inputs = []
        for i, name in enumerate(INPUTS):
            # A blank in one name: the listing quotes it as --verbose does.
            target = os.path.join("in", ("my " if i == 2 else "") + os.path.basename(name))
            shutil.copy(os.path.join(CORPUS, name), os.path.join(self.folder, target))
            self.inputs.append(target)

    def tearDown(self):
        shutil.rmtree(self.folder)

    def estimate_then_write(self, args, output):
        """The estimate's lines as {output: size}, checked to create nothing; then the real
        run's --verbose lines, which must be the estimate's without the sizes."""
        code, out, err = run(self.folder, [*args, "--estimate-size", *self.inputs])
        self.assertEqual(code, 0, err)
        self.assertFalse(os.path.exists(os.path.join(self.folder, output)), "dry run wrote")
        sizes, plain = {}, []
        for line in out.splitlines():
            m = LINE.match(line)
            self.assertIsNotNone(m, line)
            plain.append(m.group(1) + " -> " + m.group(2))
            sizes.setdefault(m.group(2), set()).add(int(m.group(3)))
        code, real, err = run(self.folder, [*args, "--verbose", *self.inputs])
        self.assertEqual(code, 0, err)
        self.assertEqual(real.splitlines(), plain)
        return sizes

    def test_plain_outputs(self):
        cases = {"PNG": [], "JPG": ["--quality", "60", "--effect", "Resize:mode=x,width=50"],
                 "GIF": [], "BMP": [], "TIF": [], "WEBP": ["--quality", "40"]}
        for kind, extra in cases.items():
            with self.subTest(kind=kind):
                shutil.rmtree(os.path.join(self.folder, "out"), ignore_errors=True)
                sizes = self.estimate_then_write(["-t", kind, "-o", "out", *extra], "out")
                self.assertEqual(len(sizes), 3)
                self.assertIn("'in/my local_python3.12-idle-idle_32.png'",
                              run(self.folder, ["-t", kind, "-o", "out", "--when-exists",
                                                "overwrite", "--estimate-size",
                                                *self.inputs])[1])
                for shown, size in sizes.items():
                    path = os.path.join(self.folder, shown.strip("'"))
                    self.assertEqual(size, {os.path.getsize(path)}, shown)

    def test_join_and_animation(self):
        for join, output in (("horizontal", "sheet.png"), ("gif", "anim.gif")):
            with self.subTest(join=join):
                sizes = self.estimate_then_write(["--join", join, "-o", output], output)
                # Every input is listed with the one output and its one size.
                self.assertEqual(list(sizes), [output])
                self.assertEqual(sizes[output],
                                 {os.path.getsize(os.path.join(self.folder, output))})


if __name__ == "__main__":
    BATCH = os.path.abspath(sys.argv.pop(1))
    unittest.main()
