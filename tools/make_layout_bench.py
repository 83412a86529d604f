#!/usr/bin/env python3
"""Writes the layouts the layout reader benchmarks read: 1,000 widgets (a root panel, nine group
panels and 990 widgets under them, cycling through five classes: panel, image, button, text and
loading bar, each with the common keys and its own; a container node holds at most 255 children), in JSON and in the binary container at version 1.6.0.0, and the same tree with
the old keys at 0.2.4.0. Deterministic, so every run reads the same files.

  python3 tools/make_layout_bench.py OUT_FOLDER

writes OUT_FOLDER/bench_layout.json, bench_layout.csb, bench_layout_old.json and box.png.
"""
import json
import os
import sys

sys.dont_write_bytecode = True  # keep tools/ free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import editor_container  # noqa: E402
from make_demo_sheet import png  # noqa: E402
from make_layout_fixtures import layout, widget  # noqa: E402

WIDGETS = 1000


def common(i):
    return {"name": "w%d" % i, "tag": i, "actiontag": i, "x": (i * 7) % 960, "y": (i * 13) % 640,
            "width": 40, "height": 20, "anchorPointX": 0.5, "anchorPointY": 0.5, "opacity": 255,
            "colorR": 255, "colorG": 255, "colorB": 255, "ZOrder": i % 4, "visible": True}


def child(i):
    kind = i % 5
    image = {"path": "box.png", "resourceType": 0}
    if kind == 0:
        return widget("Panel", dict(common(i), backGroundImageData=image, backGroundImage="box.png",
                                    colorType=1, bgColorOpacity=100))
    if kind == 1:
        return widget("ImageView", dict(common(i), fileNameData=image, fileName="box.png"))
    if kind == 2:
        return widget("Button", dict(common(i), normalData=image, normal="box.png", text="ok", fontSize=14))
    if kind == 3:
        return widget("Label", dict(common(i), text="label %d" % i, fontSize=14))
    return widget("LoadingBar", dict(common(i), textureData=image, texture="box.png", percent=i % 100))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    groups = []
    for g in range(9):
        first = 10 + g * 110
        groups.append(widget("Panel", common(1 + g), [child(i) for i in range(first, first + 110)]))
    assert 1 + len(groups) + sum(len(group["children"]) for group in groups) == WIDGETS
    tree = widget("Panel", dict(common(0), width=960, height=640), groups)
    current = layout(tree, version="1.6.0.0", design=(960, 640))
    with open(os.path.join(out, "bench_layout.json"), "w") as f:
        json.dump(current, f)
    with open(os.path.join(out, "bench_layout.csb"), "wb") as f:
        f.write(editor_container.encode(current))
    with open(os.path.join(out, "bench_layout_old.json"), "w") as f:
        json.dump(layout(tree, version="0.2.4.0", design=(960, 640)), f)
    with open(os.path.join(out, "box.png"), "wb") as f:
        f.write(png(4, 4, [[200, 100, 50, 255] * 4 for _ in range(4)]))


if __name__ == "__main__":
    main()
