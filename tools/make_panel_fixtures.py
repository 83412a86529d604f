#!/usr/bin/env python3
"""Writes the panel test files to tests/fixtures/panels/ and the demo bundle's panel files.

Each writer takes the folder it writes into, so tests and the demo bundle share them. Layouts are
built with the layout-fixture helpers (make_layout_fixtures.layout and widget) and written as JSON
and, where a case needs it, in the editor's binary container (editor_container).

Panel base (write_base_panels), the folder base/ that a test puts on the search path:
  ui/probe.json|.csb        a Panel root "root" (40 x 30 at 4, 4, solid green) with a child Panel
                            "inner" (10 x 10 at 2, 2, solid blue)
  ui/probe_upper.CSB        the container form under an upper-case extension
  ui/probe_upper.JSON       the JSON form under an upper-case extension
  ui/probe_plain            the JSON form without an extension
  ui/probe_plain_container  the container form without an extension (the JSON reader rejects it)
  ui.v2/probe               the JSON form in a folder whose name holds the only "."
  ui.v2/probe_container     the container form there
  ui/messagebox.json        the probe layout under the message box's name, so the script tests
                            can make an Alert
  scripts/recording_panel.lua
                            notes in the global table panel_calls each thing that happens: "file"
                            when the file runs, then "init", "open" and "close" with the Lua type
                            of the argument ("init BasePanel"); each call's panel goes to panel_args

Run from anywhere: python3 tools/make_panel_fixtures.py
"""
import json
import os
import sys

sys.dont_write_bytecode = True  # keep tools/ free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import editor_container  # noqa: E402
from make_layout_fixtures import layout, widget  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "tests", "fixtures", "panels")
DEMO = os.path.join(ROOT, "demo", "bundle")


def write_bytes(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def write_json(path, doc):
    write_bytes(path, json.dumps(doc, indent=1, ensure_ascii=False).encode("utf-8") + b"\n")


# ---- panel base --------------------------------------------------------------------------------

def write_layout_container(path, doc):
    write_bytes(path, editor_container.encode(doc))


def solid_panel(name, x, y, width, height, colour, children=None):
    """A touchable Panel widget filled with one opaque colour."""
    r, g, b = colour
    return widget("Panel", {"name": name, "x": x, "y": y, "width": width, "height": height,
                            "colorType": 1, "bgColorR": r, "bgColorG": g, "bgColorB": b,
                            "bgColorOpacity": 255, "touchAble": True}, children)


def probe_layout():
    inner = solid_panel("inner", 2, 2, 10, 10, (0, 0, 255))
    return layout(solid_panel("root", 4, 4, 40, 30, (0, 255, 0), [inner]), design=(64, 48))


RECORDING_SCRIPT = """\
-- A panel script that notes what happens to its panel (written by tools/make_panel_fixtures.py).
panel_calls = panel_calls or {}
panel_args = panel_args or {}
panel_calls[#panel_calls + 1] = "file"

local function note(what, panel, ...)
    panel_calls[#panel_calls + 1] = what .. " " .. tolua.type(panel)
    panel_args[#panel_args + 1] = panel
    assert(select("#", ...) == 0, "one argument only")
end

function recording_panel(panel, ...) note("init", panel, ...) end
function recording_panel_open(panel, ...) note("open", panel, ...) end
function recording_panel_close(panel, ...) note("close", panel, ...) end
"""


def write_base_panels(root):
    doc = probe_layout()
    ui = os.path.join(root, "ui")
    write_json(os.path.join(ui, "probe.json"), doc)
    write_layout_container(os.path.join(ui, "probe.csb"), doc)
    write_layout_container(os.path.join(ui, "probe_upper.CSB"), doc)
    write_json(os.path.join(ui, "probe_upper.JSON"), doc)
    write_json(os.path.join(ui, "probe_plain"), doc)
    write_layout_container(os.path.join(ui, "probe_plain_container"), doc)
    write_json(os.path.join(root, "ui.v2", "probe"), doc)
    write_layout_container(os.path.join(root, "ui.v2", "probe_container"), doc)
    write_json(os.path.join(ui, "messagebox.json"), doc)
    write_bytes(os.path.join(root, "scripts", "recording_panel.lua"), RECORDING_SCRIPT.encode("utf-8"))


def main():
    write_base_panels(os.path.join(OUT, "base"))


if __name__ == "__main__":
    main()
