#!/usr/bin/env python3
"""Writes the seed corpus of the UTF-8 module's fuzz target (Utf8PatternFuzz.cpp) to
tools/fuzz/corpus/utf8_pattern/. A seed is: operation byte, pattern length, pattern, subject.
The target skips patterns with more than 4 repetition suffixes and subjects over 64 bytes."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "utf8_pattern")

# (operation, pattern, subject); operation % 12 picks what runs, its high bits the extra arguments.
SEEDS = [
    (0x80, "l+", "héllo wörld"),
    (0x81, "(%w+)=(%w+)", "一=1, 二=2"),
    (0x62, "^%s*(.-)%s*$", "\u3000 trim \u3000"),
    (0x03, "()(.)", "aé一😀"),
    (0x04, "(%a)(%d)", "a1 b2 ٣٤"),
    (0x05, "%f[%w]%w+", "東京 tokyo"),
    (0x06, "%1%%%0", "xyz"),
    (0x07, "é", "héé".encode() + b"\xa9"),
    (0x08, "", "%x{41}%65%u{263A}%{4"),
    (0x09, "", "aé一😀".encode() + b"\xff"),
    (0x0A, "ABC", "abc ΣΑΣ ǆ \u0300 \u4e00"),
    (0x0B, "%b「」", "x「a「b」c」y"),
    (0x80, "[^А-Я ]+", "ДОМ дом"),
    (0x81, "[%d一-龥]+", "x一二三456y"),
    (0x82, b"(.*)\xa9", "é".encode() + b"\xa9\xa9y"),
    (0x83, "x*", "é"),
    (0x80, "a?" * 4 + "b", "aaaa"),
    (0x82, "(" * 33, "x"),
    (0x80, "%", "x"),
    (0x80, "[a", "x"),
    (0x80, "%b(", "x"),
    (0x80, "%fx", "x"),
    (0x82, "(x)%2", "xx"),
    (0x0B, b"\xe4\xb8", b"\xe4\xb8\xe4\xb8\x80"),
    (0x09, "", b"\xf8\x88\x80\x80\x80\xfd\xbf\xbf\xbf\xbf\xbf\xfe\x83"),
]


def encode(text):
    """Text as UTF-8; bytes (malformed sequences) as they are."""
    return text.encode("utf-8") if isinstance(text, str) else text


def main():
    os.makedirs(OUT, exist_ok=True)
    for index, (op, pattern, subject) in enumerate(SEEDS):
        p, s = encode(pattern), encode(subject)
        with open(os.path.join(OUT, "seed_%02d" % index), "wb") as f:
            f.write(bytes([op, len(p)]) + p + s)


if __name__ == "__main__":
    main()
