#!/usr/bin/env python3
"""Writes the video test files to tests/fixtures/video/.

Every picture is red on its left half and blue on its right, made by Debian's ffmpeg from its
built-in colour and sine sources and its own encoders: nothing is downloaded.

  red_blue.mp4            64 x 48, 10 fps, 1 s, H.264 in MP4 (index at the start, so it streams)
  red_blue.webm           64 x 48, 10 fps, 1 s, VP8 in WebM
  red_blue_sound.mp4      as red_blue.mp4 but 3 s long, with a 440 Hz AAC tone
  truncated.mp4           the first half of an MP4 whose index comes last: no index, no video
  not_video.mp4           text
  too_wide.mp4            4112 x 16, one picture: wider than the player's ceiling
  bench_640x360.mp4       640 x 360, 30 fps, 3 s, H.264: the benchmark's clip

Run from anywhere: python3 tools/make_video_fixtures.py
"""
import os
import subprocess

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "video")


def picture(width, height, rate, seconds):
    half = "s=%dx%d:r=%d:d=%s" % (width // 2, height, rate, seconds)
    return ["-f", "lavfi", "-i", "color=c=red:" + half, "-f", "lavfi", "-i", "color=c=blue:" + half]


def ffmpeg(inputs, outputs, name):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y"] + inputs + outputs +
                   ["-bitexact", os.path.join(OUT, name)], check=True)


STACK = ["-filter_complex", "[0:v][1:v]hstack=inputs=2,format=yuv420p[v]", "-map", "[v]"]
H264 = ["-c:v", "libx264", "-preset", "veryfast", "-g", "10"]


def main():
    os.makedirs(OUT, exist_ok=True)
    ffmpeg(picture(64, 48, 10, 1), STACK + H264 + ["-movflags", "+faststart"], "red_blue.mp4")
    ffmpeg(picture(64, 48, 10, 1), STACK + ["-c:v", "libvpx", "-b:v", "200k"], "red_blue.webm")
    # Long enough that a decoder starved at the start, whose late sound is dropped, still plays on.
    ffmpeg(picture(64, 48, 10, 3) + ["-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3"],
           STACK + ["-map", "2:a"] + H264 + ["-c:a", "aac", "-b:a", "64k", "-movflags", "+faststart"],
           "red_blue_sound.mp4")
    ffmpeg(picture(64, 48, 10, 1), STACK + H264, "index_last.mp4")
    last = os.path.join(OUT, "index_last.mp4")
    with open(last, "rb") as f:
        whole = f.read()
    os.remove(last)
    with open(os.path.join(OUT, "truncated.mp4"), "wb") as f:
        f.write(whole[: len(whole) // 2])
    with open(os.path.join(OUT, "not_video.mp4"), "wb") as f:
        f.write(b"This is a text file with a video file's name.\n" * 8)
    ffmpeg(picture(4112, 16, 10, 0.1), STACK + H264, "too_wide.mp4")
    ffmpeg(picture(640, 360, 30, 3), STACK + H264, "bench_640x360.mp4")


if __name__ == "__main__":
    main()
