#!/usr/bin/env python3
"""Writes the sprite-sheet and animation test files to tests/fixtures/sprites/ with Python's plistlib.

Textures (opaque white RGBA PNGs; the tests only look at their sizes):
  sheet.png 64x64, a.png 8x8, b.png 16x16, h.png 32x32, t.png 8x8, square-4.png 4x4 (copied to c.png by a
  test once it wants c.plist's texture to appear), anims/hero.png 2x2

Sprite sheets:
  sheet-format0.plist .. sheet-format3.plist  one frame each (f0 .. f3) in frame layout 0 .. 3, texture
                                              sheet.png named in the metadata
  a.plist, b.plist, c.plist                   layout 0 without metadata, so the texture is named after the
                                              file; a and b share the frame name "shared", b adds "only-b";
                                              c has no texture beside it
  h.plist                                     layout 3 with aliases ("hero.png" as "hero" and "h") and a
                                              frame without any ("other.png"); texture h.png
  anims/hero.plist                            layout 0, frame "hero-1", texture anims/hero.png

Animations:
  anims-v1.plist               version 1 (no properties): "walk" (one unknown frame), "ghost" (no known
                               frame), "nodelay" (no delay)
  anims-v2.plist               version 2: "jump" (delay units, a notification dictionary and one that is
                               not a dictionary), "still" (loops 0, no known frame)
  anims-unknown-format.plist   properties with format 3
  anims-missing-sheets.plist   version 2 properties without "spritesheets"
  anims/walk.plist             version 1 properties naming the sheet hero.plist, animation "hero"

Run from anywhere: python3 tools/make_sprite_fixtures.py
"""
import os
import plistlib
import sys

sys.dont_write_bytecode = True  # keep tools/ free of caches
from make_demo_sheet import png  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "sprites")

TEXTURES = {
    "sheet.png": 64,
    "a.png": 8,
    "b.png": 16,
    "h.png": 32,
    "t.png": 8,
    "square-4.png": 4,
    "anims/hero.png": 2,
}

# One frame per layout, with the values the sheet tests expect back.
FORMAT_FRAMES = [
    {"x": 2.0, "y": 4.0, "width": 10.0, "height": 12.0, "offsetX": 1.5, "offsetY": -2.0,
     "originalWidth": -40, "originalHeight": 30},
    {"frame": "{{3,5},{7,9}}", "rotated": True, "offset": "{1,2}", "sourceSize": "{11,13}"},
    {"frame": "{{3,5},{7,9}}", "rotated": True, "offset": "{-1,0}", "sourceSize": "{9,9}"},
    {"spriteSize": "{6,8}", "spriteOffset": "{2,-3}", "spriteSourceSize": "{20,20}",
     "textureRect": "{{16,24},{99,99}}", "textureRotated": True, "aliases": []},
]

SMALL_FRAME = {"x": 1.0, "width": 2.0, "height": 2.0}

SHEETS = {
    "a.plist": {"frames": {"shared": SMALL_FRAME}},
    "b.plist": {"frames": {"shared": SMALL_FRAME, "only-b": SMALL_FRAME}},
    "c.plist": {"frames": {"c": SMALL_FRAME}},
    "h.plist": {
        "frames": {
            "hero.png": {"spriteSize": "{4,4}", "textureRect": "{{8,8},{4,4}}", "aliases": ["hero", "h"]},
            "other.png": {"spriteSize": "{2,2}", "aliases": []},
        },
        "metadata": {"format": 3},
    },
    "anims/hero.plist": {"frames": {"hero-1": {"width": 2.0, "height": 2.0}}},
}

ANIMATIONS = {
    "anims-v1.plist": {
        "animations": {
            "walk": {"frames": ["a", "nope", "c"], "delay": 0.25},
            "ghost": {"frames": ["nope"], "delay": 1.0},
            "nodelay": {"frames": ["a"]},
        },
    },
    "anims-v2.plist": {
        "properties": {"format": 2, "spritesheets": []},
        "animations": {
            "jump": {
                "delayPerUnit": 0.5,
                "restoreOriginalFrame": True,
                "frames": [
                    {"spriteframe": "b", "delayUnits": 2.0, "notification": {"step": "up"}},
                    {"spriteframe": "a", "notification": "x"},
                ],
            },
            "still": {"loops": 0, "frames": [{"spriteframe": "nope"}]},
        },
    },
    "anims-unknown-format.plist": {
        "properties": {"format": 3, "spritesheets": []},
        "animations": {"three": {"frames": [{"spriteframe": "a"}]}},
    },
    "anims-missing-sheets.plist": {
        "properties": {"format": 2},
        "animations": {"three": {"frames": [{"spriteframe": "a"}]}},
    },
    "anims/walk.plist": {
        "properties": {"format": 1, "spritesheets": ["hero.plist"]},
        "animations": {"hero": {"frames": ["hero-1"], "delay": 0.1}},
    },
}


def write_plist(name, value):
    path = os.path.join(OUT, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        plistlib.dump(value, f, fmt=plistlib.FMT_XML, sort_keys=True)


def main():
    for name, side in TEXTURES.items():
        path = os.path.join(OUT, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(png(side, side, [[255] * (side * 4) for _ in range(side)]))
    for layout, frame in enumerate(FORMAT_FRAMES):
        write_plist("sheet-format%d.plist" % layout,
                    {"frames": {"f%d" % layout: frame},
                     "metadata": {"format": layout, "textureFileName": "sheet.png"}})
    for name, value in list(SHEETS.items()) + list(ANIMATIONS.items()):
        write_plist(name, value)


if __name__ == "__main__":
    main()
