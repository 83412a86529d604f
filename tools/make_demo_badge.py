#!/usr/bin/python3
"""Writes the demo's badge, a node tree the game scene shows in its bottom-right corner.

demo/bundle/ui/badge.csb   root Node "badge" > [Panel "plate" 48 x 48, solid PLATE, holding Panel
                           "dot" 8 x 8, solid white], and a timeline of 60 frames (range "loop")
                           moving the dot (action tag 1) from the plate's left side to its right
                           and back along its middle row; the game plays it in a loop.

Built with flatc's generated Python (see make_node_tree_fixtures.py).
Run from anywhere: /usr/bin/python3 tools/make_demo_badge.py
"""
import os
import sys
import tempfile

sys.dont_write_bytecode = True  # keep tools/ free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_node_tree_fixtures as trees  # noqa: E402
from make_node_tree_fixtures import S, T, V  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "demo", "bundle", "ui")
SIZE = 48
DOT = 8
PLATE = (150, 60, 200)
FRAMES = 60


def panel(name, size, colour, position, action_tag=0, children=()):
    options = T("LayoutOptions", widgetOptions=trees.widget(
        name, actionTag=action_tag, tag=action_tag, visible=True, alpha=255, position=S("Position", *position),
        scale=S("Scale", 1, 1), anchorPoint=S("AnchorPoint", 0, 0), color=S("Color", 255, 255, 255, 255),
        size=S("FlatSize", size, size)),
        backGroundColor=S("Color", 255, *colour), backGroundColorType=1, backGroundColorOpacity=255)
    return trees.node("Panel", options, children)


def badge():
    middle = (SIZE - DOT) / 2
    dot = panel("dot", DOT, (255, 255, 255), (0, middle), action_tag=1)
    plate = panel("plate", SIZE, PLATE, (0, 0), children=[dot])
    root = trees.node("Node", trees.widget("badge", visible=True, alpha=255, scale=S("Scale", 1, 1),
                                           color=S("Color", 255, 255, 255, 255)), [plate])

    def point(index, x):
        return T("Frame", pointFrame=T("PointFrame", frameIndex=index, tween=True, position=S("Position", x, middle)))
    action = T("NodeAction", duration=FRAMES, speed=1.0, timeLines=V([
        T("TimeLine", property="Position", actionTag=1,
          frames=V([point(0, 0), point(FRAMES // 2, SIZE - DOT), point(FRAMES, 0)]))]))
    return trees.tree(root, action=action,
                      animations=[T("AnimationInfo", name="loop", startIndex=0, endIndex=FRAMES)])


def main():
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        trees.load_schemas(work)
        trees.write_csb("badge.csb", badge(), OUT)


if __name__ == "__main__":
    sys.exit(main())
