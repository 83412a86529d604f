#!/usr/bin/env python3
"""Writes the hand-made image test files into the folder given (tests/fixtures/images/).

tools/make_image_fixtures.sh runs this after ImageMagick has made the PNG files that the wrapper
files below wrap. Everything here is built byte by byte, so each value a test expects is known:

- TGA files ImageMagick does not write: an image ID with a top-left origin, a colour map in a
  true-colour file, run packets, 16-bit pixels;
- PVR version 2 and 3 files, PKM (ETC1), DDS (S3TC) and KTX (ATC) containers;
- a TIFF whose directory comes before its pixels, so a cut file still opens but cannot be read;
- a PNG inside gzip inside the "NSWF" wrapper (u32 offset and u32 length of a zlib stream, both
  little-endian, after the magic), a PNG inside a "KTZ!" buffer, and a WEBP header.
"""
import gzip
import os
import struct
import sys
import zlib


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def tga(image_type, width, height, depth, descriptor, pixels, image_id=b"", colour_map=None):
    # colour_map: (entry count, entry bits); the entries are filled with 0xEE.
    map_type, map_count, map_bits = (0, 0, 0) if colour_map is None else (1,) + colour_map
    header = struct.pack("<BBBHHBHHHHBB", len(image_id), map_type, image_type, 0, map_count, map_bits, 0, 0,
                         width, height, depth, descriptor)
    map_bytes = b"\xEE" * (map_count * ((map_bits + 7) // 8))
    return header + image_id + map_bytes + pixels


def make_tgas(out):
    # 2 x 2, 32 bits, stored top row first (descriptor bit 5), behind a 5-byte image ID.
    bgra = lambda r, g, b, a: bytes((b, g, r, a))
    top = bgra(1, 2, 3, 4) + bgra(5, 6, 7, 8)
    bottom = bgra(9, 10, 11, 12) + bgra(13, 14, 15, 16)
    write(out, "id-topleft-32.tga", tga(2, 2, 2, 32, 0x28, top + bottom, image_id=b"hello"))
    # 2 x 1, 24 bits, with a 3-entry colour map that a true-colour reader skips.
    write(out, "colormap-24.tga", tga(2, 2, 1, 24, 0, bytes((30, 20, 10, 60, 50, 40)), colour_map=(3, 24)))
    # 4 x 1 run-length: one run packet (0x83) of the pixel (10, 20, 30).
    write(out, "rle-run.tga", tga(10, 4, 1, 24, 0, b"\x83" + bytes((30, 20, 10))))
    # 3 x 2 run-length: a raw packet of 2 pixels, then a run of 4 across the row end.
    write(out, "rle-mixed.tga",
          tga(10, 3, 2, 24, 0, b"\x01" + bytes((3, 2, 1, 6, 5, 4)) + b"\x83" + bytes((9, 8, 7))))
    # 2 x 1, 16 bits (5-5-5-1), copied as stored.
    write(out, "type2-16.tga", tga(2, 2, 1, 16, 0, bytes((0x1F, 0x80, 0xE0, 0x03))))


def pvr2(width, height, pixel_type, payload):
    header = struct.pack("<IIIIIIIIIII", 52, height, width, 0, pixel_type, len(payload), 32, 0, 0, 0, 0)
    header += b"PVR!" + struct.pack("<I", 1)
    assert len(header) == 52
    return header + payload


def pvr3(width, height, pixel_format, levels, payload, flags=0, metadata=b""):
    header = struct.pack("<IIQIIIIIIIII", 0x03525650, flags, pixel_format, 0, 0, height, width, 1, 1, 1, levels,
                         len(metadata))
    assert len(header) == 52
    return header + metadata + payload


def pattern(n, seed):
    return bytes((i * 37 + seed) & 0xFF for i in range(n))


def make_pvrs(out):
    # 2 x 2 RGBA8888 with its 1 x 1 level.
    level0 = bytes((10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160))
    level1 = bytes((1, 2, 3, 4))
    write(out, "v2-rgba8888.pvr", pvr2(2, 2, 0x12, level0 + level1))
    # 8 x 8 PVRTC 4 bpp: four levels of 2 x 2 blocks (32 bytes) each.
    write(out, "v2-pvrtc4.pvr", pvr2(8, 8, 0x19, pattern(4 * 32, 5)))
    # 4 x 1 RGBA8888, three levels (16, 8 and 4 bytes), 8 bytes of metadata, no premultiplied flag.
    payload = bytes(range(1, 17)) + bytes(range(101, 109)) + bytes((201, 202, 203, 204))
    write(out, "v3-rgba8888.pvr", pvr3(4, 1, 0x0808080861626772, 3, payload, metadata=b"META\x00\x00\x00\x00"))
    # 64 x 64 PVRTC 4 bpp RGBA with all seven levels.
    sizes = [2048, 512, 128, 32, 32, 32, 32]
    write(out, "v3-pvrtc4-64.pvr", pvr3(64, 64, 3, 7, pattern(sum(sizes), 11)))
    # 8 x 8 ETC1 with its 4 x 4 level: four zero blocks, then one white block.
    white = b"\xFF\xFF\xFF\x00\x00\x00\x00\x00"
    write(out, "v3-etc1.pvr", pvr3(8, 8, 6, 2, bytes(32) + white))
    # 1 x 1 RGBA8888 that claims 20 levels and holds them.
    write(out, "v3-many-levels.pvr", pvr3(1, 1, 0x0808080861626772, 20, pattern(20 * 4, 3)))


def pkm(width, height, blocks):
    enc_w, enc_h = (width + 3) // 4 * 4, (height + 3) // 4 * 4
    return b"PKM 10" + struct.pack(">HHHHH", 0, enc_w, enc_h, width, height) + blocks


def make_pkms(out):
    white = b"\xFF\xFF\xFF\x00\x00\x00\x00\x00"
    # 8 x 4: a zero block (every pixel 2, 2, 2) on the left, a white block on the right.
    write(out, "etc1-8x4.pkm", pkm(8, 4, bytes(8) + white))
    # 6 x 6, stored as 8 x 8: four white blocks.
    write(out, "etc1-6x6.pkm", pkm(6, 6, white * 4))


def dds(width, height, mipmaps, fourcc, payload):
    header = bytearray(128)
    header[0:4] = b"DDS "
    struct.pack_into("<IIIIIII", header, 4, 124, 0x1007, height, width, 0, 0, mipmaps)
    struct.pack_into("<II", header, 76, 32, 4)
    header[84:88] = fourcc
    return bytes(header) + payload


def make_ddss(out):
    # 4 x 4 DXT1, mipmap count 0: colours 0xF800 and 0x001F, every index 2.
    write(out, "dxt1-4x4.dds", dds(4, 4, 0, b"DXT1", struct.pack("<HHI", 0xF800, 0x001F, 0xAAAAAAAA)))
    # 8 x 8 DXT5 with its 4 x 4 level. Level 0: opaque red (alpha index 0 picks alpha 0 = 255);
    # level 1: red with alpha index 1 (alpha 1 = 0) everywhere.
    opaque = bytes((255, 0)) + bytes(6) + struct.pack("<HHI", 0xF800, 0xF800, 0)
    clear = bytes((255, 0)) + (b"\x49\x92\x24" * 2) + struct.pack("<HHI", 0xF800, 0xF800, 0)
    write(out, "dxt5-8x8.dds", dds(8, 8, 2, b"DXT5", opaque * 4 + clear))


def ktx(internal_format, width, height, levels, key_values=b""):
    header = b"\xABKTX 11\xBB\r\n\x1A\n" + struct.pack("<IIIIIIIIIIIII", 0x04030201, 0, 1, 0, internal_format, 0,
                                                         width, height, 0, 0, 1, len(levels), len(key_values))
    assert len(header) == 64
    body = b"".join(struct.pack("<I", len(level)) + level for level in levels)
    return header + key_values + body


def make_ktxs(out):
    # 4 x 4 ATC RGB: colour 0 = 0x7C1F (method 0; both 5-bit ends full, green 4), every index 0.
    write(out, "atc-rgb-4x4.ktx", ktx(0x8C92, 4, 4, [struct.pack("<HHI", 0x7C1F, 0, 0)]))
    # 8 x 8 ATC interpolated alpha with its 4 x 4 level and 8 bytes of key-value data.
    block = bytes((255, 0)) + bytes(6) + struct.pack("<HHI", 0x7C1F, 0, 0)
    write(out, "atc-interp-8x8.ktx", ktx(0x87EE, 8, 8, [block * 4, block], key_values=b"kv\x00\x00data"))


def make_tiff(out):
    # 2 x 2 RGB, 8 bits, uncompressed, one strip at the end of the file.
    pixels = bytes((10, 20, 30, 200, 100, 50, 1, 2, 3, 4, 5, 6))
    entries = 10
    bits_offset = 8 + 2 + entries * 12 + 4
    strip_offset = bits_offset + 6
    ifd = [
        (256, 3, 1, 2), (257, 3, 1, 2), (258, 3, 3, bits_offset), (259, 3, 1, 1), (262, 3, 1, 2),
        (273, 4, 1, strip_offset), (277, 3, 1, 3), (278, 3, 1, 2), (279, 4, 1, len(pixels)), (284, 3, 1, 1),
    ]
    data = b"II" + struct.pack("<HI", 42, 8) + struct.pack("<H", entries)
    for tag, kind, count, value in ifd:
        value_bytes = struct.pack("<HH", value, 0) if kind == 3 and count == 1 else struct.pack("<I", value)
        data += struct.pack("<HHI", tag, kind, count) + value_bytes
    data += struct.pack("<I", 0) + struct.pack("<HHH", 8, 8, 8) + pixels
    assert len(data) == strip_offset + len(pixels)
    write(out, "strip-last.tif", data)


def make_wrappers(out):
    with open(os.path.join(out, "palette-trns.png"), "rb") as f:
        png = f.read()
    inner = gzip.compress(png, mtime=0)
    stream = zlib.compress(inner, 9)
    # Four unread bytes between the header and the stream.
    write(out, "nswf-gzip-png.bin", b"NSWF" + struct.pack("<II", 16, len(stream)) + b"\x00" * 4 + stream)
    with open(os.path.join(out, "grey-alpha.png"), "rb") as f:
        png = f.read()
    write(out, "ktz-png.bin", b"KTZ!" + struct.pack(">HHII", 0, 1, 0, len(png)) + zlib.compress(png, 9))
    write(out, "header.webp", b"RIFF" + struct.pack("<I", 12) + b"WEBPVP8L" + bytes(8))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                               "tests", "fixtures", "images")
    make_tgas(out)
    make_pvrs(out)
    make_pkms(out)
    make_ddss(out)
    make_ktxs(out)
    make_tiff(out)
    make_wrappers(out)


if __name__ == "__main__":
    main()
