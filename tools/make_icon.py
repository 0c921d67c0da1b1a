#!/usr/bin/env python3
"""Draws the program's icon, a handheld showing report lines, and writes it as a Windows
icon file with a 32 x 32 and a 16 x 16 image in the 16 standard colours.

Usage: tools/make_icon.py [OUTPUT]   (default: app/mavrix.ico beside this script's folder)
The output is the same on every run; app/mavrix.ico is this script's output, committed.
"""
import os
import struct
import sys

# The 16 standard colours, as (red, green, blue), in their usual order.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, NAVY, TEAL, SILVER, GREY, RED, WHITE = 0, 4, 6, 7, 8, 9, 15
CLEAR = None  # transparent


class Canvas:
    def __init__(self, size):
        self.size = size
        self.pixels = [[CLEAR] * size for _ in range(size)]

    def fill(self, left, top, right, bottom, colour):
        """Fills the rectangle with its corners included."""
        for y in range(top, bottom + 1):
            for x in range(left, right + 1):
                self.pixels[y][x] = colour

    def frame(self, left, top, right, bottom, colour, rounded=False):
        for x in range(left, right + 1):
            self.pixels[top][x] = self.pixels[bottom][x] = colour
        for y in range(top, bottom + 1):
            self.pixels[y][left] = self.pixels[y][right] = colour
        if rounded:
            for x, y in ((left, top), (right, top), (left, bottom), (right, bottom)):
                self.pixels[y][x] = CLEAR


def handheld(size):
    """The picture at 32 or 16 pixels: a grey body with a white screen of navy report
    lines (the second marked red, as a deleted record), and a row of buttons."""
    c = Canvas(size)
    if size == 32:
        c.fill(6, 1, 25, 30, GREY)
        c.fill(7, 2, 8, 29, SILVER)  # light from the left
        c.frame(6, 1, 25, 30, BLACK, rounded=True)
        c.fill(10, 4, 22, 19, WHITE)
        c.frame(9, 3, 23, 20, BLACK)
        for y, right in ((6, 20), (9, 17), (12, 21), (15, 18)):
            c.fill(11, y, right, y + 1, NAVY)
        c.fill(11, 9, 12, 10, RED)
        for left in (10, 15):
            c.frame(left, 23, left + 3, 25, BLACK, rounded=True)
            c.fill(left + 1, 24, left + 2, 24, SILVER)
        c.fill(20, 23, 22, 26, TEAL)
        c.frame(20, 23, 22, 26, BLACK)
        c.fill(11, 28, 18, 28, BLACK)
    else:
        c.fill(3, 0, 12, 15, GREY)
        c.fill(4, 1, 4, 14, SILVER)
        c.frame(3, 0, 12, 15, BLACK, rounded=True)
        c.fill(5, 2, 10, 9, WHITE)
        for y, right in ((3, 9), (5, 8), (7, 9)):
            c.fill(6, y, right, y, NAVY)
        c.fill(6, 5, 6, 5, RED)
        c.fill(5, 11, 6, 12, BLACK)
        c.fill(9, 11, 10, 12, BLACK)
    return c


def padded(row_bytes):
    return row_bytes + b"\0" * (-len(row_bytes) % 4)


def icon_image(canvas):
    """One image of the icon file: a 4-bit DIB (bottom-up) followed by its 1-bit mask."""
    size = canvas.size
    colours, mask = b"", b""
    for row in reversed(canvas.pixels):
        indices = [0 if p is CLEAR else p for p in row]
        colours += padded(bytes((indices[x] << 4) | indices[x + 1] for x in range(0, size, 2)))
        bits = [1 if p is CLEAR else 0 for p in row]
        mask += padded(bytes(sum(bits[x + i] << (7 - i) for i in range(8)) for x in range(0, size, 8)))
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 4, 0, len(colours) + len(mask), 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    return header + palette + colours + mask


def icon_file(canvases):
    images = [icon_image(c) for c in canvases]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for canvas, image in zip(canvases, images):
        out += struct.pack("<BBBBHHII", canvas.size, canvas.size, 16, 0, 1, 4, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


def main():
    default = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "mavrix.ico")
    output = sys.argv[1] if len(sys.argv) > 1 else default
    with open(output, "wb") as f:
        f.write(icon_file([handheld(32), handheld(16)]))


if __name__ == "__main__":
    main()
