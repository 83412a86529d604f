#!/usr/bin/env python3
"""Writes bench/bundle/res/square.png, the one texture of the benchmark bundle: 32 x 32 RGBA, opaque,
red rising from left to right over green 200 and blue 100 (the texture the frame benchmarks make in code).

Run from anywhere: python3 tools/make_bench_bundle.py
"""
import os
import struct
import zlib

SIDE = 32
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench", "bundle", "res", "square.png")


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    rows = b"".join(b"\x00" + b"".join(bytes((x * 8, 200, 100, 255)) for x in range(SIDE)) for _ in range(SIDE))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIDE, SIDE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    with open(OUT, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
