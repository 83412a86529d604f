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

Run from anywhere: /usr/bin/python3 tools/make_node_tree_fixtures.py
"""
import importlib
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keep tools/ free of caches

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


def main():
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        load_schemas(work)
        write_csb("widgets.csb", widgets_tree())
        shutil.copyfile(os.path.join(OUT, "widgets.csb"), os.path.join(OUT, "widgets.CSB"))
        shutil.copyfile(os.path.join(OUT, "widgets.csb"), os.path.join(OUT, "csb"))
        write_csb("handler.csb", handler_tree())
        for name, root in hostile_trees().items():
            write_csb(name, root)


if __name__ == "__main__":
    main()
