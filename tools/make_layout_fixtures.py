#!/usr/bin/env python3
"""Writes the UI layout test files to tests/fixtures/layout/, each as JSON and in the container.

  actions.json, actions.csb   a root panel (action tag 1) with children tagged 7 and 8, and an
                              "animation" section of four animations:
      walk    unit 0.1, not looping; tag 7 moves (0,0) -> (100,50) -> (100,200) at frames 0, 10, 25
              while its opacity goes 0 -> 255 -> 100: steps of 1.0 s and 1.5 s
      spin    unit 0.1; tag 8 turns 350 -> 10, scales (1,1) -> (2,3) and tints red -> blue over
              frames 0 -> 10, the second keyframe's frames eased with bezier parameters
      pulse   unit 0.1, looping; tag 7 fades 0 -> 255 over frames 0 -> 5, and a node for tag 99,
              which no widget has
      still   a single keyframe at frame 5 for tag 8: position (30, 40)
  Keyframe keys are written in the order the container reader needs: "positionx" before
  "positiony", "scalex" before "scaley", "colorb" and "colorg" before "colorr".

layout(name, document) writes a document in both forms; later layouts are added the same way.

Run from anywhere: python3 tools/make_layout_fixtures.py
"""
import json
import os
import sys

sys.dont_write_bytecode = True  # keep tools/ free of caches
import editor_container  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "layout")


def layout(name, document):
    """Writes name.json and name.csb (body stored) under OUT."""
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, name + ".json"), "w") as out:
        json.dump(document, out, indent=1)
        out.write("\n")
    with open(os.path.join(OUT, name + ".csb"), "wb") as out:
        out.write(editor_container.encode(document))


def keyframe(frame, tween=0, parameters=None, position=None, scale=None, rotation=None, opacity=None,
             color=None):
    """One entry of "actionframelist"; each keyword given makes one frame of that kind."""
    entry = {"frameid": frame, "tweenType": tween}
    if parameters is not None:
        entry["tweenParameter"] = list(parameters)
    if position is not None:
        entry["positionx"], entry["positiony"] = position
    if scale is not None:
        entry["scalex"], entry["scaley"] = scale
    if rotation is not None:
        entry["rotation"] = rotation
    if opacity is not None:
        entry["opacity"] = opacity
    if color is not None:
        red, green, blue = color
        entry["colorb"], entry["colorg"], entry["colorr"] = blue, green, red
    return entry


def animation(name, nodes, unit=0.1, loop=False):
    """nodes: (action tag, [keyframes])."""
    return {
        "name": name,
        "loop": loop,
        "unittime": unit,
        "actionnodelist": [{"ActionTag": tag, "actionframelist": frames} for tag, frames in nodes],
    }


ACTIONS = {
    "version": "1.6.0.0",
    "widgetTree": {"classname": "Panel", "options": {"actionTag": 1}, "children": []},
    "animation": {
        "classname": None,
        "name": "AnimationManager",
        "actionlist": [
            animation("walk", [(7, [
                keyframe(0, position=(0, 0), opacity=0),
                keyframe(10, position=(100, 50), opacity=255),
                keyframe(25, position=(100, 200), opacity=100),
            ])]),
            animation("spin", [(8, [
                keyframe(0, rotation=350, scale=(1, 1), color=(255, 0, 0)),
                keyframe(10, tween=-1, parameters=[0, 0.2, 0.3, 1], rotation=10, scale=(2, 3),
                         color=(0, 0, 255)),
            ])]),
            animation("pulse", [(7, [keyframe(0, opacity=0), keyframe(5, opacity=255)]),
                                (99, [keyframe(0, opacity=0), keyframe(30, opacity=255)])], loop=True),
            animation("still", [(8, [keyframe(5, position=(30, 40))])]),
        ],
    },
}


def main():
    layout("actions", ACTIONS)


if __name__ == "__main__":
    main()
