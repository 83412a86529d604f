#!/usr/bin/env python3
"""Writes the seed corpora of the scene fuzz targets (SceneFuzz.cpp):

  corpus/scene_json/     scene JSON: the scene reader's and trigger tests' scenes, and one scene with a
                         component of every class (sprites plain and from a sheet, map, particles,
                         armatures in both forms, a layout, music, an effect, attributes, a controller)
                         on game objects two levels deep, with triggers
  corpus/scene_binary/   the same scenes in the container, stored and compressed

The components name the files of tools/make_scene_fixtures.py, which the targets find there.
Run from anywhere: python3 tools/fuzz/make_scene_seeds.py"""
import json
import os
import sys

sys.dont_write_bytecode = True  # keep tools/ free of caches
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
import editor_container  # noqa: E402
from make_scene_fixtures import component, container_scene, scene_object  # noqa: E402

CORPUS = os.path.join(HERE, "corpus")


def write(folder, name, data):
    os.makedirs(os.path.join(CORPUS, folder), exist_ok=True)
    with open(os.path.join(CORPUS, folder, name), "wb") as f:
        f.write(data)


def every_component():
    components = [
        component("KTSprite", path="sprite.png", resource_type=0),
        component("KTSprite", name="sheet", path="hero_frame.png", plist="ui/sheet.plist", resource_type=1),
        component("KTTMXTiledMap", path="map.tmx", resource_type=0),
        component("KTParticleSystemQuad", path="particle.plist", resource_type=0),
        component("KTArmature", name="json", path="hero.ExportJson", resource_type=0, action="walk"),
        component("KTArmature", name="csb", path="hero.csb", resource_type=0, action="wave"),
        component("GUIComponent", path="panel.ExportJson", resource_type=0),
        component("KTBackgroundAudio", path="music.wav", resource_type=0, loop=1),
        component("KTComAudio", path="hit.wav", resource_type=0),
        component("KTComAttribute", path="attributes.json", resource_type=0),
        component("KTComController"),
        component("KTScene"),
    ]
    children = [scene_object(name="o%d" % i, objecttag=i, x=i, y=2 * i, components=[entry],
                             children=[scene_object(name="c%d" % i, objecttag=100 + i, components=[entry])])
                for i, entry in enumerate(components)]
    triggers = [{"id": 1, "events": [{"id": 7}, {"id": -1}],
                 "conditions": [{"classname": "C", "dataitems": [{"key": "k", "value": 3}, {"key": "f", "value": 0.5}]}],
                 "actions": [{"classname": "A", "dataitems": [{"key": "s", "value": "text"}]}]},
                {"id": 1, "events": [{"id": 3}]}]
    return scene_object(name="root", objecttag=1, canvas=(960, 640), components=components[7:10],
                        children=children, triggers=triggers)


def main():
    fixtures = os.path.join(HERE, "..", "..", "tests", "fixtures", "scene")
    scenes = {"every_component": every_component()}
    for name in ("reader", "null_entries", "triggers", "triggers_native", "objects"):
        with open(os.path.join(fixtures, name + ".json")) as f:
            scenes[name] = json.load(f)
    for name, root in scenes.items():
        write("scene_json", name + ".json", json.dumps(root).encode("utf-8"))
        write("scene_binary", name + ".csb", editor_container.encode(container_scene(root)))
        write("scene_binary", name + "_zlib.csb", editor_container.encode(container_scene(root), compress=True))


if __name__ == "__main__":
    main()
