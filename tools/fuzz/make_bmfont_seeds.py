#!/usr/bin/env python3
"""Writes the seed corpus of the BMFont fuzz target (BMFontFuzz.cpp) to tools/fuzz/corpus/bmfont/:
the fixture font in both forms, and the edges of each form (cut blocks, hostile sizes, lines
without an end, keys out of order). Run from anywhere: python3 tools/fuzz/make_bmfont_seeds.py"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "bmfont")
FIXTURES = os.path.join(HERE, "..", "..", "tests", "fixtures", "fonts")


def block(kind, body, size=None):
    return struct.pack("<BI", kind, len(body) if size is None else size) + body


def main():
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(FIXTURES, "boxes.fnt"), "rb") as f:
        text = f.read()
    with open(os.path.join(FIXTURES, "boxes-binary.fnt"), "rb") as f:
        binary = f.read()
    char = struct.pack("<IHHHHhhhBB", 65, 1, 2, 3, 4, -5, 6, -7, 0, 15)
    seeds = {
        "text.fnt": text,
        "binary.fnt": binary,
        "text_no_final_line_feed.fnt": text.rstrip(b"\n"),
        "text_keys_out_of_order.fnt": b"char y=7 x=3 id=65 width=2\nkerning amount=1 first=65\n",
        "text_long_line.fnt": b"char id=65 " + b" " * 600 + b"x=1\n",
        "text_padding_cut.fnt": b"info face padding=1,2\ncommon lineHeight=\npage id=0 file=\"unterminated\n",
        "binary_header_only.fnt": b"BMF\x03",
        "binary_magic_only.fnt": b"BMF",
        "binary_cut_in_block.fnt": binary[:60],
        "binary_huge_block.fnt": b"BMF\x03" + block(4, char, 0xFFFFFFFF),
        "binary_short_blocks.fnt": b"BMF\x03" + block(1, b"x") + block(2, b"") + block(3, b"no-nul") +
                                   block(4, char + b"tail") + block(5, b"\x01" * 25),
        "binary_block_header_cut.fnt": b"BMF\x03" + block(2, b"\x14\x00") + b"\x04\x10",
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
