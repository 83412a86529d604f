#!/usr/bin/env python3
"""Writes the armature test files to tests/fixtures/armature/ (PNG by hand, plists with plistlib).

Images, each part a solid colour so a test can tell by a pixel which part was drawn where:
  parts.png 64x64    the sheet of parts.plist: arm.png (red 32x16 at 0,0), body.png (green 32x32 at 32,0),
                     hand.png (blue 16x16 at 0,32), foot.png (white 8x8 at 32,32); the rest transparent
  red.png 8x8        a single opaque red image, for skins made from a file
  half.png 4x4       red at alpha 128 with unpremultiplied colour, for blend checks

Sheets (frame layout 2: "frame", "offset", "rotated", "sourceSize"):
  parts.plist        the four parts above, and trim.png: the hand's rectangle as a trimmed frame (source
                     size 20x24, offset 1,-1); texture parts.png named in the metadata
  extra.plist        one more frame of parts.png ("extra.png", the hand's rectangle), for a second sheet

Particles:
  spark.plist        a small gravity emitter without texture (the engine's default particle image)

The writers (png, sheet, write_plist) are kept general: later armature files (XML, JSON, binary) are
added here with writers of their own.

Run from anywhere: python3 tools/make_armature_fixtures.py
"""
import os
import plistlib
import sys

sys.dont_write_bytecode = True  # keep tools/ free of caches
from make_demo_sheet import png  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "armature")

RED = (255, 0, 0, 255)
GREEN = (0, 255, 0, 255)
BLUE = (0, 0, 255, 255)
WHITE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)

# name: (x, y, width, height, colour) inside parts.png
PARTS = {
    "arm.png": (0, 0, 32, 16, RED),
    "body.png": (32, 0, 32, 32, GREEN),
    "hand.png": (0, 32, 16, 16, BLUE),
    "foot.png": (32, 32, 8, 8, WHITE),
}


def out_path(name):
    path = os.path.join(OUT, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return path


def write_bytes(name, data):
    with open(out_path(name), "wb") as f:
        f.write(data)


def write_plist(name, value):
    with open(out_path(name), "wb") as f:
        plistlib.dump(value, f, fmt=plistlib.FMT_XML, sort_keys=True)


def solid_png(width, height, colour):
    return png(width, height, [list(colour) * width for _ in range(height)])


def sheet_png(width, height, rects):
    """An image of the given size with each (x, y, w, h, colour) filled; rows from the top."""
    rows = [list(CLEAR) * width for _ in range(height)]
    for x, y, w, h, colour in rects:
        for row in range(y, y + h):
            rows[row][x * 4:(x + w) * 4] = list(colour) * w
    return png(width, height, rows)


def sheet_frame(x, y, w, h, offset=(0, 0), source=None):
    """One frame in layout 2; a source size larger than the rectangle makes it a trimmed frame."""
    sw, sh = source or (w, h)
    return {
        "frame": "{{%d,%d},{%d,%d}}" % (x, y, w, h),
        "offset": "{%d,%d}" % offset,
        "rotated": False,
        "sourceSize": "{%d,%d}" % (sw, sh),
    }


def sheet(texture, frames):
    """A sprite sheet in frame layout 2; frames maps a name to sheet_frame's arguments."""
    return {
        "frames": {name: sheet_frame(*args) for name, args in frames.items()},
        "metadata": {"format": 2, "textureFileName": texture},
    }


SPARK = {
    "emitterType": 0,
    "maxParticles": 20,
    "duration": -1.0,
    "particleLifespan": 1.0,
    "startParticleSize": 4.0,
    "finishParticleSize": 4.0,
    "startColorRed": 1.0, "startColorGreen": 1.0, "startColorBlue": 1.0, "startColorAlpha": 1.0,
    "finishColorRed": 1.0, "finishColorGreen": 1.0, "finishColorBlue": 1.0, "finishColorAlpha": 1.0,
    "blendFuncSource": 770,
    "blendFuncDestination": 771,
}


def main():
    write_bytes("parts.png", sheet_png(64, 64, PARTS.values()))
    frames = {name: rect[:4] for name, rect in PARTS.items()}
    frames["trim.png"] = PARTS["hand.png"][:4] + ((1, -1), (20, 24))
    write_plist("parts.plist", sheet("parts.png", frames))
    write_plist("extra.plist", sheet("parts.png", {"extra.png": PARTS["hand.png"][:4]}))
    write_bytes("red.png", solid_png(8, 8, RED))
    write_bytes("half.png", solid_png(4, 4, (255, 0, 0, 128)))
    write_plist("spark.plist", SPARK)


if __name__ == "__main__":
    main()
