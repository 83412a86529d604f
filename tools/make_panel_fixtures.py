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
  scripts/recording_panel.lua
                            notes in the global table panel_calls each thing that happens: "file"
                            when the file runs, then "init", "open" and "close" with the Lua type
                            of the argument ("init BasePanel"); each call's panel goes to panel_args
  scripts/hooked_panel.lua  calls panel_hooks.init, .open and .close with the panel, those the
                            test set

Alert (write_alert_panels), the folder alert/ that a test puts on the search path:
  ui/messagebox.json        a grey Panel root "box" (240 x 120 at 360, 260) with a Label "message"
                            and two Buttons, "ok" and "cancel" (ui/button.png, blue 80 x 28)
  scripts/message_box.lua   notes in the global table alert_calls "init <type>", "open", "close" and
                            "content <type> <text>" (zero bytes written as \\0)

Broadcast bar (write_broadcast_panels), the folder broadcast/ that a test puts on the search path:
  gameUI/ui/broadcast.json         a Panel root "bar" (960 x 40 at 0, 590, dark blue) holding a
                                   Label "broadcast_content" (font size 20, anchor 0, 0.5, at 640, 20)
  gameUI/ui/broadcast_wide.json    the same with the text of class "WideText", which a test registers
  gameUI/ui/broadcast_nolabel.json the bar without "broadcast_content"
  scripts/broadcast_panel.lua      notes in broadcast_calls "init", "open", "close" and, for each
                                   broadcast, "show <label type> <tag> <data> <#data> <length> <code>"
                                   (zero bytes written as \\0); the text becomes the tag

Demo bundle (write_demo_panels), demo/bundle/, laid out for any window (percent positions):
  ui/messagebox.json, ui/button.png    a grey 240 x 120 box in the centre with a Label "message"
                                       and the Buttons "ok" and "cancel" (blue 80 x 28)
  scripts/message_box.lua              fills "message", answers from the two buttons (hiding the
                                       layout) and prints a "demo:" line for each
  gameUI/ui/broadcast.json             a dark blue bar, 40 high, across the top with the Label
                                       "broadcast_content"
  scripts/broadcast_panel.lua          shows each broadcast's bytes as the text, with a "demo:" line

Loading screen (write_loading_armatures), each a folder that a test puts on the search path, holding
effects/loading/loading.ExportJson:
  loading/        the armature "loading": one bone "dot" showing loading_dot.png (red 24x24, pivot at
                  its centre, from the sheet loading0.png / loading0.plist) and one looping movement
                  "spin" that turns the bone a full circle over 30 frames
  loading_still/  an armature "loading" without bones and an animation without movements
  loading_blank/  an empty file
The demo bundle (demo/bundle/effects/loading/) gets the same armature as loading/.

Run from anywhere: python3 tools/make_panel_fixtures.py
"""
import json
import os
import plistlib
import sys

sys.dont_write_bytecode = True  # keep tools/ free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import editor_container  # noqa: E402
from make_demo_sheet import png  # noqa: E402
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


HOOKED_SCRIPT = """\
-- A panel script that hands each call to the test's function for it, if any (written by
-- tools/make_panel_fixtures.py).
local function hook(what, panel)
    local f = panel_hooks and panel_hooks[what]
    if f then
        f(panel)
    end
end

function hooked_panel(panel) hook("init", panel) end
function hooked_panel_open(panel) hook("open", panel) end
function hooked_panel_close(panel) hook("close", panel) end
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
    write_bytes(os.path.join(root, "scripts", "recording_panel.lua"), RECORDING_SCRIPT.encode("utf-8"))
    write_bytes(os.path.join(root, "scripts", "hooked_panel.lua"), HOOKED_SCRIPT.encode("utf-8"))


def solid_png(width, height, colour):
    return png(width, height, [list(colour) * width for _ in range(height)])


RED = (255, 0, 0, 255)


# ---- alert ------------------------------------------------------------------------------------

BLUE = (0, 0, 255, 255)


def messagebox_layout():
    image = {"path": "button.png", "plistFile": "", "resourceType": 0}

    def button(name, x, text):
        return widget("Button", {"name": name, "ignoreSize": True, "x": x, "y": 20, "normalData": image,
                                 "text": text, "fontSize": 14, "touchAble": True})

    message = widget("Label", {"name": "message", "x": 120, "y": 80, "text": "", "fontSize": 16})
    box = widget("Panel", {"name": "box", "x": 360, "y": 260, "width": 240, "height": 120, "colorType": 1,
                           "bgColorR": 96, "bgColorG": 96, "bgColorB": 96, "bgColorOpacity": 255,
                           "touchAble": True},
                 [message, button("ok", 60, "OK"), button("cancel", 180, "Cancel")])
    return layout(box, design=(960, 640))


ALERT_RECORDING_SCRIPT = """\
-- A message box script that notes what happens (written by tools/make_panel_fixtures.py).
alert_calls = alert_calls or {}
local function note(what) alert_calls[#alert_calls + 1] = what end

function message_box(panel) note("init " .. tolua.type(panel)) end
function message_box_open(panel) note("open") end
function message_box_close(panel) note("close") end
function message_box_content(kind, text)
    note("content " .. tostring(kind) .. " " .. (text:gsub("%z", "\\\\0")))
end
"""



def write_alert_panels(root, script):
    write_json(os.path.join(root, "ui", "messagebox.json"), messagebox_layout())
    write_bytes(os.path.join(root, "ui", "button.png"), solid_png(80, 28, BLUE))
    write_bytes(os.path.join(root, "scripts", "message_box.lua"), script.encode("utf-8"))


# ---- broadcast bar ----------------------------------------------------------------------------

def broadcast_layout(text_class="Label", with_text=True):
    text = widget(text_class, {"name": "broadcast_content", "x": 640, "y": 20, "anchorPointX": 0,
                               "anchorPointY": 0.5, "text": "", "fontSize": 20})
    bar = widget("Panel", {"name": "bar", "x": 0, "y": 590, "width": 960, "height": 40, "colorType": 1,
                           "bgColorR": 0, "bgColorG": 0, "bgColorB": 96, "bgColorOpacity": 255},
                 [text] if with_text else [])
    return layout(bar, design=(960, 640))


BROADCAST_RECORDING_SCRIPT = """\
-- A broadcast bar script that notes what happens (written by tools/make_panel_fixtures.py).
broadcast_calls = broadcast_calls or {}
local function note(what) broadcast_calls[#broadcast_calls + 1] = what end

function broadcast_panel(panel) note("init") end
function broadcast_panel_open(panel) note("open") end
function broadcast_panel_close(panel) note("close") end
function broadcast_panel_show_broad(label, tag, data, length, code)
    note(table.concat({"show", tolua.type(label), tag, (data:gsub("%z", "\\\\0")), #data, length, code}, " "))
    label:setString(tag)
end
"""



def write_broadcast_panels(root, script, cases=True):
    ui = os.path.join(root, "gameUI", "ui")
    write_json(os.path.join(ui, "broadcast.json"), broadcast_layout())
    if cases:
        write_json(os.path.join(ui, "broadcast_wide.json"), broadcast_layout("WideText"))
        write_json(os.path.join(ui, "broadcast_nolabel.json"), broadcast_layout(with_text=False))
    write_bytes(os.path.join(root, "scripts", "broadcast_panel.lua"), script.encode("utf-8"))


# ---- loading screen ---------------------------------------------------------------------------

LOADING_DIR = os.path.join("effects", "loading")
DOT = 24


def loading_sheet():
    frame = {"frame": "{{0,0},{%d,%d}}" % (DOT, DOT), "offset": "{0,0}", "rotated": False,
             "sourceSize": "{%d,%d}" % (DOT, DOT)}
    return {"frames": {"loading_dot.png": frame}, "metadata": {"format": 2, "textureFileName": "loading0.png"}}


def loading_armature():
    """One bone at the armature's origin turning once around its centre over 30 frames."""
    skin = {"x": 0.0, "y": 0.0, "cX": 1.0, "cY": 1.0, "kX": 0.0, "kY": 0.0}
    bone = {"name": "dot", "parent": "", "x": 0.0, "y": 0.0, "z": 0, "kX": 0.0, "kY": 0.0, "cX": 1.0,
            "cY": 1.0, "display_data": [{"name": "loading_dot.png", "displayType": 0, "skin_data": [skin]}]}
    armature = {"kind": "armature", "version": 0.3, "name": "loading", "bone_data": [bone]}
    turn = 6.283185307179586
    frames = [{"dI": 0, "x": 0.0, "y": 0.0, "kX": 0.0, "kY": 0.0, "fi": 0},
              {"dI": 0, "x": 0.0, "y": 0.0, "kX": turn, "kY": -turn, "fi": 30}]
    mov = {"name": "spin", "dr": 30, "lp": True, "to": 0, "drTW": 30, "twE": 0, "sc": 1.0,
           "mov_bone_data": [{"name": "dot", "dl": 0.0, "frame_data": frames}]}
    texture = {"name": "loading_dot.png", "width": DOT, "height": DOT, "pX": 0.5, "pY": 0.5}
    return {"armature_data": [armature], "animation_data": [{"name": "loading", "mov_data": [mov]}],
            "texture_data": [texture], "config_file_path": ["loading0.png"]}


def still_armature():
    armature = {"kind": "armature", "version": 0.3, "name": "loading", "bone_data": []}
    return {"armature_data": [armature], "animation_data": [{"name": "loading", "mov_data": []}]}


def write_loading_armature(root):
    folder = os.path.join(root, LOADING_DIR)
    write_json(os.path.join(folder, "loading.ExportJson"), loading_armature())
    write_bytes(os.path.join(folder, "loading0.png"), solid_png(DOT, DOT, RED))
    with open(os.path.join(folder, "loading0.plist"), "wb") as f:
        plistlib.dump(loading_sheet(), f, fmt=plistlib.FMT_XML, sort_keys=True)


def write_loading_armatures():
    write_loading_armature(os.path.join(OUT, "loading"))
    write_json(os.path.join(OUT, "loading_still", LOADING_DIR, "loading.ExportJson"), still_armature())
    write_bytes(os.path.join(OUT, "loading_blank", LOADING_DIR, "loading.ExportJson"), b"")
    write_loading_armature(DEMO)

# ---- demo bundle -------------------------------------------------------------------------------

def demo_messagebox_layout():
    """The message box centred on any window: a grey 240 x 120 box, its text above two buttons.
    Children are placed from the box's anchor, its centre, as layouts of this version are read."""
    image = {"path": "button.png", "plistFile": "", "resourceType": 0}

    def button(name, x, text):
        return widget("Button", {"name": name, "ignoreSize": True, "x": x, "y": -30, "normalData": image,
                                 "text": text, "fontSize": 14, "touchAble": True})

    message = widget("Label", {"name": "message", "x": 0, "y": 24, "text": "", "fontSize": 14})
    box = widget("Panel", {"name": "box", "positionType": 1, "positionPercentX": 0.5, "positionPercentY": 0.5,
                           "anchorPointX": 0.5, "anchorPointY": 0.5, "width": 240, "height": 120,
                           "colorType": 1, "bgColorR": 96, "bgColorG": 96, "bgColorB": 96,
                           "bgColorOpacity": 255, "touchAble": True},
                 [message, button("ok", -60, "OK"), button("cancel", 60, "Cancel")])
    return layout(box, design=(480, 320))


def demo_broadcast_layout():
    """The bar across the top of any window up to 960 wide: 40 high, dark blue, the text on its
    middle line (placed from the bar's anchor, its top left corner)."""
    text = widget("Label", {"name": "broadcast_content", "x": 640, "y": -20, "anchorPointX": 0,
                            "anchorPointY": 0.5, "text": "", "fontSize": 20})
    bar = widget("Panel", {"name": "bar", "positionType": 1, "positionPercentX": 0, "positionPercentY": 1,
                           "anchorPointX": 0, "anchorPointY": 1, "width": 960, "height": 40, "colorType": 1,
                           "bgColorR": 0, "bgColorG": 0, "bgColorB": 96, "bgColorOpacity": 255}, [text])
    return layout(bar, design=(480, 320))


DEMO_MESSAGE_BOX_SCRIPT = """\
-- The demo's message box: the text goes to "message", the two buttons answer (written by
-- tools/make_panel_fixtures.py). An answer only hides the panel's own layer and disables the
-- layout, which stands beside it: the script hides the layout and shows it again with the next
-- text.
local box

local function seek(name)
    local root = box and tolua.cast(box:getRootLayout(), "ktui.Widget")
    return root and ktui.Helper:seekWidgetByName(root, name)
end

local function answerOn(name, answer)
    local button = seek(name)
    if not button then return end
    button:addTouchEventListener(function(sender, event)
        if event == TOUCH_EVENT_ENDED then
            io.stdout:write("demo: message box " .. name .. "\\n")
            io.stdout:flush()
            box:hide()
            answer(tolua.cast(box, "Alert"))
        end
    end)
end

function message_box(panel)
    box = panel
    answerOn("ok", function(alert) alert:onOk() end)
    answerOn("cancel", function(alert) alert:onCancell() end)
end

function message_box_content(kind, text)
    local message = seek("message")
    if message then tolua.cast(message, "ktui.Text"):setString(text) end
    if box then box:show() end
    io.stdout:write("demo: message box shows " .. text .. "\\n")
    io.stdout:flush()
end
"""

DEMO_BROADCAST_SCRIPT = """\
-- The demo's broadcast bar: each broadcast's bytes are its text (written by
-- tools/make_panel_fixtures.py). The bar hides once the text has gone by (its scroll takes five
-- seconds), unless another broadcast began meanwhile.
local HIDE_WHEN_GONE = 5
local HIDE_TAG = 4242
function broadcast_panel_show_broad(label, tag, data, length, code)
    label:setString(data)
    label:stopActionByTag(HIDE_TAG)
    local hide = kt.Sequence:create(kt.DelayTime:create(HIDE_WHEN_GONE), kt.CallFunc:create(function()
        AppFacade:getInstance():sendNotification("hide_broadcast")
    end))
    hide:setTag(HIDE_TAG)
    label:runAction(hide)
    io.stdout:write("demo: broadcast shows " .. data .. "\\n")
    io.stdout:flush()
end
"""


def write_demo_panels(root):
    write_json(os.path.join(root, "ui", "messagebox.json"), demo_messagebox_layout())
    write_bytes(os.path.join(root, "ui", "button.png"), solid_png(80, 28, BLUE))
    write_bytes(os.path.join(root, "scripts", "message_box.lua"), DEMO_MESSAGE_BOX_SCRIPT.encode("utf-8"))
    write_json(os.path.join(root, "gameUI", "ui", "broadcast.json"), demo_broadcast_layout())
    write_bytes(os.path.join(root, "scripts", "broadcast_panel.lua"), DEMO_BROADCAST_SCRIPT.encode("utf-8"))


def main():
    write_base_panels(os.path.join(OUT, "base"))
    write_loading_armatures()
    write_alert_panels(os.path.join(OUT, "alert"), ALERT_RECORDING_SCRIPT)
    write_broadcast_panels(os.path.join(OUT, "broadcast"), BROADCAST_RECORDING_SCRIPT)
    write_demo_panels(DEMO)


if __name__ == "__main__":
    main()
