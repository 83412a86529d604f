#!/usr/bin/env python3
"""Writes the property-list test files to tests/fixtures/plist/ with Python's plistlib.

types.xml.plist and types.binary.plist hold the same dictionary in the two formats;
array.xml.plist and array.binary.plist a root array; lookup-v1.plist and lookup-v2.plist
file-name lookup dictionaries of version 1 and 2.

Run from anywhere: python3 tools/make_plist_fixtures.py
"""
import datetime
import os
import plistlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "plist")

WHEN = datetime.datetime(2020, 1, 2, 3, 4, 5)

TYPES = {
    "real": 0.5,
    "integer": 3,
    "negative": -42,
    "big": 2**40 + 5,          # low 32 bits: 5
    "huge": 2**63 + 7,         # beyond a signed 64-bit integer; low 32 bits: 7
    "yes": True,
    "no": False,
    "string": "h\u00e9llo & <\u4e16\u754c> \U0001F600",
    "spaces": "  padded  \n",
    "emptyString": "",
    "date": WHEN,
    "data": b"\x00\x01\x02",
    "nested": {
        "list": [1, "two", 3.25, {"deep": [True]}, WHEN, b"x"],
        "empty": {},
    },
    "emptyList": [],
}

ARRAY = ["a", 1, {"k": "v"}, WHEN]


def write(name, value, fmt):
    with open(os.path.join(OUT, name), "wb") as f:
        plistlib.dump(value, f, fmt=fmt, sort_keys=True)


def main():
    os.makedirs(OUT, exist_ok=True)
    write("types.xml.plist", TYPES, plistlib.FMT_XML)
    write("types.binary.plist", TYPES, plistlib.FMT_BINARY)
    write("array.xml.plist", ARRAY, plistlib.FMT_XML)
    write("array.binary.plist", ARRAY, plistlib.FMT_BINARY)
    write("lookup-v1.plist", {"metadata": {"version": 1}, "filenames": {"old.png": "new.png"}}, plistlib.FMT_XML)
    write("lookup-v2.plist", {"metadata": {"version": 2}, "filenames": {"old.png": "new.png"}}, plistlib.FMT_XML)


if __name__ == "__main__":
    main()
