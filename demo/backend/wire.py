"""The game's TCP framing and payload encoding.

A frame is u16 total length (header included), u16 opcode, payload; little-endian throughout.
On frames from the client, opcode bit 0x2000 says the payload is a zlib stream. On frames to
the client, bit 0x8000 says the payload is two plain bytes followed by a zlib stream.
"""

import struct
import zlib

HEADER_SIZE = 4
MAX_FRAME = 0xFFFF
# The most payload the client puts in one frame.
CLIENT_PAYLOAD_LIMIT = 4104
CLIENT_DEFLATED = 0x2000
SERVER_COMPRESSED = 0x8000


class FrameError(Exception):
    """The stream cannot be cut into frames any more."""


def encode_frame(opcode, payload=b"", length=None):
    """One frame. `length` overrides the length field (to send a lying header on purpose)."""
    if length is None:
        length = HEADER_SIZE + len(payload)
        if length > MAX_FRAME:
            raise ValueError("payload of %d bytes does not fit a frame" % len(payload))
    return struct.pack("<HH", length & 0xFFFF, opcode & 0xFFFF) + bytes(payload)


def compressed_reply(opcode, payload):
    """(opcode, payload) of a reply in the compressed form: two plain bytes, then zlib."""
    payload = bytes(payload)
    if len(payload) < 2:
        # Too short to carry the two plain bytes: the client takes it unchanged.
        return (opcode | SERVER_COMPRESSED) & 0xFFFF, payload
    return (opcode | SERVER_COMPRESSED) & 0xFFFF, payload[:2] + zlib.compress(payload[2:])


def expand_reply(opcode, payload):
    """The client's view of a reply: the inverse of compressed_reply."""
    if not opcode & SERVER_COMPRESSED:
        return opcode, bytes(payload)
    opcode &= ~SERVER_COMPRESSED & 0xFFFF
    if len(payload) < 3:
        return opcode, bytes(payload)
    return opcode, bytes(payload[:2]) + zlib.decompress(payload[2:])


def client_request(opcode, payload, deflate=False):
    """A frame as the client sends it (deflated when asked and the payload is not empty)."""
    if deflate:
        opcode |= CLIENT_DEFLATED
        if payload:
            payload = zlib.compress(payload)
    return encode_frame(opcode, payload)


def open_request(opcode, payload):
    """(opcode without the deflate bit, plain payload) of a frame from the client.

    Raises FrameError when a deflated payload does not inflate.
    """
    if opcode & CLIENT_DEFLATED and payload:
        try:
            payload = zlib.decompress(payload)
        except zlib.error as e:
            raise FrameError("deflated payload of opcode 0x%04x does not inflate: %s" % (opcode, e))
    return opcode & ~CLIENT_DEFLATED & 0xFFFF, bytes(payload)


class FrameDecoder:
    """Cuts a byte stream into frames, whatever the pieces it arrives in."""

    def __init__(self):
        self._buffer = bytearray()

    def feed(self, data):
        """Adds received bytes; returns the (opcode, payload) of every frame now complete."""
        self._buffer += data
        frames = []
        while len(self._buffer) >= HEADER_SIZE:
            length, opcode = struct.unpack_from("<HH", self._buffer)
            if length < HEADER_SIZE:
                raise FrameError("frame length %d is shorter than its header" % length)
            if len(self._buffer) < length:
                break
            frames.append((opcode, bytes(self._buffer[HEADER_SIZE:length])))
            del self._buffer[:length]
        return frames

    @property
    def buffered(self):
        return len(self._buffer)


class ShortMessage(Exception):
    """A payload ended before the value being read."""


class Reader:
    """Reads payload values in order (u8, u16, u32, BSTR...)."""

    def __init__(self, data):
        self._data = bytes(data)
        self._pos = 0

    def _take(self, n):
        if n < 0 or self._pos + n > len(self._data):
            raise ShortMessage("needs %d bytes at %d of %d" % (n, self._pos, len(self._data)))
        chunk = self._data[self._pos:self._pos + n]
        self._pos += n
        return chunk

    def u8(self):
        return self._take(1)[0]

    def u16(self):
        return struct.unpack("<H", self._take(2))[0]

    def u32(self):
        return struct.unpack("<I", self._take(4))[0]

    def i32(self):
        return struct.unpack("<i", self._take(4))[0]

    def bstr(self):
        return self._take(self.u16())

    def rest(self):
        return self._take(len(self._data) - self._pos)

    @property
    def remaining(self):
        return len(self._data) - self._pos


class Writer:
    """Builds a payload; every method returns the writer so calls chain."""

    def __init__(self):
        self._data = bytearray()

    def u8(self, value):
        self._data += struct.pack("<B", value & 0xFF)
        return self

    def u16(self, value):
        self._data += struct.pack("<H", value & 0xFFFF)
        return self

    def u32(self, value):
        self._data += struct.pack("<I", value & 0xFFFFFFFF)
        return self

    def i32(self, value):
        self._data += struct.pack("<i", value)
        return self

    def bstr(self, text):
        raw = text.encode("utf-8") if isinstance(text, str) else bytes(text)
        if len(raw) > 0xFFFF:
            raise ValueError("a BSTR holds at most 65535 bytes")
        self._data += struct.pack("<H", len(raw)) + raw
        return self

    def raw(self, data):
        self._data += data
        return self

    def bytes(self):
        return bytes(self._data)
