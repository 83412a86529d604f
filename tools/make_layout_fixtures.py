#!/usr/bin/env python3
"""Writes the UI layout test files to tests/fixtures/layout/.

Each case is written in every form its reader reads, from one Python description:
  <name>.json   the layout JSON text
  <name>.csb    the same document in the editor's binary container (editor_container.py), where
                every value is a text: numbers as written, booleans "1" and "0"
  <name>.bin    an options table of the node-tree schema, written by flatc from JSON
                (engine/editor/WidgetOptions.fbs, which includes NodeTree.fbs)
  <name>.xml    an editor XML "ObjectData" element

The writers at the top (write_json, write_container, write_options_table, write_xml) take a plain
tree and a file name, so each new case is one description and a few calls.

widgets.json / widgets.csb hold one options object per test case, keyed by case name:
  full        every common key, with a linear layout parameter
  touch_text  "touchAble" as the text "true" (a flag is on only for the literal true or "1")
  bare        no keys at all
  no_width    a position only: no size, percents or adapt-screen
  empty_name  "name" empty
  relative    a relative layout parameter; linear and none give the other types
  linear_none a layout parameter of type 0, with margins that must not be read
  adapt       "adaptScreen" on, with a width and height that it overrides
  anchor_x    "anchorPointX" alone
  resources   image resource objects: local, sprite frame, other type, short and missing paths
widget_full.bin / .xml        the "full" case as an options table and as editor XML
widget_bare.bin               an options table with no fields at all
widget_visible.xml            "Visible" False without "VisibleForFrame"

Reader layouts (write_layout: <stem>.json and <stem>.csb; layout() and widget() build them):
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

Animation layout (action_layouts):
  actions.json|.csb          a Panel root (action tag 1) with ActionProbe widgets "walker" (tag 7,
                             at 5,5) and "spinner" (tag 8), a class the tests register, and an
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

The Probe* classes are registered by the tests themselves.
containers.json / containers.csb hold the container widgets' options, keyed by case name:
  panel       every background key, a local background image (sheet.png) and a layout type
  scroll      the panel's keys with an inner size, "direction" 1.9 and bounce
  list        a list view's direction, gravity and item margin
  bare        no keys: each class's own defaults
  image_short a background image node holding only its path (no type)
list_vertical.xml / list_horizontal.xml  a list view's direction and alignment texts
panel_scale9.xml    nine-slice on, with its own size, insets, colours and a missing image
panel_size.xml      a "Size" element without "Scale9Enable"
panel_frame.xml     a background image that is a sprite frame of the sheet ui.plist
sheet.plist, sheet.png  a sprite sheet whose frames are never cached (plistlib; a 1 x 1 PNG)

atlas.json / atlas.csb hold text atlas options, keyed by case name (char map digits.png, 240 x 32):
  defaults    a char map and start character only
  no_cells    a text without cell sizes
  fraction    "itemWidth" 20.9
  sprite_type a char map of resource type 1
  no_path     a char map without "path"
  no_start    no "startCharMap"
atlas.xml / atlas_bare.xml      a text atlas element, and one without text and cell sizes
atlas_missing.bin               an options table whose char map file does not exist
atlas_no_resource.bin           an options table without a char map table

button.json / button.csb hold button options, keyed by case name (images are digits.png):
  bare        no keys
  scale9_one  a size, nine-slice with an image, its cap insets and only "scale9Width"
  text_null   "text" null (JSON only: the container has no null)
  flag_text   "scale9Enable" as the text "true", which turns nothing on
  full        three images, nine-slice with both sizes, title text, colour, size and font
checkbox.json / checkbox.csb    a check box with its five images (digits.png), and one bare
button.xml                 nine-slice "True" with a size, title colour with alpha 0, a
                           "MarkedSubImage" normal image of x.plist
button_plain.xml           "Scale9Enable" "true" (not "True") with a size, no "FontSize"
checkbox.xml               no "CheckedState", a "MarkedSubImage" background
missed_<case>.bin          button and check box options tables whose images are missing in
                           each way the missing-image label names them
slider.json / slider.csb   slider options: bare; scale9_no_length, nine-slice with a bar image and
                           no "length"; full, a size, every image, a length and a percent
loadingbar.json / .csb     loading bar options: bare; scale9_no_insets, nine-slice without cap
                           insets; sized, a size it does not ignore, direction 1 and a percent
slider.xml / loadingbar.xml  no "PercentInfo" / no "ProgressInfo" and a "ProgressType" that is
                           not "Left_To_Right"
slider_bare.bin, loadingbar_bare.bin  options tables without any field
imageview.json / .csb      image view options: empty_path, an image whose path is empty;
                           scale9_no_width, nine-slice without "scale9Width"; full, nine-slice
                           with both sizes and cap insets
imageview.xml              nine-slice "True" with a size, cap insets and a local image
imageview_sized.bin / imageview_scale9.bin  options tables without and with nine-slice
ui/drawn.json|.csb         a Panel (nine-slice background frame.png, 16 x 16 blue with a white
                           border) holding a Button (red.png), a Label and a LoadingBar (green.png)
                           at half: one panel drawn from both forms
sheet_lost.plist           a sprite sheet whose texture file does not exist
button_sized.bin           a button without nine-slice whose common options give it a size,
                           and button_no_strings.bin, with no strings or resource tables

bmfont.json / bmfont.csb hold bitmap-font label options (the font is tests/fixtures/fonts/boxes.fnt):
  font, bare, sprite_type (resource type 1), no_path
bmfont_<case>.bin   options tables: found, missing (no such file), frame (type 1), broken (a file
                    that is no font), no_file (no font table)
bmfont.xml          a bitmap-font label element without "LabelText", its file of type "MarkedSubImage"

text.json / text.csb hold text label options, keyed by case name: bare, area_width (a width alone),
  full (every key; "fontName" DejaVuSans.ttf, which the tests find in the system's DejaVu folder),
  system_font (a name that is no file)
text_missing_font.bin  an options table whose font file does not exist
text_colour.bin        an options table with an editor colour and no area size
text_custom.bin        an options table with its own size
text.xml               a text element: "HT_Right", an unknown vertical type, no outline colour

textfield.json / textfield.csb hold text field options, keyed by case name: bare, full (every key,
  "fontName" DejaVuSans.ttf as for text), max_off (a length with the limit off), touch_width (a
  touch width alone)
textfield_sized.bin    an options table with an editor size, no custom size and a missing font
textfield.xml          a text field element without attributes

Run from anywhere: python3 tools/make_layout_fixtures.py (needs flatc from flatbuffers-compiler).
"""
import json
import os
import plistlib
import struct
import zlib
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.dont_write_bytecode = True  # keep tools/ free of caches
import editor_container  # noqa: E402
from make_demo_sheet import png  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "tests", "fixtures", "layout")
OPTIONS_SCHEMA = os.path.join(ROOT, "engine", "editor", "WidgetOptions.fbs")

RED = (255, 0, 0, 255)
CLEAR = (0, 0, 0, 0)


def out_path(name):
    """The fixture path of name, with its folders made."""
    path = os.path.join(OUT, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return path


def write_bytes(name, data):
    with open(out_path(name), "wb") as f:
        f.write(data)


def write_json(name, doc):
    with open(out_path(name), "w") as f:
        json.dump(doc, f, indent=1, sort_keys=False)
        f.write("\n")


def write_container(name, doc, compress=False):
    write_bytes(name, editor_container.encode(doc, compress))


def write_layout(stem, json_document, container_document=None):
    """stem.json, and stem.csb from container_document (the JSON tree when not given)."""
    write_json(stem + ".json", json_document)
    write_container(stem + ".csb", container_document if container_document is not None else json_document)


def widget(classname, options=None, children=None, **extra):
    """A layout widget node; children may be any value, to write malformed trees too."""
    node = {"classname": classname, "options": dict(options or {})}
    if children is not None:
        node["children"] = children
    node.update(extra)
    return node


def layout(tree, version="0.2.5.0", design=(480, 320), textures=None, animation=None):
    """A layout root in the usual member order: version, textures, design size, tree, animation.
    A member given as None is left out."""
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


def write_options_table(name, root_type, doc):
    """An options table of root_type (such as "WidgetOptions") as flatc builds it from doc."""
    with tempfile.TemporaryDirectory() as work:
        stem = os.path.splitext(name)[0]
        source = os.path.join(work, stem + ".json")
        with open(source, "w") as f:
            json.dump(doc, f)
        subprocess.run(["flatc", "--no-warnings", "-b", "--root-type", "kite.nodetree." + root_type,
                        "-o", work, OPTIONS_SCHEMA, source], check=True)
        shutil.copyfile(os.path.join(work, stem + ".bin"), os.path.join(OUT, name))


def write_xml(name, tag, attributes, children=()):
    """An editor XML element: attributes a dict of texts, children (tag, attributes) pairs."""
    element = ET.Element(tag, {k: str(v) for k, v in attributes.items()})
    for child_tag, child_attributes in children:
        ET.SubElement(element, child_tag, {k: str(v) for k, v in child_attributes.items()})
    ET.indent(element)
    with open(os.path.join(OUT, name), "w") as f:
        f.write(ET.tostring(element, encoding="unicode") + "\n")


FULL = {
    "ignoreSize": False, "sizeType": 0, "positionType": 0,
    "sizePercentX": 0.5, "sizePercentY": 0.25, "positionPercentX": 0.1, "positionPercentY": 0.2,
    "width": 120, "height": 40, "tag": 7, "actiontag": 11, "touchAble": True, "name": "panel",
    "x": 30, "y": 50, "scaleX": 2, "scaleY": 0.5, "rotation": 45, "visible": False, "ZOrder": 3,
    "layoutParameter": {"type": 1, "gravity": 2, "marginLeft": 1, "marginTop": 2, "marginRight": 3,
                        "marginDown": 4},
    "opacity": 128, "colorR": 10, "colorG": 20, "colorB": 30,
    "anchorPointX": 0.25, "anchorPointY": 0.75, "flipX": True, "flipY": False,
}

WIDGETS = {
    "full": FULL,
    "touch_text": {"touchAble": "true", "name": "t"},
    "bare": {},
    "no_width": {"x": 5, "y": 6, "name": "second"},
    "empty_name": {"name": ""},
    "relative": {"layoutParameter": {"type": 2, "relativeName": "me", "relativeToName": "other", "align": 9,
                                     "marginLeft": 5, "marginTop": 6, "marginRight": 7, "marginDown": 8}},
    "linear_none": {"layoutParameter": {"type": 0, "gravity": 2, "marginLeft": 5}},
    "adapt": {"adaptScreen": True, "width": 10, "height": 10},
    "anchor_x": {"anchorPointX": 1},
    "resources": {
        "local": {"path": "bg.png", "resourceType": 0},
        "frame": {"path": "frame.png", "resourceType": 1},
        "other": {"path": "odd.png", "resourceType": 2},
        "short": {"path": "ab", "resourceType": 0},
        "three": {"path": "abc", "resourceType": 0},
        "nopath": {"resourceType": 0},
    },
}

FULL_TABLE = {
    "name": "panel", "actionTag": 11, "rotationSkew": {"x": 45, "y": 45}, "zOrder": 3, "visible": False,
    "alpha": 128, "tag": 7, "position": {"x": 30, "y": 50}, "scale": {"x": 2, "y": 0.5},
    "anchorPoint": {"x": 0.25, "y": 0.75}, "color": {"a": 255, "r": 10, "g": 20, "b": 30},
    "size": {"width": 120, "height": 40}, "flipX": True, "flipY": False, "ignoreSize": True, "touchEnabled": True,
    "customProperty": "{\"hp\":3}", "callBackType": "Click", "callBackName": "onPanel",
    "layoutComponent": {"positionPercentXEnabled": True, "positionPercentX": 0.1, "positionPercentY": 0.2,
                        "percentWidth": 0.5, "percentHeight": 0.25,
                        "horizontalEdge": "BothEdge", "verticalEdge": "TopEdge",
                        "leftMargin": 1, "rightMargin": 3, "topMargin": 2, "bottomMargin": 4},
}

FULL_XML = {
    "Name": "panel", "ActionTag": 11, "Tag": 7, "ZOrder": 3, "Alpha": 128, "VisibleForFrame": "False",
    "Visible": "True", "Rotation": 90, "RotationSkewX": 45, "RotationSkewY": 45, "FlipX": "True",
    "FlipY": "False", "TouchEnable": "True", "UserData": "{\"hp\":3}", "CallBackType": "Click",
    "CallBackName": "onPanel", "FrameEvent": "hit", "PositionPercentXEnabled": "True",
    "HorizontalEdge": "BothEdge", "VerticalEdge": "TopEdge",
    "LeftMargin": 1, "RightMargin": 3, "TopMargin": 2, "BottomMargin": 4,
}
FULL_XML_CHILDREN = [
    ("Size", {"X": 120, "Y": 40}),
    ("Position", {"X": 30, "Y": 50}),
    ("Scale", {"ScaleX": 2, "ScaleY": 0.5}),
    ("AnchorPoint", {"ScaleX": 0.25, "ScaleY": 0.75}),
    ("CColor", {"A": 255, "R": 10, "G": 20, "B": 30}),
    ("PrePosition", {"X": 0.1, "Y": 0.2}),
    ("PreSize", {"X": 0.5, "Y": 0.25}),
]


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


def reader_layouts():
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
    """One entry of "actionlist"; nodes: (action tag, [keyframes])."""
    return {
        "name": name,
        "loop": loop,
        "unittime": unit,
        "actionnodelist": [{"ActionTag": tag, "actionframelist": frames} for tag, frames in nodes],
    }


def action_layouts():
    section = {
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
    }
    tree = widget("Panel", {"name": "root", "actiontag": 1}, [
        widget("ActionProbe", {"name": "walker", "actiontag": 7, "x": 5, "y": 5}),
        widget("ActionProbe", {"name": "spinner", "actiontag": 8}),
    ])
    write_layout("actions", layout(tree, animation=section))
PANEL = {
    "width": 100, "height": 80, "clipAble": True, "backGroundScale9Enable": False,
    "bgColorR": 10, "bgColorG": 20, "bgColorB": 30,
    "bgStartColorR": 1, "bgStartColorG": 2, "bgStartColorB": 3,
    "bgEndColorR": 4, "bgEndColorG": 5, "bgEndColorB": 6,
    "vectorX": 0.5, "vectorY": 1, "bgColorOpacity": 77, "colorType": 2, "layoutType": 1,
    "backGroundImageData": {"path": "sheet.png", "plistFile": "", "resourceType": 0},
    "colorR": 200, "colorG": 100, "colorB": 50, "opacity": 99,
}

CONTAINERS = {
    "panel": PANEL,
    "scroll": dict(PANEL, innerWidth=300, innerHeight=400, direction=1.9, bounceEnable=True),
    "list": dict(PANEL, innerWidth=300, innerHeight=400, direction=1, gravity=2, itemMargin=12),
    "bare": {},
    "image_short": {"backGroundImageData": {"path": "sheet.png"}},
}


def blank_png(width, height):
    """An opaque white RGBA PNG."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    rows = (b"\x00" + b"\xff" * (4 * width)) * height
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


CHAR_MAP = {"path": "digits.png", "plistFile": "", "resourceType": 0}
ATLAS = {
    "defaults": {"charMapFileData": CHAR_MAP, "startCharMap": "0"},
    "no_cells": {"charMapFileData": CHAR_MAP, "stringValue": "123", "startCharMap": "0"},
    "fraction": {"charMapFileData": CHAR_MAP, "stringValue": "12", "itemWidth": 20.9, "itemHeight": 32,
                 "startCharMap": "0"},
    "sprite_type": {"charMapFileData": dict(CHAR_MAP, resourceType=1), "stringValue": "12", "itemWidth": 24,
                    "itemHeight": 32, "startCharMap": "0"},
    "no_path": {"charMapFileData": {"resourceType": 0}, "stringValue": "12", "itemWidth": 24, "itemHeight": 32,
                "startCharMap": "0"},
    "no_start": {"charMapFileData": CHAR_MAP, "stringValue": "12", "itemWidth": 24, "itemHeight": 32},
}


FONT = {"path": "boxes.fnt", "plistFile": "", "resourceType": 0}
BMFONT = {
    "font": {"fileNameData": FONT, "text": "AB"},
    "bare": {},
    "sprite_type": {"fileNameData": dict(FONT, resourceType=1), "text": "AB"},
    "no_path": {"fileNameData": {"resourceType": 0}, "text": "AB"},
}
BMFONT_TABLES = {
    "found": {"fileNameData": {"path": "boxes.fnt"}, "text": "ABC"},
    "missing": {"fileNameData": {"path": "nothere.fnt"}, "text": "A"},
    "frame": {"fileNameData": {"path": "boxes.fnt", "resourceType": 1}, "text": "A"},
    "broken": {"fileNameData": {"path": "sheet.plist"}, "text": "A"},
    "no_file": {"text": "A"},
}


DIGITS = {"path": "digits.png", "plistFile": "", "resourceType": 0}
BUTTON = {
    "bare": {},
    "scale9_one": {"width": 33, "height": 44, "scale9Enable": True, "normalData": DIGITS, "capInsetsX": 1, "capInsetsY": 2, "capInsetsWidth": 3,
                   "capInsetsHeight": 4, "scale9Width": 50},
    "flag_text": {"scale9Enable": "true", "scale9Width": 50, "scale9Height": 60},
    "full": {"scale9Enable": True, "normalData": DIGITS, "pressedData": DIGITS, "disabledData": DIGITS,
             "capInsetsX": 1, "capInsetsY": 2, "capInsetsWidth": 3, "capInsetsHeight": 4, "scale9Width": 60,
             "scale9Height": 40, "text": "OK", "textColorR": 10, "textColorG": 20, "textColorB": 30,
             "fontSize": 22, "fontName": "Arial"},
}
BUTTON_JSON = dict(BUTTON, text_null={"text": None})
CHECKBOX = {
    "bare": {},
    "full": {key: DIGITS for key in ("backGroundBoxData", "backGroundBoxSelectedData", "frontCrossData",
                                     "backGroundBoxDisabledData", "frontCrossDisabledData")},
}
SLIDER = {
    "bare": {},
    "scale9_no_length": {"scale9Enable": True, "barFileNameData": DIGITS},
    "full": {"width": 150, "height": 20, "scale9Enable": True, "length": 120, "percent": 70, "barFileNameData": DIGITS,
             "ballNormalData": DIGITS, "ballPressedData": DIGITS, "ballDisabledData": DIGITS,
             "progressBarData": DIGITS},
}
LOADING_BAR = {
    "bare": {},
    "scale9_no_insets": {"scale9Enable": True, "textureData": DIGITS},
    "sized": {"ignoreSize": False, "textureData": DIGITS, "width": 70, "height": 20, "direction": 1, "percent": 30},
}
IMAGE_VIEW = {
    "empty_path": {"fileNameData": {"path": "", "plistFile": "", "resourceType": 0}},
    "scale9_no_width": {"fileNameData": DIGITS, "scale9Enable": True, "scale9Height": 20},
    "full": {"fileNameData": DIGITS, "scale9Enable": True, "scale9Width": 100, "scale9Height": 50,
             "capInsetsX": 1, "capInsetsY": 2, "capInsetsWidth": 3, "capInsetsHeight": 4},
}
# Options tables whose one image cannot be loaded, by how the label names it.
MISSED_TABLES = {
    "button_file": ("ButtonOptions", {"normalData": {"path": "nothere.png"}}),
    "button_empty": ("ButtonOptions", {"normalData": {"path": ""}}),
    "button_found": ("ButtonOptions", {"normalData": {"path": "digits.png"}}),
    "button_no_plist": ("ButtonOptions", {"normalData": {"path": "f.png", "plistFile": "x.plist", "resourceType": 1}}),
    "button_sheet": ("ButtonOptions", {"normalData": {"path": "f.png", "plistFile": "sheet.plist",
                                                      "resourceType": 1}}),
    "button_lost": ("ButtonOptions", {"normalData": {"path": "f.png", "plistFile": "sheet_lost.plist",
                                                     "resourceType": 1}}),
    "button_other": ("ButtonOptions", {"normalData": {"path": "digits.png", "resourceType": 2}}),
    "button_font": ("ButtonOptions", {"fontResource": {"path": "nothere.ttf"}, "fontName": "Arial"}),
    "slider_empty": ("SliderOptions", {"barFileNameData": {"path": ""}}),
    "loadingbar_empty": ("LoadingBarOptions", {"textureData": {"path": ""}}),
    "imageview_empty": ("ImageViewOptions", {"fileNameData": {"path": ""}}),
    "checkbox_empty": ("CheckBoxOptions", {"backGroundBoxData": {"path": ""}}),
    "checkbox_file": ("CheckBoxOptions", {"frontCrossData": {"path": "nothere.png"}}),
}


TEXT = {
    "bare": {},
    "area_width": {"text": "hi", "areaWidth": 100},
    "full": {"text": "Hello", "fontSize": 30, "fontName": "DejaVuSans.ttf", "areaWidth": 100, "areaHeight": 50,
             "hAlignment": 2, "vAlignment": 1, "touchScaleEnable": True},
    "system_font": {"fontName": "NoSuchFont"},
}
TEXT_TABLES = {
    "missing_font": {"fontResource": {"path": "nothere.ttf"}, "fontName": "Arial", "fontSize": 12, "text": "x"},
    "colour": {"widgetOptions": {"color": {"a": 255, "r": 10, "g": 20, "b": 30}}, "text": "x", "fontSize": 12},
    "custom": {"widgetOptions": {"size": {"width": 80, "height": 30}}, "text": "x", "fontSize": 12,
               "isCustomSize": True},
}


TEXT_FIELD = {
    "bare": {},
    "full": {"placeHolder": "name?", "text": "bob", "fontSize": 18, "fontName": "DejaVuSans.ttf",
             "touchSizeWidth": 50, "touchSizeHeight": 20, "maxLengthEnable": True, "maxLength": 5,
             "passwordEnable": True, "passwordStyleText": "#"},
    "max_off": {"maxLengthEnable": False, "maxLength": 3},
    "touch_width": {"touchSizeWidth": 50},
}


def main():
    os.makedirs(OUT, exist_ok=True)
    write_json("widgets.json", WIDGETS)
    write_container("widgets.csb", WIDGETS)
    write_options_table("widget_full.bin", "WidgetOptions", FULL_TABLE)
    write_options_table("widget_bare.bin", "WidgetOptions", {})
    write_xml("widget_full.xml", "ObjectData", FULL_XML, FULL_XML_CHILDREN)
    write_xml("widget_visible.xml", "ObjectData", {"Name": "v", "Visible": "False"})
    reader_layouts()
    action_layouts()

    write_json("containers.json", CONTAINERS)
    write_container("containers.csb", CONTAINERS)
    write_xml("list_vertical.xml", "ObjectData",
              {"Name": "list", "DirectionType": "Vertical", "HorizontalType": "Align_Right", "ItemMargin": 7,
               "IsBounceEnabled": "True"},
              [("Size", {"X": 90, "Y": 60}), ("InnerNodeSize", {"Width": 90, "Height": 500})])
    write_xml("list_horizontal.xml", "ObjectData", {"Name": "list", "DirectionType": "Horizontal"},
              [("Size", {"X": 90, "Y": 60})])
    write_xml("panel_scale9.xml", "ObjectData",
              {"Name": "panel", "ClipAble": "True", "ComboBoxIndex": 1, "BackColorAlpha": 66, "Scale9Enable": "True",
               "Scale9OriginX": 2, "Scale9OriginY": 3, "Scale9Width": 4, "Scale9Height": 5},
              [("Size", {"X": 50, "Y": 40}), ("SingleColor", {"A": 255, "R": 9, "G": 8, "B": 7}),
               ("ColorVector", {"ScaleX": 0.25, "ScaleY": 0.75}),
               ("FileData", {"Type": "Normal", "Path": "bg.png", "Plist": ""})])
    write_xml("panel_size.xml", "ObjectData", {"Name": "panel"}, [("Size", {"X": 50, "Y": 40})])
    write_xml("panel_frame.xml", "ObjectData", {"Name": "panel"},
              [("FileData", {"Type": "PlistSubImage", "Path": "bg.png", "Plist": "ui.plist"})])
    with open(os.path.join(OUT, "sheet.plist"), "wb") as f:
        plistlib.dump({"frames": {}, "metadata": {"format": 2, "textureFileName": "sheet.png"}}, f)
    with open(os.path.join(OUT, "sheet.png"), "wb") as f:
        f.write(blank_png(1, 1))

    with open(os.path.join(OUT, "digits.png"), "wb") as f:
        f.write(blank_png(240, 32))
    write_json("atlas.json", ATLAS)
    write_container("atlas.csb", ATLAS)
    write_xml("atlas.xml", "ObjectData",
              {"Name": "score", "LabelText": "42", "CharWidth": 24, "CharHeight": 32, "StartChar": "0"},
              [("Size", {"X": 300, "Y": 300}),
               ("LabelAtlasFileImage_CNB", {"Type": "PlistSubImage", "Path": "digits.png", "Plist": "x.plist"})])
    write_xml("atlas_bare.xml", "ObjectData", {"Name": "bare"})
    write_options_table("atlas_missing.bin", "TextAtlasOptions",
                        {"charMapFileData": {"path": "nothere.png"}, "stringValue": "1", "startCharMap": "0",
                         "itemWidth": 24, "itemHeight": 32})
    write_options_table("atlas_no_resource.bin", "TextAtlasOptions", {"stringValue": "1", "startCharMap": "0"})

    write_json("bmfont.json", BMFONT)
    write_container("bmfont.csb", BMFONT)
    for name, table in BMFONT_TABLES.items():
        write_options_table("bmfont_%s.bin" % name, "TextBMFontOptions", table)
    write_json("button.json", BUTTON_JSON)
    write_container("button.csb", BUTTON)
    write_json("checkbox.json", CHECKBOX)
    write_container("checkbox.csb", CHECKBOX)
    with open(os.path.join(OUT, "sheet_lost.plist"), "wb") as f:
        plistlib.dump({"frames": {}, "metadata": {"format": 2, "textureFileName": "lost.png"}}, f)
    for name, (root_type, table) in MISSED_TABLES.items():
        write_options_table("missed_%s.bin" % name, root_type, table)
    write_options_table("button_sized.bin", "ButtonOptions",
                        {"widgetOptions": {"size": {"width": 70, "height": 30}}, "text": "Go", "fontName": "Arial",
                         "fontSize": 12, "textColor": {"a": 255, "r": 1, "g": 2, "b": 3}, "displayState": False})
    write_options_table("button_no_strings.bin", "ButtonOptions", {"fontSize": 12})
    write_xml("button.xml", "ObjectData",
              {"Name": "ok", "Scale9Enable": "True", "Scale9OriginX": 1, "Scale9OriginY": 2, "Scale9Width": 3,
               "Scale9Height": 4, "ButtonText": "OK", "FontSize": 18, "DisplayState": "False"},
              [("Size", {"X": 60, "Y": 40}), ("TextColor", {"A": 0, "R": 10, "G": 20, "B": 30}),
               ("NormalFileData", {"Type": "MarkedSubImage", "Path": "f.png", "Plist": "x.plist"}),
               ("PressedFileData", {"Type": "Normal", "Path": "digits.png", "Plist": ""}),
               ("FontResource", {"Type": "MarkedSubImage", "Path": "f.ttf", "Plist": "y.plist"})])
    write_xml("button_plain.xml", "ObjectData", {"Name": "plain", "Scale9Enable": "true"},
              [("Size", {"X": 60, "Y": 40})])
    write_xml("checkbox.xml", "ObjectData", {"Name": "box"},
              [("NormalBackFileData", {"Type": "MarkedSubImage", "Path": "f.png", "Plist": "x.plist"}),
               ("NodeNormalFileData", {"Type": "Normal", "Path": "digits.png", "Plist": ""})])
    write_json("slider.json", SLIDER)
    write_container("slider.csb", SLIDER)
    write_json("loadingbar.json", LOADING_BAR)
    write_container("loadingbar.csb", LOADING_BAR)
    write_options_table("slider_bare.bin", "SliderOptions", {})
    write_options_table("loadingbar_bare.bin", "LoadingBarOptions", {})
    write_xml("slider.xml", "ObjectData", {"Name": "s"},
              [("BackGroundData", {"Type": "Normal", "Path": "digits.png", "Plist": ""})])
    write_xml("loadingbar.xml", "ObjectData", {"Name": "b", "ProgressType": "Right_To_Left"},
              [("ImageFileData", {"Type": "Normal", "Path": "digits.png", "Plist": ""})])
    write_json("imageview.json", IMAGE_VIEW)
    write_container("imageview.csb", IMAGE_VIEW)
    write_options_table("imageview_sized.bin", "ImageViewOptions",
                        {"widgetOptions": {"size": {"width": 70, "height": 30}},
                         "fileNameData": {"path": "digits.png"}})
    write_options_table("imageview_scale9.bin", "ImageViewOptions",
                        {"widgetOptions": {"size": {"width": 70, "height": 30}}, "fileNameData": {"path": "digits.png"},
                         "scale9Enable": True, "scale9Size": {"width": 100, "height": 50},
                         "capInsets": {"x": 1, "y": 2, "width": 3, "height": 4}})
    write_xml("imageview.xml", "ObjectData",
              {"Name": "img", "Scale9Enable": "True", "Scale9OriginX": 1, "Scale9OriginY": 2, "Scale9Width": 3,
               "Scale9Height": 4},
              [("Size", {"X": 60, "Y": 40}), ("FileData", {"Type": "Normal", "Path": "digits.png", "Plist": ""})])
    frame_rows = [[255, 255, 255, 255] * 16 if y in (0, 15) else
                  [255, 255, 255, 255] + [0, 0, 255, 255] * 14 + [255, 255, 255, 255] for y in range(16)]
    write_bytes("ui/frame.png", png(16, 16, frame_rows))
    write_bytes("ui/red.png", sheet_png(20, 10, [(0, 0, 20, 10, (255, 0, 0, 255))]))
    write_bytes("ui/green.png", sheet_png(40, 8, [(0, 0, 40, 8, (0, 255, 0, 255))]))
    local = lambda path: {"path": path, "plistFile": "", "resourceType": 0}
    drawn = widget("Panel", {"name": "drawn", "width": 200, "height": 100, "x": 10, "y": 10, "ignoreSize": False,
                             "backGroundScale9Enable": True, "backGroundImageData": local("frame.png"),
                             "capInsetsX": 2, "capInsetsY": 2, "capInsetsWidth": 12, "capInsetsHeight": 12}, [
        widget("Button", {"name": "ok", "ignoreSize": True, "x": 40, "y": 70, "normalData": local("red.png"), "text": "OK",
                          "fontSize": 8}),
        widget("Label", {"name": "caption", "x": 100, "y": 70, "text": "Hi", "fontSize": 12}),
        widget("LoadingBar", {"name": "bar", "ignoreSize": True, "width": 40, "height": 8, "x": 100, "y": 30, "textureData": local("green.png"), "percent": 50}),
    ])
    write_layout("ui/drawn", layout(drawn))
    write_json("text.json", TEXT)
    write_container("text.csb", TEXT)
    for name, table in TEXT_TABLES.items():
        write_options_table("text_%s.bin" % name, "TextOptions", table)
    write_xml("text.xml", "ObjectData",
              {"Name": "t", "HorizontalAlignmentType": "HT_Right", "VerticalAlignmentType": "VT_Sideways"})
    write_json("textfield.json", TEXT_FIELD)
    write_container("textfield.csb", TEXT_FIELD)
    write_options_table("textfield_sized.bin", "TextFieldOptions",
                        {"widgetOptions": {"size": {"width": 120, "height": 30}}, "fontResource": {"path": "nothere.ttf"},
                         "text": "x", "fontSize": 12, "isCustomSize": False})
    write_xml("textfield.xml", "ObjectData", {})
    write_xml("bmfont.xml", "ObjectData", {"Name": "fnt"},
              [("LabelBMFontFile_CNB", {"Type": "MarkedSubImage", "Path": "boxes.fnt", "Plist": "x.plist"})])


if __name__ == "__main__":
    main()
