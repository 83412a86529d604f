import socket
import ssl
import struct
import time
import unittest

from demo.backend import websocket as ws
from demo.backend.tests.support import RunningBackend

RFC_KEY = "dGhlIHNhbXBsZSBub25jZQ=="
MASK = b"\x01\x02\x03\x04"


class CodecTest(unittest.TestCase):
    def test_the_accept_key_of_the_standard_example(self):
        self.assertEqual(ws.accept_key(RFC_KEY), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=")
        self.assertTrue(ws.valid_key(RFC_KEY))
        for key in ("", "abc", "dGhlIHNhbXBsZSBub25jZQ", "not base64 at all!!!!!!"):
            self.assertFalse(ws.valid_key(key), key)

    def test_frames_round_trip_at_each_length_form(self):
        for n in (0, 1, 125, 126, 65535, 65536):
            for mask in (None, MASK):
                with self.subTest(n=n, masked=mask is not None):
                    payload = bytes(i & 0xFF for i in range(n))
                    frame = ws.encode(ws.BINARY, payload, fin=False, mask=mask)
                    parser = ws.FrameParser()
                    got = []
                    for i in range(0, len(frame), 7):
                        got += parser.feed(frame[i:i + 7])
                    self.assertEqual(got, [(False, ws.BINARY, payload, mask is not None)])

    def test_length_forms_on_the_wire(self):
        self.assertEqual(ws.encode(ws.TEXT, b"hi")[:2], b"\x81\x02")
        self.assertEqual(ws.encode(ws.TEXT, bytes(126))[:4], b"\x81\x7e\x00\x7e")
        self.assertEqual(ws.encode(ws.TEXT, bytes(65536))[:10], b"\x81\x7f" + struct.pack("!Q", 65536))
        self.assertEqual(ws.encode(ws.TEXT, b"abcd", mask=MASK)[2:], MASK + b"\x60\x60\x60\x60")

    def test_messages_are_joined_and_checked(self):
        a = ws.Assembler()
        self.assertIsNone(a.add(False, ws.TEXT, b"he", True))
        self.assertEqual(a.add(True, ws.PING, b"p", True), ("control", (ws.PING, b"p")))
        self.assertIsNone(a.add(False, ws.CONTINUATION, b"ll", True))
        self.assertEqual(a.add(True, ws.CONTINUATION, b"o", True), (ws.TEXT, b"hello"))
        self.assertEqual(a.add(True, ws.BINARY, b"\xff", True), (ws.BINARY, b"\xff"))

    def test_protocol_faults_name_their_close_code(self):
        cases = [
            ("unmasked", [(True, ws.TEXT, b"x", False)], ws.PROTOCOL_ERROR),
            ("lone continuation", [(True, ws.CONTINUATION, b"x", True)], ws.PROTOCOL_ERROR),
            ("interleaved message", [(False, ws.TEXT, b"x", True), (True, ws.BINARY, b"y", True)],
             ws.PROTOCOL_ERROR),
            ("unknown opcode", [(True, 0x3, b"", True)], ws.PROTOCOL_ERROR),
            ("bad UTF-8", [(True, ws.TEXT, b"\xc3\x28", True)], ws.BAD_DATA),
        ]
        for name, frames, code in cases:
            with self.subTest(name):
                a = ws.Assembler()
                with self.assertRaises(ws.ProtocolError) as caught:
                    for frame in frames:
                        a.add(*frame)
                self.assertEqual(caught.exception.code, code)
        with self.assertRaises(ws.ProtocolError) as caught:
            ws.Assembler(limit=4).add(True, ws.BINARY, b"12345", True)
        self.assertEqual(caught.exception.code, ws.TOO_BIG)

    def test_framing_faults(self):
        cases = [
            ("reserved bits", b"\xc1\x80" + MASK, ws.PROTOCOL_ERROR),
            ("long control frame", ws.encode(ws.PING, bytes(126), mask=MASK), ws.PROTOCOL_ERROR),
            ("fragmented control frame", ws.encode(ws.PING, b"", fin=False, mask=MASK), ws.PROTOCOL_ERROR),
        ]
        for name, data, code in cases:
            with self.subTest(name):
                with self.assertRaises(ws.ProtocolError) as caught:
                    ws.FrameParser().feed(data)
                self.assertEqual(caught.exception.code, code)
        with self.assertRaises(ws.ProtocolError) as caught:
            ws.FrameParser(limit=10).feed(b"\x82\xfe\x00\x0b")  # announces 11 bytes
        self.assertEqual(caught.exception.code, ws.TOO_BIG)

    def test_fragments_of_a_server_message(self):
        frames = ws.fragments(ws.TEXT, b"abcdefg", 3)
        self.assertEqual(frames, [ws.encode(ws.TEXT, b"abc", fin=False), ws.encode(ws.CONTINUATION, b"def", fin=False),
                                  ws.encode(ws.CONTINUATION, b"g")])
        self.assertEqual(ws.fragments(ws.BINARY, b"abc", 3), [ws.encode(ws.BINARY, b"abc")])
        self.assertEqual(ws.fragments(ws.BINARY, b"", 0), [ws.encode(ws.BINARY, b"")])
        # An empty final frame closes the message, however the data divided.
        for data, pieces in ((b"abcdef", [b"ab", b"cd", b"ef"]), (b"a", [b"a"]), (b"", [b""])):
            with self.subTest(data=data):
                want = [ws.encode(ws.BINARY if i == 0 else ws.CONTINUATION, piece, fin=False)
                        for i, piece in enumerate(pieces)] + [ws.encode(ws.CONTINUATION, b"")]
                self.assertEqual(ws.fragments(ws.BINARY, data, 2, empty_final=True), want)


class EchoClient:
    def __init__(self, port, path="/ws", context=None, key=RFC_KEY, extra=""):
        sock = socket.create_connection(("127.0.0.1", port), timeout=10)
        self.sock = context.wrap_socket(sock, server_hostname="127.0.0.1") if context else sock
        self.sock.sendall(("GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n%s\r\n" % (path, key, extra))
                          .encode("ascii"))
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(1)
            if not chunk:
                break
            head += chunk
        lines = head.decode("latin-1").split("\r\n")
        self.status = int(lines[0].split()[1])
        self.headers = {k.strip().lower(): v.strip() for k, _, v in (line.partition(":") for line in lines[1:] if line)}
        self.parser = ws.FrameParser()
        self.frames = []

    def send(self, data):
        self.sock.sendall(data)

    def next_frame(self):
        while not self.frames:
            chunk = self.sock.recv(65536)
            if not chunk:
                return None
            self.frames += self.parser.feed(chunk)
        return self.frames.pop(0)

    def close(self):
        self.sock.close()


class EchoTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.running = RunningBackend(tls=True)

    @classmethod
    def tearDownClass(cls):
        cls.running.stop()

    def connect(self, path="/ws", tls=False, **kwargs):
        context = None
        if tls:
            context = ssl.create_default_context(cafile=self.running.ports["ca_file"])
        client = EchoClient(self.running.ports["https" if tls else "http"], path, context, **kwargs)
        self.addCleanup(client.close)
        return client

    def test_messages_come_back_whole_over_plain_and_tls_connections(self):
        for tls in (False, True):
            with self.subTest(tls=tls):
                c = self.connect("/ws/chat?room=1", tls=tls, extra="Sec-WebSocket-Protocol: default-protocol, x\r\n")
                self.assertEqual(c.status, 101)
                self.assertEqual(c.headers["sec-websocket-accept"], "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=")
                self.assertEqual(c.headers["sec-websocket-protocol"], "default-protocol")
                c.send(ws.encode(ws.TEXT, "héllo".encode("utf-8"), mask=MASK))
                self.assertEqual(c.next_frame(), (True, ws.TEXT, "héllo".encode("utf-8"), False))
                big = bytes(i & 0xFF for i in range(5000))
                c.send(ws.encode(ws.BINARY, big[:2048], fin=False, mask=MASK) +
                       ws.encode(ws.PING, b"mid", mask=MASK) +
                       ws.encode(ws.CONTINUATION, big[2048:4096], fin=False, mask=MASK))
                self.assertEqual(c.next_frame(), (True, ws.PONG, b"mid", False))
                c.send(ws.encode(ws.CONTINUATION, big[4096:], mask=MASK))
                self.assertEqual(c.next_frame(), (True, ws.BINARY, big, False))
                c.send(ws.encode(ws.CLOSE, struct.pack("!H", 1000) + b"bye", mask=MASK))
                self.assertEqual(c.next_frame(), (True, ws.CLOSE, struct.pack("!H", 1000), False))
                self.assertIsNone(c.next_frame())
        codes = [e["code"] for e in self.running.journal() if e.get("event") == "close frame"]
        self.assertEqual(codes[-2:], [1000, 1000])

    def test_frag_sends_messages_in_pieces(self):
        c = self.connect("/ws?frag=4")
        c.send(ws.encode(ws.TEXT, b"0123456789", mask=MASK))
        self.assertEqual([c.next_frame() for _ in range(3)], [(False, ws.TEXT, b"0123", False),
                                                            (False, ws.CONTINUATION, b"4567", False),
                                                            (True, ws.CONTINUATION, b"89", False)])

    def test_emptyfin_ends_each_message_with_an_empty_final_frame(self):
        c = self.connect("/ws?frag=2&emptyfin")
        for kind, data in ((ws.TEXT, b"abcdef"), (ws.BINARY, b"after")):
            c.send(ws.encode(kind, data, mask=MASK))
            pieces = [data[i:i + 2] for i in range(0, len(data), 2)]
            want = [(False, kind if i == 0 else ws.CONTINUATION, piece, False) for i, piece in enumerate(pieces)]
            want.append((True, ws.CONTINUATION, b"", False))
            self.assertEqual([c.next_frame() for _ in range(len(want))], want)

    def test_noclose_leaves_a_close_unanswered(self):
        c = self.connect("/ws?noclose")
        c.send(ws.encode(ws.CLOSE, struct.pack("!H", 1000), mask=MASK) + ws.encode(ws.TEXT, b"still", mask=MASK))
        self.assertEqual(c.next_frame(), (True, ws.TEXT, b"still", False))

    def test_a_client_breaking_the_protocol_is_closed_with_the_reason(self):
        c = self.connect()
        c.send(ws.encode(ws.TEXT, b"not masked"))
        self.assertEqual(c.next_frame(), (True, ws.CLOSE, struct.pack("!H", ws.PROTOCOL_ERROR), False))
        self.assertIsNone(c.next_frame())

    def test_handshakes_that_are_refused(self):
        good = {"Upgrade": "websocket", "Connection": "keep-alive, Upgrade", "Sec-WebSocket-Key": RFC_KEY,
                "Sec-WebSocket-Version": "13"}
        cases = [
            ("short key", dict(good, **{"Sec-WebSocket-Key": "c2hvcnQ="}), "400"),
            ("no connection upgrade", dict(good, Connection="keep-alive"), "400"),
            ("old version", dict(good, **{"Sec-WebSocket-Version": "8"}), "426"),
            ("no upgrade header", {k: v for k, v in good.items() if k != "Upgrade"}, "404"),
        ]
        for name, headers, status in cases:
            with self.subTest(name):
                sock = socket.create_connection(("127.0.0.1", self.running.ports["http"]), timeout=10)
                self.addCleanup(sock.close)
                lines = "".join("%s: %s\r\n" % item for item in headers.items())
                sock.sendall(("GET /ws HTTP/1.1\r\nHost: x\r\n%s\r\n" % lines).encode("ascii"))
                reply = sock.recv(4096).decode("latin-1")
                self.assertTrue(reply.startswith("HTTP/1.1 " + status), reply)
                if status == "426":
                    self.assertIn("Sec-WebSocket-Version: 13", reply)

    def test_the_journal_records_messages(self):
        c = self.connect()
        c.send(ws.encode(ws.BINARY, b"12345", mask=MASK))
        c.next_frame()
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            sizes = [e["size"] for e in self.running.journal() if e.get("event") == "message" and e["kind"] == "binary"]
            if 5 in sizes:
                break
            time.sleep(0.02)
        self.assertIn(5, sizes)


if __name__ == "__main__":
    unittest.main()
