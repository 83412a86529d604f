#!/usr/bin/env python3
"""Writes the UI layout test files to tests/fixtures/layout/, each layout as JSON and, where the
container form applies, in the editor's binary container (tools/editor_container.py).

Layouts are plain Python trees built with layout() and widget(); write_layout() stores one in both
forms. Member order is kept, so a layout can put "designWidth" after "widgetTree" on purpose.
The container names its sheets as written, JSON ones relative to the file's folder: layout()
takes both spellings.

Files:
  ui/bag.png, ui/bag.plist   a 16x16 sheet with one frame, bag_item.png (red 8x8 at 0,0)
  ui/panel.json|.csb         version 0.2.5.0, design size 480x320, the sheet above, a root
                             ProbePanel (anchor 0.5, 0.5, 200x100) with a percent child (0.5, 0.5)
                             and an absolute ProbeWidget at (10, 20)
  ui/pages.json|.csb         a PageView and a ListView, each with one ProbePanel child at (5, 6)
  design_after_tree.csb      "designWidth"/"designHeight" after "widgetTree", zero-size root
  zero_width.json|.csb       design size 0 x 600 and a zero-size root
  old_version.json|.csb      version 0.2.4.0 with a Panel root named "old"
  children_object.csb        a root whose "children" is an object, not an array
  custom.json|.csb           a ProbeCustom widget with the custom property text {"a":1}

The Probe* classes are registered by the tests themselves.

Run from anywhere: python3 tools/make_layout_fixtures.py
"""
import json
import os
import plistlib
import sys

sys.dont_write_bytecode = True  # keep tools/ free of caches
import editor_container  # noqa: E402
from make_demo_sheet import png  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "layout")

RED = (255, 0, 0, 255)
CLEAR = (0, 0, 0, 0)


def out_path(name):
    path = os.path.join(OUT, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return path


def write_bytes(name, data):
    with open(out_path(name), "wb") as f:
        f.write(data)


def write_json(name, document):
    write_bytes(name, json.dumps(document, indent=1).encode() + b"\n")


def write_container(name, document):
    write_bytes(name, editor_container.encode(document))


def write_layout(stem, json_document, container_document=None):
    """stem.json, and stem.csb from container_document (the JSON tree when not given)."""
    write_json(stem + ".json", json_document)
    write_container(stem + ".csb", container_document if container_document is not None else json_document)


def widget(classname, options=None, children=None, **extra):
    node = {"classname": classname, "options": dict(options or {})}
    if children is not None:
        node["children"] = children
    node.update(extra)
    return node


def layout(tree, version="0.2.5.0", design=(480, 320), textures=None, animation=None):
    """A layout root in the usual member order: version, textures, design size, tree, animation."""
    root = {}
    if version is not None:
        root["version"] = version
    if textures is not None:
        root["textures"] = textures
    if design is not None:
        root["designWidth"], root["designHeight"] = design
    if tree is not None:
        root["widgetTree"] = tree
    if animation is not None:
        root["animation"] = animation
    return root


def sheet_png(width, height, rects):
    rows = [list(CLEAR) * width for _ in range(height)]
    for x, y, w, h, colour in rects:
        for row in range(y, y + h):
            rows[row][x * 4:(x + w) * 4] = list(colour) * w
    return png(width, height, rows)


def write_sheet(name, texture, frames):
    """A sheet in frame layout 2; frames maps a frame name to (x, y, w, h)."""
    document = {
        "frames": {
            frame: {"frame": "{{%d,%d},{%d,%d}}" % rect, "offset": "{0,0}", "rotated": False,
                    "sourceSize": "{%d,%d}" % rect[2:]}
            for frame, rect in frames.items()
        },
        "metadata": {"format": 2, "textureFileName": texture},
    }
    with open(out_path(name), "wb") as f:
        plistlib.dump(document, f, fmt=plistlib.FMT_XML, sort_keys=True)


def panel_tree():
    return widget("ProbePanel", {"name": "root", "anchorPointX": 0.5, "anchorPointY": 0.5,
                                 "width": 200, "height": 100}, [
        widget("ProbePanel", {"name": "percent", "positionType": 1, "positionPercentX": 0.5,
                              "positionPercentY": 0.5}),
        widget("ProbeWidget", {"name": "plain", "x": 10, "y": 20}),
    ])


def main():
    write_bytes("ui/bag.png", sheet_png(16, 16, [(0, 0, 8, 8, RED)]))
    write_sheet("ui/bag.plist", "bag.png", {"bag_item.png": (0, 0, 8, 8)})

    write_layout("ui/panel", layout(panel_tree(), textures=["bag.plist"]),
                 layout(panel_tree(), textures=["ui/bag.plist"]))

    child = widget("ProbePanel", {"name": "item", "x": 5, "y": 6})
    pages = widget("ProbePanel", {"name": "root", "anchorPointX": 0.5, "anchorPointY": 0.5,
                                  "width": 100, "height": 100}, [
        widget("PageView", {}, [child]),
        widget("ListView", {}, [child]),
    ])
    write_layout("ui/pages", layout(pages))

    late = {"version": "0.2.5.0", "widgetTree": widget("ProbePanel", {"name": "root"}),
            "designWidth": 480, "designHeight": 320}
    write_container("design_after_tree.csb", late)

    write_layout("zero_width", layout(widget("ProbePanel", {"name": "root"}), design=(0, 600)))
    write_layout("old_version", layout(widget("Panel", {"name": "old"}), version="0.2.4.0"))
    write_container("children_object.csb",
                    layout(widget("ProbePanel", {"name": "root"}, {"one": widget("ProbeWidget")})))
    write_layout("custom", layout(widget("ProbeCustom", {"name": "custom", "customProperty": '{"a":1}'})))


if __name__ == "__main__":
    main()
