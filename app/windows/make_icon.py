#!/usr/bin/env python3
"""Draws quorrin.exe's icon: a PC's text screen in its own colours (a grey
case, a black screen, the title's green, red and blue lines, a yellow digit
and the white underline cursor), at 16x16 and 32x32, as an .ico of 32-bit
images. The same bytes every time.

    make_icon.py OUT.ico
"""
import struct
import sys

# The PC's text colours as (red, green, blue).
BLACK = (0x00, 0x00, 0x00)
BLUE = (0x00, 0x00, 0xAA)
GREEN = (0x00, 0xAA, 0x00)
RED = (0xAA, 0x00, 0x00)
GREY = (0xAA, 0xAA, 0xAA)
DARK_GREY = (0x55, 0x55, 0x55)
YELLOW = (0xFF, 0xFF, 0x55)
WHITE = (0xFF, 0xFF, 0xFF)


def draw(size):
    """The picture as rows (top first) of (r, g, b, a)."""
    u = size / 32  # the 32x32 drawing's unit
    clear = (0, 0, 0, 0)
    rows = [[clear] * size for _ in range(size)]

    def box(x0, y0, x1, y1, colour):
        for y in range(round(y0 * u), round(y1 * u)):
            for x in range(round(x0 * u), round(x1 * u)):
                rows[y][x] = colour + (255,)

    box(1, 2, 31, 26, DARK_GREY)  # the case's edge
    box(2, 3, 30, 25, GREY)  # the case
    box(4, 5, 28, 23, BLACK)  # the screen
    box(6, 7, 20, 9, GREEN)  # the title's three lines
    box(6, 11, 24, 13, RED)
    box(6, 15, 16, 17, BLUE)
    box(20, 15, 23, 21, YELLOW)  # a digit
    box(6, 20, 9, 21, WHITE)  # the cursor
    box(12, 26, 20, 28, GREY)  # the stand
    box(8, 28, 24, 30, DARK_GREY)
    return rows


def image(size):
    """One icon image: a BITMAPINFOHEADER, the pixels bottom-up as BGRA,
    and the AND mask (1 where transparent), rows padded to 32 bits."""
    rows = draw(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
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
    sizes = (16, 32)
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(sys.argv[1], "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main()
