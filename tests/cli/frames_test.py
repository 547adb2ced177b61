#!/usr/bin/env python3
"""Animations and pages kept whole: an animated GIF converted to GIF (and the other types that
hold frames) with a resize and with a rotate keeps its frame count, delays and loop count as
Pillow and the format's own tools read them, and every frame shows what a conversion of that
one frame (--frame N) gives; one-frame types take the first frame with a warning, or write
every frame with --split-frames.

Usage: frames_test.py PATH_TO_TESSALY_BATCH
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from PIL import Image, ImageDraw

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import written_files_test as wf  # noqa: E402  (the runner)

DELAYS = [80, 120, 40, 200, 60, 100]


def animation(path, size=(40, 28)):
    """Six frames: a still background with a band of colours and a square that moves, each
    frame with its own delay, played three times (loop extension 2)."""
    frames = []
    for i in range(len(DELAYS)):
        im = Image.new("RGB", size, (235, 235, 220))
        d = ImageDraw.Draw(im)
        for x in range(0, size[0], 4):
            d.rectangle([x, size[1] - 6, x + 3, size[1] - 1], fill=((x * 6) % 256, 90, 200 - x * 4))
        d.rectangle([3 + i * 5, 4, 11 + i * 5, 12], fill=(200, 30 + i * 30, 40))
        frames.append(im)
    frames[0].save(path, save_all=True, append_images=frames[1:], duration=DELAYS, loop=2)


def rgba_frames(path):
    """Every frame as Pillow composes it, see-through pixels all zero."""
    out = []
    with Image.open(path) as im:
        for i in range(getattr(im, "n_frames", 1)):
            im.seek(i)
            out.append(clean(im.convert("RGBA")))
    return out


def clean(im):
    return [(0, 0, 0, 0) if p[3] == 0 else p for p in im.getdata()]


def gif_info(path):
    return subprocess.run(["gifsicle", "--info", path], capture_output=True, text=True,
                          check=True).stdout


class Frames(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.b = wf.Batch(self.tmp.name)
        self.src = self.b.path("anim.gif")
        animation(self.src)

    def tearDown(self):
        self.tmp.cleanup()

    def one_frame(self, i, out_type, effect):
        """Frame i converted alone, as the reference for frame i of the animation."""
        (path,) = self.b.convert([self.src], out_type, "--frame", str(i), *effect)
        return path

    def test_gif_to_gif_keeps_frames_delays_loops_under_resize_and_rotate(self):
        for name, effect, size in (
                ("resize", ["--effect", "resize:mode=percent,width=50,height=50"], (20, 14)),
                ("rotate", ["--effect", "rotate:degrees=30"], None),
                ("none", [], (40, 28))):
            with self.subTest(effect=name):
                (out,) = self.b.convert([self.src], "GIF", *effect)
                with Image.open(out) as im:
                    self.assertEqual(im.n_frames, 6)
                    self.assertEqual(im.info.get("loop"), 2)
                    if size:
                        self.assertEqual(im.size, size)
                    delays = []
                    for i in range(im.n_frames):
                        im.seek(i)
                        delays.append(im.info["duration"])
                    self.assertEqual(delays, DELAYS)
                    width, height = im.size
                info = gif_info(out)
                self.assertIn("6 images", info)
                self.assertIn("loop count 2", info)
                frames = rgba_frames(out)
                for i in range(6):
                    ref = rgba_frames(self.one_frame(i, "GIF", effect))[0]
                    self.assertEqual(frames[i], ref, f"frame {i}")
                # Later frames of the still background are stored as their changed rectangles.
                if name == "none":
                    rects = [line for line in info.splitlines() if "+ image #" in line]
                    self.assertEqual(len(rects), 6)
                    self.assertIn(f"{width}x{height}", rects[0])
                    self.assertTrue(all(f"{width}x{height}" not in r for r in rects[1:]), rects)

    def test_disposals_of_a_file_from_another_program_compose_as_pillow_does(self):
        src = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "image", "fixtures",
                           "gif", "gif-frames-disposals.gif")
        (out,) = self.b.convert([src], "GIF")
        self.assertEqual(rgba_frames(out), rgba_frames(src))

    def test_one_frame_types_take_the_first_frame_and_say_so(self):
        for out_type in ("BMP", "JPG"):
            with self.subTest(type=out_type):
                out = self.b.path("one-" + out_type)
                r = self.b.run("-t", out_type, "-o", out, self.src)
                self.assertIn(f"anim.gif: 6 frames; {out_type} holds one: first frame written",
                              r.stderr)
                self.assertEqual(r.stderr.count("frames;"), 1)
                self.assertEqual(os.listdir(out), ["anim." + out_type.lower()])
                # Asked for the first frame, or one frame, nothing is said.
                for choice in (["--frames", "first"], ["--frame", "2"]):
                    r = self.b.run("-t", out_type, "-o", self.b.path("quiet"), *choice, self.src)
                    self.assertNotIn("frames;", r.stderr)

    def test_split_frames_writes_every_frame_numbered(self):
        for out_type, ext in (("PNG", "png"), ("JPG", "jpg")):
            with self.subTest(type=out_type):
                names = self.b.convert([self.src], out_type, "--split-frames",
                                       "--effect", "resize:mode=percent,width=50,height=50")
                self.assertEqual([os.path.basename(n) for n in names],
                                 sorted(f"anim-{i}.{ext}" for i in range(1, 7)))
                if out_type == "PNG":
                    for i in range(6):
                        ref = self.one_frame(i, "PNG", ["--effect",
                                                        "resize:mode=percent,width=50,height=50"])
                        with Image.open(self.b.path(os.path.join(
                                os.path.dirname(names[0]), f"anim-{i + 1}.png"))) as a, \
                                Image.open(ref) as b:
                            self.assertEqual(clean(a.convert("RGBA")), clean(b.convert("RGBA")))

    def test_frames_option_keeps_the_first_n(self):
        (out,) = self.b.convert([self.src], "GIF", "--frames", "3")
        with Image.open(out) as im:
            self.assertEqual(im.n_frames, 3)
        (out,) = self.b.convert([self.src], "GIF", "--frames", "first")
        with Image.open(out) as im:
            self.assertEqual(getattr(im, "n_frames", 1), 1)
        for bad in ("none", "0", "-2", "2x"):
            r = self.b.run("-t", "GIF", "-o", self.b.path("bad"), "--frames", bad, self.src,
                           expect=2)
            self.assertIn("--frames", r.stderr)


if __name__ == "__main__":
    wf.BATCH = os.path.abspath(sys.argv.pop(1))
    if not shutil.which("gifsicle"):
        sys.exit("gifsicle is missing: run scripts/install-deps.sh")
    unittest.main(verbosity=1)
