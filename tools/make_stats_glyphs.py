#!/usr/bin/env python3
"""Writes engine/runtime/StatsGlyphs.cpp: the glyph image of the director's statistics labels.

A 999 x 54 RGBA PNG (8 bits per channel) of 83 cells of 12 x 32 pixels in one row, for the
characters from '.' (46) on: each character of the small 5 x 7 pixel font below, doubled to 10 x 14
and set in the middle of its cell, white on transparent. Everything below row 32 stays transparent,
so a character that wraps past the image (a space) shows blank. The file is padded with a tEXt chunk
to exactly 28,127 bytes, the length the engine reports for it.

Run from anywhere: python3 tools/make_stats_glyphs.py
"""
import os
import struct
import zlib

WIDTH, HEIGHT = 999, 54
CELL_W, CELL_H = 12, 32
FIRST = ord(".")
LENGTH = 28127
SCALE = 2
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "engine", "runtime", "StatsGlyphs.cpp")

# Seven rows of five columns per character; '#' is ink.
FONT = {
    ".": ["     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "],
    "/": ["    #", "   # ", "   # ", "  #  ", " #   ", " #   ", "#    "],
    "0": [" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "],
    "1": ["  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "2": [" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"],
    "3": ["#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "],
    "4": ["   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "],
    "5": ["#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "],
    "6": ["  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "],
    "7": ["#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "],
    "8": [" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "],
    "9": [" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "],
    ":": ["     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "],
    ";": ["     ", " ##  ", " ##  ", "     ", " ##  ", "  #  ", " #   "],
    "<": ["   # ", "  #  ", " #   ", "#    ", " #   ", "  #  ", "   # "],
    "=": ["     ", "     ", "#####", "     ", "#####", "     ", "     "],
    ">": [" #   ", "  #  ", "   # ", "    #", "   # ", "  #  ", " #   "],
    "?": [" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "],
    "@": [" ### ", "#   #", "# ###", "# # #", "# ###", "#    ", " ### "],
    "A": [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "B": ["#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "],
    "C": [" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "],
    "D": ["###  ", "#  # ", "#   #", "#   #", "#   #", "#  # ", "###  "],
    "E": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    "F": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "],
    "G": [" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"],
    "H": ["#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "I": [" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "J": ["  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "],
    "K": ["#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"],
    "L": ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    "M": ["#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"],
    "N": ["#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"],
    "O": [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "P": ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    "Q": [" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"],
    "R": ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    "S": [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    "U": ["#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "V": ["#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "],
    "W": ["#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "],
    "X": ["#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"],
    "Y": ["#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "],
    "Z": ["#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"],
    "[": [" ### ", " #   ", " #   ", " #   ", " #   ", " #   ", " ### "],
    "\\": ["#    ", " #   ", " #   ", "  #  ", "   # ", "   # ", "    #"],
    "]": [" ### ", "   # ", "   # ", "   # ", "   # ", "   # ", " ### "],
    "^": ["  #  ", " # # ", "#   #", "     ", "     ", "     ", "     "],
    "_": ["     ", "     ", "     ", "     ", "     ", "     ", "#####"],
    "`": [" #   ", "  #  ", "   # ", "     ", "     ", "     ", "     "],
    "a": ["     ", "     ", " ### ", "    #", " ####", "#   #", " ####"],
    "b": ["#    ", "#    ", "# ## ", "##  #", "#   #", "#   #", "#### "],
    "c": ["     ", "     ", " ### ", "#    ", "#    ", "#   #", " ### "],
    "d": ["    #", "    #", " ## #", "#  ##", "#   #", "#   #", " ####"],
    "e": ["     ", "     ", " ### ", "#   #", "#####", "#    ", " ### "],
    "f": ["  ## ", " #  #", " #   ", "###  ", " #   ", " #   ", " #   "],
    "g": ["     ", " ####", "#   #", "#   #", " ####", "    #", " ### "],
    "h": ["#    ", "#    ", "# ## ", "##  #", "#   #", "#   #", "#   #"],
    "i": ["  #  ", "     ", " ##  ", "  #  ", "  #  ", "  #  ", " ### "],
    "j": ["   # ", "     ", "  ## ", "   # ", "   # ", "#  # ", " ##  "],
    "k": ["#    ", "#    ", "#  # ", "# #  ", "##   ", "# #  ", "#  # "],
    "l": [" ##  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "m": ["     ", "     ", "## # ", "# # #", "# # #", "#   #", "#   #"],
    "n": ["     ", "     ", "# ## ", "##  #", "#   #", "#   #", "#   #"],
    "o": ["     ", "     ", " ### ", "#   #", "#   #", "#   #", " ### "],
    "p": ["     ", "     ", "#### ", "#   #", "#### ", "#    ", "#    "],
    "q": ["     ", "     ", " ## #", "#  ##", " ####", "    #", "    #"],
    "r": ["     ", "     ", "# ## ", "##  #", "#    ", "#    ", "#    "],
    "s": ["     ", "     ", " ### ", "#    ", " ### ", "    #", "#### "],
    "t": [" #   ", " #   ", "###  ", " #   ", " #   ", " #  #", "  ## "],
    "u": ["     ", "     ", "#   #", "#   #", "#   #", "#  ##", " ## #"],
    "v": ["     ", "     ", "#   #", "#   #", "#   #", " # # ", "  #  "],
    "w": ["     ", "     ", "#   #", "#   #", "# # #", "# # #", " # # "],
    "x": ["     ", "     ", "#   #", " # # ", "  #  ", " # # ", "#   #"],
    "y": ["     ", "     ", "#   #", "#   #", " ####", "    #", " ### "],
    "z": ["     ", "     ", "#####", "   # ", "  #  ", " #   ", "#####"],
    "{": ["   # ", "  #  ", "  #  ", " #   ", "  #  ", "  #  ", "   # "],
    "|": ["  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    "}": [" #   ", "  #  ", "  #  ", "   # ", "  #  ", "  #  ", " #   "],
    "~": ["     ", "     ", " #   ", "# # #", "   # ", "     ", "     "],
}

INK = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)


def image():
    rows = [[CLEAR] * WIDTH for _ in range(HEIGHT)]
    left = (CELL_W - 5 * SCALE) // 2
    top = (CELL_H - 7 * SCALE) // 2
    for char, glyph in FONT.items():
        assert len(glyph) == 7 and all(len(row) == 5 for row in glyph), char
        cell = ord(char) - FIRST
        for gy, row in enumerate(glyph):
            for gx, mark in enumerate(row):
                if mark != "#":
                    continue
                for dy in range(SCALE):
                    for dx in range(SCALE):
                        rows[top + gy * SCALE + dy][cell * CELL_W + left + gx * SCALE + dx] = INK
    assert all(pixel == CLEAR for pixel in rows[HEIGHT - 1])
    return rows


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png():
    raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in image())
    head = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0))
    body = chunk(b"IDAT", zlib.compress(raw, 9))
    end = chunk(b"IEND", b"")
    text = b"Comment\x00Kite statistics glyphs"
    pad = LENGTH - (len(head) + len(body) + len(end)) - 12 - len(text)
    if pad < 0:
        raise SystemExit("statistics PNG is over %d bytes" % LENGTH)
    return head + chunk(b"tEXt", text + b" " * pad) + body + end


def main():
    data = png()
    assert len(data) == LENGTH
    lines = []
    # 19 bytes a line: the packing clang-format gives the array.
    for i in range(0, len(data), 19):
        lines.append("    " + ", ".join("0x%02X" % b for b in data[i:i + 19]) + ",")
    with open(OUT, "w") as f:
        f.write("// Generated by tools/make_stats_glyphs.py: the glyph image of the statistics labels.\n")
        f.write("#include \"runtime/StatsGlyphs.h\"\n\n")
        f.write("namespace kite {\n\n")
        f.write("const unsigned char kt_fps_images_png[%d] = {\n" % LENGTH)
        f.write("\n".join(lines) + "\n};\n\n")
        f.write("unsigned int kt_fps_images_len()\n{\n    return sizeof(kt_fps_images_png);\n}\n\n")
        f.write("} // namespace kite\n")


if __name__ == "__main__":
    main()
