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

Armature files: one armature ("hero", with the child armature "sidekick") kept below in engine units
(radians, y up, pivots as fractions) and written in each form so that the decoded records agree except
where a form stores a value differently:
  hero.xml                  the XML export (degrees, y down, pixel pivots, "dl" + 1, "twE" 2 for 3,
                            colour as multiplier and offset, frames in the parent bone's space)
  hero.ExportJson           the JSON export at data version 0.2 ("dr" frames, closing frames)
  hero_bom.ExportJson       the same behind a UTF-8 byte-order mark
  hero_v03.ExportJson       data version 0.3 ("fi" frames, no closing frames)
  hero_v11.ExportJson       data version 1.1 (frame colours, no rotation unwrapping)
  hero_scaled.ExportJson    version 0.2 with every position doubled and "content_scale" 0.5
  late_scale.ExportJson     a one-bone armature whose "content_scale" 0.5 follows "armature_data"
  sheets.ExportJson         a texture record and two sprite sheets, parts.png and missing.png
  *.csb                     each JSON document above in the editor's binary container (stored), and
                            hero_z.csb, the first one with a zlib body
  nested/                   armatures shown by their own bones, in each form, and node trees naming them
                            (see NESTED below)
  hostile/                  damaged files that must load nothing and fail cleanly: the container cut at
                            each field of its header, sizes past the ceiling or the file, bodies that
                            inflate short or long, table offsets and node indexes out of range, a string
                            area without its closing NUL, a child array that loops, child runs shared
                            so that a small file is a huge tree; JSON cut short,
                            not an object, or with every value of the wrong type (deep nesting is
                            made by the test itself)

The writers (png, sheet, write_plist) are kept general.

Run from anywhere: /usr/bin/python3 tools/make_armature_fixtures.py (the node trees need python3-flatbuffers)
With --bench DIR it writes instead the benchmark armatures (too big to keep) into DIR: bench_60.* (60 bones,
20 movements; .xml, .ExportJson and .csb) and bench_10mb.* (60 bones and as many movements as make about 10 MB
of JSON; also .xml).
"""
import copy
import json
import math
import os
import plistlib
import struct
import sys
import zlib
from xml.sax.saxutils import quoteattr

sys.dont_write_bytecode = True  # keep tools/ free of caches
from make_demo_sheet import png  # noqa: E402
import editor_container  # noqa: E402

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


# --- the armature, in engine units ------------------------------------------------------------------

DEG = math.pi / 180.0
ALPHA = (1, 771)  # premultiplied alpha: the default blend
ADD = (770, 1)  # the XML "bd" 8

SIDEKICK = {
    "name": "sidekick",
    "bones": [{"name": "core", "parent": "", "z": 0, "displays": [(0, "foot.png")]}],
}

HERO = {
    "name": "hero",
    "bones": [
        {"name": "body", "parent": "", "z": 0, "displays": [(0, "body.png")]},
        {"name": "arm", "parent": "body", "z": 1, "displays": [(0, "arm.png"), (1, "sidekick")]},
        {"name": "hand", "parent": "arm", "z": 2, "displays": [(0, "hand.png"), (2, "spark.plist")]},
    ],
}


def frame(dr, **kw):
    f = {"x": 0.0, "y": 0.0, "z": 0, "skewX": 0.0, "skewY": 0.0, "scaleX": 1.0, "scaleY": 1.0,
         "dr": dr, "easing": 0, "dI": 0, "blend": ALPHA, "tweenFrame": True, "evt": "", "color": None,
         "params": []}
    f.update(kw)
    return f


# The body only moves (so the arm's frames in the XML are its own plus the body's position) and the arm
# turns from 30 to -30 degrees. The hand, whose parent is not in "wave", turns from 170 to -170 degrees
# (the short way round once unwrapped), then skews by -90 degrees and carries the colour, away from
# "walk", which the drawing tests play (only some forms keep colour).
MOVEMENTS = [
    {"name": "walk", "dr": 20, "to": 2, "drTW": 20, "loop": True, "easing": 3, "tracks": [
        {"name": "body", "delay": 0.0, "frames": [
            frame(10, x=0.0, y=0.0),
            frame(10, x=8.0, y=-4.0, evt="step", params=[0.1, 0.2, 0.3, 0.4]),
        ]},
        {"name": "arm", "delay": 0.0, "frames": [
            frame(10, x=10.0, y=2.0, skewX=30 * DEG, skewY=-30 * DEG, z=1),
            frame(10, x=10.0, y=2.0, skewX=-30 * DEG, skewY=30 * DEG, z=1, easing=3),
        ]},
    ]},
    {"name": "wave", "dr": 12, "to": 0, "drTW": 12, "loop": False, "easing": 0, "tracks": [
        {"name": "hand", "delay": 0.25, "frames": [
            frame(4, x=4.0, y=10.0, skewX=170 * DEG, skewY=-170 * DEG),
            frame(4, x=4.0, y=10.0, skewX=-170 * DEG, skewY=170 * DEG, blend=ADD, tweenFrame=False),
            frame(4, x=4.0, y=10.0, skewY=-90 * DEG, color=(101, 100, 100, 100)),
        ]},
    ]},
]

# name: (width, height, pivotX, pivotY, contours)
TEXTURES = [
    ("body.png", 32, 32, 0.5, 0.5, []),
    ("arm.png", 32, 16, 0.25, 0.5, [[(0.0, 0.0), (16.0, 0.0), (16.0, 8.0)]]),
    ("hand.png", 16, 16, 0.5, 0.5, []),
    ("foot.png", 8, 8, 0.5, 0.5, []),
]


def fmt(v):
    return "%.6g" % (v + 0.0)  # no "-0"


# --- XML ---------------------------------------------------------------------------------------------

def xml_attrs(pairs):
    return " ".join("%s=%s" % (k, quoteattr(v if isinstance(v, str) else fmt(v))) for k, v in pairs)


def parent_frame_at(track, t):
    """The parent track's frame whose span holds t (or the last), as the XML reader picks it."""
    start = 0
    for f in track["frames"]:
        if t < start + f["dr"]:
            return f
        start += f["dr"]
    return track["frames"][-1]


def xml_frame(f, parent):
    x, y = f["x"], f["y"]
    if parent is not None:  # the body's frames only move, so its space is a translation
        x, y = x + parent["x"], y + parent["y"]
    bd = {ALPHA: 0, ADD: 8}[f["blend"]]
    attrs = [("x", x), ("y", -y), ("z", f["z"]), ("kX", f["skewX"] / DEG), ("kY", -f["skewY"] / DEG),
             ("cX", f["scaleX"]), ("cY", f["scaleY"]), ("dr", f["dr"]), ("dI", f["dI"]), ("bd", bd),
             ("twE", 2 if f["easing"] == 3 else f["easing"]),
             ("tweenFrame", "true" if f["tweenFrame"] else "false")]
    if f["evt"]:
        attrs.append(("evt", f["evt"]))
    body = ""
    if f["color"]:
        a, r, g, b = f["color"]
        # multiplier + 2.55 x offset: a 50 with aM 20 gives 101
        ca = [("a", 50), ("aM", 20)] if a == 101 else [("a", a * 100 // 255), ("aM", 0)]
        body = "<colorTransform %s/>" % xml_attrs(ca + [("r", r), ("rM", 0), ("g", g), ("gM", 0), ("b", b),
                                                        ("bM", 0)])
    return "<f %s>%s</f>" % (xml_attrs(attrs), body)


def xml_armatures(arms):
    """The <armatures> element of armatures in the model's form."""
    out = ["<armatures>"]
    for arm in arms:
        out.append("<armature %s>" % xml_attrs([("name", arm["name"])]))
        for b in arm["bones"]:
            attrs = [("name", b["name"]), ("z", b["z"])] + ([("parent", b["parent"])] if b["parent"] else [])
            out.append("<b %s>" % xml_attrs(attrs))
            for kind, name in b["displays"]:
                out.append("<d %s/>" % xml_attrs([("name", name), ("isArmature", 1 if kind == 1 else 0)]))
            out.append("</b>")
        out.append("</armature>")
    out.append("</armatures>")
    return out


def xml_document():
    bones = {b["name"]: b for arm in (SIDEKICK, HERO) for b in arm["bones"]}
    out = ['<?xml version="1.0" encoding="UTF-8"?>', '<skeleton name="hero" version="1.5">']
    out += xml_armatures((SIDEKICK, HERO))
    out += ["<animations>", '<animation name="sidekick"/>', '<animation name="hero">']
    for mov in MOVEMENTS:
        out.append("<mov %s>" % xml_attrs([("name", mov["name"]), ("dr", mov["dr"]), ("to", mov["to"]),
                                           ("drTW", mov["drTW"]), ("lp", 1 if mov["loop"] else 0),
                                           ("twE", 2 if mov["easing"] == 3 else mov["easing"])]))
        tracks = {t["name"]: t for t in mov["tracks"]}
        for track in mov["tracks"]:
            parent = tracks.get(bones[track["name"]]["parent"])
            dl = track["delay"] + 1 if track["delay"] > 0 else track["delay"]
            out.append("<b %s>" % xml_attrs([("name", track["name"]), ("dl", dl)]))
            t = 0
            for f in track["frames"]:
                out.append(xml_frame(f, parent_frame_at(parent, t) if parent else None))
                t += f["dr"]
            out.append("</b>")
        out.append("</mov>")
    out += ["</animation>", "</animations>", '<TextureAtlas name="parts" width="64" height="64">']
    for name, w, h, px, py, contours in TEXTURES:
        out.append("<SubTexture %s>" % xml_attrs([("name", name), ("width", w), ("height", h), ("pX", px * w),
                                                  ("pY", h - py * h)]))
        for contour in contours:
            out.append("<con>" + "".join('<con_vt x="%s" y="%s"/>' % (fmt(x), fmt(-y)) for x, y in contour)
                       + "</con>")
        out.append("</SubTexture>")
    out += ["</TextureAtlas>", "</skeleton>", ""]
    return "\n".join(out)


# --- JSON (also the tree of the binary form) ---------------------------------------------------------
# Key order matters to the binary form, which reads some members by position: an armature's members
# 1..3 are its version, name and bones; a display's member 0 is its name, 1 its type, 2 its skins; a
# colour's members are a, r, g, b; a vertex's x, y. Member 0 of bones and frames is a scalar, so that
# versions below 1.1 find no colour there.

def json_pose(x, y, z, skew_x, skew_y, scale_x, scale_y, scale):
    return {"x": x / scale, "y": y / scale, "z": z, "kX": skew_x, "kY": skew_y, "cX": scale_x, "cY": scale_y}


def json_display(kind, name):
    if kind == 2:
        return {"name": "", "displayType": 2, "plist": name}
    skin = {"x": 0.0, "y": 0.0, "cX": 1.0, "cY": 1.0, "kX": 0.0, "kY": 0.0}
    return {"name": name, "displayType": kind, "skin_data": [skin]}


def json_armature(arm, version, scale):
    bones = []
    for b in arm["bones"]:
        bone = {"name": b["name"], "parent": b["parent"]}
        bone.update(json_pose(0.0, 0.0, b["z"], 0.0, 0.0, 1.0, 1.0, scale))
        bone["display_data"] = [json_display(kind, name) for kind, name in b["displays"]]
        bones.append(bone)
    return {"kind": "armature", "version": version, "name": arm["name"], "bone_data": bones}


def json_frame(f, version, scale):
    out = {"dI": f["dI"]}
    out.update(json_pose(f["x"], f["y"], f["z"], f["skewX"], f["skewY"], f["scaleX"], f["scaleY"], scale))
    out.update({"twE": f["easing"], "bd_src": f["blend"][0], "bd_dst": f["blend"][1],
                "tweenFrame": f["tweenFrame"]})
    if f["evt"]:
        out["evt"] = f["evt"]
    if version < 0.3:
        out["dr"] = f["dr"]
    else:
        out["fi"] = f["fi"]
    if f["params"]:
        out["twEP"] = list(f["params"])
    if f["color"] and version >= 1.1:
        out["color"] = dict(zip("argb", f["color"]))
    return out


def json_document(version=0.2, scale=1.0):
    movs = []
    for mov in MOVEMENTS:
        tracks = []
        for track in mov["tracks"]:
            frames, t = [], 0
            for f in track["frames"]:
                frames.append(json_frame(dict(f, fi=t), version, scale))
                t += f["dr"]
            tracks.append({"name": track["name"], "dl": track["delay"], "frame_data": frames})
        movs.append({"name": mov["name"], "dr": mov["dr"], "lp": mov["loop"], "to": mov["to"],
                     "drTW": mov["drTW"], "twE": mov["easing"], "sc": 1.0, "mov_bone_data": tracks})
    textures = []
    for name, w, h, px, py, contours in TEXTURES:
        cons = [{"vertex": [{"x": x, "y": y} for x, y in reversed(c)]} for c in contours]
        textures.append({"name": name, "width": w, "height": h, "pX": px, "pY": py, "contour_data": cons})
    doc = {}
    if scale != 1.0:
        doc["content_scale"] = scale
    doc["armature_data"] = [json_armature(SIDEKICK, version, scale), json_armature(HERO, version, scale)]
    doc["animation_data"] = [{"name": "sidekick", "mov_data": []}, {"name": "hero", "mov_data": movs}]
    doc["texture_data"] = textures
    doc["config_file_path"] = ["parts.png"]
    return doc


def late_scale_document():
    """A bone and skin at 10 and 4, a frame at 10, with "content_scale" 0.5 after the armatures."""
    skin = {"x": 4.0, "y": 0.0, "cX": 1.0, "cY": 1.0, "kX": 0.0, "kY": 0.0}
    bone = {"name": "root", "parent": "", "x": 10.0, "y": 0.0, "z": 0, "kX": 0.0, "kY": 0.0, "cX": 1.0,
            "cY": 1.0, "display_data": [{"name": "body.png", "displayType": 0, "skin_data": [skin]}]}
    armature = {"kind": "armature", "version": 0.3, "name": "late", "bone_data": [bone]}
    f = {"dI": 0, "x": 10.0, "y": 0.0, "fi": 0}
    mov = {"name": "still", "dr": 1, "lp": True,
           "mov_bone_data": [{"name": "root", "dl": 0.0, "frame_data": [f]}]}
    return {"armature_data": [armature], "content_scale": 0.5,
            "animation_data": [{"name": "late", "mov_data": [mov]}]}


def json_text(doc):
    return json.dumps(doc, indent=1, ensure_ascii=False).encode("utf-8")


JSON_FORMS = {
    "hero": json_document(0.2),
    "hero_v03": json_document(0.3),
    "hero_v11": json_document(1.1),
    "hero_scaled": json_document(0.2, 0.5),
    "late_scale": late_scale_document(),
    # Sprite sheets named in the file: one that exists and one that does not.
    "sheets": {"texture_data": [{"name": "arm.png", "width": 32, "height": 16, "pX": 0.25, "pY": 0.5}],
               "config_file_path": ["parts.png", "missing.png"]},
}


def container_tree(value):
    """The JSON tree for the container: a child armature's display keeps its name as the object's text."""
    if isinstance(value, list):
        return [container_tree(v) for v in value]
    if not isinstance(value, dict):
        return value
    out = {k: container_tree(v) for k, v in value.items()}
    if value.get("displayType") == 1:
        out[editor_container.VALUE_TEXT] = value.get("name", "")
    return out


def container(doc, compress=False):
    return editor_container.encode(container_tree(doc), compress)


def hostile_containers():
    """name: bytes of damaged containers of the hero document."""
    fields, body = editor_container.layout(container_tree(JSON_FORMS["hero"]))
    whole = editor_container.header(fields) + body
    out = {}
    # The header cut at each of its fields (and one byte into the body's first).
    for cut in (0, 1, 32, 64, 66, 68, 72, 76, 80, 84, 87):
        out["cut_%02d" % cut] = whole[:cut]

    def damaged(name, body_bytes=body, **changes):
        f = dict(fields)
        f.update(changes)
        out[name] = editor_container.header(f) + body_bytes

    damaged("huge_body", bodySize=0xFFFFFFFF)
    damaged("body_past_file", bodySize=len(body) + 1)
    packed = zlib.compress(body, 9)
    damaged("huge_compressed", packed, compressedSize=0xFFFFFFF0)
    damaged("inflates_short", packed, bodySize=len(body) + 16, compressedSize=len(packed))
    damaged("inflates_long", packed, bodySize=len(body) - 16, compressedSize=len(packed))
    damaged("not_zlib", body, compressedSize=len(body))
    damaged("node_table_outside", nodeTableOffset=len(body))
    damaged("string_area_outside", stringTableOffset=len(body) + 100)
    damaged("attribute_area_outside", attributeTableOffset=0xFFFFFF00)
    damaged("missing_nul", body[:-1] + b"x", )
    node_table = fields["nodeTableOffset"]

    def node_patch(name, index, fmt, offset, value):
        b = bytearray(body)
        struct.pack_into(fmt, b, node_table + index * 16 + offset, value)
        damaged(name, bytes(b))

    node_patch("root_child_outside", 0, "<I", 12, 0x7FFFFFF0)
    node_patch("root_child_loops", 0, "<I", 12, 0)  # the root's children start at the root
    node_patch("object_index_outside", 1, "<h", 0, 30000)
    node_patch("attribute_index_outside", 1, "<h", 2, 30000)
    node_patch("value_outside", 1, "<I", 8, 0x7FFFFFF0)
    node_patch("child_misaligned", 0, "<I", 12, 17)
    out["shared_runs"] = shared_runs()
    return out


def shared_runs():
    """A small container whose child runs are shared: 255 armatures that are all the same node run, each
    with the same 255 bones, each with the same 255 displays. Read as a tree it is 16 million displays."""
    strings = editor_container._Strings()
    shapes = [("root", [("armature_data", "R")]),
              ("armature", [("kind", "S"), ("version", "T"), ("name", "S"), ("bone_data", "R")]),
              ("bone", [("name", "S"), ("display_data", "R")]),
              ("display", [("name", "S"), ("displayType", "T")])]
    objects, attributes = bytearray(), bytearray()
    for name, keys in shapes:
        objects += struct.pack("<B3xII", len(keys), strings.add(name), len(attributes))
        for key, letter in keys:
            attributes += struct.pack("<c3xI", letter.encode(), strings.add(key))
    nodes = []

    def node(obj, attr, count, value, child):
        nodes.append(struct.pack("<hhB3xII", obj, attr, count, strings.add(value), child * 16))

    # Node indexes: 0 root, 1 its member, 2 the armature, 3..6 its members, 7 the bone, 8..9 its
    # members, 10 the display, 11..12 its members. Each run of 255 is one record repeated.
    node(0, -1, 1, "", 1)
    node(0, 0, 255, "", 2)
    armatures = len(nodes)
    for _ in range(255):
        node(1, -1, 4, "", 0)  # child fixed below
    members = len(nodes)
    node(1, 0, 0, "armature", 0)
    node(1, 1, 0, "0.3", 0)
    node(1, 2, 0, "shared", 0)
    node(1, 3, 255, "", 0)
    bones = len(nodes)
    for _ in range(255):
        node(2, -1, 2, "", 0)
    bone_members = len(nodes)
    node(2, 0, 0, "b", 0)
    node(2, 1, 255, "", 0)
    displays = len(nodes)
    for _ in range(255):
        node(3, -1, 2, "", 0)
    display_members = len(nodes)
    node(3, 0, 0, "body.png", 0)
    node(3, 1, 0, "0", 0)

    def link(index, child):
        nodes[index] = nodes[index][:12] + struct.pack("<I", child * 16)

    for i in range(255):
        link(armatures + i, members)
        link(bones + i, bone_members)
        link(displays + i, display_members)
    link(members + 3, bones)
    link(bone_members + 1, displays)
    table = b"".join(nodes)
    body = bytes(objects + attributes + table + strings.data)
    fields = {"bodySize": len(body), "compressedSize": 0, "objectCount": len(shapes),
              "attributeTableOffset": len(objects), "nodeTableOffset": len(objects) + len(attributes),
              "stringTableOffset": len(objects) + len(attributes) + len(table)}
    return editor_container.header(fields) + body


def hostile_json():
    text = json_text(JSON_FORMS["hero"])
    wrong = {"content_scale": "half", "armature_data": {"name": 1}, "animation_data": [
        {"name": [], "mov_data": [{"name": 2, "dr": "x", "lp": 1, "sc": "big", "mov_bone_data": [
            {"name": {}, "dl": [], "frame_data": [{"x": "1", "twEP": [None, "a", {}], "dr": 1.5e300,
                                                   "fi": -1e300, "twE": 123456789}, 7]}]}]}],
        "texture_data": [{"name": None, "contour_data": [{"vertex": [1, None, {"x": []}]}]}, "t"],
        "config_file_path": [3, "sheet.png", None, "after_null.png"]}
    return {
        "cut_short.ExportJson": text[:len(text) // 2],
        "wrong_types.ExportJson": json_text(wrong),
        "bom_only.ExportJson": b"\xef\xbb\xbf",
        "not_object.ExportJson": b"[1, 2, 3]",
    }


# --- armatures shown by their own bones -----------------------------------------------------------
# Each file's first armature has the file's name, as an armature node of a node tree asks for it. Every
# armature has one bone "b" whose displays are only armatures (and an empty animation record).
#   nested/self.*       "self" shows "self"
#   nested/pair.*       "pair" shows "other", which shows "pair"
#   nested/doubling.*   "doubling" shows "doubling_1" twice, which shows "doubling_2" twice, ... down to
#                       "doubling_40" (no cycle: 2^40 armatures if nothing bounds the build)
#   nested/deep.*       "deep" shows "deep_1", ... down to "deep_40": a chain 40 armatures deep
#   nested/nodes_xml.csb, nodes_json.csb, nodes_binary.csb
#                       node trees: root "Node" holding the armature nodes "self", "pair", "doubling" and
#                       "deep" of the files above in one form (paths relative to tests/fixtures/)
NESTED_LEVELS = 40


def nested_armature(name, shows):
    return {"name": name, "bones": [{"name": "b", "parent": "", "z": 0, "displays": [(1, d) for d in shows]}]}


def nested_levels(name, copies):
    def level(i):
        return name if i == 0 else "%s_%d" % (name, i)
    return [nested_armature(level(i), [level(i + 1)] * copies if i < NESTED_LEVELS else [])
            for i in range(NESTED_LEVELS + 1)]


NESTED = {
    "self": [nested_armature("self", ["self"])],
    "pair": [nested_armature("pair", ["other"]), nested_armature("other", ["pair"])],
    "doubling": nested_levels("doubling", 2),
    "deep": nested_levels("deep", 1),
}
NESTED_FORMS = {"xml": ".xml", "json": ".ExportJson", "binary": ".csb"}


def nested_json(arms):
    return {"armature_data": [json_armature(arm, 0.3, 1.0) for arm in arms],
            "animation_data": [{"name": arm["name"], "mov_data": []} for arm in arms]}


def nested_xml(arms):
    out = ['<?xml version="1.0" encoding="UTF-8"?>', '<skeleton name="%s" version="1.5">' % arms[0]["name"]]
    out += xml_armatures(arms)
    out += ["<animations>"] + ['<animation %s/>' % xml_attrs([("name", arm["name"])]) for arm in arms]
    out += ["</animations>", "</skeleton>", ""]
    return "\n".join(out).encode("utf-8")


def nested_files():
    """(file name, bytes) of each nested armature in each form; the fuzz seeds are these too."""
    for name, arms in NESTED.items():
        yield name + NESTED_FORMS["xml"], nested_xml(arms)
        yield name + NESTED_FORMS["json"], json_text(nested_json(arms))
        yield name + NESTED_FORMS["binary"], container(nested_json(arms))


def write_nested():
    for name, data in nested_files():
        write_bytes("nested/" + name, data)
    import tempfile
    import make_node_tree_fixtures as trees  # noqa: E402
    from make_node_tree_fixtures import T  # noqa: E402
    with tempfile.TemporaryDirectory() as work:
        trees.load_schemas(work)
        for form, extension in NESTED_FORMS.items():
            nodes = [trees.node("ArmatureNode", T("ArmatureNodeOptions", nodeOptions=trees.widget(name),
                                                  fileData=T("ResourceItemData",
                                                             path="armature/nested/" + name + extension)))
                     for name in NESTED]
            root = trees.tree(trees.node("Node", trees.widget("root"), nodes))
            trees.write_csb("nodes_%s.csb" % form, root, os.path.dirname(out_path("nested/x")))


def write_armatures():
    write_bytes("hero.xml", xml_document().encode("utf-8"))
    for name, doc in JSON_FORMS.items():
        write_bytes(name + ".ExportJson", json_text(doc))
        write_bytes(name + ".csb", container(doc))
    write_bytes("hero_bom.ExportJson", b"\xef\xbb\xbf" + json_text(JSON_FORMS["hero"]))
    write_bytes("hero_z.csb", container(JSON_FORMS["hero"], compress=True))
    for name, data in hostile_containers().items():
        write_bytes("hostile/%s.csb" % name, data)
    for name, data in hostile_json().items():
        write_bytes("hostile/" + name, data)
    write_nested()


def bench_document(bones, movements, frames):
    """A version-0.3 armature: a chain of bones, each movement moving every bone through frames."""
    names = ["bone%02d" % i for i in range(bones)]
    bone_data = []
    for i, name in enumerate(names):
        bone = {"name": name, "parent": names[i - 1] if i else ""}
        bone.update(json_pose(2.0, 1.0, i, 0.0, 0.0, 1.0, 1.0, 1.0))
        bone["display_data"] = [json_display(0, "body.png")]
        bone_data.append(bone)
    movs = []
    for m in range(movements):
        tracks = []
        for i, name in enumerate(names):
            frame_list = []
            for k in range(frames):
                f = frame(4, x=float(k + i % 7), y=float(m % 5), skewX=0.01 * k, skewY=-0.01 * k)
                frame_list.append(json_frame(dict(f, fi=4 * k), 0.3, 1.0))
            tracks.append({"name": name, "dl": 0.0, "frame_data": frame_list})
        movs.append({"name": "move%03d" % m, "dr": 4 * frames, "lp": True, "to": 0, "drTW": 4 * frames,
                     "twE": 0, "sc": 1.0, "mov_bone_data": tracks})
    return {"armature_data": [{"kind": "armature", "version": 0.3, "name": "bench", "bone_data": bone_data}],
            "animation_data": [{"name": "bench", "mov_data": movs}],
            "texture_data": [{"name": "body.png", "width": 32, "height": 32, "pX": 0.5, "pY": 0.5}]}


def bench_xml(doc):
    """The XML form of a bench document. Its frames are written as they are: the XML reader then puts
    them in their parent's space, so the numbers differ from the JSON form's but the work is the same."""
    out = ['<?xml version="1.0" encoding="UTF-8"?>', '<skeleton name="bench" version="1.5">', "<armatures>"]
    arm = doc["armature_data"][0]
    out.append('<armature name="bench">')
    for b in arm["bone_data"]:
        out.append('<b name="%s" parent="%s" z="%d"><d name="body.png" isArmature="0"/></b>'
                   % (b["name"], b["parent"], b["z"]))
    out += ["</armature>", "</armatures>", "<animations>", '<animation name="bench">']
    for mov in doc["animation_data"][0]["mov_data"]:
        out.append('<mov name="%s" dr="%d" to="0" drTW="%d" lp="1" twE="0">' % (mov["name"], mov["dr"], mov["drTW"]))
        for track in mov["mov_bone_data"]:
            out.append('<b name="%s" dl="0">' % track["name"])
            for f in track["frame_data"]:
                out.append('<f x="%s" y="%s" kX="%s" kY="%s" dr="4" dI="0"/>'
                           % (fmt(f["x"]), fmt(-f["y"]), fmt(f["kX"] / DEG), fmt(-f["kY"] / DEG)))
            out.append("</b>")
        out.append("</mov>")
    out += ["</animation>", "</animations>", "</skeleton>", ""]
    return "\n".join(out).encode("utf-8")


def write_bench(folder):
    global OUT
    OUT = folder
    for name, doc in (("bench_60", bench_document(60, 20, 3)), ("bench_10mb", bench_document(60, 245, 5))):
        write_bytes(name + ".ExportJson", json.dumps(doc, separators=(",", ":")).encode("utf-8"))
        write_bytes(name + ".csb", container(doc))
        write_bytes(name + ".xml", bench_xml(doc))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--bench":
        write_bench(os.path.abspath(sys.argv[2]))
        return
    write_bytes("parts.png", sheet_png(64, 64, PARTS.values()))
    frames = {name: rect[:4] for name, rect in PARTS.items()}
    frames["trim.png"] = PARTS["hand.png"][:4] + ((1, -1), (20, 24))
    write_plist("parts.plist", sheet("parts.png", frames))
    write_plist("extra.plist", sheet("parts.png", {"extra.png": PARTS["hand.png"][:4]}))
    write_bytes("red.png", solid_png(8, 8, RED))
    write_bytes("half.png", solid_png(4, 4, (255, 0, 0, 128)))
    write_plist("spark.plist", SPARK)
    write_armatures()


if __name__ == "__main__":
    main()
