#!/usr/bin/python3
"""Writes the node-timeline test files to tests/fixtures/timeline/.

Buffers are written by flatc from JSON against engine/editor/NodeTree.fbs where the JSON parser
can express them, and with flatc's generated Python (package python3-flatbuffers) where it cannot
(buffers that lack required fields). Runs on the system Python, which has that package.

  red.png, blue.png   8x8 solid opaque images, the textures of the "FileData" track
  sheet.plist         an (empty) sheet, so that a frame of resource type 1 names an existing file
  move.csb            duration 20, speed 1, range "walk" 0-20, tracks of action tag 1:
                        Position (8,32) at 0 -> (56,32) at 10, then held at 20;
                        Alpha 255 at 0 -> 0 at 20, with easing data (quadratic in) that must be ignored;
                        FileData red.png at 0, blue.png at 10, a missing file at 15, a sheet
                        frame "hero.png" of sheet.plist at 18, a sheet frame of a missing sheet at 19,
                        resource type 7 at 20;
                        Bogus (an unknown property) with one int frame; and a track with an empty
                        property, which makes no track
  nospeed.csb         a NodeAction without speed, duration 10, one Position track
  edges.csb           an empty textures list; CColor 0x80,0x10,0x20,0x30 (a, r, g, b); a BoolFrame
                      with no stored value and no stored tween; easing data without a type; a point
                      frame without its position; an unknown property next to a known one
  noaction.csb        a tree without a timeline (generated Python)
  notracks.csb        a NodeAction without its required timeLines (generated Python)
  timeline.ExportJson a JSON timeline: duration 42, speed 0.5, one track of a frame type no reader knows

Run from anywhere: /usr/bin/python3 tools/make_timeline_fixtures.py
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keep tools/ free of caches
from make_demo_sheet import png  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SCHEMA = os.path.join(HERE, "..", "engine", "editor", "NodeTree.fbs")
OUT = os.path.join(HERE, "..", "tests", "fixtures", "timeline")


def solid_png(colour):
    return png(8, 8, [list(colour) * 8 for _ in range(8)])


def tree():
    return {"textures": [], "nodeTree": {"classname": "Node", "children": [], "options": {"data": {}},
                                         "customClassName": ""}}


def point(index, x, y, **extra):
    return dict({"pointFrame": dict({"frameIndex": index, "position": {"x": x, "y": y}}, **extra)})


def texture(index, path, kind=0, plist=None):
    data = {"path": path, "resourceType": kind}
    if plist is not None:
        data["plistFile"] = plist
    return {"textureFrame": {"frameIndex": index, "textureFile": data}}


def move():
    doc = tree()
    doc["action"] = {"duration": 20, "speed": 1.0, "timeLines": [
        {"property": "Position", "actionTag": 1, "frames": [point(0, 8, 32), point(10, 56, 32), point(20, 56, 32)]},
        {"property": "Alpha", "actionTag": 1, "frames": [
            {"intFrame": {"frameIndex": 0, "value": 255, "easingData": {"type": 5}}},
            {"intFrame": {"frameIndex": 20, "value": 0}}]},
        {"property": "FileData", "actionTag": 1, "frames": [
            texture(0, "red.png"), texture(10, "blue.png"), texture(15, "missing.png"),
            texture(18, "hero.png", 1, "sheet.plist"), texture(19, "hero.png", 1, "nosheet.plist"),
            texture(20, "red.png", 7)]},
        {"property": "Bogus", "actionTag": 1, "frames": [{"intFrame": {"frameIndex": 3, "value": 1}}]},
        {"property": "", "actionTag": 1, "frames": [{"intFrame": {"frameIndex": 3, "value": 1}}]},
    ]}
    doc["animationList"] = [{"name": "walk", "startIndex": 0, "endIndex": 20}]
    return doc


def nospeed():
    doc = tree()
    doc["action"] = {"duration": 10, "timeLines": [
        {"property": "Position", "actionTag": 1, "frames": [point(0, 0, 0), point(10, 100, 0)]}]}
    doc["animationList"] = []
    return doc


def edges():
    doc = tree()
    doc["action"] = {"duration": 30, "speed": 1.0, "timeLines": [
        {"property": "CColor", "actionTag": 2, "frames": [
            {"colorFrame": {"frameIndex": 0, "color": {"a": 0x80, "r": 0x10, "g": 0x20, "b": 0x30}}}]},
        {"property": "VisibleForFrame", "actionTag": 2, "frames": [{"boolFrame": {"frameIndex": 4}}]},
        {"property": "ZOrder", "actionTag": 2, "frames": [
            {"intFrame": {"frameIndex": 0, "value": 3, "tween": False, "easingData": {}}}]},
        {"property": "Position", "actionTag": 2, "frames": [
            {"pointFrame": {"frameIndex": 0}}, point(6, 1, 2)]},
        {"property": "Mystery", "actionTag": 2, "frames": [{"intFrame": {"frameIndex": 1}}]},
        {"property": "Scale", "actionTag": 2, "frames": [
            {"scaleFrame": {"frameIndex": 0, "scale": {"x": 2, "y": 3},
                            "easingData": {"type": -1, "points": [{"x": 0, "y": 0}, {"x": 0.5, "y": 1}]}}}]},
    ]}
    doc["animationList"] = [{"name": "all", "startIndex": 0, "endIndex": 30}]
    return doc


def flatc_binary(name, doc, work):
    source = os.path.join(work, name + ".json")
    with open(source, "w") as f:
        json.dump(doc, f)
    subprocess.run(["flatc", "--no-warnings", "-b", "-o", work, SCHEMA, source], check=True)
    shutil.copyfile(os.path.join(work, name + ".bin"), os.path.join(OUT, name + ".csb"))


def python_buffers(work):
    """Buffers the JSON parser refuses: required fields missing."""
    subprocess.run(["flatc", "--no-warnings", "--python", "-o", work, SCHEMA], check=True)
    sys.path.insert(0, work)
    import flatbuffers
    from kite.nodetree import NodeAction, NodeTree, Options, OptionsData, StudioParseBinary

    def root(builder, action=None, animations=True):
        OptionsData.Start(builder)
        data = OptionsData.End(builder)
        Options.Start(builder)
        Options.AddData(builder, data)
        options = Options.End(builder)
        classname = builder.CreateString("Node")
        custom = builder.CreateString("")
        NodeTree.StartChildrenVector(builder, 0)
        children = builder.EndVector()
        NodeTree.Start(builder)
        NodeTree.AddClassname(builder, classname)
        NodeTree.AddChildren(builder, children)
        NodeTree.AddOptions(builder, options)
        NodeTree.AddCustomClassName(builder, custom)
        node = NodeTree.End(builder)
        StudioParseBinary.StartTexturesVector(builder, 0)
        textures = builder.EndVector()
        animationList = None
        if animations:
            StudioParseBinary.StartAnimationListVector(builder, 0)
            animationList = builder.EndVector()
        StudioParseBinary.Start(builder)
        StudioParseBinary.AddTextures(builder, textures)
        StudioParseBinary.AddNodeTree(builder, node)
        if action is not None:
            StudioParseBinary.AddAction(builder, action)
        if animationList is not None:
            StudioParseBinary.AddAnimationList(builder, animationList)
        builder.Finish(StudioParseBinary.End(builder))
        return bytes(builder.Output())

    with open(os.path.join(OUT, "noaction.csb"), "wb") as f:
        f.write(root(flatbuffers.Builder(256), animations=False))
    builder = flatbuffers.Builder(256)
    NodeAction.Start(builder)
    NodeAction.AddDuration(builder, 10)
    action = NodeAction.End(builder)
    with open(os.path.join(OUT, "notracks.csb"), "wb") as f:
        f.write(root(builder, action))


def main():
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "red.png"), "wb") as f:
        f.write(solid_png((255, 0, 0, 255)))
    with open(os.path.join(OUT, "blue.png"), "wb") as f:
        f.write(solid_png((0, 0, 255, 255)))
    with open(os.path.join(OUT, "sheet.plist"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict><key>frames</key>'
                '<dict/></dict></plist>\n')
    with open(os.path.join(OUT, "timeline.ExportJson"), "w") as f:
        json.dump({"action": {"duration": 42, "speed": 0.5, "timelines": [
            {"frameType": "PositionFrame", "actionTag": 1, "frames": [{"frameIndex": 0, "tween": True}]}]}}, f)
    with tempfile.TemporaryDirectory() as work:
        flatc_binary("move", move(), work)
        flatc_binary("nospeed", nospeed(), work)
        flatc_binary("edges", edges(), work)
        python_buffers(work)


if __name__ == "__main__":
    main()
