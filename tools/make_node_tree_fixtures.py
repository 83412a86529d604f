#!/usr/bin/python3
"""Writes the node-tree test files to tests/fixtures/nodetree/.

Every ".csb" is built with flatc's generated Python for engine/editor/NodeTree.fbs and the options
schemas that include it (package python3-flatbuffers), so that a node's options can be any of the
readers' tables and hostile buffers can be written too. The writers (T, S, V, Raw, node, tree,
write_csb) are meant for reuse: `import make_node_tree_fixtures as trees` from another tool.

  widgets.csb   root "Panel" (built by the layout reader) holding, in order:
                  ImageView "image", callback Click "onImage";
                  Layout "box" > [Button "button", callback Touch "onTouch"];
                  "Gizmo" (a class without a reader) > [Button "lost"];
                  "Node" of custom class "Panel" named "custom";
                  PageView "pages" > [Layout "page", ImageView "dropped"];
                  Text "label", callback Event "onEvent", position (30, 40);
                and a timeline of 10 frames (range "all") moving action tag 7
  widgets.CSB, csb
                the same bytes under an upper-case extension and under the bare name "csb"
  handler.csb   root Layout of custom class "TestHandler" (a reader the tests register), its own
                callback Click "onRoot", holding a Button "click" (Click "onClick"), a Button
                "touch" (Touch "onTouch"), a CheckBox "event" (Event "onEvent") and Buttons
                "unknown" (Click "unknown"), "swipe" (Swipe "onClick"), "lower" (click "onClick")
  badoptions.csb
                a Button whose options hold a number where the common options' offset belongs
  notrequired.csb
                a child node without its required options
  deepnodes.csb nodes nested deeper than the buffer check allows

  classes.csb   root "Node" named "root" > [Sprite "sprite" of json/red.png, Layout "layout" >
                [Button "button"], PageView "pages" > [Layout "page", Sprite "dropped"], SimpleAudio
                "audio" with a looping component "music" of music.ogg]

Project nodes (nested files):
  project.csb   root "Node" named "root" > [ProjectNode "present" of widgets.csb without a speed,
                ProjectNode "fast" of widgets.csb at speed 0.5, ProjectNode "absent" of missing.csb
                at (30, 40) scaled 2, SingleNode "single" > [Node "inner"]]
  loop_self.csb "Node" > [ProjectNode of loop_self.csb]
  loop_a.csb, loop_b.csb
                each "Node" > [ProjectNode of the other]
  chain_0.csb ... chain_19.csb
                "Node" named "chain <n>" > [ProjectNode of the next one]; the last has none
                (each of these files has a timeline of 10 frames moving action tag 1)

JSON node trees, in json/ (paths inside are relative to tests/fixtures/):
  common.json   a visible "Node" holding nodes told apart by their tags: 1 without "visible";
                2 with only "anchorPointX" 0.5; 3 with "anchorPointY" 0; 4 a Sprite of colour
                255/255/0, opacity 128 and picture red.png beside the file; 5 a Particle of
                particles/minimal.plist without "particleNum"; 6 a TMXTiledMap of tilemaps/level.tmx
                with "x" 10; 7 a Node with a ComAudio component without "componentEnabled";
                an unknown class "Gadget"
  shift.json    an ImageView of anchor (0.5, 0.5) and size 100 x 50 holding a Button at (10, 10),
                and a Panel of the same size holding a Button at (10, 10)
  shift3x.json  the same with "kiteVersion" "3.x"
  custom.json   Node > two "Widget" descriptions whose options name the class TestCustomWidget:
                "bad" with customProperty "{not json", "good" with customProperty {"a": 3}
  self.json     Node > [SubGraph of json/self.json]
  mutual_a.json, mutual_b.json
                each a Node > [SubGraph of the other]
  subgraph.json Node > [SubGraph of widgets.csb (nodetree/ on the search path)]
  deep.json     300 nodes nested in one another
  ui/sheet.json "textures" ["a.plist"], "texturesPng" ["a.png"]; ui/a.plist names the frame
                "badge.png" and a texture that does not exist, so the frame loads only with a.png

Editor XML projects of the same trees (simulator mode), written beside their ".csb" by the
project writers (Common, same_tree, project_xml, csb_of):

  mixed.csd, mixed.csb
                root "Node" holding Sprite "hero" (json/red.png, blend 1, 771), Button "ok" (text
                "OK", Click "onOk"), Text "title" ("Hello",
                size 20), Panel "box" 60x40 > [Node "inner"], project node "badge" (badge.csd in
                the project, badge.csb in the ".csb"; inner speed 0.5) and project node "gone"
                (a file that does not exist), SimpleAudio "sound" (audio/beep.wav, looping); common
                properties set on every node; a timeline of
                10 frames moving action tag 3
  drawn.csd, drawn.csb
                root "Node" holding GameMap "map" (tilemaps/level.tmx), Sprite "hero"
                (nodetree/json/red.png scaled 4), Button "ok", Text "title" and Particle "sparks"
                (particles/gravity.plist); paths are relative to tests/fixtures/
  badge.csd, badge.csb
                root "Node" > [Text "star"], with a timeline of 8 frames
  self.csd      a project whose project node names itself
  ping.csd, pong.csd
                two projects whose project nodes name each other

Run from anywhere: /usr/bin/python3 tools/make_node_tree_fixtures.py
"""
import importlib
import json
import os
import plistlib
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keep tools/ free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

HERE = os.path.dirname(os.path.abspath(__file__))
EDITOR = os.path.join(HERE, "..", "engine", "editor")
OUT = os.path.join(HERE, "..", "tests", "fixtures", "nodetree")
SCHEMAS = ["NodeTree.fbs", "WidgetOptions.fbs", "NodeOptions.fbs", "NodeOptions3D.fbs"]

_modules = {}


def load_schemas(work):
    """Generates the Python tables of every schema present into work and makes them importable."""
    for schema in SCHEMAS:
        path = os.path.join(EDITOR, schema)
        if os.path.exists(path):
            subprocess.run(["flatc", "--no-warnings", "--python", "-o", work, path], check=True)
    sys.path.insert(0, work)


def module(name):
    if name not in _modules:
        _modules[name] = importlib.import_module("kite.nodetree." + name)
    return _modules[name]


class T:
    """A table of the schema: T("ButtonOptions", widgetOptions=T("WidgetOptions", name="b"))."""

    def __init__(self, _table, **fields):
        self.name = _table
        self.fields = fields


class S:
    """A struct, stored inline: S("Position", 1, 2)."""

    def __init__(self, name, *values):
        self.name = name
        self.values = values


class V:
    """A vector of tables, strings or structs."""

    def __init__(self, items, struct=None):
        self.items = list(items)
        self.struct = struct


class Raw:
    """Anything the generated code cannot express: a function of the builder returning an offset."""

    def __init__(self, build):
        self.build = build


def build(builder, value):
    """Writes value (T, V, Raw, str) and returns its offset."""
    if isinstance(value, Raw):
        return value.build(builder)
    if isinstance(value, str):
        return builder.CreateString(value)
    if isinstance(value, V):
        if value.struct:
            builder.StartVector(8, len(value.items), 4)
            for item in reversed(value.items):
                getattr(module(item.name), "Create" + item.name)(builder, *item.values)
            return builder.EndVector()
        offsets = [build(builder, item) for item in value.items]
        builder.StartVector(4, len(offsets), 4)
        for offset in reversed(offsets):
            builder.PrependUOffsetTRelative(offset)
        return builder.EndVector()
    assert isinstance(value, T), value
    mod = module(value.name)
    # Offsets first: nothing may be written between a table's start and end but its fields.
    ready = {}
    for key, field in value.fields.items():
        if isinstance(field, (T, V, Raw, str)):
            ready[key] = build(builder, field)
    mod.Start(builder)
    for key, field in value.fields.items():
        add = getattr(mod, "Add" + key[0].upper() + key[1:])
        if key in ready:
            add(builder, ready[key])
        elif isinstance(field, S):
            add(builder, getattr(module(field.name), "Create" + field.name)(builder, *field.values))
        else:
            add(builder, field)
    return mod.End(builder)


def widget(name, **fields):
    """The common options every node carries."""
    return T("WidgetOptions", name=name, **fields)


def node(classname, data, children=(), custom=""):
    return T("NodeTree", classname=classname, children=V(children), options=T("Options", data=data),
             customClassName=custom)


def tree(root, textures=(), action=None, animations=None):
    fields = {"textures": V(textures), "nodeTree": root}
    if action is not None:
        fields["action"] = action
    if animations is not None:
        fields["animationList"] = V(animations)
    return T("StudioParseBinary", **fields)


def csb_bytes(root, size=1024):
    import flatbuffers
    builder = flatbuffers.Builder(size)
    builder.Finish(build(builder, root))
    return bytes(builder.Output())


def write_csb(name, root, out=OUT):
    data = csb_bytes(root)
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
    return data


def moving_timeline(tag, frames=10):
    """A timeline of one Position track of the node with action tag tag, and its range "all"."""
    def point(index, x, y):
        return T("Frame", pointFrame=T("PointFrame", frameIndex=index, position=S("Position", x, y)))
    action = T("NodeAction", duration=frames, speed=1.0, timeLines=V([
        T("TimeLine", property="Position", actionTag=tag, frames=V([point(0, 0, 0), point(frames, 50, 0)]))]))
    return action, [T("AnimationInfo", name="all", startIndex=0, endIndex=frames)]


def callback(name, kind, **fields):
    return widget(name, callBackType=kind, callBackName=fields.pop("callback", ""), **fields)


def widgets_tree():
    layout = "LayoutOptions"
    root = node("Panel", T(layout, widgetOptions=widget("root", size=S("FlatSize", 200, 100))), [
        node("ImageView", T("ImageViewOptions", widgetOptions=callback("image", "Click", callback="onImage"))),
        node("Layout", T(layout, widgetOptions=widget("box")), [
            node("Button", T("ButtonOptions", widgetOptions=callback("button", "Touch", callback="onTouch")))]),
        node("Gizmo", T(layout, widgetOptions=widget("gizmo")), [
            node("Button", T("ButtonOptions", widgetOptions=widget("lost")))]),
        node("Node", T(layout, widgetOptions=widget("custom")), custom="Panel"),
        node("PageView", T("PageViewOptions", widgetOptions=widget("pages")), [
            node("Layout", T(layout, widgetOptions=widget("page"))),
            node("ImageView", T("ImageViewOptions", widgetOptions=widget("dropped")))]),
        node("Text", T("TextOptions", widgetOptions=callback("label", "Event", callback="onEvent", actionTag=7,
                                                                position=S("Position", 30, 40)))),
    ])
    action, animations = moving_timeline(7)
    return tree(root, action=action, animations=animations)


def handler_tree():
    def button(name, kind, callback_name):
        return node("Button", T("ButtonOptions", widgetOptions=callback(name, kind, callback=callback_name)))
    event = node("CheckBox", T("CheckBoxOptions", widgetOptions=callback("event", "Event", callback="onEvent")))
    root = node("Layout", T("LayoutOptions", widgetOptions=callback("handler", "Click", callback="onRoot")), [
        button("click", "Click", "onClick"), button("touch", "Touch", "onTouch"), event,
        button("unknown", "Click", "unknown"), button("swipe", "Swipe", "onClick"),
        button("lower", "click", "onClick")], custom="TestHandler")
    return tree(root)


def hostile_trees():
    def number_table(builder):
        builder.StartObject(1)
        builder.PrependInt32Slot(0, 0x7ffffff0, 0)
        return builder.EndObject()

    bad = tree(node("Layout", T("LayoutOptions", widgetOptions=widget("root")), [
        node("Button", Raw(number_table))]))

    def no_options(builder):
        classname = builder.CreateString("Button")
        custom = builder.CreateString("")
        children = build(builder, V([]))
        mod = module("NodeTree")
        mod.Start(builder)
        mod.AddClassname(builder, classname)
        mod.AddChildren(builder, children)
        mod.AddCustomClassName(builder, custom)
        return mod.End(builder)

    missing = tree(node("Layout", T("LayoutOptions", widgetOptions=widget("root")), [Raw(no_options)]))

    deep = node("Layout", T("LayoutOptions", widgetOptions=widget("leaf")))
    for level in range(80):
        deep = node("Layout", T("LayoutOptions", widgetOptions=widget("level%d" % level)), [deep])
    return {"badoptions.csb": bad, "notrequired.csb": missing, "deepnodes.csb": tree(deep)}


def classes_tree():
    def sprite(name):
        return node("Sprite", T("SpriteOptions", nodeOptions=widget(name),
                                fileNameData=T("ResourceData", path="json/red.png")))
    return tree(node("Node", widget("root"), [
        sprite("sprite"),
        node("Layout", T("LayoutOptions", widgetOptions=widget("layout")), [
            node("Button", T("ButtonOptions", widgetOptions=widget("button")))]),
        node("PageView", T("PageViewOptions", widgetOptions=widget("pages")), [
            node("Layout", T("LayoutOptions", widgetOptions=widget("page"))), sprite("dropped")]),
        node("SimpleAudio", T("ComAudioOptions", nodeOptions=widget("audio"), name="music", loop=True,
                              fileNameData=T("ResourceData", path="music.ogg"))),
    ]))


def project_node(name, file_name, speed=None, **common):
    fields = {"nodeOptions": widget(name, **common), "fileName": file_name}
    if speed is not None:
        fields["innerActionSpeed"] = speed
    return node("ProjectNode", T("ProjectNodeOptions", **fields))


def project_trees():
    plain = node("Node", widget("root"), [
        project_node("present", "widgets.csb"),
        project_node("fast", "widgets.csb", 0.5),
        project_node("absent", "missing.csb", position=S("Position", 30, 40), scale=S("Scale", 2, 2)),
        node("SingleNode", T("SingleNodeOptions", nodeOptions=widget("single")), [node("Node", widget("inner"))]),
    ])
    action, animations = moving_timeline(1)

    def timed(root):
        return tree(root, action=action, animations=animations)

    trees = {"project.csb": timed(plain),
             "loop_self.csb": timed(node("Node", widget("self"), [project_node("again", "loop_self.csb")])),
             "loop_a.csb": timed(node("Node", widget("a"), [project_node("to b", "loop_b.csb")])),
             "loop_b.csb": timed(node("Node", widget("b"), [project_node("to a", "loop_a.csb")]))}
    for n in range(20):
        children = [project_node("next", "chain_%d.csb" % (n + 1))] if n < 19 else []
        trees["chain_%d.csb" % n] = timed(node("Node", widget("chain %d" % n), children))
    return trees


def json_node(classname, options=None, children=()):
    return {"classname": classname, "options": dict(options or {}), "children": list(children)}


def widget_json(classname, **options):
    """A widget's options as the layout reader reads them; the class name travels inside."""
    return json_node(classname, dict({"classname": classname, "ignoreSize": False}, **options))


def json_trees():
    red = {"visible": True, "tag": 4, "fileName": "red.png", "colorR": 255, "colorG": 255, "colorB": 0,
           "opacity": 128}
    common = json_node("Node", {"visible": True}, [
        json_node("Node", {"tag": 1}),
        json_node("Node", {"visible": True, "tag": 2, "anchorPointX": 0.5}),
        json_node("Node", {"visible": True, "tag": 3, "anchorPointY": 0}),
        json_node("Sprite", red),
        json_node("Particle", {"visible": True, "tag": 5, "plistFile": "particles/minimal.plist"}),
        json_node("TMXTiledMap", {"tag": 6, "tmxFile": "tilemaps/level.tmx", "x": 10}),
        json_node("Node", {"visible": True, "tag": 7, "components": [
            {"componentType": "ComAudio", "componentName": "music", "comAudioFilePath": "music.ogg"}]}),
        json_node("Gadget", {"visible": True, "tag": 8}),
    ])

    def shift(version):
        size = {"width": 100, "height": 50, "anchorPointX": 0.5, "anchorPointY": 0.5}
        root = json_node("Node", {"visible": True}, [
            dict(widget_json("ImageView", name="image", **size),
                 children=[widget_json("Button", name="moved", x=10, y=10)]),
            dict(widget_json("Panel", name="panel", **size),
                 children=[widget_json("Button", name="kept", x=10, y=10)]),
        ])
        doc = {"nodeTree": root}
        if version:
            doc["kiteVersion"] = version
        return doc

    # The loader table knows the description's class; the options name the custom one.
    custom = json_node("Node", {"visible": True}, [
        dict(widget_json("TestCustomWidget", name="bad", customProperty="{not json"), classname="Widget"),
        dict(widget_json("TestCustomWidget", name="good", customProperty='{"a": 3}'), classname="Widget"),
    ])

    def sub(file_name):
        return {"nodeTree": json_node("Node", {"visible": True}, [
            json_node("SubGraph", {"visible": True, "tag": 1, "fileName": file_name})])}

    deep = json_node("Node", {"visible": True})
    for _ in range(300):
        deep = json_node("Node", {"visible": True}, [deep])

    return {
        "common.json": {"kiteVersion": "2.0", "nodeTree": common},
        "shift.json": shift(None), "shift3x.json": shift("3.x"),
        "custom.json": {"nodeTree": custom},
        "self.json": sub("json/self.json"),
        "mutual_a.json": sub("json/mutual_b.json"), "mutual_b.json": sub("json/mutual_a.json"),
        "subgraph.json": sub("widgets.csb"),
        "deep.json": {"nodeTree": deep},
        "ui/sheet.json": {"textures": ["a.plist"], "texturesPng": ["a.png"],
                          "nodeTree": json_node("Node", {"visible": True})},
    }


def write_json_trees():
    from make_demo_sheet import png
    folder = os.path.join(OUT, "json")
    os.makedirs(os.path.join(folder, "ui"), exist_ok=True)
    for name, doc in json_trees().items():
        with open(os.path.join(folder, name), "w") as f:
            json.dump(doc, f, indent=1)
            f.write("\n")
    red = png(8, 8, [[255, 0, 0, 255] * 8 for _ in range(8)])
    for name in ("red.png", "ui/a.png"):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(red)
    sheet = {"frames": {"badge.png": {"frame": "{{0,0},{8,8}}", "offset": "{0,0}", "rotated": False,
                                      "sourceSize": "{8,8}"}},
             "metadata": {"format": 2, "textureFileName": "nothing.png"}}
    with open(os.path.join(folder, "ui", "a.plist"), "wb") as f:
        plistlib.dump(sheet, f)


# ---- editor XML projects of the same trees -------------------------------------------------------


class Common:
    """The common node properties, written once into both forms."""

    def __init__(self, name, tag=0, action_tag=0, position=(0, 0), scale=(1, 1), anchor=(0, 0),
                 color=(255, 255, 255), alpha=255, size=(0, 0), skew=(0, 0), z=0, visible=True):
        self.name, self.tag, self.action_tag = name, tag, action_tag
        self.position, self.scale, self.anchor, self.size, self.skew = position, scale, anchor, size, skew
        self.color, self.alpha, self.z, self.visible = color, alpha, z, visible

    def table(self, **fields):
        return widget(self.name, actionTag=self.action_tag, rotationSkew=S("RotationSkew", *self.skew),
                      zOrder=self.z, visible=self.visible, alpha=self.alpha, tag=self.tag,
                      position=S("Position", *self.position), scale=S("Scale", *self.scale),
                      anchorPoint=S("AnchorPoint", *self.anchor), color=S("Color", 255, *self.color),
                      size=S("FlatSize", *self.size), **fields)

    def attributes(self):
        return {"Name": self.name, "Tag": self.tag, "ActionTag": self.action_tag, "RotationSkewX": self.skew[0],
                "RotationSkewY": self.skew[1], "ZOrder": self.z, "Alpha": self.alpha,
                "VisibleForFrame": "True" if self.visible else "False"}

    def elements(self):
        return [("Size", {"X": self.size[0], "Y": self.size[1]}),
                ("Position", {"X": self.position[0], "Y": self.position[1]}),
                ("Scale", {"ScaleX": self.scale[0], "ScaleY": self.scale[1]}),
                ("AnchorPoint", {"ScaleX": self.anchor[0], "ScaleY": self.anchor[1]}),
                ("CColor", {"A": 255, "R": self.color[0], "G": self.color[1], "B": self.color[2]})]


class Same:
    """One node of a tree written in both forms: its class, common properties, the class's own
    fields as a table (csb) and as attributes and elements (project), and its children."""

    def __init__(self, classname, common, table=None, fields=None, attributes=None, elements=(), children=(),
                 project_file=None, speed=None, common_key="widgetOptions"):
        self.classname, self.common, self.table, self.common_key = classname, common, table, common_key
        self.fields = fields or {}
        self.attributes = attributes or {}
        self.elements = list(elements)
        self.children = list(children)
        self.project_file, self.speed = project_file, speed


def _xml_value(value):
    if isinstance(value, float):
        return repr(value)
    return str(value).replace("&", "&amp;").replace("<", "&lt;").replace('"', "&quot;")


def _xml_element(tag, attributes, body, indent):
    text = indent + "<" + tag + "".join(' %s="%s"' % (k, _xml_value(v)) for k, v in attributes.items())
    if not body:
        return text + " />\n"
    return text + ">\n" + "".join(body) + indent + "</" + tag + ">\n"


def _xml_node(same, tag, indent, root=False):
    attributes = dict(same.common.attributes())
    attributes.update(same.attributes)
    if same.speed is not None:
        attributes["InnerActionSpeed"] = same.speed
    if not root:
        attributes["ctype"] = same.classname + "ObjectData"
    body = [_xml_element(name, values, [], indent + "  ") for name, values in same.common.elements()]
    body += [_xml_element(name, values, [], indent + "  ") for name, values in same.elements]
    if same.project_file is not None:
        body.append(_xml_element("FileData", {"Type": "Normal", "Path": same.project_file[0]}, [], indent + "  "))
    if same.children:
        body.append(_xml_element("Children", {}, [_xml_node(child, "AbstractNodeData", indent + "    ")
                                                  for child in same.children], indent + "  "))
    return _xml_element(tag, attributes, body, indent)


def project_xml(root, timeline=None, version="2.1.0.0"):
    """The editor project of a tree: the root is always a plain node. timeline: (duration, tag,
    [(frame, x, y)]) of one Position track, and its range "all"."""
    assert root.classname == "Node"
    body = []
    if timeline is not None:
        duration, tag, points = timeline
        frames = [_xml_element("PointFrame", {"FrameIndex": f, "X": x, "Y": y}, [], "        ") for f, x, y in points]
        track = _xml_element("Timeline", {"ActionTag": tag, "Property": "Position"}, frames, "      ")
        body.append(_xml_element("Animation", {"Duration": duration, "Speed": 1.0}, [track], "    "))
        body.append(_xml_element("AnimationList", {}, [_xml_element(
            "AnimationInfo", {"Name": "all", "StartIndex": 0, "EndIndex": duration}, [], "      ")], "    "))
    body.append(_xml_node(root, "ObjectData", "    ", root=True))
    return ('<GameFile>\n  <PropertyGroup Name="%s" Type="Node" Version="%s" />\n'
            '  <Content ctype="GameProjectContent">\n    <Content>\n%s    </Content>\n  </Content>\n</GameFile>\n'
            % (root.common.name, version, "".join(body)))


def _csb_node(same):
    if same.classname == "ProjectNode":
        data = T("ProjectNodeOptions", nodeOptions=same.common.table(), fileName=same.project_file[1],
                 innerActionSpeed=1.0 if same.speed is None else same.speed)
    elif same.table is None:
        data = same.common.table()
    else:
        fields = dict(same.fields)
        fields[same.common_key] = same.common.table(**fields.pop("_common", {}))
        data = T(same.table, **fields)
    return node(same.classname, data, [_csb_node(child) for child in same.children])


def csb_of(root, timeline=None):
    """The ".csb" of the same tree and timeline."""
    if timeline is None:
        return tree(_csb_node(root))
    duration, tag, points = timeline
    frames = [T("Frame", pointFrame=T("PointFrame", frameIndex=f, position=S("Position", x, y))) for f, x, y in points]
    action = T("NodeAction", duration=duration, speed=1.0, timeLines=V([
        T("TimeLine", property="Position", actionTag=tag, frames=V(frames))]))
    return tree(_csb_node(root), action=action, animations=[T("AnimationInfo", name="all", startIndex=0,
                                                                  endIndex=duration)])


def same_trees():
    """name: (root, timeline) of the trees written in both forms."""
    badge = Same("Node", Common("badge", position=(4, 4)), children=[
        Same("Text", Common("star", tag=5, action_tag=4, position=(2, 3), anchor=(0.5, 0.5)), table="TextOptions",
             fields={"text": "*", "fontSize": 12}, attributes={"LabelText": "*", "FontSize": 12})])
    button = Same("Button", Common("ok", tag=1, position=(10, 20), scale=(2, 1.5), anchor=(0.5, 0.5),
                                   size=(40, 20), skew=(10, 10)),
                  table="ButtonOptions", fields={"text": "OK", "_common": {"callBackType": "Click",
                                                                           "callBackName": "onOk"}},
                  attributes={"ButtonText": "OK", "CallBackType": "Click", "CallBackName": "onOk"})
    title = Same("Text", Common("title", tag=2, action_tag=3, position=(100, 80), color=(255, 0, 0), alpha=128),
                 table="TextOptions", fields={"text": "Hello", "fontSize": 20},
                 attributes={"LabelText": "Hello", "FontSize": 20})
    box = Same("Panel", Common("box", position=(30, 30), size=(60, 40), z=2), table="LayoutOptions",
               children=[Same("Node", Common("inner", position=(5, 6), visible=False, skew=(0, 45)))])
    nested = Same("ProjectNode", Common("badge", position=(150, 10), anchor=(0.5, 0.5)),
                  project_file=("badge.csd", "badge.csb"), speed=0.5)
    gone = Same("ProjectNode", Common("gone", position=(7, 8), scale=(3, 3)),
                project_file=("nowhere.csd", "nowhere.csb"))
    hero = Same("Sprite", Common("hero", tag=4, position=(60, 50), anchor=(0.5, 0.5), color=(0, 255, 0)),
                table="SpriteOptions", common_key="nodeOptions",
                fields={"fileNameData": T("ResourceData", path="json/red.png", plistFile="", resourceType=0),
                        "blendFunc": S("BlendFunc", 1, 771)},
                elements=[("FileData", {"Type": "Normal", "Path": "json/red.png", "Plist": ""}),
                          ("BlendFunc", {"Src": 1, "Dst": 771})])
    sound = Same("SimpleAudio", Common("sound", position=(3, 3)), table="ComAudioOptions", common_key="nodeOptions",
                 fields={"name": "sound", "loop": True, "fileNameData": T("ResourceData", path="audio/beep.wav",
                                                                          plistFile="", resourceType=0)},
                 attributes={"Loop": "True"},
                 elements=[("FileData", {"Type": "Normal", "Path": "audio/beep.wav", "Plist": ""})])
    root = Same("Node", Common("mixed", tag=9), children=[hero, button, title, box, nested, gone, sound])
    return {"mixed": (root, (10, 3, [(0, 100, 80), (10, 150, 80)])),
            "drawn": (drawn_tree(), None),
            "badge": (badge, (8, 4, [(0, 2, 3), (8, 10, 3)]))}


def drawn_tree():
    """What the drawing test shows: a tile map, a sprite, a button, a text and a particle system."""
    def file_node(classname, table, common, path, blend=None):
        fields = {"fileNameData": T("ResourceData", path=path, plistFile="", resourceType=0)}
        elements = [("FileData", {"Type": "Normal", "Path": path, "Plist": ""})]
        if blend is not None:
            fields["blendFunc"] = S("BlendFunc", *blend)
            elements.append(("BlendFunc", {"Src": blend[0], "Dst": blend[1]}))
        return Same(classname, common, table=table, common_key="nodeOptions", fields=fields, elements=elements)

    return Same("Node", Common("drawn"), children=[
        file_node("GameMap", "GameMapOptions", Common("map", position=(8, 8)), "tilemaps/level.tmx"),
        file_node("Sprite", "SpriteOptions", Common("hero", position=(200, 40), scale=(4, 4), anchor=(0.5, 0.5)),
                  "nodetree/json/red.png", (1, 771)),
        Same("Button", Common("ok", position=(200, 120), anchor=(0.5, 0.5), size=(60, 30)), table="ButtonOptions",
             fields={"text": "OK", "fontSize": 18}, attributes={"ButtonText": "OK", "FontSize": 18}),
        Same("Text", Common("title", position=(180, 80), color=(255, 255, 0)), table="TextOptions",
             fields={"text": "Hello", "fontSize": 16}, attributes={"LabelText": "Hello", "FontSize": 16}),
        file_node("Particle", "ParticleSystemOptions", Common("sparks", position=(60, 120)),
                  "particles/gravity.plist", (770, 1)),
    ])


def same_project_node(name, target):
    return Same("ProjectNode", Common(name, position=(1, 2)), project_file=(target, target))


def hostile_projects():
    """Projects that lead back to themselves."""
    return {"self.csd": Same("Node", Common("self"), children=[same_project_node("again", "self.csd")]),
            "ping.csd": Same("Node", Common("ping"), children=[same_project_node("to pong", "pong.csd")]),
            "pong.csd": Same("Node", Common("pong"), children=[same_project_node("to ping", "ping.csd")])}


def write_projects(out=OUT):
    for name, (root, timeline) in same_trees().items():
        with open(os.path.join(out, name + ".csd"), "w") as f:
            f.write(project_xml(root, timeline))
        write_csb(name + ".csb", csb_of(root, timeline), out)
    for name, root in hostile_projects().items():
        with open(os.path.join(out, name), "w") as f:
            f.write(project_xml(root))


def main():
    os.makedirs(OUT, exist_ok=True)
    write_json_trees()
    with tempfile.TemporaryDirectory() as work:
        load_schemas(work)
        write_csb("widgets.csb", widgets_tree())
        shutil.copyfile(os.path.join(OUT, "widgets.csb"), os.path.join(OUT, "widgets.CSB"))
        shutil.copyfile(os.path.join(OUT, "widgets.csb"), os.path.join(OUT, "csb"))
        write_csb("handler.csb", handler_tree())
        for name, root in hostile_trees().items():
            write_csb(name, root)
        for name, root in project_trees().items():
            write_csb(name, root)
        write_csb("classes.csb", classes_tree())
        write_projects()


if __name__ == "__main__":
    main()
