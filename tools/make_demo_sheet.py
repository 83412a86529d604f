#!/usr/bin/env python3
"""Writes the demo bundle's sprite sheet from pictures drawn here.

demo/bundle/sprites/sheet.png   a 128 x 64 RGBA sheet of 32 x 32 cells
demo/bundle/sprites/sheet.plist the frames (layout 2): ball-0 .. ball-3, spin-0 .. spin-3
demo/bundle/sprites/anims.plist one animation (version 2), "spin", over the four spin frames
demo/bundle/sprites/bar.png     64 x 12, the launcher's loading bar: one opaque amber (BAR)

The balls are discs of four colours, trimmed to 24 x 24 inside a 32 x 32 source; the spin frames are a
white bar turned by 0, 45, 90 and 135 degrees on a dark disc.

Run from anywhere: python3 tools/make_demo_sheet.py
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "demo", "bundle", "sprites")
CELL = 32
WIDTH, HEIGHT = 128, 64
BALLS = [(235, 80, 70), (250, 200, 60), (80, 200, 120), (90, 150, 245)]
BAR = (240, 170, 40)


def ball(colour):
    def px(x, y):
        d = math.hypot(x - 11.5, y - 11.5)
        if d > 11.5:
            return (0, 0, 0, 0)
        shade = 1.0 - 0.35 * min(1.0, math.hypot(x - 8, y - 8) / 14)
        return tuple(int(c * shade) for c in colour) + (255,)
    return 24, 24, px


def spinner(angle):
    ca, sa = math.cos(math.radians(angle)), math.sin(math.radians(angle))

    def px(x, y):
        dx, dy = x - 15.5, y - 15.5
        if math.hypot(dx, dy) > 15.5:
            return (0, 0, 0, 0)
        along = dx * ca + dy * sa
        across = -dx * sa + dy * ca
        if abs(along) <= 13 and abs(across) <= 3:
            return (255, 255, 255, 255)
        return (40, 40, 60, 255)
    return 32, 32, px


def png(width, height, rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    images = [("ball-%d" % i, ball(c)) for i, c in enumerate(BALLS)]
    images += [("spin-%d" % i, spinner(a)) for i, a in enumerate((0, 45, 90, 135))]
    pixels = [[0] * (WIDTH * 4) for _ in range(HEIGHT)]
    frames = []
    for index, (name, (w, h, px)) in enumerate(images):
        ox, oy = (index % 4) * CELL, (index // 4) * CELL
        for y in range(h):
            for x in range(w):
                pixels[oy + y][(ox + x) * 4:(ox + x) * 4 + 4] = px(x, y)
        frames.append((name, ox, oy, w, h))

    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "sheet.png"), "wb") as f:
        f.write(png(WIDTH, HEIGHT, pixels))

    entries = "".join(
        "\t\t<key>%s</key>\n\t\t<dict>\n"
        "\t\t\t<key>frame</key><string>{{%d,%d},{%d,%d}}</string>\n"
        "\t\t\t<key>offset</key><string>{0,0}</string>\n"
        "\t\t\t<key>rotated</key><false/>\n"
        "\t\t\t<key>sourceSize</key><string>{32,32}</string>\n"
        "\t\t</dict>\n" % (name, x, y, w, h) for name, x, y, w, h in frames)
    head = '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n'
    with open(os.path.join(OUT, "sheet.plist"), "w") as f:
        f.write(head + "\t<key>frames</key>\n\t<dict>\n" + entries + "\t</dict>\n"
                "\t<key>metadata</key>\n\t<dict>\n\t\t<key>format</key><integer>2</integer>\n"
                "\t\t<key>textureFileName</key><string>sheet.png</string>\n\t</dict>\n</dict>\n</plist>\n")

    steps = "".join("\t\t\t\t<dict><key>spriteframe</key><string>spin-%d</string>"
                    "<key>delayUnits</key><real>1</real></dict>\n" % i for i in range(4))
    with open(os.path.join(OUT, "anims.plist"), "w") as f:
        f.write(head + "\t<key>properties</key>\n\t<dict>\n\t\t<key>format</key><integer>2</integer>\n"
                "\t\t<key>spritesheets</key><array><string>sheet.plist</string></array>\n\t</dict>\n"
                "\t<key>animations</key>\n\t<dict>\n\t\t<key>spin</key>\n\t\t<dict>\n"
                "\t\t\t<key>delayPerUnit</key><real>0.1</real>\n\t\t\t<key>loops</key><integer>0</integer>\n"
                "\t\t\t<key>frames</key>\n\t\t\t<array>\n" + steps + "\t\t\t</array>\n\t\t</dict>\n\t</dict>\n"
                "</dict>\n</plist>\n")

    with open(os.path.join(OUT, "bar.png"), "wb") as f:
        f.write(png(64, 12, [list(BAR + (255,)) * 64 for _ in range(12)]))


if __name__ == "__main__":
    main()
