#!/usr/bin/env python3
"""Draws the program icon YOV.ico: a pallet with three boxes on the window's orange.

Run from anywhere: python3 scripts/make_icon.py [OUT]; writes src/app/gui/YOV.ico by default,
the icon the window program is built and installed with.
Pure Python (struct and zlib only), so it runs on any machine that builds the program.
"""
import os
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)
SAMPLES = 4  # per axis and pixel, for smooth edges


def hex_rgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


TOP, BOTTOM = hex_rgb("#ffb347"), hex_rgb("#ff8c42")
BOARD, FOOT = hex_rgb("#7a4a24"), hex_rgb("#5a3418")
BOX, TAPE, EDGE = hex_rgb("#ffffff"), hex_rgb("#f1e3d3"), hex_rgb("#b85a1a")
GREEN = hex_rgb("#00A651")


def in_rounded(x, y, x0, y0, x1, y1, r):
    if not (x0 <= x <= x1 and y0 <= y <= y1):
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def box(x, y, x0, y0, x1, y1, fill):
    """A box with a darker edge and a tape strip down its middle; None outside it."""
    if not (x0 <= x <= x1 and y0 <= y <= y1):
        return None
    edge = 0.022
    if x < x0 + edge or x > x1 - edge or y < y0 + edge or y > y1 - edge:
        return EDGE
    mid = (x0 + x1) / 2
    if abs(x - mid) < (x1 - x0) * 0.09 and fill == BOX:
        return TAPE
    return fill


def sample(x, y):
    """Color and opacity of the drawing at unit coordinates (y grows downwards)."""
    if not in_rounded(x, y, 0.02, 0.02, 0.98, 0.98, 0.2):
        return (0, 0, 0), 0.0
    for rect in ((0.33, 0.13, 0.67, 0.41, GREEN), (0.16, 0.41, 0.5, 0.71, BOX),
                 (0.5, 0.41, 0.84, 0.71, BOX)):
        color = box(x, y, *rect)
        if color is not None:
            return color, 1.0
    if 0.12 <= x <= 0.88 and (0.71 <= y <= 0.77 or 0.84 <= y <= 0.89):
        return BOARD, 1.0
    if 0.77 < y < 0.84 and any(a <= x <= a + 0.11 for a in (0.14, 0.445, 0.75)):
        return FOOT, 1.0
    t = y
    return tuple(round(a + (b - a) * t) for a, b in zip(TOP, BOTTOM)), 1.0


def render(size):
    """Rows of (r, g, b, a) from the top, with SAMPLES x SAMPLES samples per pixel."""
    rows = []
    n = SAMPLES * SAMPLES
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    (cr, cg, cb), ca = sample((px + (sx + 0.5) / SAMPLES) / size,
                                              (py + (sy + 0.5) / SAMPLES) / size)
                    r, g, b, a = r + cr * ca, g + cg * ca, b + cb * ca, a + ca
            if a == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
        rows.append(row)
    return rows


def png(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    size = len(rows)
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(rows):
    """The classic icon bitmap: BGRA bottom-up, then a 1-bit mask of the transparent pixels."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)
    stride = (size + 31) // 32 * 4
    mask = b""
    for row in reversed(rows):
        bits = bytearray(stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + pixels + mask


def main():
    default = os.path.join(os.path.dirname(__file__), "..", "src", "app", "gui", "YOV.ico")
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(default)
    images = [(s, png(render(s)) if s == 256 else dib(render(s))) for s in SIZES]
    offset = 6 + 16 * len(images)
    data = struct.pack("<HHH", 0, 1, len(images))
    for size, image in images:
        data += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(out, "wb") as f:
        f.write(data + b"".join(image for _, image in images))


if __name__ == "__main__":
    main()
