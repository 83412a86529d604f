#!/usr/bin/env python3
"""Makes the scene benchmark's bundle: copies bench/scene/bundle (scripts, server table, version) to OUT and
writes its resources into OUT/res:
  map.tmx        a 200 x 200 orthogonal map of 32 x 32 tiles (zlib, base64), every tile set
  tiles.png      its tileset, 8 x 8 tiles of distinct colours with a darker border
  fountain.plist an emitter of 500 additive particles living 2 s, shooting up and falling back
  spark.png      the particles' texture, a soft white dot
  font.ttf       the labels' TrueType font, a copy of the system's DejaVu Sans (fc-match picks it)

Run: python3 tools/make_scene_bundle.py OUT
"""
import base64
import math
import os
import shutil
import struct
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "..", "bench", "scene", "bundle")

MAP_TILES = 200
TILE = 32
TILESET_SIDE = 8
PARTICLES = 500
LIFE = 2.0
SPARK = 16
FONT_FALLBACK = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def png(width, height, pixel):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def tileset_pixel(x, y):
    index = (y // TILE) * TILESET_SIDE + x // TILE
    r, g, b = (index * 37) % 256, (index * 91 + 60) % 256, (index * 151 + 120) % 256
    tx, ty = x % TILE, y % TILE
    if tx in (0, TILE - 1) or ty in (0, TILE - 1):
        r, g, b = r // 2, g // 2, b // 2
    return (r, g, b, 255)


def spark_pixel(x, y):
    d = math.hypot(x + 0.5 - SPARK / 2, y + 0.5 - SPARK / 2)
    return (255, 255, 255, max(0, int(round(255 * (1.0 - d / (SPARK / 2))))))


def map_tmx():
    tiles = TILESET_SIDE * TILESET_SIDE
    gids = [(x * 7 + y * 3) % tiles + 1 for y in range(MAP_TILES) for x in range(MAP_TILES)]
    data = base64.b64encode(zlib.compress(struct.pack("<%dI" % len(gids), *gids), 9)).decode("ascii")
    side = TILESET_SIDE * TILE
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<map version="1.0" orientation="orthogonal" renderorder="right-down" width="%d" height="%d" '
            'tilewidth="%d" tileheight="%d">\n'
            ' <tileset firstgid="1" name="tiles" tilewidth="%d" tileheight="%d">\n'
            '  <image source="tiles.png" width="%d" height="%d"/>\n'
            ' </tileset>\n'
            ' <layer name="ground" width="%d" height="%d">\n'
            '  <data encoding="base64" compression="zlib">%s</data>\n'
            ' </layer>\n'
            '</map>\n') % (MAP_TILES, MAP_TILES, TILE, TILE, TILE, TILE, side, side, MAP_TILES, MAP_TILES,
                           data)


def fountain_plist():
    values = {
        "angle": 90.0, "angleVariance": 15.0, "duration": -1.0, "emitterType": 0,
        "blendFuncSource": 770, "blendFuncDestination": 1,
        "maxParticles": PARTICLES, "particleLifespan": LIFE, "particleLifespanVariance": 0.0,
        "speed": 180.0, "speedVariance": 30.0, "gravityx": 0.0, "gravityy": -150.0,
        "radialAcceleration": 0.0, "radialAccelVariance": 0.0,
        "tangentialAcceleration": 0.0, "tangentialAccelVariance": 0.0,
        "sourcePositionx": 0.0, "sourcePositiony": 0.0,
        "sourcePositionVariancex": 4.0, "sourcePositionVariancey": 0.0,
        "startParticleSize": 16.0, "startParticleSizeVariance": 4.0,
        "finishParticleSize": 6.0, "finishParticleSizeVariance": 0.0,
        "rotationStart": 0.0, "rotationStartVariance": 0.0, "rotationEnd": 0.0, "rotationEndVariance": 0.0,
        "startColorRed": 1.0, "startColorGreen": 0.6, "startColorBlue": 0.2, "startColorAlpha": 0.8,
        "startColorVarianceRed": 0.0, "startColorVarianceGreen": 0.2, "startColorVarianceBlue": 0.2,
        "startColorVarianceAlpha": 0.0,
        "finishColorRed": 0.2, "finishColorGreen": 0.3, "finishColorBlue": 1.0, "finishColorAlpha": 0.0,
        "finishColorVarianceRed": 0.0, "finishColorVarianceGreen": 0.0, "finishColorVarianceBlue": 0.0,
        "finishColorVarianceAlpha": 0.0,
        "textureFileName": "spark.png",
    }
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
             '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
             '<plist version="1.0">', "<dict>"]
    for key in sorted(values):
        value = values[key]
        lines.append("\t<key>%s</key>" % key)
        if isinstance(value, str):
            lines.append("\t<string>%s</string>" % value)
        elif isinstance(value, int):
            lines.append("\t<integer>%d</integer>" % value)
        else:
            lines.append("\t<real>%r</real>" % value)
    lines += ["</dict>", "</plist>", ""]
    return "\n".join(lines)


def font_path():
    try:
        found = subprocess.run(["fc-match", "--format=%{file}", "DejaVu Sans:style=Book"], capture_output=True,
                               text=True, check=False).stdout.strip()
    except OSError:
        found = ""
    if found.endswith(".ttf") and os.path.isfile(found):
        return found
    return FONT_FALLBACK


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_scene_bundle.py OUT")
    out = sys.argv[1]
    if os.path.exists(out):
        shutil.rmtree(out)
    shutil.copytree(SOURCE, out)
    res = os.path.join(out, "res")
    os.makedirs(res, exist_ok=True)
    side = TILESET_SIDE * TILE
    with open(os.path.join(res, "tiles.png"), "wb") as f:
        f.write(png(side, side, tileset_pixel))
    with open(os.path.join(res, "spark.png"), "wb") as f:
        f.write(png(SPARK, SPARK, spark_pixel))
    with open(os.path.join(res, "map.tmx"), "w") as f:
        f.write(map_tmx())
    with open(os.path.join(res, "fountain.plist"), "w") as f:
        f.write(fountain_plist())
    font = font_path()
    if not os.path.isfile(font):
        sys.exit("make_scene_bundle.py: no DejaVu Sans font (fonts-dejavu-core) on this machine")
    shutil.copyfile(font, os.path.join(res, "font.ttf"))


if __name__ == "__main__":
    main()
