#!/usr/bin/env python3
"""Writes the zip test archives to tests/fixtures/zip/.

archive.zip is made by the `zip` tool: hello.txt stored, dir/data.bin deflated, empty.txt
empty. The damaged copies are derived from it byte by byte:
  short.zip      hello.txt claims 8 more bytes than it holds (local and central headers agree)
  crc.zip        one byte of hello.txt's stored data flipped, so its CRC no longer matches
  huge.zip       dir/data.bin claims 4 GiB - 16 uncompressed bytes (both headers)
  truncated.zip  the first half of archive.zip, without its central directory

Run from anywhere: python3 tools/make_zip_fixtures.py
"""
import os
import struct
import subprocess
import tempfile
import zipfile

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "zip")

HELLO = b"Hello, zip!\n"
# 4 KiB that deflate well but are not all alike.
DATA = bytes((i * 7 + i // 64) & 0xFF for i in range(4096))

LOCAL_SIG = b"PK\x03\x04"
CENTRAL_SIG = b"PK\x01\x02"


def make_archive(path):
    with tempfile.TemporaryDirectory() as work:
        os.makedirs(os.path.join(work, "dir"))
        for name, content in (("hello.txt", HELLO), ("dir/data.bin", DATA), ("empty.txt", b"")):
            full = os.path.join(work, name)
            with open(full, "wb") as f:
                f.write(content)
            os.utime(full, (1577934245, 1577934245))
        env = dict(os.environ, TZ="UTC")
        subprocess.run(["zip", "-q", "-X", "-0", path, "hello.txt"], cwd=work, check=True, env=env)
        subprocess.run(["zip", "-q", "-X", "-9", path, "dir/data.bin", "empty.txt"], cwd=work, check=True, env=env)


def headers(blob, name):
    """Offsets of the local and the central header of an entry."""
    with zipfile.ZipFile(os.path.join(OUT, "archive.zip")) as z:
        local = z.getinfo(name).header_offset
    pos = blob.find(CENTRAL_SIG)
    while pos >= 0:
        name_len = struct.unpack_from("<H", blob, pos + 28)[0]
        if blob[pos + 46:pos + 46 + name_len] == name.encode():
            return local, pos
        pos = blob.find(CENTRAL_SIG, pos + 4)
    raise SystemExit("no central header for " + name)


def set_uncompressed_size(blob, name, size):
    local, central = headers(blob, name)
    struct.pack_into("<I", blob, local + 22, size)
    struct.pack_into("<I", blob, central + 24, size)


def main():
    os.makedirs(OUT, exist_ok=True)
    archive = os.path.join(OUT, "archive.zip")
    if os.path.exists(archive):
        os.remove(archive)
    make_archive(archive)
    original = open(archive, "rb").read()

    with zipfile.ZipFile(archive) as z:
        assert z.getinfo("hello.txt").compress_type == zipfile.ZIP_STORED
        assert z.getinfo("dir/data.bin").compress_type == zipfile.ZIP_DEFLATED
        assert z.read("dir/data.bin") == DATA

    blob = bytearray(original)
    set_uncompressed_size(blob, "hello.txt", len(HELLO) + 8)
    open(os.path.join(OUT, "short.zip"), "wb").write(blob)

    blob = bytearray(original)
    local, _ = headers(blob, "hello.txt")
    name_len, extra_len = struct.unpack_from("<HH", blob, local + 26)
    blob[local + 30 + name_len + extra_len] ^= 0x20
    open(os.path.join(OUT, "crc.zip"), "wb").write(blob)

    blob = bytearray(original)
    set_uncompressed_size(blob, "dir/data.bin", 0xFFFFFFF0)
    open(os.path.join(OUT, "huge.zip"), "wb").write(blob)

    open(os.path.join(OUT, "truncated.zip"), "wb").write(original[: len(original) // 2])


if __name__ == "__main__":
    main()
