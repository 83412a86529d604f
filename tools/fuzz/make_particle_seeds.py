#!/usr/bin/env python3
"""Writes the seed corpus of the particle-list fuzz target (ParticleListFuzz.cpp) to
tools/fuzz/corpus/particle_list/: the particle fixture lists (run tools/make_particle_fixtures.py
first), a binary list, and edges of the format (values of the wrong kind, extreme numbers, cut XML).
Run from anywhere: python3 tools/fuzz/make_particle_seeds.py"""
import os
import plistlib
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "particle_list")
FIXTURES = os.path.join(HERE, "..", "..", "tests", "fixtures", "particles")


def xml(value):
    return plistlib.dumps(value, fmt=plistlib.FMT_XML, sort_keys=True)


def main():
    os.makedirs(OUT, exist_ok=True)
    for folder, _, files in os.walk(FIXTURES):
        for name in sorted(files):
            if name.endswith(".plist"):
                relative = os.path.relpath(os.path.join(folder, name), FIXTURES)
                shutil.copyfile(os.path.join(folder, name), os.path.join(OUT, relative.replace(os.sep, "_")))
    with open(os.path.join(FIXTURES, "gravity.plist"), "rb") as f:
        gravity = plistlib.load(f)
    extreme = dict(gravity, particleLifespan=1e-30, particleLifespanVariance=1e30, startColorRed=1e30,
                   startColorVarianceRed=-1e30, finishParticleSize=3.0e38, rotationStart=-3.0e38,
                   speed=3.0e38, gravityy=-3.0e38, maxParticles=16384, yCoordFlipped=-1, rotationIsDir=True)
    seeds = {
        "binary_gravity.plist": plistlib.dumps(gravity, fmt=plistlib.FMT_BINARY),
        "extreme_numbers.plist": xml(extreme),
        "strings_for_numbers.plist": xml({"maxParticles": "12", "emitterType": "1", "maxRadius": "nan",
                                          "minRadius": "-1", "particleLifespan": "inf", "configName": 7,
                                          "blendFuncSource": "-770.9", "textureImageData": 5}),
        "typed_radius_negative.plist": xml({"maxParticles": 50, "configName": "x", "emitterType": 1,
                                            "maxRadius": -1e12, "rotatePerSecond": 1e12,
                                            "blendFuncSource": 1e20, "particleLifespan": 0.5}),
        "cap_plus_one.plist": xml({"maxParticles": 16385}),
        "cut.plist": xml(gravity)[:700],
        "root_array.plist": xml([1, 2, 3]),
        "empty.plist": b"",
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
