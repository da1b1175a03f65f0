#!/usr/bin/env python3
"""Draws icon 100 of the installer: a framed picture of a lark over a green
hill under a sun.

Without arguments: the 32 x 32 16-colour icon of Windows 3.1, vlrk.ico
beside this script (run it again after changing the drawing and commit
both). With --sizes 16,32,48,256 -o FILE: the same drawing in each size, in
32-bit colour with an alpha channel (256 as a PNG), for the Windows build,
which runs this at build time."""

import argparse
import math
import os
import struct
import zlib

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


# The drawing at any size: the frame, its shadow and the lark are the cells
# of the 32 x 32 drawing; the sky, the hill and the sun are drawn from their
# shapes, so they stay smooth when larger. (u, v) is a point of the 32 x 32
# picture, cell (x, y) covering [x, x + 1) x [y, y + 1).
def colour_at(cells, u, v):
    x, y = int(math.floor(u)), int(math.floor(v))
    if not (0 <= x < SIZE and 0 <= y < SIZE):
        return CLEAR
    cell = cells[y][x]
    if cell not in (CYAN, GREEN, DARK_GREEN, YELLOW):
        return cell  # frame, shadow, lark, or clear
    px, py = u - 0.5, v - 0.5  # the 32 x 32 drawing tests the cells' corners
    if (px - 23) ** 2 + (py - 9) ** 2 <= 10:
        return YELLOW
    crest = 21 - 3 * math.cos((px - 14) / 7.0)
    if py >= crest + 4:
        return DARK_GREEN
    return GREEN if py >= crest else CYAN


def render(cells, size):
    """Rows of (r, g, b, a), top-down, each pixel the mean of a grid of samples."""
    n = 4 if size <= 64 else 2
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            r = g = b = a = 0
            for sy in range(n):
                for sx in range(n):
                    c = colour_at(cells, (x + (sx + 0.5) / n) * SIZE / size,
                                  (y + (sy + 0.5) / n) * SIZE / size)
                    if c is not CLEAR:
                        pr, pg, pb = PALETTE[c]
                        r, g, b, a = r + pr, g + pg, b + pb, a + 1
            if a:
                row.append((r // a, g // a, b // a, 255 * a // (n * n)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def dib32(rows):
    size = len(rows)
    xor = bytearray()
    mask = bytearray()
    stride = (size + 31) // 32 * 4
    for row in reversed(rows):  # bottom-up
        bits = bytearray(stride)
        for x, (r, g, b, a) in enumerate(row):
            xor += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask),
                         0, 0, 0, 0)
    return header + bytes(xor) + bytes(mask)


def png(rows):
    size = len(rows)
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico_sizes(sizes):
    cells = draw()
    images = [png(render(cells, s)) if s >= 256 else dib32(render(cells, s)) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", help="comma-separated sizes in pixels, e.g. 16,32,48,256")
    parser.add_argument("-o", "--output", help="the icon file to write")
    args = parser.parse_args()
    if args.sizes:
        sizes = [int(s) for s in args.sizes.split(",")]
        if not args.output or any(s < 1 or s > 256 for s in sizes):
            parser.error("--sizes needs -o and sizes from 1 to 256")
        data = ico_sizes(sizes)
        target = args.output
    else:
        data = ico(draw())
        target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "vlrk.ico")
    with open(target, "wb") as f:
        f.write(data)
