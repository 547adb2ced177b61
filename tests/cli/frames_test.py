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

    def test_gif_to_webp_and_tiff_keep_every_frame_under_resize_and_rotate(self):
        effects = (("resize", ["--effect", "resize:mode=percent,width=50,height=50"]),
                   ("rotate", ["--effect", "rotate:degrees=30"]))
        for out_type, extra in (("WEBP", ["--webp-lossless"]), ("TIF", [])):
            for name, effect in effects:
                with self.subTest(type=out_type, effect=name):
                    (out,) = self.b.convert([self.src], out_type, *extra, *effect)
                    frames = rgba_frames(out)
                    self.assertEqual(len(frames), 6)
                    for i in range(6):
                        ref = self.one_frame(i, out_type, extra + effect)
                        self.assertEqual(frames[i], rgba_frames(ref)[0], f"frame {i}")
                    if out_type == "WEBP":
                        info = subprocess.run(["webpmux", "-info", out], capture_output=True,
                                              text=True, check=True).stdout
                        self.assertIn("Number of frames: 6", info)
                        self.assertIn("Loop Count : 3", info)
                        rows = [line.split() for line in info.splitlines()
                                if line.strip()[:1].isdigit() and ":" in line.split()[0]]
                        self.assertEqual([int(r[6]) for r in rows], DELAYS)
                    else:
                        info = subprocess.run(["tiffinfo", out], capture_output=True, text=True,
                                              check=True).stdout
                        self.assertEqual(info.count("TIFF Directory at offset"), 6)

    def test_lossy_webp_animation_is_close_to_each_frame(self):
        (out,) = self.b.convert([self.src], "WEBP", "--quality", "90")
        frames = rgba_frames(out)
        self.assertEqual(len(frames), 6)
        for i in range(6):
            ref = rgba_frames(self.one_frame(i, "PNG", []))[0]
            diff = sum(abs(a - b) for p, q in zip(frames[i], ref) for a, b in zip(p, q))
            self.assertLess(diff / len(ref) / 4, 4, f"frame {i}")

    def test_pages_and_frames_round_trip_between_tiff_webp_and_gif(self):
        (tif,) = self.b.convert([self.src], "TIF")
        (webp,) = self.b.convert([tif], "WEBP", "--webp-lossless")
        (gif,) = self.b.convert([webp], "GIF")
        self.assertEqual(rgba_frames(gif), rgba_frames(self.src))
        r = self.b.run("-t", "BMP", "-o", self.b.path("pages"), tif)
        self.assertIn("anim.tif: 6 frames; BMP holds one: first frame written", r.stderr)

    def test_animated_webp_from_another_program_reads_every_frame(self):
        made = self.b.path("made.webp")
        subprocess.run(["gif2webp", "-quiet", self.src, "-o", made], check=True)
        (gif,) = self.b.convert([made], "GIF")
        self.assertEqual(rgba_frames(gif), rgba_frames(self.src))
        with Image.open(gif) as im:
            durations = []
            for i in range(im.n_frames):
                im.seek(i)
                durations.append(im.info["duration"])
        self.assertEqual(durations, DELAYS)
        # --frame N reads frame N alone, as before.
        (one,) = self.b.convert([made], "PNG", "--frame", "4")
        self.assertEqual(rgba_frames(one), [rgba_frames(self.src)[4]])

    def test_joins_take_the_first_frame_of_an_animated_input_and_say_so(self):
        still = self.b.path("still.png")
        Image.new("RGB", (40, 28), (10, 120, 10)).save(still)
        first = rgba_frames(self.src)[0]
        for join, out_name, note in (("horizontal", "joined.png", "the join takes the first"),
                                     ("gif", "joined.gif", "the animation takes the first")):
            with self.subTest(join=join):
                out = self.b.path(out_name)
                r = self.b.run("--join", join, "-o", out, self.src, still)
                self.assertIn(f"anim.gif: 6 frames; {note}", r.stderr)
                self.assertNotIn("still.png: warning", r.stderr)
                frames = rgba_frames(out)
                if join == "gif":
                    # Many inputs, one animation: a frame for each input.
                    self.assertEqual(len(frames), 2)
                    self.assertEqual(frames[0], first)
                else:
                    self.assertEqual(len(frames), 1)
                    with Image.open(out) as im:
                        left = clean(im.convert("RGBA").crop((0, 0, 40, 28)))
                    self.assertEqual(left, first)


if __name__ == "__main__":
    wf.BATCH = os.path.abspath(sys.argv.pop(1))
    for needed in ("gifsicle", "gif2webp", "webpmux", "tiffinfo"):
        if not shutil.which(needed):
            sys.exit(needed + " is missing: run scripts/install-deps.sh")
    unittest.main(verbosity=1)
