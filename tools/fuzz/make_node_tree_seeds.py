#!/usr/bin/python3
"""Writes the seed corpus of the node-tree fuzz target (NodeTreeCsbFuzz.cpp) to
tools/fuzz/corpus/node_tree_csb/: every ".csb" fixture of tests/fixtures/nodetree/ (run
tools/make_node_tree_fixtures.py first), a tree of every widget class, each once with its own
options and once with the options of a neighbouring class, and a project node naming the input
itself ("tree.csb", as the target writes it).
Also the seeds of NodeTreeXmlFuzz.cpp (corpus/node_tree_xml/: the editor project fixtures, a project
of every class with a track of every frame kind, and one nesting the input "tree.csd") and of
NodeTreeJsonFuzz.cpp (corpus/node_tree_json/: the JSON node-tree fixtures, a tree of every loader
and a sub-graph naming the input "tree.json").
Run from anywhere: /usr/bin/python3 tools/fuzz/make_node_tree_seeds.py"""
import glob
import json
import os
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True  # keep tools/ free of caches
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
import make_node_tree_fixtures as trees  # noqa: E402

FIXTURES = os.path.join(HERE, "..", "..", "tests", "fixtures", "nodetree")
CSB = os.path.join(HERE, "corpus", "node_tree_csb")
XML = os.path.join(HERE, "corpus", "node_tree_xml")
JSON = os.path.join(HERE, "corpus", "node_tree_json")

# Widget classes and the options table each reader reads.
WIDGETS = [("Button", "ButtonOptions"), ("CheckBox", "CheckBoxOptions"), ("ImageView", "ImageViewOptions"),
           ("Text", "TextOptions"), ("TextField", "TextFieldOptions"), ("TextAtlas", "TextAtlasOptions"),
           ("TextBMFont", "TextBMFontOptions"), ("LoadingBar", "LoadingBarOptions"), ("Slider", "SliderOptions"),
           ("Layout", "LayoutOptions"), ("ScrollView", "ScrollViewOptions"), ("ListView", "ListViewOptions"),
           ("PageView", "PageViewOptions")]


def every_widget():
    children = [trees.node(name, trees.T(table, widgetOptions=trees.widget(name.lower())))
                for name, table in WIDGETS]
    # Each class once more with the table of the class before it.
    children += [trees.node(name, trees.T(WIDGETS[i - 1][1], widgetOptions=trees.widget("swapped")))
                 for i, (name, _) in enumerate(WIDGETS)]
    return trees.tree(trees.node("Layout", trees.T("LayoutOptions", widgetOptions=trees.widget("root")), [
        trees.node("ListView", trees.T("ListViewOptions", widgetOptions=trees.widget("list")), children)]))


# Editor classes (ctype without "ObjectData") and a few attributes and elements their readers take.
XML_CLASSES = [
    ("Node", ""), ("SingleNode", ""),
    ("Sprite", '<FileData Type="Normal" Path="json/red.png" Plist="" /><BlendFunc Src="1" Dst="771" />'),
    ("Button", '<NormalFileData Type="Normal" Path="json/red.png" /><TextColor A="255" R="1" G="2" B="3" />'),
    ("Text", ''), ("TextArea", ''), ("Label", ''), ("TextButton", ''),
    ("Panel", '<SingleColor A="255" R="9" G="9" B="9" /><FirstColor A="255" R="1" G="1" B="1" />'),
    ("ImageView", '<FileData Type="PlistSubImage" Path="a.png" Plist="json/ui/a.plist" />'),
    ("CheckBox", ''), ("Slider", ''), ("LoadingBar", ''), ("TextField", ''), ("TextAtlas", ''),
    ("TextBMFont", '<LabelBMFontFile_CNB Type="Normal" Path="missing.fnt" />'),
    ("ScrollView", '<InnerNodeSize Width="200" Height="300" />'), ("ListView", ''), ("PageView", ''),
    ("Particle", '<FileData Type="Normal" Path="particles/minimal.plist" />'),
    ("GameMap", '<FileData Type="Normal" Path="tilemaps/level.tmx" />'),
    ("Node3D", ''), ("UserCamera", ''), ("ArmatureNode", '<FileData Type="Normal" Path="missing.csb" />'),
    ("ProjectNode", '<FileData Type="Normal" Path="tree.csd" />'), ("Unknown", ''),
]

# A track of every property the conversion reads, each frame with an easing.
XML_TRACKS = [
    ("VisibleForFrame", '<BoolFrame FrameIndex="0" Tween="False" Value="True" />'),
    ("Position", '<PointFrame FrameIndex="0" X="1" Y="2"><EasingData Type="-1"><Points>'
                 '<PointF X="0" Y="0" /><PointF X="0.5" Y="1" /></Points></EasingData></PointFrame>'),
    ("Scale", '<ScaleFrame FrameIndex="2" X="2" Y="3" />'), ("RotationSkew", '<ScaleFrame FrameIndex="1" X="9" Y="9" />'),
    ("AnchorPoint", '<ScaleFrame FrameIndex="1" X="0.5" Y="0.5" />'),
    ("CColor", '<ColorFrame FrameIndex="3" Alpha="128"><Color A="255" R="1" G="2" B="3" /></ColorFrame>'),
    ("FileData", '<TextureFrame FrameIndex="4"><TextureFile Type="Normal" Path="json/red.png" Plist="" />'
                 '</TextureFrame>'),
    ("FrameEvent", '<EventFrame FrameIndex="5" Value="boom" />'),
    ("Alpha", '<IntFrame FrameIndex="6" Value="100" />'), ("ZOrder", '<IntFrame FrameIndex="6" Value="-3" />'),
    ("ActionValue", '<InnerActionFrame FrameIndex="7" InnerActionType="SingleFrame" CurrentAniamtionName="all" '
                    'SingleFrameIndex="2" />'),
]


def xml_node(classname, body, children=""):
    return ('<AbstractNodeData Name="%s" ActionTag="%d" Tag="3" Alpha="200" VisibleForFrame="True" '
            'CallBackType="Click" CallBackName="on%s" ctype="%sObjectData"><Size X="40" Y="20" />'
            '<Position X="10" Y="20" /><Scale ScaleX="1" ScaleY="2" /><AnchorPoint ScaleX="0.5" ScaleY="0.5" />'
            '<CColor A="255" R="255" G="0" B="0" />%s%s</AbstractNodeData>'
            % (classname.lower(), len(classname), classname, classname, body,
               "<Children>%s</Children>" % children if children else ""))


def xml_project(name, tree, animation=""):
    return ('<GameFile><PropertyGroup Name="%s" Type="Node" Version="2.1.0.0" />'
            '<Content ctype="GameProjectContent"><Content>%s<ObjectData Name="%s" Tag="1">'
            '<Children>%s</Children></ObjectData></Content></Content></GameFile>\n' % (name, animation, name, tree))


def xml_seeds():
    os.makedirs(XML, exist_ok=True)
    for path in sorted(glob.glob(os.path.join(FIXTURES, "*.csd"))):
        shutil.copyfile(path, os.path.join(XML, os.path.basename(path)))
    every = "".join(xml_node(name, body) for name, body in XML_CLASSES)
    tracks = "".join('<Timeline ActionTag="%d" Property="%s">%s</Timeline>' % (i + 1, prop, frame)
                     for i, (prop, frame) in enumerate(XML_TRACKS))
    animation = ('<Animation Duration="8" Speed="0.5" ActivedAnimationName="all">%s</Animation>'
                 '<AnimationList><AnimationInfo Name="all" StartIndex="0" EndIndex="8" /></AnimationList>' % tracks)
    with open(os.path.join(XML, "every_class.csd"), "w") as f:
        f.write(xml_project("every", xml_node("Panel", "", every), animation))
    with open(os.path.join(XML, "self_input.csd"), "w") as f:
        f.write(xml_project("again", xml_node("ProjectNode", '<FileData Type="Normal" Path="tree.csd" />')))


def json_seeds():
    os.makedirs(JSON, exist_ok=True)
    for path in sorted(glob.glob(os.path.join(FIXTURES, "json", "**", "*.json"), recursive=True)):
        shutil.copyfile(path, os.path.join(JSON, os.path.basename(path)))
    widgets = [trees.widget_json(name, name=name.lower(), x=3, y=4, width=20, height=10, anchorPointX=0.5)
               for name, _ in WIDGETS]
    root = trees.json_node("Node", {"visible": True, "tag": 1}, [
        trees.json_node("Sprite", {"visible": True, "fileName": "json/red.png", "opacity": 10, "flipX": True}),
        trees.json_node("Particle", {"visible": True, "plistFile": "particles/minimal.plist"}),
        trees.json_node("TMXTiledMap", {"tmxFile": "tilemaps/level.tmx"}),
        trees.json_node("SubGraph", {"visible": True, "fileName": "tree.json"}),
        trees.json_node("Node", {"visible": True, "components": [
            {"componentType": "ComAudio", "componentName": "music", "comAudioFilePath": "music.ogg",
             "comAudioloop": True, "comAudioEnabled": False}]}),
        dict(trees.widget_json("Panel", name="panel"), children=widgets),
    ])
    with open(os.path.join(JSON, "every_loader.json"), "w") as f:
        json.dump({"kiteVersion": "3.x", "textures": ["json/ui/a.plist"], "nodeTree": root}, f)


def main():
    os.makedirs(CSB, exist_ok=True)
    for path in sorted(glob.glob(os.path.join(FIXTURES, "*.csb"))):
        shutil.copyfile(path, os.path.join(CSB, os.path.basename(path)))
    with tempfile.TemporaryDirectory() as work:
        trees.load_schemas(work)
        trees.write_csb("every_widget.csb", every_widget(), CSB)
        trees.write_csb("self_input.csb", trees.tree(trees.node("Node", trees.widget("root"), [
            trees.project_node("again", "tree.csb"), trees.node("SingleNode", trees.T(
                "SingleNodeOptions", nodeOptions=trees.widget("single")))])), CSB)
    xml_seeds()
    json_seeds()


if __name__ == "__main__":
    sys.exit(main())
