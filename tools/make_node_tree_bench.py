#!/usr/bin/python3
"""Writes the node tree the node-tree loader benchmarks read: 5,000 nodes (a root node, 40 group
panels and under them nodes, sprites, buttons, texts and panels in turn, each with its common
properties and its own), as a ".csb", as the editor project of the same tree and as a JSON node
tree. Deterministic, so every run reads the same files.

  /usr/bin/python3 tools/make_node_tree_bench.py OUT_FOLDER

writes OUT_FOLDER/bench_nodes.csb, bench_nodes.csd, bench_nodes.json and box.png.
"""
import json
import os
import sys
import tempfile

sys.dont_write_bytecode = True  # keep tools/ free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_node_tree_fixtures as trees  # noqa: E402
from make_demo_sheet import png  # noqa: E402

NODES = 5000
GROUPS = 40
KINDS = ["Node", "Sprite", "Button", "Text", "Panel"]


def common(i):
    return trees.Common("n%d" % i, tag=i, action_tag=i, position=((i * 7) % 960, (i * 13) % 640),
                        anchor=(0.5, 0.5), size=(40, 20), z=i % 4)


def same(i):
    kind = KINDS[i % len(KINDS)]
    if kind == "Node":
        return trees.Same("Node", common(i))
    if kind == "Sprite":
        return trees.Same("Sprite", common(i), table="SpriteOptions", common_key="nodeOptions",
                          fields={"fileNameData": trees.T("ResourceData", path="box.png", plistFile="",
                                                          resourceType=0)},
                          elements=[("FileData", {"Type": "Normal", "Path": "box.png", "Plist": ""})])
    if kind == "Button":
        return trees.Same("Button", common(i), table="ButtonOptions", fields={"text": "ok", "fontSize": 14},
                          attributes={"ButtonText": "ok", "FontSize": 14})
    if kind == "Text":
        return trees.Same("Text", common(i), table="TextOptions", fields={"text": "text %d" % i, "fontSize": 14},
                          attributes={"LabelText": "text %d" % i, "FontSize": 14})
    return trees.Same("Panel", common(i), table="LayoutOptions")


def json_of(i, node):
    """The JSON node of the same node; groups and the root are plain nodes and panels."""
    kind = node.classname
    c = node.common
    base = {"name": c.name, "tag": c.tag, "actionTag": c.action_tag, "x": c.position[0], "y": c.position[1],
            "anchorPointX": 0.5, "anchorPointY": 0.5, "ZOrder": c.z, "visible": True}
    children = [json_of(0, child) for child in node.children]
    if kind == "Node":
        return trees.json_node("Node", base, children)
    if kind == "Sprite":
        return trees.json_node("Sprite", dict(base, fileName="box.png"), children)
    size = {"width": c.size[0], "height": c.size[1]}
    if kind == "Button":
        return dict(trees.widget_json("Button", text="ok", fontSize=14, **base, **size), children=children)
    if kind == "Text":
        return dict(trees.widget_json("Label", text=node.fields["text"], fontSize=14, **base, **size),
                    children=children)
    return dict(trees.widget_json("Panel", **base, **size), children=children)


def bench_tree():
    per_group = (NODES - 1 - GROUPS) // GROUPS
    index = 1 + GROUPS
    groups = []
    for g in range(GROUPS):
        count = per_group if g < GROUPS - 1 else NODES - 1 - GROUPS - per_group * (GROUPS - 1)
        children = [same(i) for i in range(index, index + count)]
        index += count
        groups.append(trees.Same("Panel", common(1 + g), table="LayoutOptions", children=children))
    root = trees.Same("Node", trees.Common("root"), children=groups)
    assert index == NODES
    return root


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    root = bench_tree()
    with open(os.path.join(out, "bench_nodes.csd"), "w") as f:
        f.write(trees.project_xml(root))
    with open(os.path.join(out, "bench_nodes.json"), "w") as f:
        json.dump({"kiteVersion": "2.0", "nodeTree": json_of(0, root)}, f)
    with open(os.path.join(out, "box.png"), "wb") as f:
        f.write(png(8, 8, [[200, 120, 40, 255] * 8] * 8))
    with tempfile.TemporaryDirectory() as work:
        trees.load_schemas(work)
        trees.write_csb("bench_nodes.csb", trees.csb_of(root), out)


if __name__ == "__main__":
    sys.exit(main())
