import base64
import hashlib
import json
import unittest

from demo.backend import web


class RangeTest(unittest.TestCase):
    def test_ranges_against_a_100_byte_body(self):
        cases = [
            (None, None),
            ("bytes=0-", (0, 99)),
            ("bytes=10-19", (10, 19)),
            ("bytes=10-1000", (10, 99)),
            ("bytes=99-", (99, 99)),
            ("bytes=-30", (70, 99)),
            ("bytes=-300", (0, 99)),
            ("BYTES = 5-6", (5, 6)),
            ("bytes=100-", "unsatisfiable"),
            ("bytes=-0", "unsatisfiable"),
            ("bytes=9-5", None),
            ("bytes=0-1,5-6", None),
            ("items=0-5", None),
            ("bytes=a-5", None),
            ("bytes=-", None),
            ("bytes=5", None),
        ]
        for header, expected in cases:
            with self.subTest(header=header):
                self.assertEqual(web.parse_range(header, 100), expected)

    def test_an_empty_body_satisfies_no_range(self):
        self.assertEqual(web.parse_range("bytes=0-", 0), "unsatisfiable")
        self.assertEqual(web.parse_range("bytes=-5", 0), "unsatisfiable")


def login_body(fields):
    return b"str=" + base64.b64encode(json.dumps(fields, separators=(",", ":")).encode("utf-8"))


GOOD = {"userId": "u1", "token": 'to"ken', "channel": "demo", "productCode": "kite-demo"}


class LoginCheckTest(unittest.TestCase):
    def test_decisions(self):
        cases = [
            ("accepted", web.LoginCheck(True, None, None), GOOD, "ok", None),
            ("refused by setting", web.LoginCheck(False, None, None), GOOD, "rejected", "logins are refused"),
            ("empty token", web.LoginCheck(True, None, None), dict(GOOD, token=""), "rejected", "empty"),
            ("empty user", web.LoginCheck(True, None, None), dict(GOOD, userId=""), "rejected", "empty"),
            ("known token", web.LoginCheck(True, None, ['to"ken']), GOOD, "ok", None),
            ("unknown token", web.LoginCheck(True, None, ["other"]), GOOD, "rejected", "unknown token"),
            ("product code", web.LoginCheck(True, "kite-demo", None), GOOD, "ok", None),
            ("wrong product", web.LoginCheck(True, "other", None), GOOD, "rejected", "wrong product code"),
        ]
        for name, check, fields, result, reason in cases:
            with self.subTest(name):
                status, reply, seen = check.check(login_body(fields))
                self.assertEqual(status, 200)
                self.assertEqual(reply["result"], result)
                self.assertEqual(seen["accepted"], result == "ok")
                if reason:
                    self.assertIn(reason, reply["reason"])
                else:
                    self.assertEqual(reply["userId"], fields["userId"])

    def test_the_journal_gets_the_token_digest_and_key_order_not_the_token(self):
        fields = {"token": "secret", "userId": "u", "channel": "c", "productCode": "p"}
        _, _, seen = web.LoginCheck(True, None, None).check(login_body(fields))
        self.assertNotIn("secret", json.dumps(seen))
        self.assertEqual(seen["token_sha256"], hashlib.sha256(b"secret").hexdigest())
        self.assertEqual(seen["keys"], ["token", "userId", "channel", "productCode"])

    def test_malformed_bodies_are_bad_requests(self):
        cases = [
            b"",
            b"user=1",
            b"str=!!!",
            b"str=" + base64.b64encode(b"[1,2]"),
            b"str=" + base64.b64encode(b"\xff\xfe"),
            login_body(dict(GOOD, channel=5)),
            login_body({"userId": "u", "token": "t", "channel": "c"}),
            login_body(GOOD).replace(b"str=", b"str=%20"),
        ]
        for body in cases:
            with self.subTest(body=body[:30]):
                status, reply, seen = web.LoginCheck(True, None, None).check(body)
                self.assertEqual((status, reply["result"], seen), (400, "bad request", {}))


if __name__ == "__main__":
    unittest.main()
