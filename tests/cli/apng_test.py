#!/usr/bin/env python3
"""Animated PNG written by tessaly-batch: an animated GIF converted to PNG with a resize and with
a rotate keeps its frame count, delays and loop count as Pillow and ffprobe read them, and every
frame shows what a conversion of that one frame (--frame N) gives; an animated PNG written by
another program (ffmpeg) converts to GIF and to PNG frame for frame; a still picture stays a
still PNG.

Usage: apng_test.py PATH_TO_TESSALY_BATCH
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import frames_test as ft  # noqa: E402  (the six-frame GIF, frames as Pillow composes them)
import written_files_test as wf  # noqa: E402  (the runner)

FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "image", "fixtures",
                       "apng", "ffmpeg-moving.png")


def chunks(path):
    """The chunk types of a PNG file, in order."""
    with open(path, "rb") as f:
        data = f.read()
    out, at = [], 8
    while at + 8 <= len(data):
        n = int.from_bytes(data[at:at + 4], "big")
        out.append(data[at + 4:at + 8].decode("latin-1"))
        at += 12 + n
    return out


def ffprobe_frames(path):
    """ffprobe's count of decoded frames, or None without ffprobe."""
    if not shutil.which("ffprobe"):
        return None
    r = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                        "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path],
                       capture_output=True, text=True, check=True)
    return int(r.stdout.strip())


class AnimatedPng(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.b = wf.Batch(self.tmp.name)
        self.src = self.b.path("anim.gif")
        ft.animation(self.src)

    def tearDown(self):
        self.tmp.cleanup()

    def test_gif_to_png_keeps_frames_delays_loops_under_resize_and_rotate(self):
        for name, effect in (("resize", ["--effect", "resize:mode=percent,width=50,height=50"]),
                             ("rotate", ["--effect", "rotate:degrees=30"])):
            with self.subTest(effect=name):
                (out,) = self.b.convert([self.src], "PNG", *effect)
                self.assertEqual(chunks(out).count("fcTL"), 6)
                with Image.open(out) as im:
                    self.assertEqual(im.n_frames, 6)
                    # The GIF plays three times (loop extension 2): num_plays 3.
                    self.assertEqual(im.info.get("loop"), 3)
                    delays = []
                    for i in range(im.n_frames):
                        im.seek(i)
                        delays.append(round(im.info["duration"]))
                        self.assertEqual(im.info.get("disposal"), 0)
                    self.assertEqual(delays, ft.DELAYS)
                counted = ffprobe_frames(out)
                if counted is not None:
                    self.assertEqual(counted, 6)
                frames = ft.rgba_frames(out)
                for i in range(6):
                    (ref,) = self.b.convert([self.src], "PNG", "--frame", str(i), *effect)
                    self.assertEqual(frames[i], ft.rgba_frames(ref)[0], f"frame {i}")

    def test_file_from_another_program_converts_frame_for_frame(self):
        with Image.open(FIXTURE) as im:
            self.assertEqual(im.n_frames, 6)
        source = ft.rgba_frames(FIXTURE)
        (png,) = self.b.convert([FIXTURE], "PNG")
        self.assertEqual(ft.rgba_frames(png), source)
        # Its 6 frames of few colours go out as one palette, smaller than ffmpeg's RGBA.
        self.assertIn("PLTE", chunks(png))
        self.assertLess(os.path.getsize(png), os.path.getsize(FIXTURE))
        # GIF keeps every frame; its transparency is on or off, so the disc's soft edge is not
        # compared, only the pixels the source shows opaque.
        (gif,) = self.b.convert([FIXTURE], "GIF")
        frames = ft.rgba_frames(gif)
        self.assertEqual(len(frames), 6)
        for i in range(6):
            opaque = [k for k, p in enumerate(source[i]) if p[3] == 255]
            self.assertGreater(len(opaque), 500)
            self.assertEqual([frames[i][k] for k in opaque], [source[i][k] for k in opaque],
                             f"frame {i}")
        for out in (png, gif):
            with Image.open(out) as im:
                self.assertEqual(im.info.get("loop"), 0)
                im.seek(3)
                self.assertEqual(round(im.info["duration"]), 100)

    def test_one_frame_of_an_animation_and_a_still_picture_stay_still(self):
        (first,) = self.b.convert([FIXTURE], "PNG", "--frames", "first")
        self.assertNotIn("acTL", chunks(first))
        self.assertEqual(ft.rgba_frames(first), ft.rgba_frames(FIXTURE)[:1])
        still = self.b.path("still.png")
        wf.photo().save(still)
        (out,) = self.b.convert([still], "PNG", "--effect", "resize:mode=percent,width=50,height=50")
        self.assertNotIn("acTL", chunks(out))
        # --frame beyond a still picture's only frame is an error that names the file.
        r = self.b.run("-t", "PNG", "-o", self.b.path("beyond"), "--frame", "1", still, expect=1)
        self.assertIn("still.png", r.stderr)
        self.assertIn("PNG frame not found", r.stderr)


if __name__ == "__main__":
    wf.BATCH = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)
