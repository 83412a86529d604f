#!/usr/bin/env python3
"""Writes the seed corpora of the armature file fuzz targets:

  corpus/editor_container/  containers (EditorContainerFuzz.cpp): the container test document stored
                            and compressed, a document with a member of every type at several depths,
                            an empty root, and a document of shared child runs
  corpus/armature_xml/      armature XML files (ArmatureXmlFuzz.cpp): an armature with a bone chain,
                            displays, movements with parent spaces, turns, colour transforms, blends,
                            easings and sub-textures with contours, in both attribute namings (before
                            and from version 2.0), and edges (missing names, extreme numbers)
  corpus/armature_json/     armature JSON files (ArmatureFileFuzz.cpp): the fixture armature at data
                            versions 0.2, 0.3 and 1.1, scaled, behind a byte-order mark, with its content
                            scale after its armatures, and edges (extreme numbers, members of the wrong
                            shape, displays without members, huge durations)
  corpus/armature_binary/   the same documents in the container, one compressed, and a container of
                            shared child runs
  and in each of the three forms the armature test files whose bones show armatures (self-naming,
  two naming each other, each level showing the next twice, a deep chain), which the targets build

Other armature forms add their own folders here. Run from anywhere:
python3 tools/fuzz/make_armature_seeds.py"""
import json
import os
import sys

sys.dont_write_bytecode = True  # keep tools/ free of caches
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
import editor_container  # noqa: E402
from make_container_fixtures import TREE  # noqa: E402

CORPUS = os.path.join(HERE, "corpus")


def write(folder, name, data):
    os.makedirs(os.path.join(CORPUS, folder), exist_ok=True)
    with open(os.path.join(CORPUS, folder, name), "wb") as out:
        out.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def container_seeds():
    every = {"s": "text", "n": 1.25, "i": -3, "t": True, "f": False, "z": None, "e": "null",
             "list": [1, "a", None, [True, [False, {"deep": {"deeper": [0.5]}}]]],
             "object": {editor_container.SHAPE_NAME: "Shape", "x": 1, "y": [{"k": "v"}, {"k": "w"}]}}
    write("editor_container", "tree.csb", editor_container.encode(TREE))
    write("editor_container", "tree_zlib.csb", editor_container.encode(TREE, compress=True))
    write("editor_container", "every_type.csb", editor_container.encode(every))
    write("editor_container", "every_type_zlib.csb", editor_container.encode(every, compress=True))
    write("editor_container", "empty.csb", editor_container.encode({}))
    write("editor_container", "wide.csb",
          editor_container.encode({"bones": [{"name": "b%d" % i, "z": i} for i in range(40)]}))


def frame(**attributes):
    return "<f " + " ".join('%s="%s"' % item for item in attributes.items()) + "/>"


def armature_xml(version, prefix=""):
    x, y, px, py = (prefix + "x", prefix + "y", prefix + "pX", prefix + "pY")
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n<skeleton name="hero" version="%s">\n' % version +
        '<armatures><armature name="hero">'
        '<b name="body" z="1"><d name="body.png"/><d name="sword" isArmature="1"/></b>'
        '<b name="arm" parent="body" z="2"><d name="arm.png"/></b>'
        '<b name="hand" parent="arm" z="3"><d name="hand.png" isArmature="0"/></b>'
        '</armature></armatures>\n'
        '<animations><animation name="hero">'
        '<mov name="walk" dr="10" to="4" drTW="12" lp="1" twE="2">'
        '<b name="body" sc="1.5" dl="0.5">' +
        frame(**{x: 10, y: 4, "kX": 170, "kY": 170, "dr": 4, "dI": 0, "z": 1, "twE": "NaN", "bd": 3}) +
        frame(**{x: 20, y: -4, "kX": -170, "kY": -170, "dr": 6, "cX": 2, "cY": 0.5, "twR": 1, "bd": 5,
                 "evt": "step", "sd": "step.wav", "sdE": "fx", "mov": "run", "tweenFrame": "false"}) +
        '</b><b name="arm" dl="0">' +
        frame(**{x: 1, y: 2, "dr": 3, "kX": 30}) +
        '<f dr="3" %s="2" bd="8"><colorTransform a="50" r="100" g="100" b="100" aM="20" rM="0" gM="0" bM="0"/></f>' % x +
        frame(**{x: 3, "dr": 4, "twE": 7}) +
        '</b><b name="hand"><f dr="5"><colorTransform aM="10"/></f><f dr="5" kY="90"/></b></mov>'
        '<mov name="run" dr="2" lp="0"><b name="body"><f dr="2"/></b><b name="ghost"><f dr="1"/></b></mov>'
        '</animation></animations>\n'
        '<TextureAtlas name="hero" width="64" height="64">'
        '<SubTexture name="body.png" width="32" height="32" %s="16" %s="16">' % (px, py) +
        '<con><con_vt x="0" y="0"/><con_vt x="10" y="0"/><con_vt x="10" y="10"/></con></SubTexture>'
        '<SubTexture name="arm.png" width="0" %s="3"/><SubTexture name="hand.png"/>' % px +
        '</TextureAtlas></skeleton>\n')


def xml_seeds():
    write("armature_xml", "hero.xml", armature_xml("1.0"))
    write("armature_xml", "hero_v2.xml", armature_xml("2.0", "kite_"))
    write("armature_xml", "extremes.xml",
          '<skeleton><armatures><armature name="a"><b name="r"/><b name="c" parent="r"/><b/></armature>'
          '</armatures><animations><animation name="a"><mov name="m" dr="2147483647" twE="99999999">'
          '<b name="r"><f dr="2147483647" x="1e38"/><f dr="2147483647" kX="-1e38"/></b>'
          '<b name="c"><f dr="-5" kX="nan"/><f dr="2147483647" y="inf"/>'
          '<f><colorTransform a="2147483647" aM="2147483647" rM="-2147483648"/></f></b>'
          '<b name="c"/></mov></animation><animation/></animations>'
          '<TextureAtlas><SubTexture width="1e-45" height="-0" pX="1e38"/></TextureAtlas></skeleton>')
    write("armature_xml", "entities.xml",
          '<skeleton version="x"><armatures><armature name="&amp;&#65;"><b name="&lt;"/></armature>'
          '</armatures></skeleton>')


def armature_documents():
    """The fixture armature's JSON documents, and edges: extreme numbers, wrong shapes, few members."""
    import make_armature_fixtures as fixtures  # noqa: E402
    docs = dict(fixtures.JSON_FORMS)
    docs["extremes"] = {
        "content_scale": 1e38,
        "armature_data": [{"kind": "armature", "version": 1.1, "name": "e", "bone_data": [
            {"name": "r", "x": 1e38, "z": 2147483647, "color": {"a": 1, "r": 2, "g": 3}, "display_data": [
                {"name": "s", "displayType": 0, "skin_data": [None]},
                {"name": "t", "displayType": 2147483647},
                {"displayType": 1},
                {"name": "p", "displayType": 2, "plist": ""}]},
            {"name": "c", "parent": "r", "color": 7}]}],
        "animation_data": [{"name": "e", "mov_data": [
            {"name": "m", "dr": 2147483647, "sc": -1e38, "lp": False, "twE": -2147483648, "mov_bone_data": [
                {"name": "r", "dl": 1e-45, "frame_data": [
                    {"dI": -1, "fi": -2147483648, "twE": -1, "twEP": [0.5], "bd_src": -1, "bd_dst": 4294967296},
                    {"dI": 0, "fi": 2147483647, "kX": 1e38, "kY": -1e38, "evt": "", "twEP": [0.0] * 40}]},
                {"name": "r", "frame_data": []}]}]}],
        "texture_data": [{"name": "t", "width": 0, "height": -0.0, "contour_data": [
            {"vertex": [{"x": 1}, {"y": 2}, {}]}, {}, {"vertex": []}]}],
        "config_file_path": ["a", ".hidden", "no_dot", ""],
    }
    old = json.loads(json.dumps(fixtures.JSON_FORMS["hero"]))
    for mov in old["animation_data"][1]["mov_data"]:
        for track in mov["mov_bone_data"]:
            for f in track["frame_data"]:
                f["dr"] = 2147483647
    docs["huge_durations"] = old
    return fixtures, docs


def json_seeds():
    fixtures, docs = armature_documents()
    for name, doc in docs.items():
        write("armature_json", name + ".ExportJson", fixtures.json_text(doc))
    write("armature_json", "hero_bom.ExportJson", b"\xef\xbb\xbf" + fixtures.json_text(docs["hero"]))
    write("armature_json", "old_colour.ExportJson", '[{"a": 1}]')


def binary_seeds():
    fixtures, docs = armature_documents()
    for name, doc in docs.items():
        write("armature_binary", name + ".csb", fixtures.container(doc))
    write("armature_binary", "hero_z.csb", fixtures.container(docs["hero"], compress=True))
    write("armature_binary", "shared_runs.csb", fixtures.shared_runs())


def nested_seeds():
    import make_armature_fixtures as fixtures  # noqa: E402
    forms = {extension: form for form, extension in fixtures.NESTED_FORMS.items()}
    for name, data in fixtures.nested_files():
        write("armature_" + forms[os.path.splitext(name)[1]], "nested_" + name, data)


def main():
    container_seeds()
    xml_seeds()
    json_seeds()
    binary_seeds()
    nested_seeds()


if __name__ == "__main__":
    main()
