#!/usr/bin/env python3
"""Fails when a test that ctest knows runs without the environment CI gives every test.

Usage: check_test_environment.py CTEST BUILD_DIR NAME=VALUE...
"""
import json
import subprocess
import sys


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
        missing = [item for item in expected if item not in environment]
        if missing:
            lacking.append(f"{test['name']}: {' '.join(missing)}")
    for line in lacking:
        print(line)
    print(f"{len(tests) - len(lacking)} of {len(tests)} tests carry {' '.join(expected)}")
    return 1 if lacking else 0


if __name__ == "__main__":
    sys.exit(main())
