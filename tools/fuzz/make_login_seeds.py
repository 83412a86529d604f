#!/usr/bin/env python3
"""Writes the seeds of the login_reply and client_json fuzz targets into corpus/<target>/.

login_reply inputs are two bytes of HTTP status choice (little-endian, status = 100 + value % 500)
followed by the reply body; client_json inputs are the file's bytes."""

import os

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def status(code):
    value = code - 100
    return bytes([value & 0xFF, value >> 8])


def main():
    replies = {
        "accepted": (200, b'{"result":"ok","userId":"u-1"}'),
        "rejected": (200, b'{"result":"rejected","reason":"unknown token"}'),
        "other_user": (200, b'{"result":"ok","userId":"u-2"}'),
        "server_error": (500, b'{"result":"ok","userId":"u-1"}'),
        "not_json": (200, b"ok"),
        "truncated": (200, b'{"result":"ok","userId":"u-'),
        "nested": (200, b'{"result":{"a":[1,2,{"b":null}]},"userId":"u-1"}'),
    }
    for name, (code, body) in replies.items():
        put("login_reply", name, status(code) + body)
    files = {
        "landscape": b'{"init_cfg":{"isLandscape":true}}',
        "portrait": b'{"init_cfg":{"isLandscape":false}}',
        "number": b'{"init_cfg":{"isLandscape":0}}',
        "channel": b'{"userId":"u","token":"t\\"q","channel":"c","label":"l"}',
        "broken": b'{"userId":"u","token":',
        "array": b"[1,2,3]",
    }
    for name, data in files.items():
        put("client_json", name, data)


if __name__ == "__main__":
    main()
