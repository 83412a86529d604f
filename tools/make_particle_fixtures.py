#!/usr/bin/env python3
"""Writes the particle-list test files to tests/fixtures/particles/ with Python's plistlib.

Images are tiny solid PNGs, so a read-back names which one was loaded:
  fx/fire.png red, other/fire.png blue, img/dot.png green, wide.png 64 x 32 white.
Lists:
  fx/fire.plist       image "fire.png", beside the list
  fx/named.plist      image "fx/fire.png", already naming the list's folder
  fx/other.plist      image "other/fire.png", taken from the list's folder instead
  top.plist           image "img/dot.png", a list without a folder
  radius_typed.plist  radius mode with a "configName": maxRadius 12.7 reads as 12
  radius_plain.plist  the same without "configName": 12.7
  minimal.plist       only "maxParticles" (10) and "emitterType" (0)
  emitter2.plist      "emitterType" 2
  zero_life.plist     "particleLifespan" 0
  embedded/red_gzip.plist, embedded/green_zlib.plist   embedded images (PNG, gzip or zlib, Base64)
      with an empty "textureFileName", two lists in one folder
  embedded/bad_base64.plist, embedded/bad_stream.plist, embedded/bomb.plist
      Base64 that decodes to nothing, a stream that does not inflate, an image padded past 16 MiB
  hostile_max.plist, negative_max.plist   "maxParticles" 2147483647 and -5
  gravity.plist       a working gravity effect with its image embedded (the Lua test, the benchmark)

Run from anywhere: python3 tools/make_particle_fixtures.py
"""
import base64
import gzip
import os
import plistlib
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "particles")


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png(width, height, rgba):
    raw = b"".join(b"\x00" + bytes(rgba) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


RED = png(4, 4, (255, 0, 0, 255))
BLUE = png(4, 4, (0, 0, 255, 255))
GREEN = png(4, 4, (0, 255, 0, 255))
WIDE = png(64, 32, (255, 255, 255, 255))


def gravity(**extra):
    d = {
        "maxParticles": 20,
        "angle": 90.0,
        "angleVariance": 0.0,
        "duration": -1.0,
        "blendFuncSource": 770,
        "blendFuncDestination": 771,
        "startColorRed": 1.0, "startColorGreen": 0.5, "startColorBlue": 0.25, "startColorAlpha": 1.0,
        "startColorVarianceRed": 0.0, "startColorVarianceGreen": 0.0,
        "startColorVarianceBlue": 0.0, "startColorVarianceAlpha": 0.0,
        "finishColorRed": 0.0, "finishColorGreen": 0.0, "finishColorBlue": 0.0, "finishColorAlpha": 0.0,
        "finishColorVarianceRed": 0.0, "finishColorVarianceGreen": 0.0,
        "finishColorVarianceBlue": 0.0, "finishColorVarianceAlpha": 0.0,
        "startParticleSize": 8.0, "startParticleSizeVariance": 0.0,
        "finishParticleSize": -1.0, "finishParticleSizeVariance": 0.0,
        "sourcePositionx": 30.0, "sourcePositiony": 40.0,
        "sourcePositionVariancex": 2.0, "sourcePositionVariancey": 3.0,
        "rotationStart": 0.0, "rotationStartVariance": 0.0, "rotationEnd": 0.0, "rotationEndVariance": 0.0,
        "emitterType": 0,
        "gravityx": 0.0, "gravityy": -10.0,
        "speed": 50.0, "speedVariance": 0.0,
        "radialAcceleration": 0.0, "radialAccelVariance": 0.0,
        "tangentialAcceleration": 0.0, "tangentialAccelVariance": 0.0,
        "particleLifespan": 2.0, "particleLifespanVariance": 0.0,
        "textureFileName": "",
    }
    d.update(extra)
    return d


def radius(**extra):
    d = {
        "maxParticles": 10,
        "emitterType": 1,
        "maxRadius": 12.7,
        "maxRadiusVariance": 1.5,
        "minRadius": 3.9,
        "rotatePerSecond": 45.6,
        "rotatePerSecondVariance": 2.0,
        "blendFuncSource": 770.0,
        "blendFuncDestination": 1,
        "particleLifespan": 1.0,
    }
    d.update(extra)
    return d


def embed(image, packer):
    return base64.b64encode(packer(image)).decode("ascii")


def write(name, value):
    path = os.path.join(OUT, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        if isinstance(value, bytes):
            f.write(value)
        else:
            plistlib.dump(value, f, fmt=plistlib.FMT_XML, sort_keys=True)


def gz(data):
    # A fixed time stamp keeps the files the same from run to run.
    return gzip.compress(data, mtime=0)


def main():
    write("fx/fire.png", RED)
    write("other/fire.png", BLUE)
    write("img/dot.png", GREEN)
    write("wide.png", WIDE)

    write("fx/fire.plist", gravity(textureFileName="fire.png"))
    write("fx/named.plist", gravity(textureFileName="fx/fire.png"))
    write("fx/other.plist", gravity(textureFileName="other/fire.png"))
    write("top.plist", gravity(textureFileName="img/dot.png"))

    write("radius_typed.plist", radius(configName="typed"))
    write("radius_plain.plist", radius())
    write("minimal.plist", {"maxParticles": 10, "emitterType": 0})
    write("emitter2.plist", gravity(emitterType=2))
    write("zero_life.plist", gravity(particleLifespan=0.0, maxParticles=30))

    write("embedded/red_gzip.plist", gravity(textureImageData=embed(RED, gz)))
    write("embedded/green_zlib.plist", gravity(textureImageData=embed(GREEN, zlib.compress)))
    write("embedded/bad_base64.plist", gravity(textureImageData="===="))
    write("embedded/bad_stream.plist", gravity(textureImageData=base64.b64encode(b"\x1f\x8b not gzip").decode()))
    # A real image followed by 20 MiB of zeros: image readers stop at the image's end, so only the cap
    # on the inflated size refuses it.
    write("embedded/bomb.plist", gravity(textureImageData=base64.b64encode(gz(RED + bytes(20 << 20))).decode()))

    write("hostile_max.plist", gravity(maxParticles=2147483647))
    write("negative_max.plist", gravity(maxParticles=-5))
    write("gravity.plist", gravity(textureImageData=embed(png(8, 8, (255, 255, 255, 255)), gz)))


if __name__ == "__main__":
    main()
