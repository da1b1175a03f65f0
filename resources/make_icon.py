#!/usr/bin/env python3
"""Draws icon 100 of the installer, a 32 x 32 16-colour icon: a framed
picture of a lark over a green hill under a sun. Writes vlrk.ico beside this
script; run it again after changing the drawing and commit both."""

import math
import os
import struct

SIZE = 32

# The 16 colours of the VGA palette, as Windows 3.1 icons use them.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DARK_GREEN, OLIVE, GREY, SILVER, GREEN, YELLOW, CYAN, WHITE = 0, 2, 3, 8, 7, 10, 11, 14, 15
CLEAR = None

# A lark with spread wings, '#' body, '+' wing tips; placed at (6, 8).
LARK = [
    "+.........+",
    ".#.......#.",
    "..##...##..",
    "....###....",
    ".....#.....",
]


def draw():
    img = [[CLEAR] * SIZE for _ in range(SIZE)]
    left, top, right, bottom = 1, 3, 30, 28
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            edge = x in (left, right) or y in (top, bottom)
            if edge:
                img[y][x] = BLACK
                continue
            # sky, then a hill whose crest curves across the picture
            crest = 21 - 3 * math.cos((x - 14) / 7.0)
            img[y][x] = GREEN if y >= crest else CYAN
            if y >= crest + 4:
                img[y][x] = DARK_GREEN
    # sun
    for y in range(top + 1, bottom):
        for x in range(left + 1, right):
            if (x - 23) ** 2 + (y - 9) ** 2 <= 10:
                img[y][x] = YELLOW
    for dy, row in enumerate(LARK):
        for dx, c in enumerate(row):
            if c == "#":
                img[8 + dy][6 + dx] = BLACK
            elif c == "+":
                img[8 + dy][6 + dx] = GREY
    # a shadow under the frame for depth
    for x in range(left + 1, right + 2):
        img[bottom + 1][x] = GREY
    for y in range(top + 1, bottom + 2):
        img[y][right + 1] = GREY
    return img


def ico(img):
    xor = bytearray()
    mask = bytearray()
    for y in reversed(range(SIZE)):  # bottom-up
        row = img[y]
        for x in range(0, SIZE, 2):
            a = row[x] if row[x] is not None else 0
            b = row[x + 1] if row[x + 1] is not None else 0
            xor.append(a << 4 | b)
        bits = 0
        for x in range(SIZE):
            bits = bits << 1 | (1 if row[x] is None else 0)
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0, len(xor) + len(mask),
                         0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    image = header + palette + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "vlrk.ico"), "wb") as f:
        f.write(ico(draw()))
