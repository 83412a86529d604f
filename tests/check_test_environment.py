#!/usr/bin/env python3
"""Fails when a test that ctest knows runs without the environment CI gives every test, or a test
that draws lacks the gl label (the sanitizer run checks those without leak detection): every test
of a Gl* fixture, whatever its instantiation is called, and the Lua script tests (lua and gl).

Usage: check_test_environment.py CTEST BUILD_DIR NAME=VALUE...
"""
import json
import subprocess
import sys


def wanted_labels(name):
    """The labels a test's name calls for: "Prefix/Suite.Test/Param" names its fixture second."""
    parts = name.split(".")[0].split("/")
    suite = parts[1] if len(parts) > 1 and not parts[1].isdigit() else parts[0]
    if parts[0] == "LuaScripts":
        return ["lua", "gl"]
    return ["gl"] if suite.startswith("Gl") else []


def main():
    ctest, build_dir, *expected = sys.argv[1:]
    listing = subprocess.run([ctest, "--show-only=json-v1"], cwd=build_dir, check=True,
                             capture_output=True, text=True).stdout
    tests = json.loads(listing)["tests"]
    if len(tests) < 2:
        print(f"only {len(tests)} test(s) registered in {build_dir}")
        return 1
    lacking = []
    for test in tests:
        environment = next((p["value"] for p in test.get("properties", []) if p["name"] == "ENVIRONMENT"), [])
        labels = next((p["value"] for p in test.get("properties", []) if p["name"] == "LABELS"), [])
        missing = [item for item in expected if item not in environment]
        missing += [f"label {label}" for label in wanted_labels(test["name"]) if label not in labels]
        if missing:
            lacking.append(f"{test['name']}: {' '.join(missing)}")
    for line in lacking:
        print(line)
    print(f"{len(tests) - len(lacking)} of {len(tests)} tests carry {' '.join(expected)} and the labels they need")
    return 1 if lacking else 0


if __name__ == "__main__":
    sys.exit(main())
