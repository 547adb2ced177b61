#!/usr/bin/env python3
"""What tessaly-batch writes, read back from the written files by independent readers.

Defaults and options are checked on the file a user gets, not on the settings record: the JPEG
quantization tables against the standard scaling of the quality, the TIFF compression tag, the
GIF data coding (decoded here from the LZW code stream), transparency as another decoder sees it,
the frame read from a multi-frame input, EXIF orientation, and resolution where rounding shows.
Inputs are made with Pillow; Pillow and the byte parsers below are the readers.

Usage: written_files_test.py PATH_TO_TESSALY_BATCH
"""
import io
import os
import struct
import subprocess
import sys
import tempfile
import unittest

from PIL import Image, ImageOps

BATCH = None

# The standard luminance and chrominance tables in natural order, which a JPEG quality scales.
LUMA = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57,
        69, 56, 14, 17, 22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64,
        81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
CHROMA = [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
          99, 99, 47, 66, 99, 99, 99, 99, 99, 99] + [99] * 32
ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34,
          27, 20, 13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44,
          51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63]


def scaled_table(base, quality):
    """The table a quality gives: 5000/q below 50, 200 - 2q from 50, in percent, at least 1."""
    quality = max(1, min(100, quality))
    scale = 5000 // quality if quality < 50 else 200 - 2 * quality
    return [min(32767, max(1, (b * scale + 50) // 100)) for b in base]


def jpeg_tables(data):
    """The quantization tables of a JPEG file, by table id, in natural order."""
    tables, pos = {}, 2
    while pos + 4 <= len(data):
        marker, length = data[pos + 1], struct.unpack(">H", data[pos + 2:pos + 4])[0]
        if marker == 0xDA:
            break
        if marker == 0xDB:
            seg, i = data[pos + 4:pos + 2 + length], 0
            while i < len(seg):
                precision, tid = seg[i] >> 4, seg[i] & 15
                size = 128 if precision else 64
                raw = seg[i + 1:i + 1 + size]
                vals = (struct.unpack(">64H", raw) if precision else list(raw))
                natural = [0] * 64
                for k, v in enumerate(vals):
                    natural[ZIGZAG[k]] = v
                tables[tid] = natural
                i += 1 + size
        pos += 2 + length
    return tables


def jfif_density(data):
    """(unit, x density, y density) of the JFIF APP0 segment."""
    assert data[2:4] == b"\xff\xe0" and data[6:11] == b"JFIF\0", "no JFIF segment first"
    return data[13], struct.unpack(">H", data[14:16])[0], struct.unpack(">H", data[16:18])[0]


def tiff_tags(data):
    """The first directory's tags of a TIFF file: tag -> first value (rationals as floats)."""
    endian = "<" if data[:2] == b"II" else ">"
    offset = struct.unpack(endian + "I", data[4:8])[0]
    count = struct.unpack(endian + "H", data[offset:offset + 2])[0]
    tags = {}
    for n in range(count):
        e = data[offset + 2 + 12 * n:offset + 14 + 12 * n]
        tag, typ, n_values = struct.unpack(endian + "HHI", e[:8])
        if typ == 3:
            # Up to two shorts sit in the entry itself, more at the offset it holds.
            at = (offset + 10 + 12 * n if n_values <= 2
                  else struct.unpack(endian + "I", e[8:12])[0])
            value = struct.unpack(endian + "H", data[at:at + 2])[0]
        elif typ == 4:
            value = struct.unpack(endian + "I", e[8:12])[0]
        elif typ == 5:
            at = struct.unpack(endian + "I", e[8:12])[0]
            num, den = struct.unpack(endian + "II", data[at:at + 8])
            value = num / den if den else 0.0
        else:
            value = None
        tags[tag] = value
    return tags


def png_phys(data):
    """(x pixels per unit, y pixels per unit, unit) of a PNG's pHYs chunk, or None."""
    pos = 8
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"pHYs":
            return struct.unpack(">IIB", data[pos + 8:pos + 17])
        pos += 12 + length
    return None


def gif_timing(data):
    """(loop value of the NETSCAPE2.0 extension or None, [(delay, disposal) of each frame's
    graphic control extension]) of a GIF file."""
    flags = data[10]
    pos = 13 + (3 * (2 << (flags & 7)) if flags & 0x80 else 0)
    loop, frames = None, []
    while pos < len(data) and data[pos] != 0x3B:
        if data[pos] == 0x21:
            label, start = data[pos + 1], pos + 2
            if label == 0xF9:
                frames.append((struct.unpack("<H", data[start + 2:start + 4])[0],
                               (data[start + 1] >> 2) & 7))
            elif label == 0xFF and data[start + 1:start + 12] == b"NETSCAPE2.0":
                sub = start + 1 + data[start]
                assert data[sub] == 3 and data[sub + 1] == 1, "not a looping sub-block"
                loop = struct.unpack("<H", data[sub + 2:sub + 4])[0]
            pos = start
        elif data[pos] == 0x2C:
            iflags = data[pos + 9]
            pos += 10 + (3 * (2 << (iflags & 7)) if iflags & 0x80 else 0) + 1
        else:
            raise AssertionError(f"unexpected block {data[pos]:#x}")
        while data[pos]:
            pos += data[pos] + 1
        pos += 1
    return loop, frames


def gif_code_strings(data):
    """Decodes the first image's LZW data: the list of (code, string) pairs that are not clear or
    end codes, where string is the tuple of indices the code stands for."""
    flags = data[10]
    pos = 13 + (3 * (2 << (flags & 7)) if flags & 0x80 else 0)
    while data[pos] != 0x2C:  # skip extensions up to the image descriptor
        assert data[pos] == 0x21, "unexpected block"
        pos += 2
        while data[pos]:
            pos += data[pos] + 1
        pos += 1
    iflags = data[pos + 9]
    pos += 10 + (3 * (2 << (iflags & 7)) if iflags & 0x80 else 0)
    min_size = data[pos]
    pos += 1
    stream = bytearray()
    while data[pos]:
        stream += data[pos + 1:pos + 1 + data[pos]]
        pos += data[pos] + 1
    clear, end = 1 << min_size, (1 << min_size) + 1
    bits = int.from_bytes(stream, "little")
    nbits, at = len(stream) * 8, 0
    width, table, prev, out = min_size + 1, None, None, []

    def reset():
        return {i: (i,) for i in range(clear)}

    table = reset()
    while at + width <= nbits:
        code = (bits >> at) & ((1 << width) - 1)
        at += width
        if code == clear:
            table, width, prev = reset(), min_size + 1, None
            continue
        if code == end:
            break
        if code in table:
            string = table[code]
            if prev is not None:
                table[len(table) + 2] = prev + (string[0],)
        else:
            string = prev + (prev[0],)
            table[len(table) + 2] = string
        out.append((code, string))
        prev = string
        if len(table) + 2 >= (1 << width) and width < 12:
            width += 1
    return clear, out


def reg_values(path):
    """The values of a registry export file by name: ints for dword, str for text, bytes for
    hex."""
    values = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line.startswith('"'):
                continue
            name, _, data = line[1:].partition('"=')
            if data.startswith("dword:"):
                values[name] = struct.unpack("<i", struct.pack("<I", int(data[6:], 16)))[0]
            elif data.startswith("hex:"):
                values[name] = bytes(int(b, 16) for b in data[4:].split(","))
            else:
                values[name] = data[1:-1]
    return values


WHITE, BLACK = bytes([255, 255, 255, 0]), bytes([0, 0, 0, 0])
EFFECT_NAMES = ["Resize", "Flip", "Mirror", "Bpp", "Rotate", "Crop", "Thumbnail", "AddText",
                "Repair", "AdjustRgb", "Gamma", "Median", "Dilate", "Erode", "Light", "Colorize",
                "Threshold", "Negative", "Grayscale", "Dither", "Sharpen", "Watermark", "Canvas",
                "AutoLevels", "Normalize", "Blur", "Trim"]
# The stored-defaults file of tessaly-batch given nothing: every value under its fixed name (the
# misspelt "Roate" ones included) at its factory value, but TIF compression LZW (5).
FACTORY_STORED = {
    "OutputType": 0, "OutputDirectory": "", "JoinType": 0, "ImagesPerRow": 1, "Inline": 1,
    "IncludeSubfolders": 0, "CopyFolderStructure": 0, "WhenEncounterName": 0,
    "GifFrameTime": 100, "GifLoops": 0, "LoopForever": 1, "ImageQuality": 75,
    "GifCompression": 0, "TifCompression": 5, "WebpLossless": 0, "UseTrans": 0,
    "TransColor": WHITE, "ExactDecode": 0, "AutoOrient": 0, "KeepDates": 0,
    "JpegProgressive": 0, "JpegOptimize": 0,
    "JpegSubsampling": 0,
    "PngLevel": 6, "PngPalette": 0, "WebpMethod": 4, "WebpNearLossless": 100, "AvifSpeed": 6,
    "AvifChroma": 0, "AvifDepth": 0, "AvifLossless": 0, "HeicSpeed": 3, "HeicChroma": 0,
    "HeicDepth": 0, "JxlEffort": 7, "JxlLossless": 0, "MaxSize": 0, "RawPreview": 0,
    "JoinOrder": 0, "BackgroundColor": WHITE, "Metadata": 0, "Colour": 0,
    "NameTemplate": "", "CounterStart": 1, "CounterStep": 1, "NextToInput": 0, "KeepFrames": 0,
    "ResizeMethod": 0, "ResizeWidth": 100, "ResizeHeight": 100,
    "ResizeType": 13, "ResizeOverflow": 0, "ResizeDisableAveraging": 0, "ResizeShrinkOnly": 0,
    "ReduceBpp": 0, "RoateDegrees": 90, "RoateOverflowMethod": 0, "RoateMethod": 13,
    "RotateBackgroundColor": WHITE, "RotateKeepOriginalSize": 0, "CropLeft": 0, "CropTop": 0,
    "CropRight": 100, "CropBottom": 100, "ThumbWidth": 100, "ThumbHeight": 100,
    "ThumbColor": WHITE, "TextText": "", "TextPosX": 10, "TextPosY": 10, "TextAlign": 0,
    "TextAddBackground": 0, "TextBorderColor": WHITE, "TextOpacity": 50, "TextRound": 50,
    "TextFontSize": 8, "TextFontName": "MS Sans Serif", "TextFontBold": 0, "TextFontItalic": 0,
    "TextFontUnderline": 0, "TextColor": BLACK, "RepairRadius": 1, "RepairNiterations": 0,
    "RepairColorspace": 0, "PlaceRed": 0, "PlaceGreen": 0, "PlaceBlue": 0, "GammaGamma": 1,
    "GammaGammaText": "1", "MedianRadius": 1, "DilateRadius": 1, "ErodeRadius": 1,
    "LightBrightness": 0, "LightContrast": 0, "ColorizeHue": 0, "ColorizeSat": 0,
    "ThresholdLevel": 100, "ThresholdOptimal": 1,
    "SharpenRadius": 1, "SharpenRadiusText": "1", "SharpenAmount": 100, "SharpenThreshold": 0,
    "SharpenPerChannel": 0, "WatermarkKind": 0, "WatermarkFile": "", "WatermarkText": "",
    "WatermarkFontName": "Sans", "WatermarkFontSize": 24, "WatermarkFontBold": 0,
    "WatermarkColor": WHITE, "WatermarkEdge": 2, "WatermarkAnchor": 8, "WatermarkMargin": 10,
    "WatermarkScale": 0, "WatermarkOpacity": 50, "WatermarkTiled": 0, "CanvasMode": 0,
    "CanvasWidth": 1000, "CanvasHeight": 1000, "CanvasLeft": 10, "CanvasTop": 10,
    "CanvasRight": 10, "CanvasBottom": 10, "CanvasAnchor": 4, "CanvasColor": WHITE,
    "CanvasTransparent": 0, "AutoLevelsBlack": 5, "AutoLevelsWhite": 5,
    "AutoLevelsPerChannel": 1, "NormalizePerChannel": 0, "BlurRadius": 2, "BlurRadiusText": "2",
    "TrimTolerance": 10,
    **{"Place" + name: row for row, name in enumerate(EFFECT_NAMES)},
    **{"Do" + name: 0 for name in EFFECT_NAMES},
}


class Batch:
    def __init__(self, folder):
        self.folder = folder

    def path(self, name):
        return os.path.join(self.folder, name)

    def run(self, *args, expect=0, flags=("-q", "-y")):
        env = dict(os.environ, XDG_CONFIG_HOME=self.folder)
        r = subprocess.run([BATCH, *flags, *args], cwd=self.folder, env=env,
                           stdin=subprocess.DEVNULL, capture_output=True, text=True)
        if r.returncode != expect:
            raise AssertionError(f"exit {r.returncode}: {r.stderr}")
        return r

    def convert(self, inputs, out_type, *options):
        out = self.path("out-" + out_type.lower() + str(len(os.listdir(self.folder))))
        self.run("-t", out_type, "-o", out, *options, *inputs)
        names = sorted(os.listdir(out))
        return [os.path.join(out, n) for n in names]


def photo(width=64, height=48):
    """A smooth picture with detail in every channel."""
    im = Image.new("RGB", (width, height))
    im.putdata([((x * 255) // width, (y * 255) // height, ((x * y) * 7) & 255)
                for y in range(height) for x in range(width)])
    return im


def read(path):
    with open(path, "rb") as f:
        return f.read()


class WrittenFiles(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.b = Batch(self.tmp.name)
        self.photo = self.b.path("photo.bmp")
        photo().save(self.photo)

    def tearDown(self):
        self.tmp.cleanup()

    def test_jpeg_quality_scales_the_standard_tables(self):
        # The default is 75; JPE writes the same codec; a quality given is what the file carries.
        for out_type, options, quality in [("JPG", [], 75), ("JPE", [], 75),
                                           ("JPG", ["--quality", "90"], 90),
                                           ("JPG", ["--quality", "20"], 20)]:
            with self.subTest(out_type=out_type, quality=quality):
                (out,) = self.b.convert([self.photo], out_type, *options)
                tables = jpeg_tables(read(out))
                self.assertEqual(tables[0], scaled_table(LUMA, quality))
                self.assertEqual(tables[1], scaled_table(CHROMA, quality))

    def test_tif_compression_tag(self):
        # The command line starts at LZW (the factory FAX3 would make a photograph a 1-bit fax);
        # each choice writes its own compression code, and the fax codings are 1 bit deep.
        cases = [([], 5, 8), (["--tif-compression", "none"], 1, 8),
                 (["--tif-compression", "lzw"], 5, 8), (["--tif-compression", "jpeg"], 7, 8),
                 (["--tif-compression", "rle"], 2, 1), (["--tif-compression", "fax3"], 3, 1),
                 (["--tif-compression", "fax4"], 4, 1), (["--tif-compression", "default"], 7, 8)]
        for options, code, bits in cases:
            with self.subTest(options=options):
                (out,) = self.b.convert([self.photo], "TIF", *options)
                tags = tiff_tags(read(out))
                self.assertEqual(tags[259], code)
                self.assertEqual(tags[258], bits)
                Image.open(out).load()  # another reader decodes it

    def test_tif_default_compression_follows_depth(self):
        # "default" picks by depth: LZW for 8 bits, Group 4 for a black-and-white 1 bit. Two
        # other colours at 1 bit (the BPP effect's own pair) keep them in a palette, with LZW.
        for effect, code, bits in [("bpp:bits=8", 5, 8), ("dither", 4, 1), ("bpp:bits=1", 5, 4)]:
            with self.subTest(effect=effect):
                (out,) = self.b.convert([self.photo], "TIF", "--tif-compression", "default",
                                        "--effect", effect)
                tags = tiff_tags(read(out))
                self.assertEqual(tags[259], code)
                self.assertEqual(tags[258], bits)

    def test_gif_data_coding(self):
        # LZW uses codes beyond the literals; None uses literals only; RLE uses longer codes only
        # for runs of one index. All three decode to the same picture.
        src = self.b.path("bands.bmp")
        im = Image.new("RGB", (40, 20))
        im.putdata([((x // 5) * 30 % 256, (y // 4) * 60 % 256, 90) for y in range(20)
                    for x in range(40)])
        im.save(src)
        pixels = {}
        for name in ["default", "lzw", "none", "rle"]:
            with self.subTest(coding=name):
                options = [] if name == "default" else ["--gif-compression", name]
                (out,) = self.b.convert([src], "GIF", *options)
                clear, codes = gif_code_strings(read(out))
                longer = [s for c, s in codes if c > clear + 1]
                if name == "none":
                    self.assertEqual(longer, [])
                elif name == "rle":
                    self.assertTrue(longer)
                    self.assertTrue(all(len(set(s)) == 1 for s in longer))
                else:  # LZW, which is also the default
                    self.assertTrue(any(len(set(s)) > 1 for s in longer))
                pixels[name] = list(Image.open(out).convert("RGB").getdata())
        self.assertEqual(pixels["lzw"], pixels["none"])
        self.assertEqual(pixels["lzw"], pixels["rle"])

    def test_animation_delay_loops_and_disposal(self):
        # The delay is in hundredths of a second on every frame (default 100); the loop value
        # is the number of plays less one, 0 without end (the default, and --gif-loops 0); one
        # play writes no looping extension. Every frame restores to the background.
        srcs = []
        for n, colour in enumerate([(255, 0, 0), (0, 255, 0), (0, 0, 255)]):
            srcs.append(self.b.path(f"f{n}.bmp"))
            Image.new("RGB", (6, 4), colour).save(srcs[-1])
        cases = [([], 100, 0), (["--gif-delay", "25"], 25, 0), (["--gif-loops", "3"], 100, 2),
                 (["--gif-loops", "0"], 100, 0), (["--gif-loops", "1"], 100, None),
                 (["--gif-delay", "40", "--gif-loops", "5"], 40, 4)]
        for n, (options, delay, loop) in enumerate(cases):
            with self.subTest(options=options):
                out = self.b.path(f"anim{n}.gif")
                self.b.run("--join", "gif", "-o", out, *options, *srcs)
                self.assertEqual(gif_timing(read(out)), (loop, [(delay, 2)] * 3))
                with Image.open(out) as im:
                    self.assertEqual(im.n_frames, 3)
                    self.assertEqual(im.info["duration"], delay * 10)

    def test_saved_settings_hold_the_defaults_and_each_option(self):
        saved = self.b.path("factory.reg")
        self.b.run("--save-settings", saved)
        self.assertEqual(reg_values(saved), FACTORY_STORED)
        # Each option and --set lands in its own stored value, and only there.
        cases = [(["-t", "png"], {"OutputType": 9}), (["-t", "wbmp"], {"OutputType": 15}),
                 (["--join", "gif"], {"JoinType": 3, "OutputType": -1}),
                 (["--per-row", "3"], {"ImagesPerRow": 3, "Inline": 0}),
                 (["--per-row", "3", "--inline"], {"ImagesPerRow": 3}),
                 (["--copy-folder-structure"], {"CopyFolderStructure": 1}),
                 (["--when-exists", "overwrite"], {"WhenEncounterName": 1}),
                 (["--when-exists", "number"], {"WhenEncounterName": 2}),
                 (["--gif-delay", "30"], {"GifFrameTime": 30}),
                 (["--gif-loops", "3"], {"GifLoops": 3, "LoopForever": 0}),
                 (["--gif-loops", "0"], {}), (["--quality", "40"], {"ImageQuality": 40}),
                 (["--gif-compression", "rle"], {"GifCompression": 2}),
                 (["--tif-compression", "fax4"], {"TifCompression": 4}),
                 (["--webp-lossless"], {"WebpLossless": 1}), (["--exact"], {"ExactDecode": 1}),
                 (["--auto-orient"], {"AutoOrient": 1}),
                 (["--keep-dates"], {"KeepDates": 1}),
                 (["--join-order", "bottom-up"], {"JoinOrder": 1}),
                 (["--background", "336699"], {"BackgroundColor": bytes([0x33, 0x66, 0x99, 0])}),
                 (["--strip=location"], {"Metadata": 2}),
                 (["--colour", "srgb"], {"Colour": 1}), (["--color", "SRGB"], {"Colour": 1}),
                 (["--set", "Colour=1"], {"Colour": 1}),
                 (["--name", "{n:03}_{name}", "--counter-start", "0", "--counter-step", "5"],
                  {"NameTemplate": "{n:03}_{name}", "CounterStart": 0, "CounterStep": 5}),
                 (["--next-to-input"], {"NextToInput": 1}),
                 (["--frames", "3"], {"KeepFrames": 3}), (["--frames", "first"], {"KeepFrames": 1}),
                 (["--frames", "all"], {}),
                 (["--transparent", "112233"],
                  {"UseTrans": 1, "TransColor": bytes([0x11, 0x22, 0x33, 0])}),
                 (["--effect", "gamma:gamma=2.5"],
                  # Enabled, it moves to row 0 and the rows above its old one move down.
                  {"GammaGamma": 2, "GammaGammaText": "2.5", "DoGamma": 1, "PlaceGamma": 0,
                   **{"Place" + name: row + 1 for row, name in enumerate(EFFECT_NAMES[:10])}}),
                 (["--set", "RoateDegrees=45"], {"RoateDegrees": 45}),
                 (["--set", "gifloops=7"], {"GifLoops": 7}),
                 (["--set", "ThumbColor=102030"], {"ThumbColor": bytes([0x10, 0x20, 0x30, 0])}),
                 (["--set", "TextFontItalic=1"], {"TextFontItalic": 1}),
                 (["--set", "DoMirror=1"], {"DoMirror": 1})]
        for n, (options, changed) in enumerate(cases):
            with self.subTest(options=options):
                path = self.b.path(f"s{n}.reg")
                self.b.run(*options, "--save-settings", path)
                self.assertEqual(reg_values(path), {**FACTORY_STORED, **changed})

    def test_summary_counts_and_exit_status(self):
        # One file converts, one is damaged, one cannot be saved (a folder holds its name), one
        # is there already; files that were there are left as they were.
        folder, out = self.b.path("in"), self.b.path("out")
        os.makedirs(os.path.join(out, "blocked.png"))
        os.makedirs(folder)
        for name in ["good", "blocked", "done"]:
            photo(8, 6).save(os.path.join(folder, name + ".bmp"))
        with open(os.path.join(folder, "bad.bmp"), "wb") as f:
            f.write(b"BM" + bytes(60))
        Image.new("RGB", (2, 2)).save(os.path.join(out, "done.png"))
        done = read(os.path.join(out, "done.png"))
        # The files go in name order: bad, blocked, done, good.
        cases = [(["--when-exists", "skip"], 1, "1 written, 2 failed, 1 skipped, 0 warned"),
                 # No terminal to ask and no -y: the run stops at the existing file.
                 ([], 3, "0 written, 2 failed, 0 skipped, 0 warned"),
                 (["--when-exists", "number", "--quality", "50"], 1,
                  "2 written, 2 failed, 0 skipped, 1 warned"),
                 (["--when-exists", "overwrite"], 1, "2 written, 2 failed, 0 skipped, 0 warned")]
        for options, status, summary in cases:
            with self.subTest(options=options):
                r = self.b.run("-t", "png", "-o", out, *options, folder, expect=status,
                               flags=())
                self.assertEqual(r.stderr.splitlines()[-1], "tessaly-batch: " + summary)
                if "overwrite" not in options:
                    self.assertEqual(read(os.path.join(out, "done.png")), done)
        self.assertIn("in/bad.bmp: Error reading BMP info", r.stderr)
        self.assertEqual(Image.open(os.path.join(out, "good.png")).size, (8, 6))
        self.assertEqual(Image.open(os.path.join(out, "done.png")).size, (8, 6))

    def test_transparent_colour_at_every_depth(self):
        # Pixels of the chosen colour, and only they, come out transparent, whatever the depth
        # the image has when it is saved.
        # Black is the key; the other pixels are white, and red and blue where the depth can
        # hold them (a 1-bit reduction dithers colours into black and white). Blue differs from
        # black in one channel only and stands in both bottom corners, where a search for the
        # key's palette index may start.
        key = [(x + y) % 3 == 1 for y in range(16) for x in range(16)]
        sources = {}
        for colours in ["bw", "bwr"]:
            sources[colours] = self.b.path(f"keyed-{colours}.bmp")
            im = Image.new("RGB", (16, 16), (255, 255, 255))
            for y in range(16):
                for x in range(16):
                    if (x + y) % 3 == 1:
                        im.putpixel((x, y), (0, 0, 0))
                    elif colours == "bwr" and (y >= 12 or x < 8):
                        im.putpixel((x, y), (0, 0, 255) if y >= 12 else (255, 0, 0))
            im.save(sources[colours])
        for out_type in ["GIF", "PNG", "ICO"]:
            for bits in [1, 4, 8, 24]:
                if out_type == "GIF" and bits == 24:
                    continue  # a GIF is at most 8 bits; the 8-bit case covers it
                src = sources["bw" if bits == 1 else "bwr"]
                with self.subTest(type=out_type, bits=bits):
                    (out,) = self.b.convert([src], out_type, "--transparent", "000000",
                                            "--effect", f"bpp:bits={bits}")
                    alpha = [p[3] for p in Image.open(out).convert("RGBA").getdata()]
                    self.assertEqual([a == 0 for a in alpha], key)

    def test_frame_option_reads_that_frame(self):
        # GIF and animated WebP frames and TIFF pages by their colour, icon images by their
        # size as the icon's directory lists them.
        colours = [(255, 0, 0), (0, 255, 0), (0, 0, 255)]
        frames = [Image.new("RGB", (8, 8), c) for c in colours]
        for kind in ["gif", "tif", "webp"]:
            src = self.b.path("frames." + kind)
            extra = {"lossless": True} if kind == "webp" else {}
            frames[0].save(src, save_all=True, append_images=frames[1:], duration=50, **extra)
            for n, colour in enumerate(colours):
                with self.subTest(kind=kind, frame=n):
                    (out,) = self.b.convert([src], "PNG", "--frame", str(n))
                    self.assertEqual(set(Image.open(out).convert("RGB").getdata()), {colour})
        ico = self.b.path("sizes.ico")
        photo(48, 48).save(ico, sizes=[(16, 16), (24, 24), (48, 48)])
        data = read(ico)
        count = struct.unpack("<H", data[4:6])[0]
        self.assertEqual(count, 3)
        for n in range(count):
            side = data[6 + 16 * n]
            with self.subTest(kind="ico", frame=n):
                (out,) = self.b.convert([ico], "PNG", "--frame", str(n))
                self.assertEqual(Image.open(out).size, (side, side))
        # A frame past the last is a load error naming the frame, not frame 0, in the one form
        # of every file message.
        for kind, reason in [("webp", "WebP frame not found"), ("gif", "GIF frame not found"),
                             ("tif", "page not present in TIFF file")]:
            with self.subTest(kind=kind, frame=3):
                src = self.b.path("frames." + kind)
                r = self.b.run("-t", "PNG", "-o", self.b.path("past-" + kind), "--frame", "3",
                               src, expect=1)
                self.assertEqual(r.stderr, f"tessaly-batch: {src}: {reason}\n")
                self.assertEqual(os.listdir(self.b.path("past-" + kind)), [])

    def test_auto_orient_all_eight_orientations(self):
        base = Image.new("RGB", (24, 16), (255, 255, 255))
        for y in range(8):
            for x in range(8):
                base.putpixel((x, y), (255, 0, 0))  # a red corner, top left
        for y in range(12, 16):
            for x in range(0, 24):
                base.putpixel((x, y), (0, 0, 255))  # a blue band at the bottom
        for orientation in range(1, 9):
            with self.subTest(orientation=orientation):
                src = self.b.path(f"o{orientation}.jpg")
                exif = Image.Exif()
                exif[0x0112] = orientation
                base.save(src, quality=95, exif=exif.tobytes())
                (out,) = self.b.convert([src], "PNG", "--auto-orient")
                expected = ImageOps.exif_transpose(Image.open(src)).convert("RGB")
                got = Image.open(out).convert("RGB")
                self.assertEqual(got.size, expected.size)
                worst = max(max(abs(a - b) for a, b in zip(p, q))
                            for p, q in zip(got.getdata(), expected.getdata()))
                self.assertLessEqual(worst, 2)
                # Without the option the picture stays as stored; a TIFF says how to show it
                # in its own orientation tag.
                (plain,) = self.b.convert([src], "PNG")
                self.assertEqual(Image.open(plain).size, base.size)
                (tif,) = self.b.convert([src], "TIF")
                self.assertEqual(tiff_tags(read(tif))[274], orientation)

    def test_resolution_where_rounding_shows(self):
        # 300 dpi is 11811.02 pixels per metre and 118.11 dots per centimetre: every path
        # through metres or centimetres rounds, and must come back to 300.
        inputs = {}
        inputs["png"] = self.b.path("r.png")
        photo().save(inputs["png"], dpi=(300, 300))  # pHYs 11811 per metre
        inputs["jpg-cm"] = self.b.path("r.jpg")
        buf = io.BytesIO()
        photo().save(buf, "JPEG", quality=90)
        data = bytearray(buf.getvalue())
        data[13:18] = bytes([2]) + struct.pack(">HH", 118, 118)  # JFIF unit dots per cm
        with open(inputs["jpg-cm"], "wb") as f:
            f.write(data)
        inputs["tif-cm"] = self.b.path("r.tif")
        photo().save(inputs["tif-cm"], resolution=118.11, resolution_unit=3)
        inputs["bmp"] = self.b.path("r.bmp")
        photo().save(inputs["bmp"], dpi=(300, 300))
        for name, src in inputs.items():
            with self.subTest(input=name):
                (bmp,) = self.b.convert([src], "BMP")
                self.assertEqual(struct.unpack("<ii", read(bmp)[38:46]), (11811, 11811))
                (png,) = self.b.convert([src], "PNG")
                self.assertEqual(png_phys(read(png)), (11811, 11811, 1))
                (jpg,) = self.b.convert([src], "JPG")
                self.assertEqual(jfif_density(read(jpg)), (1, 300, 300))
                (tif,) = self.b.convert([src], "TIF")
                tags = tiff_tags(read(tif))
                self.assertEqual((tags[296], tags[282], tags[283]), (2, 300.0, 300.0))
                (pcx,) = self.b.convert([src], "PCX")
                self.assertEqual(struct.unpack("<HH", read(pcx)[12:16]), (300, 300))


if __name__ == "__main__":
    BATCH = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)
