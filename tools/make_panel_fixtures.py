#!/usr/bin/env python3
"""Writes the panel test files to tests/fixtures/panels/ and the demo bundle's panel files.

Loading screen (write_loading_armatures), each a folder that a test puts on the search path, holding
effects/loading/loading.ExportJson:
  loading/        the armature "loading": one bone "dot" showing loading_dot.png (red 24x24, pivot at
                  its centre, from the sheet loading0.png / loading0.plist) and one looping movement
                  "spin" that turns the bone a full circle over 30 frames
  loading_still/  an armature "loading" without bones and an animation without movements
  loading_blank/  an empty file
The demo bundle (demo/bundle/effects/loading/) gets the same armature as loading/.

Run from anywhere: python3 tools/make_panel_fixtures.py
"""
import json
import os
import sys

sys.dont_write_bytecode = True  # keep tools/ free of caches
from make_demo_sheet import png  # noqa: E402
import plistlib  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "tests", "fixtures", "panels")
DEMO = os.path.join(ROOT, "demo", "bundle")

RED = (255, 0, 0, 255)


def write_bytes(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def write_json(path, doc):
    write_bytes(path, json.dumps(doc, indent=1, ensure_ascii=False).encode("utf-8") + b"\n")


def solid_png(width, height, colour):
    return png(width, height, [list(colour) * width for _ in range(height)])


# ---- loading screen ---------------------------------------------------------------------------

LOADING_DIR = os.path.join("effects", "loading")
DOT = 24


def loading_sheet():
    frame = {"frame": "{{0,0},{%d,%d}}" % (DOT, DOT), "offset": "{0,0}", "rotated": False,
             "sourceSize": "{%d,%d}" % (DOT, DOT)}
    return {"frames": {"loading_dot.png": frame}, "metadata": {"format": 2, "textureFileName": "loading0.png"}}


def loading_armature():
    """One bone at the armature's origin turning once around its centre over 30 frames."""
    skin = {"x": 0.0, "y": 0.0, "cX": 1.0, "cY": 1.0, "kX": 0.0, "kY": 0.0}
    bone = {"name": "dot", "parent": "", "x": 0.0, "y": 0.0, "z": 0, "kX": 0.0, "kY": 0.0, "cX": 1.0,
            "cY": 1.0, "display_data": [{"name": "loading_dot.png", "displayType": 0, "skin_data": [skin]}]}
    armature = {"kind": "armature", "version": 0.3, "name": "loading", "bone_data": [bone]}
    turn = 6.283185307179586
    frames = [{"dI": 0, "x": 0.0, "y": 0.0, "kX": 0.0, "kY": 0.0, "fi": 0},
              {"dI": 0, "x": 0.0, "y": 0.0, "kX": turn, "kY": -turn, "fi": 30}]
    mov = {"name": "spin", "dr": 30, "lp": True, "to": 0, "drTW": 30, "twE": 0, "sc": 1.0,
           "mov_bone_data": [{"name": "dot", "dl": 0.0, "frame_data": frames}]}
    texture = {"name": "loading_dot.png", "width": DOT, "height": DOT, "pX": 0.5, "pY": 0.5}
    return {"armature_data": [armature], "animation_data": [{"name": "loading", "mov_data": [mov]}],
            "texture_data": [texture], "config_file_path": ["loading0.png"]}


def still_armature():
    armature = {"kind": "armature", "version": 0.3, "name": "loading", "bone_data": []}
    return {"armature_data": [armature], "animation_data": [{"name": "loading", "mov_data": []}]}


def write_loading_armature(root):
    folder = os.path.join(root, LOADING_DIR)
    write_json(os.path.join(folder, "loading.ExportJson"), loading_armature())
    write_bytes(os.path.join(folder, "loading0.png"), solid_png(DOT, DOT, RED))
    with open(os.path.join(folder, "loading0.plist"), "wb") as f:
        plistlib.dump(loading_sheet(), f, fmt=plistlib.FMT_XML, sort_keys=True)


def write_loading_armatures():
    write_loading_armature(os.path.join(OUT, "loading"))
    write_json(os.path.join(OUT, "loading_still", LOADING_DIR, "loading.ExportJson"), still_armature())
    write_bytes(os.path.join(OUT, "loading_blank", LOADING_DIR, "loading.ExportJson"), b"")
    write_loading_armature(DEMO)


def main():
    write_loading_armatures()


if __name__ == "__main__":
    main()
