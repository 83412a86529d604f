#!/usr/bin/env python3
"""Writes the seeds of the game_bytes fuzz target into corpus/game_bytes/.

An input is one byte n, n bytes of a read program (see GameBytesFuzz.cpp), then the block."""

import os

HERE = os.path.dirname(os.path.abspath(__file__))


def put(name, program, block):
    folder = os.path.join(HERE, "corpus", "game_bytes")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(bytes([len(program)]) + bytes(program) + block)


def main():
    put("fixed_reads", [1, 0, 2, 10, 11], bytes(range(1, 16)))
    put("texts", [3, 3, 4, 2, 8], b"ab\0cd\0efgh")
    put("nested", [0, 6, 3, 1, 7, 0, 5, 0xFE, 0], b"\1\2\3\4\5\6")
    put("counted_past_end", [4, 100, 5, 0x80, 5, 3], b"short")
    put("text_copy", [9, 4, 3, 3, 7, 3], b"xy\0z")
    put("email", [], b"write to ann@example.uk today")
    put("email_bytes", [], b"\xff\xfe\xc3a@x.uk\x80")


if __name__ == "__main__":
    main()
