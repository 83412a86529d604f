#!/usr/bin/env python3
"""Writes the UI test images and sheets to tests/fixtures/ui/ (PNG by hand, sheets with plistlib).

nine.png         30 x 30: nine opaque cells of 10 x 10, one colour each (NINE below, rows from the top)
nine-sheet.png   128 x 64 on opaque grey, holding the same picture three times
nine-sheet.plist layout 2, texture nine-sheet.png:
                   nine-trim   at (0, 0), trimmed: a 36 x 36 source whose picture sits 2 from the left
                               and 4 from the top, so the offset is (-1, -1) (y upward)
                   nine-rot    at (40, 0), the same trimmed frame stored turned a quarter clockwise
                   nine-frame  at (80, 0), untrimmed 30 x 30
solid-100x50.png opaque green, solid-100x40.png opaque blue: pictures of a known size
bar-200x20.png   opaque green with its first 10 columns red, so that a crop or a mirror shows
ball-20x20.png   opaque white

Run from anywhere: python3 tools/make_ui_fixtures.py
"""
import os
import plistlib
import sys

sys.dont_write_bytecode = True  # keep tools/ free of caches
from make_demo_sheet import png  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "ui")

CELL = 10
NINE = [
    [(255, 0, 0), (0, 255, 0), (0, 0, 255)],
    [(255, 255, 0), (255, 0, 255), (0, 255, 255)],
    [(255, 255, 255), (255, 128, 0), (128, 0, 255)],
]
GREY = (90, 90, 90, 255)


def nine_pixel(x, y):
    return NINE[y // CELL][x // CELL] + (255,)


def picture(width, height, px):
    return [[c for x in range(width) for c in px(x, y)] for y in range(height)]


def write_png(name, width, height, rows):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(png(width, height, rows))


def main():
    os.makedirs(OUT, exist_ok=True)
    side = 3 * CELL
    write_png("nine.png", side, side, picture(side, side, nine_pixel))

    sheet = [[GREY[i % 4] for i in range(128 * 4)] for _ in range(64)]

    def put(ox, oy, px):
        for y in range(side):
            for x in range(side):
                sheet[oy + y][(ox + x) * 4:(ox + x) * 4 + 4] = px(x, y)

    put(0, 0, nine_pixel)
    # Turned a quarter clockwise: the picture's left column becomes the top row, bottom first.
    put(40, 0, lambda x, y: nine_pixel(y, side - 1 - x))
    put(80, 0, nine_pixel)
    write_png("nine-sheet.png", 128, 64, sheet)

    trimmed = {"offset": "{-1,-1}", "sourceSize": "{36,36}"}
    frames = {
        "nine-trim": dict(trimmed, frame="{{0,0},{30,30}}", rotated=False),
        "nine-rot": dict(trimmed, frame="{{40,0},{30,30}}", rotated=True),
        "nine-frame": {"frame": "{{80,0},{30,30}}", "offset": "{0,0}", "sourceSize": "{30,30}", "rotated": False},
    }
    with open(os.path.join(OUT, "nine-sheet.plist"), "wb") as f:
        plistlib.dump({"frames": frames, "metadata": {"format": 2, "textureFileName": "nine-sheet.png"}}, f,
                      fmt=plistlib.FMT_XML, sort_keys=True)

    write_png("solid-100x50.png", 100, 50, picture(100, 50, lambda x, y: (0, 255, 0, 255)))
    write_png("solid-100x40.png", 100, 40, picture(100, 40, lambda x, y: (0, 0, 255, 255)))
    write_png("bar-200x20.png", 200, 20,
              picture(200, 20, lambda x, y: (255, 0, 0, 255) if x < 10 else (0, 255, 0, 255)))
    write_png("ball-20x20.png", 20, 20, picture(20, 20, lambda x, y: (255, 255, 255, 255)))


if __name__ == "__main__":
    main()
