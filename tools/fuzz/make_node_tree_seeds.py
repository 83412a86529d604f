#!/usr/bin/python3
"""Writes the seed corpus of the node-tree fuzz target (NodeTreeCsbFuzz.cpp) to
tools/fuzz/corpus/node_tree_csb/: every ".csb" fixture of tests/fixtures/nodetree/ (run
tools/make_node_tree_fixtures.py first), a tree of every widget class, each once with its own
options and once with the options of a neighbouring class, and a project node naming the input
itself ("tree.csb", as the target writes it).
Run from anywhere: /usr/bin/python3 tools/fuzz/make_node_tree_seeds.py"""
import glob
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


if __name__ == "__main__":
    sys.exit(main())
