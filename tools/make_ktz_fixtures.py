#!/usr/bin/env python3
"""Writes the KTZ test buffers to tests/fixtures/ktz/.

Layout of a KTZ buffer: a 16-byte big-endian header ("KTZ!" or "KTZp", u16 compression type,
u16 version, 4 reserved bytes, u32 uncompressed length) followed by a zlib stream. In "KTZp"
buffers everything from offset 12 on is scrambled: read as little-endian 32-bit words, the
first 512 words and then every 64th word are XORed with consecutive words of a key stream
(1,024 zero words encrypted with XXTEA under the 128-bit key), the key index wrapping at 1,024.

Run from anywhere: python3 tools/make_ktz_fixtures.py
"""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "ktz")
MASK = 0xFFFFFFFF
ZERO_KEY = (0, 0, 0, 0)
# A key of our own for the test that sets one; nothing real uses it.
TEST_KEY = (0x0BADF00D, 0x12345678, 0x9ABCDEF0, 0xCAFEBABE)


def xxtea_encrypt(v, key):
    n = len(v)
    rounds = 6 + 52 // n
    total = 0
    z = v[n - 1]
    for _ in range(rounds):
        total = (total + 0x9E3779B9) & MASK
        e = (total >> 2) & 3
        for p in range(n):
            y = v[(p + 1) % n]
            mx = ((((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((total ^ y) + (key[(p & 3) ^ e] ^ z))) & MASK
            v[p] = (v[p] + mx) & MASK
            z = v[p]
    return v


def key_stream(key):
    return xxtea_encrypt([0] * 1024, key)


def scramble(buf, key):
    """XORs the scrambled words in place; applying it twice gives the input back."""
    ks = key_stream(key)
    words = (len(buf) - 12) // 4
    indices = list(range(min(words, 512))) + list(range(512, words, 64))
    for k, w in enumerate(indices):
        off = 12 + 4 * w
        (v,) = struct.unpack_from("<I", buf, off)
        struct.pack_into("<I", buf, off, v ^ ks[k % 1024])
    return buf


def header(sig, ctype, version, length):
    return sig + struct.pack(">HH4sI", ctype, version, b"\0\0\0\0", length)


def text_payload():
    lines = [("line %04d: the quick brown fox jumps over the lazy dog\n" % i) for i in range(120)]
    return "".join(lines).encode()


def pattern_payload(size):
    # Same rule as the C++ test: byte i = (i * 31 + (i >> 8)) & 0xFF.
    return bytes(((i * 31 + (i >> 8)) & 0xFF) for i in range(size))


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    text = text_payload()
    z = zlib.compress(text, 9)
    write("text.payload", text)

    write("plain-v0.ktz", header(b"KTZ!", 0, 0, len(text)) + z)
    write("plain-v2.ktz", header(b"KTZ!", 0, 2, len(text)) + z)
    write("plain-v3.ktz", header(b"KTZ!", 0, 3, len(text)) + z)
    write("plain-type1.ktz", header(b"KTZ!", 1, 0, len(text)) + z)
    # The header claims more than the stream holds, or less.
    write("length-too-large.ktz", header(b"KTZ!", 0, 0, len(text) + 100) + z)
    write("length-too-small.ktz", header(b"KTZ!", 0, 0, len(text) - 100) + z)
    write("length-huge.ktz", header(b"KTZ!", 0, 0, 0xFFFFFFFF) + z)
    write("truncated.ktz", header(b"KTZ!", 0, 0, len(text)) + z[: len(z) // 2])

    # Stored (level 0) so that the body is long enough for the key index to wrap: the
    # 1,024th key word is used at body word 512 + 511 * 64 = 33,216. 140,001 payload bytes
    # also leave a tail that is not a whole word.
    big = pattern_payload(140001)
    body = zlib.compress(big, 0)
    assert (len(body) + 4) // 4 > 512 + 512 * 64 and (len(body) + 4) % 4 != 0
    write("scrambled.ktz", bytes(scramble(bytearray(header(b"KTZp", 0, 0, len(big)) + body), ZERO_KEY)))
    write("scrambled-v1.ktz", bytes(scramble(bytearray(header(b"KTZp", 0, 1, len(text)) + z), ZERO_KEY)))
    write("scrambled-key.ktz", bytes(scramble(bytearray(header(b"KTZp", 0, 0, len(text)) + z), TEST_KEY)))

    # A bare 16-byte header: only the length word is scrambled.
    bare = header(b"KTZp", 0, 0, 0x01020304)
    write("scrambled-16.descrambled", bare)
    write("scrambled-16.ktz", bytes(scramble(bytearray(bare), ZERO_KEY)))


if __name__ == "__main__":
    main()
