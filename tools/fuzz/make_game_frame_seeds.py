#!/usr/bin/env python3
"""Writes the seeds of the game_frame fuzz target into tools/fuzz/corpus/game_frame/: game streams
(u16 length with the header, u16 opcode, payload; little-endian), each led by one byte that picks
how the stream is cut into receives (0: all at once, n: n bytes at a time).
Run: python3 tools/fuzz/make_game_frame_seeds.py
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "game_frame")


def frame(opcode, payload, length=None):
    if length is None:
        length = len(payload) + 4
    return struct.pack("<HH", length & 0xFFFF, opcode & 0xFFFF) + payload


def compressed(opcode, payload):
    return frame(opcode | 0x8000, payload[:2] + zlib.compress(payload[2:]))


def bstr(text):
    return struct.pack("<H", len(text)) + text


SEEDS = {
    "one_frame": b"\x00" + frame(1, b"\x05abc"),
    "three_in_one": b"\x00" + frame(1, b"a") + frame(2, b"") + frame(3, b"\x02\x03\x00\x01"),
    "byte_by_byte": b"\x01" + frame(4, bstr(b"hello") + b"\x05" + bstr(b"x")),
    "header_split": b"\x02" + frame(6, b"\x07ab\x00cd"),
    "compressed": b"\x00" + compressed(5, b"\x0a\x0b" + b"z" * 3000),
    "compressed_short": b"\x00" + frame(0x8005, b"\x01\x02"),
    "large": b"\x00" + frame(7, bytes(range(256)) * 16),
    "length_three": b"\x00" + frame(1, b"ok") + frame(1, b"", length=3),
    "length_too_big": b"\x00" + frame(1, b"x" * 16, length=4109),
    "truncated": b"\x03" + frame(1, b"a" * 100)[:50],
    "bomb": b"\x00" + frame(0x8005, b"\x0a\x0b" + zlib.compress(b"\x00" * (2 << 20))),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
