#!/usr/bin/env python3
"""Writes the tile-map test files to tests/fixtures/tilemaps/ (standard library only).

The maps are written as the common tile editors write them: attributes in the editor's order,
data text on its own indented lines, tilesets in TSX files named by <tileset firstgid=.. source=..>.

Images:
  colors.png    64x32, eight 16x16 tiles, no margin or spacing: red, green, blue, yellow, cyan, orange,
                white, and tile 7 in four quadrants (top-left red, top-right green, bottom-left blue,
                bottom-right white)
  spaced.png    the same eight tiles with a 2-pixel margin and 1-pixel spacing (71x37); the gutters
                are magenta, so a wrong offset shows
  narrow.png    8x8, narrower than one 16-pixel tile
  half-alpha.png 16x16 white at half alpha, as a soft tile edge is
  atlas-4x3.tga 24-bit tile map for the image-driven map: red 0 except (1,0) = 5 and (0,2) = 2;
                green and blue carry x and y. atlas-32bit.tga the same in 32 bits.

Maps:
  grid-<orientation>-<encoding>.tmx  4x4 maps for orthogonal, isometric, staggered and hexagonal
                 orientations in each encoding (xml, csv, base64, zlib, gzip) over spaced.png
  flips.tmx      one row of the quadrant tile under the eight flip combinations
  level.tmx      10x10 orthogonal map with three layers (one hidden), the TSX tileset tiles.tsx, tile
                 properties, map and layer properties, and the object groups "spawns" (twice) and
                 "walls" (polygon, polyline)
  hidden.tmx     layers A (visible), B (hidden), C (visible)
  sizes.tmx      32-pixel cells, layers of 10x10 and 20x5
  two-tilesets.tmx  tilesets at first GIDs 1 and 101: layer "low" uses 1..10, "high" adds GID 150
  tsx-chain.tmx  two TSX tilesets in a row, then an inline one
  hostile-*.tmx  self-naming TSX (self.tsx), a 100000x100000 layer, a zlib bomb, short data, bad base64
                 before a good layer, mixed encodings, negative and overflowing sizes, out-of-range
                 opacities, elements before their parents, a tileset narrower than one tile
  refused-*.tmx  what the editor writes and the reader refuses whole: an infinite map in chunks, a
                 hexagonal map staggered along y, a map saved gzip-compressed (as are the CSV grids)

expected.json holds, per map and layer, the cell values the maps were written from, so the tests
compare the parser with this script rather than with themselves. refused.json names, per refused
map, the feature its one log line must name.

Run from anywhere: python3 tools/make_tilemap_fixtures.py
"""
import base64
import gzip
import json
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_demo_sheet import png  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "tilemaps")

TILE = 16
COLOURS = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (0, 255, 255), (255, 128, 0),
           (255, 255, 255)]
QUADRANTS = {"tl": (255, 0, 0), "tr": (0, 255, 0), "bl": (0, 0, 255), "br": (255, 255, 255)}
MAGENTA = (255, 0, 255)

H, V, D = 0x80000000, 0x40000000, 0x20000000


def tile_pixel(index, x, y):
    if index < 7:
        return COLOURS[index]
    key = ("t" if y < TILE // 2 else "b") + ("l" if x < TILE // 2 else "r")
    return QUADRANTS[key]


def tileset_image(margin, spacing):
    width = 2 * margin + 4 * TILE + 3 * spacing
    height = 2 * margin + 2 * TILE + spacing
    rows = [[0] * (width * 4) for _ in range(height)]
    for y in range(height):
        for x in range(width):
            rows[y][x * 4:x * 4 + 4] = list(MAGENTA) + [255]
    for index in range(8):
        ox = margin + (index % 4) * (TILE + spacing)
        oy = margin + (index // 4) * (TILE + spacing)
        for y in range(TILE):
            for x in range(TILE):
                rows[oy + y][(ox + x) * 4:(ox + x) * 4 + 4] = list(tile_pixel(index, x, y)) + [255]
    return width, height, rows


def tga(width, height, pixel, depth=24):
    # Bottom-left origin: the first stored row is y = 0.
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, depth, 0)
    body = bytearray()
    for y in range(height):
        for x in range(width):
            r, g, b = pixel(x, y)
            body += bytes((b, g, r)) + (b"\xff" if depth == 32 else b"")
    return header + bytes(body)


def le32(cells):
    return b"".join(struct.pack("<I", c) for c in cells)


def data_element(cells, width, encoding):
    """The <data> element as an editor writes it."""
    if encoding == "xml":
        tiles = "".join('   <tile gid="%d"/>\n' % c for c in cells)
        return "  <data>\n" + tiles + "  </data>\n"
    if encoding == "csv":
        rows = [",".join(str(c) for c in cells[i:i + width]) for i in range(0, len(cells), width)]
        return '  <data encoding="csv">\n' + ",\n".join(rows) + "\n</data>\n"
    raw = le32(cells)
    if encoding == "base64":
        return '  <data encoding="base64">\n   %s\n  </data>\n' % base64.b64encode(raw).decode()
    if encoding == "zlib":
        return ('  <data encoding="base64" compression="zlib">\n   %s\n  </data>\n'
                % base64.b64encode(zlib.compress(raw)).decode())
    if encoding == "gzip":
        return ('  <data encoding="base64" compression="gzip">\n   %s\n  </data>\n'
                % base64.b64encode(gzip.compress(raw, mtime=0)).decode())
    raise ValueError(encoding)


def layer(name, width, height, data, extra=""):
    return ' <layer name="%s" width="%d" height="%d"%s>\n%s </layer>\n' % (name, width, height, extra, data)


def tmx(orientation, width, height, tw, th, body, extra=""):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<map version="1.0" orientation="%s" renderorder="right-down" width="%d" height="%d" '
            'tilewidth="%d" tileheight="%d"%s>\n%s</map>\n' % (orientation, width, height, tw, th, extra, body))


def inline_tileset(firstgid, name, image, iw, ih, margin=0, spacing=0, tw=TILE, th=TILE):
    extra = ""
    if spacing:
        extra += ' spacing="%d"' % spacing
    if margin:
        extra += ' margin="%d"' % margin
    return (' <tileset firstgid="%d" name="%s" tilewidth="%d" tileheight="%d"%s>\n'
            '  <image source="%s" width="%d" height="%d"/>\n </tileset>\n'
            % (firstgid, name, tw, th, extra, image, iw, ih))


def grid_cells():
    # Every solid tile, one empty cell, and flags on one cell.
    cells = [1 + (i % 7) for i in range(16)]
    cells[15] = 0
    cells[6] = 3 | H
    return cells


def main():
    os.makedirs(OUT, exist_ok=True)
    expected = {}
    refused = {}

    def write(name, text, mode="w"):
        with open(os.path.join(OUT, name), mode) as f:
            f.write(text)

    w, h, rows = tileset_image(0, 0)
    write("colors.png", png(w, h, rows), "wb")
    sw, sh, rows = tileset_image(2, 1)
    write("spaced.png", png(sw, sh, rows), "wb")
    write("narrow.png", png(8, 8, [[200, 200, 200, 255] * 8 for _ in range(8)]), "wb")
    write("half-alpha.png", png(16, 16, [[255, 255, 255, 128] * 16 for _ in range(16)]), "wb")

    def atlas_pixel(x, y):
        red = {(1, 0): 5, (0, 2): 2}.get((x, y), 0)
        return (red, x * 10, y * 10)
    write("atlas-4x3.tga", tga(4, 3, atlas_pixel), "wb")
    write("atlas-32bit.tga", tga(4, 3, atlas_pixel, 32), "wb")

    # Orientation x encoding matrix.
    spaced = inline_tileset(1, "spaced", "spaced.png", sw, sh, margin=2, spacing=1)
    sizes = {"orthogonal": (16, 16), "isometric": (32, 16), "staggered": (32, 16), "hexagonal": (16, 16)}
    for orientation, (tw, th) in sizes.items():
        for encoding in ("xml", "csv", "base64", "zlib", "gzip"):
            name = "grid-%s-%s.tmx" % (orientation, encoding)
            cells = grid_cells()
            write(name, tmx(orientation, 4, 4, tw, th, spaced + layer("grid", 4, 4, data_element(cells, 4, encoding))))
            if encoding == "csv":
                refused[name] = "CSV tile data"
            else:
                expected[name] = {"grid": cells}

    # Flip combinations of the quadrant tile (GID 8).
    flips = [8, 8 | H, 8 | V, 8 | H | V, 8 | D, 8 | D | H, 8 | D | V, 8 | D | H | V]
    write("flips.tmx", tmx("orthogonal", 8, 1, 16, 16,
                           inline_tileset(1, "colors", "colors.png", w, h) +
                           layer("flips", 8, 1, data_element(flips, 8, "zlib"))))
    expected["flips.tmx"] = {"flips": flips}

    # The three-layer map with a TSX tileset.
    write("tiles.tsx", '<?xml version="1.0" encoding="UTF-8"?>\n'
          '<tileset name="tiles" tilewidth="16" tileheight="16" tilecount="8" columns="4">\n'
          ' <image source="colors.png" width="64" height="32"/>\n'
          ' <tile id="2">\n  <properties>\n   <property name="solid" value="1"/>\n'
          '   <property name="kind" value="wall"/>\n  </properties>\n </tile>\n'
          '</tileset>\n')
    ground = [1 + ((x + y) % 7) for y in range(10) for x in range(10)]
    decor = [0] * 100
    decor[0], decor[11], decor[99] = 8, 3 | V, 5
    secret = [2] * 100
    level = ('<?xml version="1.0" encoding="UTF-8"?>\n'
             '<map version="1.0" orientation="orthogonal" renderorder="right-down" width="10" height="10" '
             'tilewidth="16" tileheight="16" nextobjectid="6">\n'
             ' <properties>\n  <property name="music" value="cave.ogg"/>\n'
             '  <property name="music" value="ignored.ogg"/>\n </properties>\n'
             ' <tileset firstgid="1" source="tiles.tsx"/>\n'
             + layer("ground", 10, 10, ' <properties>\n  <property name="depth" value="0"/>\n </properties>\n'
                     + data_element(ground, 10, "zlib"))
             + layer("decor", 10, 10, data_element(decor, 10, "zlib"), ' opacity="0.5"')
             + layer("secret", 10, 10, data_element(secret, 10, "zlib"), ' visible="0"')
             + ' <objectgroup name="spawns" x="2" y="4">\n'
               '  <properties>\n   <property name="team" value="red"/>\n  </properties>\n'
               '  <object id="1" name="hero" type="player" x="10" y="20" width="16" height="16">\n'
               '   <properties>\n    <property name="hp" value="10"/>\n    <property name="hp" value="12"/>\n'
               '   </properties>\n  </object>\n'
               '  <object id="2" name="chest" type="item" gid="3" x="48" y="64" width="16" height="16"/>\n'
               ' </objectgroup>\n'
               ' <objectgroup name="walls">\n'
               '  <object id="3" name="pit" x="0" y="0">\n   <polygon points="0,0 32,0 32,32"/>\n  </object>\n'
               '  <object id="4" name="rope" x="16" y="16">\n   <polyline points="0,0 16,8  4"/>\n  </object>\n'
               ' </objectgroup>\n'
               ' <objectgroup name="spawns">\n'
               '  <properties>\n   <property name="team" value="blue"/>\n  </properties>\n'
               '  <object id="5" name="ghost" x="0" y="0" width="8" height="8"/>\n'
               ' </objectgroup>\n'
               '</map>\n')
    write("level.tmx", level)
    expected["level.tmx"] = {"ground": ground, "decor": decor, "secret": secret}

    def simple(cells, lw, lh, encoding="base64"):
        return data_element(cells, lw, encoding)

    colors = inline_tileset(1, "colors", "colors.png", w, h)
    write("hidden.tmx", tmx("orthogonal", 2, 2, 16, 16, colors +
                            layer("A", 2, 2, simple([1, 2, 3, 4], 2, 2)) +
                            layer("B", 2, 2, simple([1, 1, 1, 1], 2, 2), ' visible="0"') +
                            layer("C", 2, 2, simple([5, 6, 7, 0], 2, 2))))
    write("sizes.tmx", tmx("orthogonal", 20, 10, 32, 32,
                           inline_tileset(1, "colors", "colors.png", w, h, tw=32, th=32) +
                           layer("square", 10, 10, simple([1] * 100, 10, 10)) +
                           layer("wide", 20, 5, simple([2] * 100, 20, 5))))
    low = list(range(1, 11))
    high = list(range(1, 11))
    high[9] = 150
    write("two-tilesets.tmx", tmx("orthogonal", 10, 1, 16, 16,
                                  inline_tileset(1, "first", "colors.png", w, h) +
                                  inline_tileset(101, "second", "spaced.png", sw, sh, margin=2, spacing=1) +
                                  layer("low", 10, 1, simple(low, 10, 1)) +
                                  layer("high", 10, 1, simple(high, 10, 1))))
    expected["two-tilesets.tmx"] = {"low": low, "high": high}

    write("chain-a.tsx", '<?xml version="1.0" encoding="UTF-8"?>\n'
          '<tileset name="chain-a" tilewidth="16" tileheight="16">\n <image source="colors.png"/>\n</tileset>\n')
    write("chain-b.tsx", '<?xml version="1.0" encoding="UTF-8"?>\n'
          '<tileset name="chain-b" tilewidth="16" tileheight="16" spacing="1" margin="2">\n'
          ' <image source="spaced.png"/>\n</tileset>\n')
    write("tsx-chain.tmx", tmx("orthogonal", 1, 1, 16, 16,
                               ' <tileset firstgid="1" source="chain-a.tsx"/>\n'
                               ' <tileset firstgid="9" source="chain-b.tsx"/>\n'
                               + inline_tileset(17, "inline", "colors.png", w, h)
                               + ' <tileset firstgid="-5" name="negative" tilewidth="16" tileheight="16"/>\n'
                               + layer("one", 1, 1, simple([1], 1, 1))))

    # Hostile maps.
    write("self.tsx", '<?xml version="1.0" encoding="UTF-8"?>\n'
          '<tileset source="self.tsx" name="self" tilewidth="16" tileheight="16">\n'
          ' <image source="colors.png"/>\n</tileset>\n')
    write("hostile-self-tsx.tmx", tmx("orthogonal", 2, 1, 16, 16, ' <tileset firstgid="1" source="self.tsx"/>\n'
                                      + layer("l", 2, 1, simple([1, 2], 2, 1))))
    expected["hostile-self-tsx.tmx"] = {"l": [1, 2]}
    write("hostile-huge.tmx", tmx("orthogonal", 100000, 100000, 16, 16, colors +
                                  layer("huge", 100000, 100000, simple([1, 2, 3], 3, 1, "zlib")) +
                                  layer("after", 2, 1, simple([4, 5], 2, 1))))
    expected["hostile-huge.tmx"] = {"huge": None, "after": [4, 5]}
    bomb = zlib.compress(b"\x00" * (32 * 1024 * 1024), 9)
    write("hostile-bomb.tmx", tmx("orthogonal", 4, 4, 16, 16, colors + layer(
        "bomb", 4, 4, '  <data encoding="base64" compression="zlib">\n   %s\n  </data>\n'
        % base64.b64encode(bomb).decode())))
    expected["hostile-bomb.tmx"] = {"bomb": [0] * 16}
    short = le32([1, 2, 3, 4, 5]) + b"\x06\x00"
    write("hostile-short.tmx", tmx("orthogonal", 4, 4, 16, 16, colors + layer(
        "short", 4, 4, '  <data encoding="base64">\n   %s\n  </data>\n' % base64.b64encode(short).decode())))
    expected["hostile-short.tmx"] = {"short": [1, 2, 3, 4, 5, 6] + [0] * 10}
    write("hostile-bad-base64.tmx", tmx("orthogonal", 2, 1, 16, 16, colors +
                                        layer("bad", 2, 1, '  <data encoding="base64">\n   A===\n  </data>\n') +
                                        layer("good", 2, 1, simple([3, 4], 2, 1))))
    expected["hostile-bad-base64.tmx"] = {"bad": None, "good": [3, 4]}
    write("hostile-mixed.tmx", tmx("orthogonal", 2, 1, 16, 16, colors +
                                   layer("zlib", 2, 1, simple([1, 2], 2, 1, "zlib")) +
                                   layer("plain", 2, 1, simple([3, 4], 2, 1, "base64")) +
                                   layer("xml", 2, 1, simple([5, 6], 2, 1, "xml")) +
                                   layer("gzip", 2, 1, simple([7, 1], 2, 1, "gzip"))))
    expected["hostile-mixed.tmx"] = {"zlib": [1, 2], "plain": [3, 4], "xml": [5, 6], "gzip": [7, 1]}
    write("hostile-sizes.tmx", tmx("orthogonal", 4, 4, 16, 16, colors +
                                   layer("negative", -4, 4, simple([1, 2], 2, 1)) +
                                   layer("overflow", 4294967297, 2, simple([1, 2], 2, 1, "xml")) +
                                   layer("opaque", 1, 1, simple([1], 1, 1), ' opacity="2.5"') +
                                   layer("clear", 1, 1, simple([1], 1, 1), ' opacity="-1"') +
                                   layer("xmltoo", 2, 1, data_element([1, 2, 3, 4], 2, "xml"))))
    expected["hostile-sizes.tmx"] = {"negative": None, "overflow": None, "opaque": [1], "clear": [1],
                                     "xmltoo": [1, 2]}
    write("hostile-orphans.tmx",
          '<?xml version="1.0" encoding="UTF-8"?>\n'
          '<map version="1.0" orientation="orthogonal" width="2" height="1" tilewidth="16" tileheight="16">\n'
          ' <properties><property name="kept" value="yes"/></properties>\n'
          ' <image source="orphan.png"/>\n'
          ' <tile id="1"><properties><property name="p" value="1"/></properties></tile>\n'
          ' <data encoding="base64">AQAAAA==</data>\n'
          ' <data><tile gid="1"/></data>\n'
          ' <object name="o" x="1" y="1"/>\n'
          ' <polygon points="0,0 1,1"/>\n'
          ' <polyline points="0,0 1,1"/>\n'
          ' <properties><property name="lost" value="yes"/></properties>\n'
          + colors + layer("late", 2, 1, simple([1, 2], 2, 1)) +
          '</map>\n')
    expected["hostile-orphans.tmx"] = {"late": [1, 2]}
    write("hostile-narrow.tmx", tmx("orthogonal", 2, 1, 16, 16, inline_tileset(1, "narrow", "narrow.png", 8, 8) +
                                    layer("narrow", 2, 1, simple([1, 2], 2, 1))))
    expected["hostile-narrow.tmx"] = {"narrow": [1, 2]}

    # Refused whole, each with one line naming the feature.
    chunk = ('  <data encoding="base64" compression="zlib">\n   <chunk x="0" y="0" width="2" height="1">%s</chunk>\n'
             '  </data>\n' % base64.b64encode(zlib.compress(le32([1, 2]))).decode())
    write("refused-infinite.tmx", tmx("orthogonal", 2, 1, 16, 16, colors + layer("chunks", 2, 1, chunk),
                                      ' infinite="1"'))
    refused["refused-infinite.tmx"] = "an infinite (chunked) map"
    write("refused-hexagonal-y.tmx", tmx("hexagonal", 4, 4, 16, 16, spaced + layer(
        "grid", 4, 4, data_element(grid_cells(), 4, "base64")),
        ' hexsidelength="8" staggeraxis="y" staggerindex="odd"'))
    refused["refused-hexagonal-y.tmx"] = "a hexagonal map staggered along y"
    with open(os.path.join(OUT, "grid-orthogonal-base64.tmx"), "rb") as f:
        write("refused-gzip.tmx", gzip.compress(f.read(), mtime=0), "wb")
    refused["refused-gzip.tmx"] = "a gzip-compressed map file"

    for name, table in (("expected.json", expected), ("refused.json", refused)):
        with open(os.path.join(OUT, name), "w") as f:
            json.dump(table, f, indent=1, sort_keys=True)
            f.write("\n")


if __name__ == "__main__":
    main()
