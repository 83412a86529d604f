#!/usr/bin/env python3
"""Writes demo/bundle/sounds/login.aac, the short chime the demo plays once the login succeeds.

A 0.3 s, 660 Hz tone from ffmpeg's own sine source, faded out, encoded by its AAC encoder into an
ADTS stream (Debian's ffmpeg; nothing is downloaded).

Run from anywhere: python3 tools/make_demo_sound.py
"""
import os
import subprocess

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "demo", "bundle", "sounds")


def main():
    os.makedirs(OUT, exist_ok=True)
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=660:sample_rate=44100:duration=0.3", "-af", "afade=t=out:st=0.15:d=0.15",
                    "-c:a", "aac", "-b:a", "64k", "-bitexact", "-f", "adts", os.path.join(OUT, "login.aac")],
                   check=True)


if __name__ == "__main__":
    main()
