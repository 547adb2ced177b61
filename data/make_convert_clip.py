# Makes data/convert.gif, the conversion window's progress animation:
#   python3 data/make_convert_clip.py /tmp/frames
#   tessaly-batch --join gif --gif-delay 12 --transparent FF00FF -o data/convert.gif /tmp/frames/frame*.ppm
#
# Draws the four frames of the conversion window's progress animation: eight dots on a ring,
# a dark head and a fading tail turning a quarter per frame. Written as PPM files, 28 x 28,
# on a key colour that the GIF marks transparent; edges are blended towards the usual light
# window grey so that they look smooth on it.
import math, sys
N, SS = 28, 4
KEY = (255, 0, 255)
EDGE = (239, 239, 239)
HEAD = (32, 96, 192)
def frame(f):
    dots = []
    for i in range(8):
        a = math.radians(90 - i * 45)
        age = (2 * f - i) % 8          # 0 for the head, growing along the tail
        shade = max(0.0, 1.0 - age / 5.0)
        col = tuple(int(h * shade + 205 * (1 - shade)) for h in HEAD)
        r = 2.1 + 1.1 * shade
        dots.append((14 + 9 * math.cos(a), 14 - 9 * math.sin(a), r, col))
    out = bytearray()
    for y in range(N):
        for x in range(N):
            acc = [0, 0, 0]; cover = 0; chosen = None
            for sy in range(SS):
                for sx in range(SS):
                    px, py = x + (sx + .5) / SS, y + (sy + .5) / SS
                    for cx, cy, r, col in dots:
                        if (px - cx) ** 2 + (py - cy) ** 2 <= r * r:
                            cover += 1; chosen = col; acc = [a + c for a, c in zip(acc, col)]
                            break
            if cover == 0:
                out += bytes(KEY)
            else:
                t = cover / (SS * SS)
                mean = [a / cover for a in acc]
                out += bytes(int(m * t + e * (1 - t) + .5) for m, e in zip(mean, EDGE))
    return b"P6\n%d %d\n255\n" % (N, N) + out
for f in range(4):
    open(sys.argv[1] + "/frame%d.ppm" % f, "wb").write(frame(f))
