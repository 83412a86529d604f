#!/usr/bin/env python3
"""Writes the images that the polygon sprite tests trace into tests/fixtures/polygon/.

Every picture is built pixel by pixel and written as a plain PNG (zlib and struct only), so the
outline a test expects follows from the lists below. Solid pixels are opaque red; the rest have
alpha 0.

- block-10x10.png: columns 2 to 5 of rows 2 to 6 (rows from the top) are solid;
- transparent-8x8.png: nothing is solid;
- disc-64.png: a disc of radius 24 about (32, 32); its solid pixel count is printed;
- pinched-8x8.png: two 3 x 3 squares, (1..3, 1..3) and (4..6, 4..6), touching at the corner (4, 4)
  and joined by a band over row 1 and column 6 (23 pixels), so the hole between them touches the
  outside at that corner;
- line-5x1.png: one row of five solid pixels;
- rgb-6x4.png: six by four pixels without an alpha channel.

Run: python3 tools/make_polygon_fixtures.py tests/fixtures/polygon
"""
import os
import struct
import sys
import zlib


def png(width, height, rows, colour_type):
    # rows: one bytes object per row, top first, already in the colour type's layout.
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def rgba(width, height, solid):
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            row += bytes((255, 0, 0, 255)) if solid(x, y) else bytes((0, 0, 0, 0))
        rows.append(bytes(row))
    return png(width, height, rows, 6)


def main(out):
    os.makedirs(out, exist_ok=True)

    def write(name, data):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)

    write("block-10x10.png", rgba(10, 10, lambda x, y: 2 <= x <= 5 and 2 <= y <= 6))
    write("transparent-8x8.png", rgba(8, 8, lambda x, y: False))
    in_disc = lambda x, y: (x + 0.5 - 32) ** 2 + (y + 0.5 - 32) ** 2 <= 24 * 24
    write("disc-64.png", rgba(64, 64, in_disc))
    print("disc-64.png solid pixels:", sum(in_disc(x, y) for x in range(64) for y in range(64)))
    pinched = lambda x, y: ((1 <= x <= 3 and 1 <= y <= 3) or (4 <= x <= 6 and 4 <= y <= 6) or (4 <= x <= 6 and y == 1)
                            or (x == 6 and 2 <= y <= 3))
    write("pinched-8x8.png", rgba(8, 8, pinched))
    write("line-5x1.png", rgba(5, 1, lambda x, y: True))
    write("rgb-6x4.png", png(6, 4, [bytes((0, 128, 255)) * 6] * 4, 2))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tests/fixtures/polygon")
