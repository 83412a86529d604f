"""WebSocket echo (server side of the opening handshake and framing).

Every text or binary message comes back whole, as one message of the same kind; with ?frag=N
in the request's path it comes back in frames of at most N payload bytes, and with
?frag=N&emptyfin those frames are followed by an empty final frame (as servers that send a
message from an iterable do). Pings get pongs; a close is journalled with its code
("close frame"), answered with the same code and ends the session; with ?noclose it is
journalled and left unanswered (a peer that never finishes the closing handshake).
"""

import base64
import hashlib
import socket
import struct
import time

GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"
CONTINUATION, TEXT, BINARY, CLOSE, PING, PONG = 0x0, 0x1, 0x2, 0x8, 0x9, 0xA
MESSAGE_LIMIT = 16 * 1024 * 1024
IDLE_SECONDS = 120

PROTOCOL_ERROR, GOING_AWAY, BAD_DATA, TOO_BIG = 1002, 1001, 1007, 1009


def accept_key(key):
    return base64.b64encode(hashlib.sha1((key + GUID).encode("ascii")).digest()).decode("ascii")


def valid_key(key):
    try:
        return len(base64.b64decode(key.encode("ascii"), validate=True)) == 16
    except (ValueError, UnicodeEncodeError):
        return False


def encode(opcode, payload=b"", fin=True, mask=None):
    """One frame; masked with the 4-byte `mask` when given (as a client sends)."""
    payload = bytes(payload)
    first = (0x80 if fin else 0) | opcode
    n = len(payload)
    mask_bit = 0x80 if mask is not None else 0
    if n < 126:
        header = struct.pack("!BB", first, mask_bit | n)
    elif n < 65536:
        header = struct.pack("!BBH", first, mask_bit | 126, n)
    else:
        header = struct.pack("!BBQ", first, mask_bit | 127, n)
    if mask is None:
        return header + payload
    return header + bytes(mask) + _unmask(payload, mask)


def _unmask(payload, mask):
    if not payload:
        return b""
    key = (bytes(mask) * (len(payload) // 4 + 1))[:len(payload)]
    return (int.from_bytes(payload, "big") ^ int.from_bytes(key, "big")).to_bytes(len(payload), "big")


class ProtocolError(Exception):
    def __init__(self, code, text):
        super().__init__(text)
        self.code = code


class FrameParser:
    """Cuts received bytes into frames: (fin, opcode, payload, masked), payload unmasked."""

    def __init__(self, limit=MESSAGE_LIMIT):
        self._buffer = bytearray()
        self._limit = limit

    def feed(self, data):
        self._buffer += data
        frames = []
        while True:
            frame = self._next()
            if frame is None:
                return frames
            frames.append(frame)

    def _next(self):
        b = self._buffer
        if len(b) < 2:
            return None
        fin, rsv, opcode = b[0] & 0x80, b[0] & 0x70, b[0] & 0x0F
        masked, n = b[1] & 0x80, b[1] & 0x7F
        if rsv:
            raise ProtocolError(PROTOCOL_ERROR, "reserved bits set without an extension")
        at = 2
        if n == 126:
            if len(b) < 4:
                return None
            n = struct.unpack_from("!H", b, 2)[0]
            at = 4
        elif n == 127:
            if len(b) < 10:
                return None
            n = struct.unpack_from("!Q", b, 2)[0]
            at = 10
        if opcode >= 0x8 and (n > 125 or not fin):
            raise ProtocolError(PROTOCOL_ERROR, "control frames are short and never fragmented")
        if n > self._limit:
            raise ProtocolError(TOO_BIG, "frame of %d bytes" % n)
        mask = None
        if masked:
            if len(b) < at + 4:
                return None
            mask = bytes(b[at:at + 4])
            at += 4
        if len(b) < at + n:
            return None
        payload = bytes(b[at:at + n])
        del b[:at + n]
        if mask is not None:
            payload = _unmask(payload, mask)
        return bool(fin), opcode, payload, bool(masked)


class Assembler:
    """Joins data frames into messages and checks the order of frames from a client."""

    def __init__(self, limit=MESSAGE_LIMIT):
        self._kind = None
        self._parts = []
        self._size = 0
        self._limit = limit

    def add(self, fin, opcode, payload, masked):
        """Returns (kind, payload) of a finished message, ('control', (opcode, payload)) or None."""
        if not masked:
            raise ProtocolError(PROTOCOL_ERROR, "frames from a client are masked")
        if opcode >= 0x8:
            if opcode not in (CLOSE, PING, PONG):
                raise ProtocolError(PROTOCOL_ERROR, "unknown control opcode %d" % opcode)
            return "control", (opcode, payload)
        if opcode == CONTINUATION:
            if self._kind is None:
                raise ProtocolError(PROTOCOL_ERROR, "continuation without a message")
        elif opcode in (TEXT, BINARY):
            if self._kind is not None:
                raise ProtocolError(PROTOCOL_ERROR, "new message before the last one ended")
            self._kind = opcode
        else:
            raise ProtocolError(PROTOCOL_ERROR, "unknown data opcode %d" % opcode)
        self._size += len(payload)
        if self._size > self._limit:
            raise ProtocolError(TOO_BIG, "message over %d bytes" % self._limit)
        self._parts.append(payload)
        if not fin:
            return None
        kind, data = self._kind, b"".join(self._parts)
        self._kind, self._parts, self._size = None, [], 0
        if kind == TEXT:
            try:
                data.decode("utf-8")
            except UnicodeDecodeError:
                raise ProtocolError(BAD_DATA, "text message is not UTF-8")
        return kind, data


def fragments(kind, data, size, empty_final=False):
    """The frames of one message from the server, `size` payload bytes each (0: one frame); with
    `empty_final` the last piece is not final and an empty final frame follows it."""
    if size <= 0 or (len(data) <= size and not empty_final):
        return [encode(kind, data)]
    pieces = [data[i:i + size] for i in range(0, len(data), size)] or [b""]
    if empty_final:
        pieces.append(b"")
    frames = []
    for i, piece in enumerate(pieces):
        frames.append(encode(kind if i == 0 else CONTINUATION, piece, fin=(i == len(pieces) - 1)))
    return frames


def close_payload(code):
    return struct.pack("!H", code)


class EchoSession:
    def __init__(self, sock, fragment_size, stop_event, journal, number, empty_final=False, answer_close=True):
        self.sock = sock
        self.answer_close = answer_close
        self.fragment_size = fragment_size
        self.empty_final = empty_final
        self.stop_event = stop_event
        self.journal = journal
        self.number = number

    def _send(self, data):
        self.sock.sendall(data)

    def run(self):
        self.journal.record("ws", event="open", conn=self.number)
        parser, assembler = FrameParser(), Assembler()
        self.sock.settimeout(0.25)
        last_input = time.monotonic()
        reason = "stopped"
        try:
            while True:
                if self.stop_event.is_set():
                    self._send(encode(CLOSE, close_payload(GOING_AWAY)))
                    break
                if time.monotonic() - last_input > IDLE_SECONDS:
                    self._send(encode(CLOSE, close_payload(GOING_AWAY)))
                    reason = "idle"
                    break
                try:
                    data = self.sock.recv(65536)
                except socket.timeout:
                    continue
                if not data:
                    reason = "peer closed"
                    break
                last_input = time.monotonic()
                try:
                    done = self._serve(parser, assembler, data)
                except ProtocolError as e:
                    self.journal.record("ws", event="protocol error", conn=self.number, code=e.code, error=str(e))
                    self._send(encode(CLOSE, close_payload(e.code)))
                    reason = "protocol error"
                    break
                if done:
                    reason = "closed"
                    break
        except OSError as e:
            reason = "error: %s" % e
        finally:
            self.journal.record("ws", event="close", conn=self.number, reason=reason)

    def _serve(self, parser, assembler, data):
        for frame in parser.feed(data):
            result = assembler.add(*frame)
            if result is None:
                continue
            kind, body = result
            if kind == "control":
                opcode, payload = body
                if opcode == PING:
                    self._send(encode(PONG, payload))
                elif opcode == CLOSE:
                    if len(payload) == 1:
                        raise ProtocolError(PROTOCOL_ERROR, "close payload of one byte")
                    code = struct.unpack("!H", payload[:2])[0] if payload else None
                    self.journal.record("ws", event="close frame", conn=self.number, code=code)
                    if not self.answer_close:
                        continue
                    self._send(encode(CLOSE, payload[:2]))
                    return True
                continue
            self.journal.record("ws", event="message", conn=self.number, kind="text" if kind == TEXT else "binary",
                                size=len(body))
            self._send(b"".join(fragments(kind, body, self.fragment_size, self.empty_final)))
        return False
