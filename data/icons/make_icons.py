#!/usr/bin/python3
"""Draws the toolbar pictures shipped with Tessaly (used where the desktop's icon theme has no
fitting icon), each also in a variant for dark colour schemes (NAME-dark.png: the outlines and
dark strokes drawn light, so that they stay visible on a dark toolbar). Run it from this folder
to rebuild the PNG files: /usr/bin/python3 make_icons.py"""
import math
from PIL import Image, ImageDraw

S = 4          # drawn at 4 x the final size, then shrunk for smooth edges
N = 32 * S     # working canvas
INK = (52, 64, 84, 255)
LIGHT_INK = (214, 220, 230, 255)  # the strokes of the dark variant
BLUE = (45, 110, 200, 255)
GREEN = (40, 150, 70, 255)
RED = (200, 55, 50, 255)
PAPER = (250, 250, 250, 255)
FOLDER = (230, 180, 70, 255)


def canvas():
    im = Image.new("RGBA", (N, N), (0, 0, 0, 0))
    return im, ImageDraw.Draw(im)


def u(v):
    return int(v * S)


def page(d):
    d.polygon([(u(6), u(3)), (u(19), u(3)), (u(25), u(9)), (u(25), u(29)), (u(6), u(29))],
              fill=PAPER, outline=INK, width=u(1.5))
    d.line([(u(19), u(3)), (u(19), u(9)), (u(25), u(9))], fill=INK, width=u(1.5))


def folder(d):
    d.polygon([(u(2), u(8)), (u(11), u(8)), (u(14), u(11)), (u(29), u(11)), (u(29), u(27)),
               (u(2), u(27))], fill=FOLDER, outline=INK, width=u(1.5))


def plus(d, cx, cy, r, colour=GREEN):
    d.ellipse([u(cx - r), u(cy - r), u(cx + r), u(cy + r)], fill=colour)
    d.line([(u(cx - r * 0.55), u(cy)), (u(cx + r * 0.55), u(cy))], fill=PAPER, width=u(2))
    d.line([(u(cx), u(cy - r * 0.55)), (u(cx), u(cy + r * 0.55))], fill=PAPER, width=u(2))


def minus(d, cx, cy, r, colour=RED):
    d.ellipse([u(cx - r), u(cy - r), u(cx + r), u(cy + r)], fill=colour)
    d.line([(u(cx - r * 0.55), u(cy)), (u(cx + r * 0.55), u(cy))], fill=PAPER, width=u(2))


def arrow(d, up):
    pts = [(16, 4), (27, 16), (20, 16), (20, 28), (12, 28), (12, 16), (5, 16)]
    if not up:
        pts = [(x, 32 - y) for x, y in pts]
    d.polygon([(u(x), u(y)) for x, y in pts], fill=BLUE, outline=INK, width=u(1))


def magnifier(d):
    d.ellipse([u(4), u(4), u(20), u(20)], fill=PAPER, outline=INK, width=u(2.5))
    d.line([(u(18), u(18)), (u(28), u(28))], fill=INK, width=u(4))


def save(name, draw, variant=""):
    im, d = canvas()
    draw(d)
    for size, suffix in ((32, ""), (64, "@2x")):
        im.resize((size, size), Image.LANCZOS).save(f"{name}{variant}{suffix}.png", optimize=True)


def add_files(d):
    page(d)
    plus(d, 22, 23, 7)


def add_folder(d):
    folder(d)
    plus(d, 23, 23, 7)


def remove(d):
    page(d)
    minus(d, 22, 23, 7)


def remove_all(d):
    page(d)
    d.line([(u(9), u(12)), (u(22), u(25))], fill=RED, width=u(3.5))
    d.line([(u(22), u(12)), (u(9), u(25))], fill=RED, width=u(3.5))


def settings(d):
    cx = cy = 16
    for i in range(8):
        a = i * math.pi / 4
        x, y = cx + 11 * math.cos(a), cy + 11 * math.sin(a)
        d.ellipse([u(x - 3.5), u(y - 3.5), u(x + 3.5), u(y + 3.5)], fill=INK)
    d.ellipse([u(6), u(6), u(26), u(26)], fill=INK)
    d.ellipse([u(12), u(12), u(20), u(20)], fill=PAPER)


def preview(d):
    d.rectangle([u(3), u(5), u(29), u(27)], fill=(170, 210, 240, 255), outline=INK, width=u(1.5))
    d.polygon([(u(4), u(26)), (u(12), u(15)), (u(18), u(22)), (u(22), u(18)), (u(28), u(26))],
              fill=GREEN)
    d.ellipse([u(20), u(8), u(25), u(13)], fill=(250, 210, 60, 255))


def zoom_in(d):
    magnifier(d)
    d.line([(u(8), u(12)), (u(16), u(12))], fill=INK, width=u(2.5))
    d.line([(u(12), u(8)), (u(12), u(16))], fill=INK, width=u(2.5))


def zoom_out(d):
    magnifier(d)
    d.line([(u(8), u(12)), (u(16), u(12))], fill=INK, width=u(2.5))


def zoom_fit(d):
    w = u(2.5)
    for (x, y, dx, dy) in ((3, 3, 1, 1), (29, 3, -1, 1), (3, 29, 1, -1), (29, 29, -1, -1)):
        d.line([(u(x), u(y)), (u(x + 8 * dx), u(y))], fill=INK, width=w)
        d.line([(u(x), u(y)), (u(x), u(y + 8 * dy))], fill=INK, width=w)
    d.rectangle([u(9), u(9), u(23), u(23)], fill=(170, 210, 240, 255), outline=BLUE, width=u(2))


def convert(d):
    d.polygon([(u(7), u(4)), (u(27), u(16)), (u(7), u(28))], fill=GREEN, outline=INK, width=u(1.5))


def help_contents(d):
    d.ellipse([u(2), u(2), u(30), u(30)], fill=BLUE)
    d.arc([u(10), u(7), u(22), u(18)], start=180, end=60, fill=PAPER, width=u(3))
    d.line([(u(19.5), u(16)), (u(16), u(19)), (u(16), u(21))], fill=PAPER, width=u(3))
    d.ellipse([u(14.2), u(23), u(17.8), u(26.6)], fill=PAPER)


def view_details(d):
    for y in (6, 14, 22):
        d.rectangle([u(3), u(y), u(9), u(y + 5)], fill=(170, 210, 240, 255), outline=INK, width=u(1))
        d.line([(u(12), u(y + 2.5)), (u(29), u(y + 2.5))], fill=INK, width=u(2.5))


def view_grid(d):
    for i in range(9):
        x, y = 3 + (i % 3) * 9.5, 3 + (i // 3) * 9.5
        d.rectangle([u(x), u(y), u(x + 7), u(y + 7)], fill=(170, 210, 240, 255), outline=INK,
                    width=u(1))


def program(d):
    colours = [BLUE, GREEN, FOLDER, RED]
    for i, c in enumerate(colours):
        x, y = 3 + (i % 2) * 14, 3 + (i // 2) * 14
        d.rounded_rectangle([u(x), u(y), u(x + 12), u(y + 12)], radius=u(2.5), fill=c)


TOOLBAR = [("add-files", add_files), ("add-folder", add_folder), ("remove", remove),
           ("remove-all", remove_all), ("move-up", lambda d: arrow(d, True)),
           ("move-down", lambda d: arrow(d, False)), ("settings", settings),
           ("preview", preview), ("zoom-in", zoom_in), ("zoom-out", zoom_out),
           ("zoom-fit", zoom_fit), ("convert", convert), ("help-contents", help_contents),
           ("view-details", view_details), ("view-grid", view_grid)]
for name, fn in TOOLBAR + [("tessaly", program)]:
    save(name, fn)
INK = LIGHT_INK
for name, fn in TOOLBAR:
    save(name, fn, "-dark")
