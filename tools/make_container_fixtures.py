#!/usr/bin/env python3
"""Writes the editor container test files to tests/fixtures/container/ with editor_container.py.

  tree.csb       the document below, body stored
  tree_zlib.csb  the same document, body compressed with zlib

The document has a member of each type, a string stored as the text "null", an array of objects of
one shape (named "Bone"), an array of scalars of every type and a nested object; the tests damage
copies of these bytes for the hostile cases.

Run from anywhere: python3 tools/make_container_fixtures.py
"""
import os
import sys

sys.dont_write_bytecode = True  # keep tools/ free of caches
import editor_container  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "container")

TREE = {
    "name": "hero",
    "label": "null",
    "nothing": None,
    "flag": True,
    "off": False,
    "zero": "0",
    "scale": 0.5,
    "bones": [
        {editor_container.SHAPE_NAME: "Bone", "name": "arm", "z": 1},
        {editor_container.SHAPE_NAME: "Bone", "name": "leg", "z": 2},
    ],
    "values": [7, "seven", None, False, True, [1], {"k": 1}],
    "child": {"x": 1.5, "list": []},
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, compress in (("tree.csb", False), ("tree_zlib.csb", True)):
        with open(os.path.join(OUT, name), "wb") as out:
            out.write(editor_container.encode(TREE, compress=compress))


if __name__ == "__main__":
    main()
