#!/usr/bin/env python3
"""Writes the label fixtures under tests/fixtures/fonts/.

boxes.png, boxes.fnt, boxes-binary.fnt: one BMFont in its text and binary forms. Every glyph is a
solid white box in a 128 x 64 page, with exact metrics the layout tests count on (pixels):

    line height 20; each glyph's yoffset 2
    A B C D E F G H V x: boxes 10 x 16, advance 10
    W: a box 20 x 16, advance 20
    space: no box, advance 5
    three ideographs U+4E00 U+4E8C U+4E09 and U+56DB: boxes 16 x 16, advance 16
    kerning (A, V) -3

'x' is not defined on purpose: the font lacks it.

digits.png: 160 x 32, ten 16 x 32 cells of distinct solid colours (cell i is COLOURS[i]);
digits.plist cuts it in 16 x 32 cells from '0'; digits-wide.plist in 32 x 32 cells;
digits-negative.plist has a negative item width.

Run from anywhere: python3 tools/make_font_fixtures.py
"""
import os
import plistlib
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "fixtures", "fonts")

LINE_HEIGHT = 20
Y_OFFSET = 2
# (id, width, height, advance)
GLYPHS = [(ord(c), 10, 16, 10) for c in "ABCDEFGHV"] + [(ord("W"), 20, 16, 20), (32, 0, 0, 5)] + \
         [(code, 16, 16, 16) for code in (0x4E00, 0x4E8C, 0x4E09, 0x56DB)]
KERNINGS = [(ord("A"), ord("V"), -3)]
PAGE_W, PAGE_H = 128, 64

COLOURS = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (255, 0, 255),
           (0, 255, 255), (128, 0, 0), (0, 128, 0), (0, 0, 128), (128, 128, 0)]


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png(width, height, pixel):
    raw = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def layout():
    """Places the boxes left to right in rows, one pixel apart."""
    placed = []
    x, y, row = 1, 1, 0
    for code, w, h, advance in GLYPHS:
        if x + w + 1 > PAGE_W:
            x, y = 1, y + row + 1
            row = 0
        placed.append((code, x, y, w, h, advance))
        x += w + 1
        row = max(row, h)
    return placed


def page(placed):
    def pixel(px, py):
        for _, x, y, w, h, _ in placed:
            if x <= px < x + w and y <= py < y + h:
                return (255, 255, 255, 255)
        return (0, 0, 0, 0)
    return png(PAGE_W, PAGE_H, pixel)


def text_form(placed):
    lines = ['info face="Boxes" size=20 bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=0 aa=1 '
             'padding=0,0,0,0 spacing=1,1',
             "common lineHeight=%d base=16 scaleW=%d scaleH=%d pages=1 packed=0" % (LINE_HEIGHT, PAGE_W, PAGE_H),
             'page id=0 file="boxes.png"',
             "chars count=%d" % len(placed)]
    for code, x, y, w, h, advance in placed:
        lines.append("char id=%d x=%d y=%d width=%d height=%d xoffset=0 yoffset=%d xadvance=%d page=0 chnl=15"
                     % (code, x, y, w, h, Y_OFFSET, advance))
    lines.append("kernings count=%d" % len(KERNINGS))
    for first, second, amount in KERNINGS:
        lines.append("kerning first=%d second=%d amount=%d" % (first, second, amount))
    return ("\n".join(lines) + "\n").encode("ascii")


def block(kind, body):
    return struct.pack("<BI", kind, len(body)) + body


def binary_form(placed):
    # size, bits, charset, stretch, antialiasing; padding up, right, down, left; spacing; outline; name
    info = struct.pack("<hBBHB", 20, 0, 0, 100, 1) + bytes([0, 0, 0, 0, 1, 1, 0]) + b"Boxes\x00"
    common = struct.pack("<HHHHHBBBBB", LINE_HEIGHT, 16, PAGE_W, PAGE_H, 1, 0, 0, 0, 0, 0)
    pages = b"boxes.png\x00"
    chars = b"".join(struct.pack("<IHHHHhhhBB", code, x, y, w, h, 0, Y_OFFSET, advance, 0, 15)
                     for code, x, y, w, h, advance in placed)
    kernings = b"".join(struct.pack("<IIh", first, second, amount) for first, second, amount in KERNINGS)
    return b"BMF\x03" + block(1, info) + block(2, common) + block(3, pages) + block(4, chars) + block(5, kernings)


def digits():
    def pixel(x, y):
        return COLOURS[x // 16] + (255,)
    return png(160, 32, pixel)


def char_map(width, height):
    return plistlib.dumps({"version": 1, "textureFilename": "digits.png", "itemWidth": width,
                           "itemHeight": height, "firstChar": 48}, fmt=plistlib.FMT_XML)


def main():
    os.makedirs(OUT, exist_ok=True)
    placed = layout()
    files = {
        "boxes.png": page(placed),
        "boxes.fnt": text_form(placed),
        "boxes-binary.fnt": binary_form(placed),
        "digits.png": digits(),
        "digits.plist": char_map(16, 32),
        "digits-wide.plist": char_map(32, 32),
        "digits-negative.plist": char_map(-16, 32),
    }
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
