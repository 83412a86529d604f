"""Shared by the scripts that build an image into the engine as a C++ byte array: a PNG of RGBA
pixels padded with a tEXt chunk to an exact length, and the array's lines."""
import struct
import zlib


def _chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def padded_png(width, height, rows, length, comment):
    """An 8-bit RGBA PNG of `rows` (each a sequence of (r, g, b, a)) padded to `length` bytes;
    the tEXt chunk "Comment" holds `comment` (bytes) and the padding."""
    raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in rows)
    head = b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    body = _chunk(b"IDAT", zlib.compress(raw, 9))
    end = _chunk(b"IEND", b"")
    text = b"Comment\x00" + comment
    pad = length - (len(head) + len(body) + len(end)) - 12 - len(text)
    if pad < 0:
        raise SystemExit("%s PNG is over %d bytes" % (comment.decode(), length))
    data = head + _chunk(b"tEXt", text + b" " * pad) + body + end
    assert len(data) == length
    return data


def array_lines(data, per_line=19):
    """The array's initialiser lines; 19 bytes a line is the packing clang-format gives them."""
    return ["    " + ", ".join("0x%02X" % b for b in data[i:i + per_line]) + "," for i in range(0, len(data), per_line)]
