#!/usr/bin/python3
"""Writes the seed corpora of the node-timeline fuzz targets (TimelineCsbFuzz.cpp, TimelineJsonFuzz.cpp)
to tools/fuzz/corpus/timeline_csb/ and timeline_json/: the timeline fixtures (run
tools/make_timeline_fixtures.py first), one buffer with a track of every property (flatc from JSON),
and JSON texts with values of the wrong kind.
Run from anywhere: /usr/bin/python3 tools/fuzz/make_timeline_seeds.py"""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "..", "tests", "fixtures", "timeline")
SCHEMA = os.path.join(HERE, "..", "..", "engine", "editor", "NodeTree.fbs")
CSB = os.path.join(HERE, "corpus", "timeline_csb")
JSON = os.path.join(HERE, "corpus", "timeline_json")


def frame(kind, index, **values):
    return {kind: dict({"frameIndex": index, "easingData": {"type": -1, "points": [
        {"x": 0, "y": 0}, {"x": 0.3, "y": 0.1}, {"x": 0.6, "y": 0.9}, {"x": 1, "y": 1}]}}, **values)}


def every_property():
    tracks = []
    for tag in range(3):
        tracks += [
            {"property": "VisibleForFrame", "actionTag": tag, "frames": [frame("boolFrame", 0, value=False), frame("boolFrame", 9)]},
            {"property": "Position", "actionTag": tag, "frames": [frame("pointFrame", 0, position={"x": 1, "y": 2}),
                                                                   frame("pointFrame", 8, position={"x": 9, "y": 3})]},
            {"property": "Scale", "actionTag": tag, "frames": [frame("scaleFrame", 0, scale={"x": 1, "y": 1}),
                                                                frame("scaleFrame", 5, scale={"x": 2, "y": 0.5})]},
            {"property": "RotationSkew", "actionTag": tag, "frames": [frame("scaleFrame", 2, scale={"x": 30, "y": 40})]},
            {"property": "AnchorPoint", "actionTag": tag, "frames": [frame("scaleFrame", 1, scale={"x": 0, "y": 1})]},
            {"property": "CColor", "actionTag": tag, "frames": [frame("colorFrame", 0, color={"a": 1, "r": 2, "g": 3, "b": 4}),
                                                                 frame("colorFrame", 7, color={"a": 9, "r": 200, "g": 0, "b": 90})]},
            {"property": "FrameEvent", "actionTag": tag, "frames": [frame("eventFrame", 3, value="hit"), frame("eventFrame", 6)]},
            {"property": "FileData", "actionTag": tag, "frames": [
                frame("textureFrame", 0, textureFile={"path": "a.png"}),
                frame("textureFrame", 4, textureFile={"path": "b.png", "plistFile": "s.plist", "resourceType": 1})]},
            {"property": "Alpha", "actionTag": tag, "frames": [frame("intFrame", 0, value=255), frame("intFrame", 9, value=3)]},
            {"property": "ZOrder", "actionTag": tag, "frames": [frame("intFrame", 0, value=-4)]},
            {"property": "ActionValue", "actionTag": tag, "frames": [
                frame("innerActionFrame", 0, innerActionType=0, currentAnimationName="walk"),
                frame("innerActionFrame", 4, innerActionType=1, currentAnimationName="-- ALL --"),
                frame("innerActionFrame", 8, innerActionType=2, singleFrameIndex=3)]},
        ]
    return {"textures": ["s.plist"], "nodeTree": {"classname": "Node", "children": [], "options": {"data": {}},
                                                   "customClassName": ""},
            "action": {"duration": 12, "speed": 1.5, "timeLines": tracks, "activedAnimationName": "walk"},
            "animationList": [{"name": "walk", "startIndex": 2, "endIndex": 10}, {"name": "walk", "startIndex": 0, "endIndex": 1}]}


def main():
    os.makedirs(CSB, exist_ok=True)
    os.makedirs(JSON, exist_ok=True)
    for path in sorted(glob.glob(os.path.join(FIXTURES, "*.csb"))):
        shutil.copyfile(path, os.path.join(CSB, os.path.basename(path)))
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "every_property.json")
        with open(source, "w") as f:
            json.dump(every_property(), f)
        subprocess.run(["flatc", "--no-warnings", "-b", "-o", work, SCHEMA, source], check=True)
        shutil.copyfile(os.path.join(work, "every_property.bin"), os.path.join(CSB, "every_property.csb"))
    shutil.copyfile(os.path.join(FIXTURES, "timeline.ExportJson"), os.path.join(JSON, "timeline.ExportJson"))
    texts = {
        "wrong_kinds.json": {"action": {"duration": "12", "speed": [1], "timelines": {"frameType": 3}}},
        "huge.json": {"action": {"duration": 2147483647, "speed": -1e38, "timelines": []}},
        "action_not_object.json": {"action": 7},
        "nested.json": {"action": {"duration": 5, "timelines": [{"frameType": "x", "frames": [[{}]]}]}},
    }
    for name, value in texts.items():
        with open(os.path.join(JSON, name), "w") as f:
            json.dump(value, f)
    with open(os.path.join(JSON, "cut.json"), "w") as f:
        f.write('{"action": {"duration": 4, "spe')


if __name__ == "__main__":
    sys.exit(main())
