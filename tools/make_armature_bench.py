#!/usr/bin/env python3
"""Writes the armature the loader benchmarks read: 60 bones in chains of three (each bone with a
sprite display), one animation of 20 movements in which every bone has a track of 6 key frames
(positions, turns, scales, some colour transforms and easings), and a texture atlas entry with a
contour per bone. Deterministic, so every run reads the same file.

  python3 tools/make_armature_bench.py OUT_FOLDER

writes OUT_FOLDER/bench_armature.xml. The model (armature()) is kept apart from the XML writer so that
other forms of the same armature can be written from it.
"""
import os
import sys

BONES = 60
MOVEMENTS = 20
FRAMES = 6


def armature():
    bones = []
    for i in range(BONES):
        parent = "" if i % 3 == 0 else "bone%d" % (i - 1)
        bones.append({"name": "bone%d" % i, "parent": parent, "z": i, "display": "part%d.png" % i})
    movements = []
    for m in range(MOVEMENTS):
        tracks = []
        for i in range(BONES):
            frames = []
            for f in range(FRAMES):
                seed = (m * 7919 + i * 104729 + f * 1299709) % 1000
                frame = {"dr": 2 + seed % 3, "x": seed / 10.0 - 50, "y": (seed * 3 % 1000) / 10.0 - 50,
                         "kX": (seed * 7 % 360) - 180, "kY": (seed * 11 % 360) - 180,
                         "cX": 0.5 + seed / 1000.0, "cY": 1.5 - seed / 1000.0, "dI": 0, "z": i,
                         "twE": seed % 5}
                if seed % 4 == 0:
                    frame["color"] = {"a": 100, "r": 80, "g": 90, "b": 100, "aM": 0, "rM": 10, "gM": 5, "bM": 0}
                frames.append(frame)
            tracks.append({"name": "bone%d" % i, "sc": 1, "dl": 0, "frames": frames})
        movements.append({"name": "move%d" % m, "dr": 30, "to": 6, "drTW": 30, "lp": m % 2, "twE": "NaN",
                          "tracks": tracks})
    textures = [{"name": "part%d.png" % i, "width": 32, "height": 24, "pX": 16, "pY": 12,
                 "contour": [(0, 0), (32, 0), (32, 24), (0, 24)]} for i in range(BONES)]
    return {"name": "bench", "bones": bones, "movements": movements, "textures": textures}


def attributes(values):
    return " ".join('%s="%s"' % (key, value) for key, value in values.items())


def to_xml(model):
    out = ['<?xml version="1.0" encoding="UTF-8"?>', '<skeleton name="%s" version="1.0">' % model["name"],
           '<armatures><armature name="%s">' % model["name"]]
    for bone in model["bones"]:
        out.append('<b name="%s" parent="%s" z="%d"><d name="%s"/></b>' %
                   (bone["name"], bone["parent"], bone["z"], bone["display"]))
    out.append('</armature></armatures><animations><animation name="%s">' % model["name"])
    for movement in model["movements"]:
        head = {k: movement[k] for k in ("name", "dr", "to", "drTW", "lp", "twE")}
        out.append("<mov %s>" % attributes(head))
        for track in movement["tracks"]:
            out.append('<b name="%s" sc="%s" dl="%s">' % (track["name"], track["sc"], track["dl"]))
            for frame in track["frames"]:
                plain = {k: v for k, v in frame.items() if k != "color"}
                if "color" in frame:
                    out.append("<f %s><colorTransform %s/></f>" % (attributes(plain), attributes(frame["color"])))
                else:
                    out.append("<f %s/>" % attributes(plain))
            out.append("</b>")
        out.append("</mov>")
    out.append('</animation></animations><TextureAtlas name="%s">' % model["name"])
    for texture in model["textures"]:
        head = {k: texture[k] for k in ("name", "width", "height", "pX", "pY")}
        vertices = "".join('<con_vt x="%s" y="%s"/>' % point for point in texture["contour"])
        out.append("<SubTexture %s><con>%s</con></SubTexture>" % (attributes(head), vertices))
    out.append("</TextureAtlas></skeleton>")
    return "\n".join(out) + "\n"


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "bench_armature.xml"), "w") as out:
        out.write(to_xml(armature()))


if __name__ == "__main__":
    main()
