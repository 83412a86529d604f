#!/usr/bin/env python3
"""Writes the editor scene test files to tests/fixtures/scene/.

Each test scene is described once as a plain tree (scene_object, component) and written twice:
  <name>.json   the scene JSON
  <name>.csb    the same scene in the editor's binary container (editor_container.py)

The container finds some members by their position among a node's children, so container_scene
lays every object out in one fixed member order, filling unused positions with null members:
  root          11 "gameobjects", 13 "Triggers", 15 "components"
  game object   1 "classname", 12 "gameobjects", 13 "components"
  component     1 "classname", 2 "name", 3 "fileData" (KTComAttribute), 4 "fileData" (the others),
                5 "loop", 6 "selectedactionname"
  fileData      0 "path", 1 "plistFile", 2 "resourceType"
Node properties ("x", "y", "visible", ...) are found by name and sit in the other positions. A
member left out of the description is left out of the JSON and is a null member in the container,
which the readers take as absent.

Resources the scenes name, each made by the writer of the fixture script that owns its format:
  sprite.png            8x8 red (make_armature_fixtures.solid_png)
  sprite.pvr.ktz        a 4x4 RGBA8888 PVR (make_image_fixtures.pvr3) in a "KTZ!" buffer
                        (make_ktz_fixtures.header), green
  photo.jpg             the bytes of sprite.png under a .jpg name: it decodes, only its name is refused
  ui/sheet.plist, ui/sheet.png   a sheet of one 8x8 blue frame "hero_frame.png"
  particle.plist        a gravity emitter whose source position is (30, 40) (make_particle_fixtures.gravity)
  map.tmx, tiles.png    a 2x2 map of 16-pixel tiles (make_tilemap_fixtures)
  hero.ExportJson, hero.csb, parts.plist, parts.png   the armature "hero" of make_armature_fixtures,
                        listed first (movements "walk" and "wave")
  broken.ExportJson     JSON cut short
  panel.ExportJson      a UI layout of one 40x30 panel (make_layout_fixtures.layout and widget)
  attributes.json       {"hp": 42, "speed": 2.5, "alive": true, "title": "hero", "nothing": null}
  music.wav, hit.wav    short mono tones (make_audio_fixtures.wav)

Component entries for the component tests, one per case, keyed by case name:
  entries.json          {"<case>": <entry>, ...}
  entries.csb           the same, each entry laid out as in a scene; the damaged entries (cut short,
                        members of the wrong kind) are the same tree in both forms

Run from anywhere: python3 tools/make_scene_fixtures.py
With --bench FOLDER it writes only the benchmark's 500-object scene, bench_scene_500.json and .csb,
into FOLDER (bench/CMakeLists.txt does, at build time).
"""
import json
import os
import struct
import sys
import zlib

sys.dont_write_bytecode = True  # keep tools/ free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import editor_container  # noqa: E402
import make_armature_fixtures as armature_fixtures  # noqa: E402
import make_audio_fixtures as audio_fixtures  # noqa: E402
import make_image_fixtures as image_fixtures  # noqa: E402
import make_ktz_fixtures as ktz_fixtures  # noqa: E402
import make_layout_fixtures as layout_fixtures  # noqa: E402
import make_particle_fixtures as particle_fixtures  # noqa: E402
import make_tilemap_fixtures as tilemap_fixtures  # noqa: E402
from make_demo_sheet import png  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "tests", "fixtures", "scene")

RED = (255, 0, 0, 255)
GREEN = (0, 255, 0, 255)
BLUE = (0, 0, 255, 255)

# Node properties in the order the container holds them when present; the positions between them
# and the fixed ones are filled with null members.
PROPERTIES = ("name", "x", "y", "visible", "objecttag", "zorder", "scalex", "scaley", "rotation")


# --- writing -------------------------------------------------------------------------------------

def out_path(name):
    """The fixture path of name, with its folders made."""
    path = os.path.join(OUT, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return path


def write_bytes(name, data):
    with open(out_path(name), "wb") as f:
        f.write(data)


def write_json(name, doc):
    with open(out_path(name), "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def write_container(name, doc, compress=False):
    write_bytes(name, editor_container.encode(doc, compress))


# --- describing scenes ---------------------------------------------------------------------------

def component(classname, name=None, path=None, plist=None, resource_type=None, loop=None, action=None,
              file_data=True, **extra):
    """A component entry. Members given as None are absent; file_data=False leaves out "fileData"
    itself. extra adds JSON-only members (a value the container form cannot hold goes there)."""
    entry = {"classname": classname}
    if name is not None:
        entry["name"] = name
    if file_data:
        data = {}
        for key, value in (("path", path), ("plistFile", plist), ("resourceType", resource_type)):
            if value is not None:
                data[key] = value
        entry["fileData"] = data
    if loop is not None:
        entry["loop"] = loop
    if action is not None:
        entry["selectedactionname"] = action
    entry.update(extra)
    return entry


def scene_object(classname="KTNode", components=None, children=None, canvas=None, triggers=None, **properties):
    """A game object (the root too): properties are the node properties of PROPERTIES by name;
    canvas is (width, height) for "CanvasSize"; triggers the root's "Triggers" list."""
    obj = {"classname": classname}
    for key, value in properties.items():
        if key not in PROPERTIES:
            raise KeyError("no node property %r" % key)
        obj[key] = value
    if canvas is not None:
        obj["CanvasSize"] = {"_width": canvas[0], "_height": canvas[1]}
    if components is not None:
        obj["components"] = components
    if children is not None:
        obj["gameobjects"] = children
    if triggers is not None:
        obj["Triggers"] = triggers
    return obj


# --- the container form ----------------------------------------------------------------------------

def _slots(size, fixed, rest):
    """A dict of size members: fixed maps a position to (key, value); the rest (key, value) pairs
    fill the free positions in order; what is left over is a null member named pad<position>."""
    free = [i for i in range(size) if i not in fixed]
    if len(rest) > len(free):
        raise ValueError("more members than positions")
    placed = dict(fixed)
    for position, pair in zip(free, rest):
        placed[position] = pair
    out = {}
    for position in range(size):
        key, value = placed.get(position, ("pad%d" % position, None))
        out[key] = value
    return out


def container_file_data(data):
    if data is None:
        return None
    return {"path": data.get("path"), "plistFile": data.get("plistFile"),
            "resourceType": data.get("resourceType")}


def container_component(entry):
    """A component entry in the container's member order."""
    if not isinstance(entry, dict):
        return entry
    file_at = 3 if entry.get("classname") == "KTComAttribute" else 4
    other = 4 if file_at == 3 else 3
    fixed = {
        0: ("type", "component"),
        1: ("classname", entry.get("classname")),
        2: ("name", entry.get("name")),
        file_at: ("fileData", container_file_data(entry.get("fileData"))),
        other: ("pad%d" % other, None),
        5: ("loop", entry.get("loop")),
        6: ("selectedactionname", entry.get("selectedactionname")),
    }
    return _slots(7, fixed, [])


def container_object(obj, root=False, triggers=None):
    """A game object in the container's member order; triggers, when given, replaces the root's
    "Triggers" list as the container holds it."""
    if not isinstance(obj, dict):
        return obj
    children = [container_object(child) for child in obj.get("gameobjects", [])]
    components = [container_component(entry) for entry in obj.get("components", [])]
    props = [(key, obj[key]) for key in PROPERTIES if key in obj]
    if root:
        fixed = {
            1: ("classname", obj.get("classname")),
            11: ("gameobjects", children),
            13: ("Triggers", triggers if triggers is not None else obj.get("Triggers", [])),
            15: ("components", components),
        }
        return _slots(16, fixed, props)
    fixed = {
        1: ("classname", obj.get("classname")),
        12: ("gameobjects", children),
        13: ("components", components),
    }
    return _slots(14, fixed, props)


def container_scene(root, triggers=None):
    return container_object(root, root=True, triggers=triggers)


def write_scene(stem, root, container_triggers=None, compress=False):
    """stem.json and stem.csb of the scene root."""
    write_json(stem + ".json", root)
    write_container(stem + ".csb", container_scene(root, container_triggers), compress)


def write_entries(stem, cases):
    """stem.json and stem.csb holding one component entry per case, keyed by case name."""
    write_json(stem + ".json", cases)
    write_container(stem + ".csb", {name: container_component(entry) for name, entry in cases.items()})


# --- the resources -------------------------------------------------------------------------------

def ktz_pvr(width, height, colour):
    """A width x height RGBA8888 PVR of one colour in a "KTZ!" buffer."""
    pixels = bytes(colour) * (width * height)
    pvr = image_fixtures.pvr3(width, height, 0x0808080861626772, 1, pixels)
    return ktz_fixtures.header(b"KTZ!", 0, 1, len(pvr)) + zlib.compress(pvr, 9)


def tone_wav(seconds, frequency):
    rate = 22050
    return audio_fixtures.wav(rate, 1, 16, audio_fixtures.pcm16(
        audio_fixtures.tone(int(rate * seconds), rate, [frequency])))


def tile_map():
    width, height, rows = tilemap_fixtures.tileset_image(0, 0)
    write_bytes("tiles.png", png(width, height, rows))
    body = tilemap_fixtures.inline_tileset(1, "tiles", "tiles.png", width, height)
    body += tilemap_fixtures.layer("ground", 2, 2, tilemap_fixtures.data_element([1, 2, 3, 4], 2, "zlib"))
    tile = tilemap_fixtures.TILE
    write_bytes("map.tmx", tilemap_fixtures.tmx("orthogonal", 2, 2, tile, tile, body).encode("utf-8"))


class _Into:
    """While it lasts, the fixture script module writes into this script's folder, so its own
    writers make the files."""

    def __init__(self, module):
        self.module = module

    def __enter__(self):
        self.saved = self.module.OUT
        self.module.OUT = OUT
        return self.module

    def __exit__(self, *exc):
        self.module.OUT = self.saved


def armature():
    """The armature fixtures' hero and its sheet, by their own writers."""
    with _Into(armature_fixtures) as a:
        a.write_bytes("parts.png", a.sheet_png(64, 64, a.PARTS.values()))
        a.write_plist("parts.plist", a.sheet("parts.png", {name: rect[:4] for name, rect in a.PARTS.items()}))
        a.write_plist("spark.plist", a.SPARK)
        doc = a.json_document(0.2)
        # A scene names the armature by the file's first armature: hero, not its child sidekick.
        doc["armature_data"].reverse()
        a.write_bytes("hero.ExportJson", a.json_text(doc))
        a.write_bytes("hero.csb", a.container(doc))
        # A sheet of one frame, for sprites made from sheets.
        a.write_bytes("ui/sheet.png", a.solid_png(8, 8, BLUE))
        a.write_plist("ui/sheet.plist", a.sheet("sheet.png", {"hero_frame.png": (0, 0, 8, 8)}))


def ui_layout():
    panel = layout_fixtures.widget("Panel", {"name": "panel", "width": 40, "height": 30, "colorType": 1,
                                             "bgColorR": 0, "bgColorG": 0, "bgColorB": 255, "bgColorOpacity": 255})
    with _Into(layout_fixtures) as layouts:
        layouts.write_json("panel.ExportJson", layouts.layout(panel, design=(40, 30)))


def write_resources():
    write_bytes("sprite.png", armature_fixtures.solid_png(8, 8, RED))
    write_bytes("photo.jpg", armature_fixtures.solid_png(8, 8, RED))
    write_bytes("sprite.pvr.ktz", ktz_pvr(4, 4, GREEN))
    with _Into(particle_fixtures) as particles:
        particles.write("particle.plist", particles.gravity(textureFileName="sprite.png"))
    tile_map()
    armature()
    ui_layout()
    write_bytes("broken.ExportJson", b'{"armature_data": [{"name": "hero"')
    write_json("attributes.json", {"hp": 42, "speed": 2.5, "alive": True, "title": "hero", "nothing": None})
    write_bytes("music.wav", tone_wav(0.5, 440))
    write_bytes("hit.wav", tone_wav(0.1, 880))


# --- the entries and scenes ----------------------------------------------------------------------

def component_entries():
    """The component tests' entries, each valid in both forms unless its name says otherwise."""
    return {
        "sprite_png": component("KTSprite", path="sprite.png", resource_type=0),
        "sprite_ktz": component("KTSprite", name="ktz", path="sprite.pvr.ktz", resource_type=0),
        "sprite_jpg": component("KTSprite", path="photo.jpg", resource_type=0),
        "sprite_missing": component("KTSprite", path="none.png", resource_type=0),
        "sprite_sheet": component("KTSprite", path="hero_frame.png", plist="ui/sheet.plist", resource_type=1),
        "sprite_type2": component("KTSprite", path="sprite.png", resource_type=2),
        "map": component("KTTMXTiledMap", path="map.tmx", resource_type=0),
        "particle": component("KTParticleSystemQuad", path="particle.plist", resource_type=0),
        "armature_json": component("KTArmature", path="hero.ExportJson", resource_type=0, action="walk"),
        "armature_csb": component("KTArmature", path="hero.csb", resource_type=0, action="walk"),
        "armature_still": component("KTArmature", path="hero.ExportJson", resource_type=0),
        "armature_broken": component("KTArmature", path="broken.ExportJson", resource_type=0),
        "armature_xml": component("KTArmature", path="parts.plist", resource_type=0),
        "layout": component("GUIComponent", path="panel.ExportJson", resource_type=0),
        "layout_png": component("GUIComponent", path="sprite.png", resource_type=0),
        "no_file": component("KTSprite", file_data=False),
        "no_class": component(None, path="sprite.png", resource_type=0),
        "music_loop": component("KTBackgroundAudio", path="music.wav", resource_type=0, loop=1),
        "music_empty": component("KTBackgroundAudio", path="", resource_type=0, loop=1),
        "effect": component("KTComAudio", name="hit", path="hit.wav", resource_type=0),
        "audio_other": component("KTFoo", path="hit.wav", resource_type=0),
        "attributes": component("KTComAttribute", path="attributes.json", resource_type=0),
        "attributes_missing": component("KTComAttribute", path="none.json", resource_type=0),
        "attributes_type1": component("KTComAttribute", path="attributes.json", resource_type=1),
    }


def trigger_scenes():
    """Scenes whose triggers the trigger tests read, in both forms:
    triggers      one trigger: events 3, 4 and 5, a condition whose data items hold the number 3,
                  the number 0.5, the text "text" and the number 0.1, an action without data
    triggers_native   for native triggers: id 6 listening for event 7 (and -1, ignored), then a
                  second definition of id 6 listening for event 8
    """
    items = [{"key": "count", "value": 3}, {"key": "ratio", "value": 0.5}, {"key": "label", "value": "text"},
             {"key": "tenth", "value": 0.1}]
    trigger = {"id": 1, "conditions": [{"classname": "ProbeCondition", "dataitems": items}],
               "actions": [{"classname": "ProbeAction", "dataitems": []}],
               "events": [{"id": 3}, {"id": 4}, {"id": 5}]}
    write_scene("triggers", scene_object(triggers=[trigger]))
    write_scene("triggers_native", scene_object(triggers=[
        {"id": 6, "events": [{"id": 7}, {"id": -1}], "actions": [{"classname": "ProbeAction", "dataitems": []}]},
        {"id": 6, "events": [{"id": 8}], "actions": [{"classname": "ProbeAction", "dataitems": []}]},
    ]))


def reader_scenes():
    """Scenes of the scene reader's tests, in both forms unless said:
    reader        root (tag 1) with a sprite of its own, which is never attached; "hero" (tag 2) with
                  a sprite and attributes; "plain" with no node properties; "audio" with two unnamed
                  KTComAudio entries, a KTScene and a Foo entry; "outer" (tag 5) holding "deep"
                  (tag 7), then "second" (tag 7); "skipped", a game object of class Foo with a child
    null_entries  JSON: a null entry between two components and between two game objects (the
                  container holds it as an element without children)
    positions_root_<n>.csb    a root cut to its first n children: a component, a child object
                  "child" (tag 2) and a trigger listening for event 9
    positions_object_<n>.csb  the same scene, its child cut to its first n children: the child has
                  a component and the grandchild "grandchild" (tag 3)
    drawn         for drawing: the red sprite at (20, 30), the particle list at (60, 30) (its own
                  source position, (30, 40), is not used), the standing armature hero at (140, 100)
    """
    sprite = component("KTSprite", path="sprite.png", resource_type=0)
    hit = component("KTComAudio", path="hit.wav", resource_type=0)
    write_scene("reader", scene_object(
        name="root", objecttag=1, canvas=(960, 640), components=[sprite],
        children=[
            scene_object(name="hero", objecttag=2, x=100, y=50, scalex=2, rotation=30, zorder=4, components=[
                sprite, component("KTComAttribute", path="attributes.json", resource_type=0)]),
            scene_object(),
            scene_object(name="audio", components=[hit, hit, component("KTScene"), component("Foo")]),
            scene_object(name="outer", objecttag=5, children=[scene_object(name="deep", objecttag=7)]),
            scene_object(name="second", objecttag=7),
            scene_object("Foo", name="skipped", objecttag=8, children=[scene_object(name="lost", objecttag=9)]),
        ]))
    write_scene("drawn", scene_object(name="root", children=[
        scene_object(name="sprite", x=20, y=30, components=[sprite]),
        scene_object(name="particles", x=60, y=30,
                     components=[component("KTParticleSystemQuad", path="particle.plist", resource_type=0)]),
        scene_object(name="armature", x=140, y=100,
                     components=[component("KTArmature", path="hero.ExportJson", resource_type=0)]),
    ]))
    write_scene("null_entries", scene_object(
        name="root", components=[hit, None, component("KTComAttribute", path="attributes.json", resource_type=0)],
        children=[scene_object(name="first"), None, scene_object(name="after")]))

    full = container_scene(scene_object(
        name="root", objecttag=1, components=[component("KTComAudio", name="rootaudio", path="hit.wav", resource_type=0)],
        children=[scene_object(name="child", objecttag=2,
                               components=[component("KTComAttribute", path="attributes.json", resource_type=0)],
                               children=[scene_object(name="grandchild", objecttag=3)])],
        triggers=[{"id": 1, "events": [{"id": 9}]}]))

    def cut(obj, n):
        return dict(list(obj.items())[:n])

    for n in (1, 11, 12, 13, 14, 15, 16):
        write_container("positions_root_%d.csb" % n, cut(full, n))
    for n in (1, 2, 12, 13, 14):
        doc = dict(full)
        doc["gameobjects"] = [cut(full["gameobjects"][0], n)]
        write_container("positions_object_%d.csb" % n, doc)


def bench_scene(groups=50, per_group=10):
    """The scene reader benchmark's scene: groups game objects under the root, each with
    per_group - 1 children (500 objects in all by default), every object with a sprite and an
    attribute component."""
    sprite = component("KTSprite", path="sprite.png", resource_type=0)
    attributes = component("KTComAttribute", path="attributes.json", resource_type=0)
    objects = []
    for group in range(groups):
        first = group * per_group
        children = [scene_object(name="o%d" % (first + j), objecttag=first + j, x=j, y=group,
                                 components=[sprite, attributes]) for j in range(1, per_group)]
        objects.append(scene_object(name="o%d" % first, objecttag=first, x=group, components=[sprite, attributes],
                                    children=children))
    return scene_object(name="root", objecttag=-2, children=objects)


def damaged_entries():
    """Entries whose members are cut short or of the wrong kind, the same tree in both forms."""
    return {
        "cut_after_class": {"type": "component", "classname": "KTSprite"},
        "cut_in_file": {"type": "component", "classname": "KTComAudio", "name": None,
                        "pad3": None, "fileData": {"path": "hit.wav"}},
        "file_is_text": {"type": "component", "classname": "KTSprite", "name": None, "pad3": None,
                         "fileData": "sprite.png"},
        "class_is_object": {"type": "component", "classname": {"a": 1}},
        "entry_is_text": "KTSprite",
        "entry_is_empty": {},
    }


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--bench":
        # The benchmark's scene goes to the build folder; the files it names stay here.
        global OUT
        OUT = sys.argv[2]
        write_scene("bench_scene_500", bench_scene())
        return
    os.makedirs(OUT, exist_ok=True)
    write_resources()
    entries = component_entries()
    # A class given as None is an entry without one, in both forms.
    json_entries = {name: {k: v for k, v in e.items() if v is not None} for name, e in entries.items()}
    json_entries.update(damaged_entries())
    write_json("entries.json", json_entries)
    container_entries = {name: container_component(e) for name, e in entries.items()}
    container_entries.update(damaged_entries())
    write_container("entries.csb", container_entries)
    # The scenes: the scene reader's tests add theirs here.
    write_scene("objects", scene_object(
        name="root", objecttag=1, canvas=(960, 640),
        components=[component("KTSprite", path="sprite.png", resource_type=0)],
        children=[
            scene_object(name="sprite", objecttag=2, x=100, y=50, components=[
                component("KTSprite", path="sprite.png", resource_type=0),
                component("KTComAttribute", path="attributes.json", resource_type=0)]),
            scene_object(name="plain", objecttag=3),
        ]))
    trigger_scenes()
    reader_scenes()


if __name__ == "__main__":
    main()
