#!/usr/bin/env python3
"""Writes the seed corpus of the TMX fuzz target (TmxFuzz.cpp) to tools/fuzz/corpus/tmx/: every map
and TSX tileset of tests/fixtures/tilemaps/ (made by tools/make_tilemap_fixtures.py; the zlib bomb
included), and a map whose tileset is "tiles.tsx", which the target backs with the input itself.
Run from anywhere: python3 tools/fuzz/make_tmx_seeds.py"""
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "tmx")
FIXTURES = os.path.join(HERE, "..", "..", "tests", "fixtures", "tilemaps")


def main():
    os.makedirs(OUT, exist_ok=True)
    for name in sorted(os.listdir(FIXTURES)):
        if name.endswith((".tmx", ".tsx")):
            shutil.copyfile(os.path.join(FIXTURES, name), os.path.join(OUT, name))
    with open(os.path.join(OUT, "self-named.tmx"), "w") as f:
        f.write('<map orientation="isometric" width="2" height="1" tilewidth="16" tileheight="8">'
                '<tileset firstgid="1" source="tiles.tsx"/><tileset source="tiles.tsx" name="t"/>'
                '<layer name="l" width="2" height="1"><data encoding="base64" compression="gzip">'
                'H4sIAAAAAAAAA2NkYGBgBAA7QMQ/CAAAAA==</data></layer></map>\n')


if __name__ == "__main__":
    main()
