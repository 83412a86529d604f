import socket
import time
import unittest

from demo.backend import game
from demo.backend import wire
from demo.backend.tests.support import RunningBackend


class BroadcastTest(unittest.TestCase):
    def handle(self, payload):
        return game.Handler(game.Roles(), {1}).handle(game.BROADCAST, payload)

    def test_the_text_asked_for_comes_back_as_the_broadcast(self):
        cases = [
            ("given", wire.Writer().bstr("Server restarts at noon").bytes(), "Server restarts at noon"),
            ("utf-8", wire.Writer().bstr("né, 广播").bytes(), "né, 广播"),
            ("nothing", b"", game.DEMO_BROADCAST),
            ("empty text", wire.Writer().bstr("").bytes(), game.DEMO_BROADCAST),
            ("short", b"\x05\x00ab", game.DEMO_BROADCAST),
        ]
        for what, payload, text in cases:
            with self.subTest(what):
                writes, close = self.handle(payload)
                self.assertFalse(close)
                self.assertEqual(writes, [[(game.BROADCAST, wire.Writer().bstr(text).bytes())]])

    def test_the_opcode_is_in_the_help(self):
        self.assertRegex(game.__doc__, r"\n  12 broadcast ")


class IdleTest(unittest.TestCase):
    """A connection silent for the idle time is ended until a role logs in on it; a logged-in
    session lasts until its peer closes it or the backend stops."""

    IDLE = 0.5
    ROLE = {"user_id": "u1", "server_id": 1, "uuid": "c0ffee", "name": "Pilot", "job": 1, "sex": 0}

    def setUp(self):
        self.backend = RunningBackend({"servers": [{"id": 1, "name": "One"}], "roles": [self.ROLE]},
                                      idle_seconds=self.IDLE)
        self.addCleanup(self.backend.stop)

    def connect(self):
        sock = socket.create_connection(("127.0.0.1", self.backend.ports["game"]), timeout=10)
        self.addCleanup(sock.close)
        return sock

    def reply(self, sock):
        decoder = wire.FrameDecoder()
        while True:
            data = sock.recv(65536)
            self.assertTrue(data, "the connection ended before the reply")
            frames = decoder.feed(data)
            if frames:
                return wire.expand_reply(*frames[0])

    def login(self, sock, payload):
        """The result of a login request with the given payload."""
        sock.sendall(wire.client_request(game.LOGIN, payload))
        opcode, payload = self.reply(sock)
        self.assertEqual(opcode, game.LOGIN)
        return wire.Reader(payload).u16()

    def close_reasons(self):
        return [e.get("reason") for e in self.backend.journal() if e.get("service") == "game" and
                e.get("event") == "close"]

    def wait_for_close_reasons(self, count):
        # The journal is written just after the socket closes.
        for _ in range(100):
            if len(self.close_reasons()) >= count:
                break
            time.sleep(0.05)
        return self.close_reasons()

    def test_connections_that_have_not_logged_in_end_when_idle(self):
        # (what, the login request's payload or None for no request, the login's result)
        cases = [("silent", None, None), ("unknown role", wire.Writer().bstr("nobody").bytes(), 1),
                 ("bad request", b"", 2)]
        for what, request, result in cases:
            with self.subTest(what):
                sock = self.connect()
                if request is not None:
                    self.assertEqual(self.login(sock, request), result)
                started = time.monotonic()
                self.assertEqual(sock.recv(1), b"", "the server ends the idle connection")
                self.assertGreaterEqual(time.monotonic() - started, self.IDLE * 0.5)
        self.assertEqual(self.wait_for_close_reasons(3), ["idle"] * 3)

    def test_a_logged_in_session_outlasts_the_idle_time_until_its_peer_closes(self):
        sock = self.connect()
        self.assertEqual(self.login(sock, wire.Writer().bstr(self.ROLE["uuid"]).bytes()), 0)
        sock.settimeout(self.IDLE * 6)
        with self.assertRaises(socket.timeout, msg="the session stays open while silent"):
            sock.recv(1)
        sock.settimeout(10)
        sock.sendall(wire.client_request(game.ECHO, b"still here"))
        self.assertEqual(self.reply(sock), (game.ECHO, b"still here"))
        sock.close()
        self.assertEqual(self.wait_for_close_reasons(1), ["peer closed"])

    def test_the_backend_stop_ends_a_logged_in_session(self):
        sock = self.connect()
        self.assertEqual(self.login(sock, wire.Writer().bstr(self.ROLE["uuid"]).bytes()), 0)
        self.backend.backend.stop()
        self.assertEqual(sock.recv(1), b"", "the backend's stop closes the session")

    def test_the_idle_time_is_an_option_and_must_be_positive(self):
        from demo.backend import __main__ as cli
        for wrong in ("0", "-1", "x"):
            with self.subTest(wrong):
                with self.assertRaises(SystemExit):
                    cli.main(["--dir", ".", "--port-file", "/nonexistent/p", "--idle-seconds", wrong])


if __name__ == "__main__":
    unittest.main()
