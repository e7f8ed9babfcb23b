#!/usr/bin/env python3
"""Draws the shell's stock pictures: 32 x 32 16-colour icons (.ico) and small 16-colour
bitmaps (.bmp), written next to this script. Run it again after changing a drawing and
commit the files it writes; the build embeds them and the first run puts them in the base
directory."""

import os
import struct

# The 16 standard display colours, in their usual order, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, LIME, YELLOW, BLUE, MAGENTA, CYAN, WHITE = range(8, 16)
CLEAR = None  # transparent (icons only)


class Canvas:
    def __init__(self, width, height, background=CLEAR):
        self.width, self.height = width, height
        self.pixels = [[background] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def fill(self, left, top, right, bottom, colour):  # inclusive corners
        for y in range(top, bottom + 1):
            for x in range(left, right + 1):
                self.put(x, y, colour)

    def frame(self, left, top, right, bottom, colour):
        for x in range(left, right + 1):
            self.put(x, top, colour)
            self.put(x, bottom, colour)
        for y in range(top, bottom + 1):
            self.put(left, y, colour)
            self.put(right, y, colour)

    def bevel(self, left, top, right, bottom, face=SILVER):
        self.fill(left, top, right, bottom, face)
        self.frame(left, top, right, bottom, BLACK)
        for x in range(left + 1, right):
            self.put(x, top + 1, WHITE)
            self.put(x, bottom - 1, GREY)
        for y in range(top + 1, bottom):
            self.put(left + 1, y, WHITE)
            self.put(right - 1, y, GREY)

    def line(self, x0, y0, x1, y1, colour):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.put(x0, y0, colour)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def thick(self, x0, y0, x1, y1, colour, offsets):
        for ox, oy in offsets:
            self.line(x0 + ox, y0 + oy, x1 + ox, y1 + oy, colour)


# ---- file writers --------------------------------------------------------------------

def rows4(canvas, transparent_as=BLACK):
    """4-bit rows, bottom row first, each padded to 4 bytes."""
    out = bytearray()
    stride = ((canvas.width * 4 + 31) // 32) * 4
    for y in range(canvas.height - 1, -1, -1):
        row = bytearray()
        for x in range(0, canvas.width, 2):
            hi = canvas.pixels[y][x]
            lo = canvas.pixels[y][x + 1] if x + 1 < canvas.width else BLACK
            hi = transparent_as if hi is CLEAR else hi
            lo = transparent_as if lo is CLEAR else lo
            row.append(hi << 4 | lo)
        out += row + bytes(stride - len(row))
    return bytes(out)


def mask_rows(canvas):
    """1-bit AND mask, bottom row first: 1 where the screen shows through."""
    out = bytearray()
    stride = ((canvas.width + 31) // 32) * 4
    for y in range(canvas.height - 1, -1, -1):
        row = bytearray(stride)
        for x in range(canvas.width):
            if canvas.pixels[y][x] is CLEAR:
                row[x // 8] |= 0x80 >> (x % 8)
        out += row
    return bytes(out)


def info_header(width, height):
    return struct.pack('<IiiHHIIiiII', 40, width, height, 1, 4, 0, 0, 0, 0, 16, 0)


def colour_table():
    return b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)


def bmp_bytes(canvas):
    pixels = rows4(canvas)
    dib = info_header(canvas.width, canvas.height) + colour_table()
    offset = 14 + len(dib)
    return struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset) + dib + pixels


def ico_bytes(canvas):
    image = info_header(canvas.width, canvas.height * 2) + colour_table() + rows4(canvas) + mask_rows(canvas)
    header = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', canvas.width, canvas.height, 16, 0, 1, 4, len(image), 6 + 16)
    return header + entry + image


# ---- the pictures --------------------------------------------------------------------

def def_icon():
    """A program window: title bar, menu line and an empty client area."""
    c = Canvas(32, 32)
    c.fill(2, 4, 29, 27, WHITE)
    c.frame(2, 4, 29, 27, BLACK)
    c.fill(3, 5, 28, 9, NAVY)
    c.fill(4, 6, 6, 8, SILVER)
    c.frame(4, 6, 6, 8, BLACK)
    c.line(3, 10, 28, 10, BLACK)
    for x in (5, 11, 17):
        c.line(x, 12, x + 3, 12, GREY)
    c.line(3, 14, 28, 14, SILVER)
    c.fill(3, 28, 29, 28, GREY)
    c.fill(30, 5, 30, 28, GREY)
    return c


def defobj_icon():
    """A raised button with a yellow diamond on it."""
    c = Canvas(32, 32)
    c.bevel(3, 3, 28, 28)
    for r in range(7):
        c.line(15 - r, 9 + r, 16 + r, 9 + r, YELLOW)
        c.line(15 - r, 22 - r, 16 + r, 22 - r, YELLOW)
    c.line(15, 8, 8, 15, OLIVE)
    c.line(16, 8, 23, 15, OLIVE)
    c.line(8, 16, 15, 23, OLIVE)
    c.line(23, 16, 16, 23, OLIVE)
    return c


def menu_icon():
    """A menu panel: a blue caption and five item lines, one of them selected."""
    c = Canvas(32, 32)
    c.fill(4, 2, 27, 29, SILVER)
    c.frame(4, 2, 27, 29, BLACK)
    c.fill(5, 3, 26, 7, BLUE)
    c.line(7, 5, 16, 5, WHITE)
    for i, y in enumerate(range(10, 28, 4)):
        if i == 2:
            c.fill(6, y - 1, 25, y + 1, NAVY)
            c.line(8, y, 21, y, WHITE)
        else:
            c.line(8, y, 19 - (i % 2) * 4, y, BLACK)
    c.line(28, 3, 28, 30, GREY)
    c.line(5, 30, 28, 30, GREY)
    return c


def desktop_icon():
    """A monitor on its stand, the screen showing two small pictures."""
    c = Canvas(32, 32)
    c.bevel(2, 3, 29, 23)
    c.fill(5, 6, 26, 20, TEAL)
    c.frame(4, 5, 27, 21, GREY)
    c.fill(8, 9, 11, 12, YELLOW)
    c.fill(8, 15, 11, 18, WHITE)
    c.fill(19, 9, 23, 13, RED)
    c.fill(12, 24, 19, 25, GREY)
    c.bevel(7, 26, 24, 29)
    return c


def letter_bitmap():
    """An envelope with its flap folded down and a stamp."""
    c = Canvas(48, 32, SILVER)
    c.fill(2, 4, 45, 29, WHITE)
    c.frame(2, 4, 45, 29, BLACK)
    c.line(3, 5, 23, 19, GREY)
    c.line(44, 5, 24, 19, GREY)
    c.line(3, 28, 17, 16, SILVER)
    c.line(44, 28, 30, 16, SILVER)
    c.fill(36, 7, 42, 13, RED)
    c.frame(36, 7, 42, 13, MAROON)
    for x in range(8, 26, 3):
        c.line(x, 24, x + 1, 24, NAVY)
    return c


def pencil_bitmap():
    """A pencil lying on the diagonal: eraser, ferrule, yellow body and sharpened tip."""
    c = Canvas(48, 48, SILVER)
    body = [(0, 0), (1, 0), (0, 1), (1, 1), (-1, 0), (0, -1), (2, 0), (0, 2), (-1, 1), (1, -1), (2, 1), (1, 2)]
    c.thick(34, 8, 12, 30, YELLOW, body)
    c.thick(34, 8, 12, 30, OLIVE, [(3, 3), (-2, -2)])
    c.thick(40, 2, 36, 6, MAGENTA, body)
    c.thick(37, 5, 34, 8, GREY, body)
    c.thick(12, 30, 7, 35, WHITE, [(0, 0), (1, 0), (0, 1), (1, 1), (-1, 0), (0, -1)])
    c.line(5, 37, 7, 35, BLACK)
    c.put(4, 38, BLACK)
    return c


def pcguide_bitmap():
    """A personal computer with its case open beside a guide book."""
    c = Canvas(64, 48, SILVER)
    c.bevel(3, 3, 38, 29)
    c.fill(6, 6, 35, 26, NAVY)
    c.line(9, 10, 26, 10, CYAN)
    c.line(9, 14, 31, 14, CYAN)
    c.line(9, 18, 22, 18, CYAN)
    c.fill(16, 30, 25, 32, GREY)
    c.bevel(2, 33, 39, 44)
    for y in (36, 39):
        for x in range(5, 36, 3):
            c.fill(x, y, x + 1, y + 1, GREY)
    # The book: a green cover with a white page edge and a yellow question mark.
    c.fill(44, 8, 59, 42, GREEN)
    c.frame(44, 8, 59, 42, BLACK)
    c.fill(45, 41, 58, 41, WHITE)
    c.line(47, 9, 47, 40, LIME)
    for x, y in [(50, 16), (51, 15), (52, 15), (53, 15), (54, 16), (54, 17), (53, 18), (52, 19), (52, 20),
                 (52, 23)]:
        c.fill(x, y, x, y, YELLOW)
    return c


PICTURES = {
    'def.ico': def_icon,
    'defobj.ico': defobj_icon,
    'menu.ico': menu_icon,
    'desktop.ico': desktop_icon,
    'letter.bmp': letter_bitmap,
    'pencil.bmp': pencil_bitmap,
    'pcguide.bmp': pcguide_bitmap,
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, draw in PICTURES.items():
        canvas = draw()
        data = ico_bytes(canvas) if name.endswith('.ico') else bmp_bytes(canvas)
        with open(os.path.join(here, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
