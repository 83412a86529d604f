#!/usr/bin/env python3
"""Writes the seed corpora of the UI layout fuzz targets (LayoutFuzz.cpp):

  corpus/layout_json/     JSON layouts: a version-250 tree of every widget class with pages, list
                          items, percent children and a custom property; the same tree at version
                          0.2.4.0 and without a version; a pre-250 layout of every old class with its
                          keys; textures and an animation section; a layout whose animations
                          hold every keyframe kind (animated.json)
  corpus/layout_binary/   the version-250 trees in the container, stored and compressed, with the
                          design size after the tree, "children" as an object, version 0.2.4.0,
                          and the animated layout (animated.csb)

Run from anywhere: python3 tools/fuzz/make_layout_seeds.py"""
import json
import os
import sys

sys.dont_write_bytecode = True  # keep tools/ free of caches
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
import editor_container  # noqa: E402
from make_layout_fixtures import animation, keyframe, layout, widget  # noqa: E402

CORPUS = os.path.join(HERE, "corpus")

COMMON = {"name": "w", "tag": 3, "actiontag": 7, "x": 10, "y": 20, "width": 40, "height": 30,
          "anchorPointX": 0.5, "anchorPointY": 0.5, "scaleX": 1.5, "rotation": 30, "visible": True,
          "ZOrder": 2, "opacity": 200, "colorR": 10, "colorG": 20, "colorB": 30, "flipX": True}

OLD_CLASSES = {
    "Button": {"scale9Enable": True, "normal": "n.png", "pressed": "", "disabled": "d.png",
               "capInsetsX": 1, "capInsetsWidth": 2, "scale9Width": 50, "scale9Height": 20, "text": "OK",
               "fontSize": 12, "fontName": "Arial"},
    "TextButton": {"normal": "n.png", "useMergedTexture": True, "text": "T"},
    "CheckBox": {"backGroundBox": "b.png", "frontCross": "c.png", "selectedState": True},
    "Label": {"text": "hello", "fontSize": 20, "areaWidth": 100, "areaHeight": 40, "hAlignment": 1,
              "vAlignment": 2},
    "TextArea": {"text": "area", "touchScaleEnable": True},
    "LabelAtlas": {"stringValue": "123", "charMapFile": "digits.png", "itemWidth": 16, "itemHeight": 32,
                   "startCharMap": "0"},
    "LabelBMFont": {"fileName": "font.fnt", "text": "AB"},
    "LoadingBar": {"texture": "bar.png", "direction": 1, "percent": 40},
    "ImageView": {"fileName": "i.png", "scale9Enable": True, "scale9Width": 10, "scale9Height": 10},
    "Slider": {"barTextureScale9Enable": True, "length": 200, "barFileName": "bar.png",
               "ballNormal": "ball.png", "percent": 50, "progressBarFileName": "p.png"},
    "TextField": {"placeHolder": "name", "text": "abc", "maxLengthEnable": True, "maxLength": 4,
                  "passwordEnable": True, "passwordStyleText": "*", "touchSizeWidth": 10,
                  "touchSizeHeight": 10},
    "Panel": {"clipAble": True, "backGroundScale9Enable": True, "bgColorR": 10, "colorType": 2,
              "bgColorOpacity": 100, "vectorX": 0, "vectorY": -1, "backGroundImage": "bg.png"},
    "ScrollView": {"innerWidth": 300, "innerHeight": 400, "direction": 2, "bounceEnable": True},
    "DragPanel": {"innerWidth": 100, "innerHeight": 100, "direction": 1},
}

NEW_CLASSES = ["Layout", "Button", "CheckBox", "ImageView", "LoadingBar", "Slider", "Text", "TextAtlas",
               "TextBMFont", "TextField", "ScrollView", "ListView", "PageView", "Panel", "Label"]


def write(folder, name, data):
    os.makedirs(os.path.join(CORPUS, folder), exist_ok=True)
    with open(os.path.join(CORPUS, folder, name), "wb") as out:
        out.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def new_tree():
    percent = dict(COMMON, positionType=1, positionPercentX=0.5, positionPercentY=0.5)
    children = [widget(name, COMMON, [widget("Layout", percent)]) for name in NEW_CLASSES]
    children.append(widget("PageView", {}, [widget("Layout", COMMON), widget("Button", COMMON)]))
    children.append(widget("ListView", {}, [widget("Text", COMMON), widget("Layout", COMMON)]))
    children.append(widget("CustomThing", dict(COMMON, customProperty='{"a":1,"b":[2,3]}')))
    children.append(widget("", {}, [widget("Layout")]))
    return widget("Layout", dict(COMMON, anchorPointX=0.5), children)


ANIMATION = {"actionlist": [{"name": "move", "loop": False, "unittime": 0.1, "actionnodelist": [
    {"ActionTag": 7, "actionframelist": [{"frameid": 0, "positionx": 0, "positiony": 0},
                                         {"frameid": 10, "positionx": 10, "positiony": 5, "opacity": 128}]}]}]}

# Every keyframe kind, easing types with and without parameters, a looping animation and a node
# whose tag no widget has, for the action manager's two readers.
ANIMATION_ALL = {"actionlist": [
    animation("all", [(7, [
        keyframe(0, tween=11, position=(0, 0), scale=(1, 1), rotation=350, opacity=0, color=(255, 0, 0)),
        keyframe(10, tween=-1, parameters=[0.1, 0.2, 0.3, 0.4], position=(5, 6), scale=(2, 3), rotation=10,
                 opacity=255, color=(0, 0, 255)),
        keyframe(25, tween=31, position=(7, 8)),
    ]), (99, [keyframe(5, opacity=1)])], loop=True),
    animation("single", [(7, [keyframe(5, rotation=90)])], unit=0.5),
]}


def main():
    tree = new_tree()
    current = layout(tree, textures=["sheet.plist"], animation=ANIMATION)
    write("layout_json", "tree_250.json", json.dumps(current))
    write("layout_json", "tree_240.json", json.dumps(layout(tree, version="0.2.4.0")))
    write("layout_json", "tree_no_version.json", json.dumps(layout(tree, version=None, design=(0, 600))))
    old_children = [widget(name, dict(COMMON, **keys)) for name, keys in OLD_CLASSES.items()]
    old = layout(widget("Panel", COMMON, old_children), version="0.2.4.0", textures=["sheet.plist"])
    write("layout_json", "old_classes.json", json.dumps(old))
    write("layout_json", "empty_object.json", "{}")
    animated = layout(widget("Layout", COMMON), animation=ANIMATION_ALL)
    write("layout_json", "animated.json", json.dumps(animated))

    write("layout_binary", "tree_250.csb", editor_container.encode(current))
    write("layout_binary", "tree_250_zlib.csb", editor_container.encode(current, compress=True))
    late = {"version": "1.6.0.0", "widgetTree": widget("Layout", COMMON), "designWidth": 480,
            "designHeight": 320, "animation": ANIMATION}
    write("layout_binary", "design_after_tree.csb", editor_container.encode(late))
    write("layout_binary", "children_object.csb",
          editor_container.encode(layout(widget("Layout", {}, {"one": widget("Button")}))))
    write("layout_binary", "old_version.csb", editor_container.encode(old))
    write("layout_binary", "animated.csb", editor_container.encode(animated))


if __name__ == "__main__":
    main()
