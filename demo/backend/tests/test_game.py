import unittest

from demo.backend import game
from demo.backend import wire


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


if __name__ == "__main__":
    unittest.main()
