#!/usr/bin/env python3
"""Writes the script-loading test files to tests/fixtures/lua/.

This is a separate implementation of the script cipher (the corrected block TEA cipher,
"XXTEA": 32-bit little-endian words, delta 0x9E3779B9, 6 + 52/n rounds, 16-byte key read as
four little-endian words, shorter keys zero-padded, longer ones cut) so that the engine's
decryption is checked against answers it did not compute itself.

An encrypted script is the sign followed by the cipher text of: the script bytes zero-padded
to a whole word, then one word holding the script's length. A script container is "NSWF",
a little-endian u32 offset and u32 length of a zlib (or gzip) stream, then the stream.

Files:
  xxtea_vectors.txt       one vector per line: key hex, plain hex, cipher hex ("-" for empty)
  xxtea_bad_lengths.txt   key hex and cipher hex of payloads whose length word does not fit
                          their size (one byte too long, one word too short, far too long)
  signed_return42.luac    "OIUHP" + "return 42" under the default key "Qp8vNw"
  signed_wrongkey.luac    the same script under another key
  signed_truncated.luac   signed_return42.luac without its last 3 bytes
  signed_sign_only.luac   the sign and nothing after it
  signed_one_word.luac    the sign and a single cipher word
  container_zlib.luac     "return 7" in a zlib stream right after the header
  container_gzip.luac     the same in a gzip stream
  container_gap.luac      the zlib stream 8 bytes after the header (offset 20)
  container_past_end.luac a length that runs past the end of the file
  container_short.luac    "NSWF" and 4 more bytes: no whole header
  container_bad_stream.luac  bytes that are no zlib stream
  container_cut_stream.luac  a zlib stream cut in the middle (header agrees with the cut)
  signed_bytecode.luac    the sign and the cipher of bytes that start as LuaJIT bytecode
                          ("\x1bLJ"); refused outside trusted folders before the VM sees them
  container_bytecode.luac the same bytes in a zlib container

Run from anywhere: python3 tools/make_lua_fixtures.py
"""
import gzip
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "lua")
MASK = 0xFFFFFFFF
DELTA = 0x9E3779B9
SIGN = b"OIUHP"
DEFAULT_KEY = b"Qp8vNw"


def key_words(key):
    key = (key + b"\0" * 16)[:16]
    return struct.unpack("<4I", key)


def mx(total, y, z, p, e, k):
    return ((((z >> 5) ^ ((y << 2) & MASK)) + ((y >> 3) ^ ((z << 4) & MASK))) & MASK) ^ (
        ((total ^ y) + (k[(p & 3) ^ e] ^ z)) & MASK
    )


def encrypt_words(v, k):
    n = len(v)
    if n < 2:
        return v
    rounds = 6 + 52 // n
    total = 0
    z = v[n - 1]
    while rounds:
        total = (total + DELTA) & MASK
        e = (total >> 2) & 3
        for p in range(n - 1):
            y = v[p + 1]
            v[p] = (v[p] + mx(total, y, z, p, e, k)) & MASK
            z = v[p]
        y = v[0]
        v[n - 1] = (v[n - 1] + mx(total, y, z, n - 1, e, k)) & MASK
        z = v[n - 1]
        rounds -= 1
    return v


def decrypt_words(v, k):
    n = len(v)
    if n < 2:
        return v
    rounds = 6 + 52 // n
    total = (rounds * DELTA) & MASK
    y = v[0]
    while rounds:
        e = (total >> 2) & 3
        for p in range(n - 1, 0, -1):
            z = v[p - 1]
            v[p] = (v[p] - mx(total, y, z, p, e, k)) & MASK
            y = v[p]
        z = v[n - 1]
        v[0] = (v[0] - mx(total, y, z, 0, e, k)) & MASK
        y = v[0]
        total = (total - DELTA) & MASK
        rounds -= 1
    return v


def to_words(data):
    data = data + b"\0" * (-len(data) % 4)
    return list(struct.unpack("<%dI" % (len(data) // 4), data))


def from_words(words):
    return struct.pack("<%dI" % len(words), *words)


def encrypt_script(script, key):
    words = to_words(script) + [len(script)]
    return from_words(encrypt_words(words, key_words(key)))


def decrypt_script(cipher, key):
    """Returns the script, or None when the length word does not fit (as the engine must)."""
    words = to_words(cipher)
    n = len(words)
    if n < 2:
        return None
    words = decrypt_words(words, key_words(key))
    m = words[-1]
    if not (4 * n - 7 <= m <= 4 * n - 4):
        return None
    return from_words(words)[:m]


def container(stream, gap=b""):
    offset = 12 + len(gap)
    return b"NSWF" + struct.pack("<II", offset, len(stream)) + gap + stream


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)

    plains = [
        b"r",
        b"ret",
        b"retu",
        b"retur",
        b"return 1234",
        b"return 42",
        bytes(range(256)),
        b"-- padding check\n" * 7,
    ]
    keys = [DEFAULT_KEY, b"0123456789abcdef", b"0123456789abcdefTAIL", b""]
    lines = []
    for key in keys:
        for plain in plains:
            cipher = encrypt_script(plain, key)
            assert decrypt_script(cipher, key) == plain
            lines.append("%s %s %s" % (key.hex() or "-", plain.hex(), cipher.hex()))
    # Only the first 16 key bytes count.
    assert encrypt_script(b"return 42", b"0123456789abcdefTAIL") == encrypt_script(b"return 42", b"0123456789abcdef")
    write("xxtea_vectors.txt", ("\n".join(lines) + "\n").encode())

    bad = []
    script = b"return 1234"  # 11 bytes in 3 words; with the length word n = 4, so 9 <= m <= 12
    for claimed in (13, 8, 1 << 20):
        words = to_words(script) + [claimed]
        cipher = from_words(encrypt_words(words, key_words(DEFAULT_KEY)))
        assert decrypt_script(cipher, DEFAULT_KEY) is None
        bad.append("%s %s" % (DEFAULT_KEY.hex(), cipher.hex()))
    write("xxtea_bad_lengths.txt", ("\n".join(bad) + "\n").encode())

    signed = SIGN + encrypt_script(b"return 42", DEFAULT_KEY)
    write("signed_return42.luac", signed)
    wrong = SIGN + encrypt_script(b"return 42", b"wrongkey")
    assert decrypt_script(wrong[len(SIGN):], DEFAULT_KEY) is None
    write("signed_wrongkey.luac", wrong)
    truncated = signed[:-3]
    assert decrypt_script(truncated[len(SIGN):], DEFAULT_KEY) is None
    write("signed_truncated.luac", truncated)
    write("signed_sign_only.luac", SIGN)
    write("signed_one_word.luac", SIGN + struct.pack("<I", 0))

    script = b"return 7"
    write("container_zlib.luac", container(zlib.compress(script)))
    write("container_gzip.luac", container(gzip.compress(script, mtime=0)))
    write("container_gap.luac", container(zlib.compress(script), gap=b"\xAA" * 8))
    good = container(zlib.compress(script))
    write("container_past_end.luac", good[:8] + struct.pack("<I", len(good)) + good[12:])
    write("container_short.luac", b"NSWF\x0c\x00\x00\x00")
    write("container_bad_stream.luac", container(b"this is no zlib stream"))
    long_script = b"return " + b" + ".join(b"%d" % i for i in range(400))
    cut = zlib.compress(long_script)[:40]
    write("container_cut_stream.luac", container(cut))

    # Not valid bytecode past its header: only the refusal is tested with these.
    bytecode_head = b"\x1bLJ\x02\x00" + b"\xff" * 11
    write("signed_bytecode.luac", SIGN + encrypt_script(bytecode_head, DEFAULT_KEY))
    write("container_bytecode.luac", container(zlib.compress(bytecode_head)))


if __name__ == "__main__":
    main()
