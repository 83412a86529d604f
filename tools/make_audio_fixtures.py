#!/usr/bin/env python3
"""Writes the sound test files to tests/fixtures/audio/.

Every file holds a sine tone, so a test can tell its pitch by counting zero crossings.
The WAV files are written here byte by byte (the standard library's wave module cannot write
8-bit stereo the way the tests want it labelled); OGG, FLAC and MP3 are encoded through
libsndfile (Debian's libsndfile1 1.2 writes MP3 through LAME), called with ctypes.

  sine_mono_16.wav     440 Hz, 22050 Hz, mono, 16-bit, 11025 frames (0.5 s)
  sine_stereo_16.wav   440 Hz left, 880 Hz right, 44100 Hz, stereo, 16-bit, 11025 frames (0.25 s)
  sine_mono_8.wav      440 Hz, 11025 Hz, mono, 8-bit unsigned, 5512 frames
  sine_stereo_8.wav    440 Hz, 8000 Hz, stereo, 8-bit unsigned, 4000 frames
  sine_3ch.wav         440 Hz, 22050 Hz, three channels, 16-bit, 2205 frames
  lying_header.wav     sine_mono_16.wav whose data chunk claims 40000 bytes more than it holds
  sine.ogg             440 Hz, 44100 Hz, mono, Vorbis, 22050 frames
  sine.flac            440 Hz left, 880 Hz right, 48000 Hz, stereo, 16-bit, 24000 frames
  sine.mp3             440 Hz, 44100 Hz, mono, MPEG layer III, 22050 frames before encoding
  truncated.flac       the first 40% of sine.flac's bytes: its header still promises 24000 frames
  truncated.ogg        the first half of a 4-second 440 Hz Vorbis file, cut inside a page: libsndfile
                       gives no length (SF_COUNT_MAX) and no frames
  not_audio.ogg        text, not sound
  sine.aac             440 Hz, 44100 Hz, mono, AAC in an ADTS stream, 0.5 s (Debian's ffmpeg, sine source)
  sine.m4a             440 Hz, 48000 Hz, stereo, AAC in an MP4 file, 0.5 s

Run from anywhere: python3 tools/make_audio_fixtures.py
"""
import ctypes
import ctypes.util
import math
import os
import struct
import subprocess

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "audio")

AMPLITUDE = 0.6


def tone(frames, rate, freqs):
    """Interleaved samples in [-1, 1]: one frequency per channel."""
    out = []
    for i in range(frames):
        for f in freqs:
            out.append(AMPLITUDE * math.sin(2 * math.pi * f * i / rate))
    return out


def pcm16(samples):
    return b"".join(struct.pack("<h", int(round(s * 32767))) for s in samples)


def pcm8(samples):
    # 8-bit WAV data is unsigned, silence at 128.
    return bytes(int(round(128 + s * 127)) for s in samples)


def wav(rate, channels, bits, data, claimed_data_size=None):
    block = channels * bits // 8
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * block, block, bits)
    size = len(data) if claimed_data_size is None else claimed_data_size
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", size) + data
    if len(data) % 2:
        body += b"\0"
    return b"RIFF" + struct.pack("<I", len(body)) + body


class SfInfo(ctypes.Structure):
    _fields_ = [("frames", ctypes.c_int64), ("samplerate", ctypes.c_int), ("channels", ctypes.c_int),
                ("format", ctypes.c_int), ("sections", ctypes.c_int), ("seekable", ctypes.c_int)]


SF_FORMAT_OGG, SF_FORMAT_VORBIS = 0x200000, 0x0060
SF_FORMAT_FLAC, SF_FORMAT_PCM_16 = 0x170000, 0x0002
SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III = 0x230000, 0x0082
SFM_WRITE = 0x20


def encode(path, rate, channels, fmt, samples):
    lib = ctypes.CDLL(ctypes.util.find_library("sndfile") or "libsndfile.so.1")
    lib.sf_open.restype = ctypes.c_void_p
    lib.sf_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(SfInfo)]
    lib.sf_writef_short.restype = ctypes.c_int64
    lib.sf_writef_short.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_short), ctypes.c_int64]
    lib.sf_close.argtypes = [ctypes.c_void_p]
    lib.sf_strerror.restype = ctypes.c_char_p
    lib.sf_strerror.argtypes = [ctypes.c_void_p]
    info = SfInfo(0, rate, channels, fmt, 0, 0)
    handle = lib.sf_open(path.encode(), SFM_WRITE, ctypes.byref(info))
    if not handle:
        raise SystemExit("libsndfile cannot write %s: %s" % (path, lib.sf_strerror(None).decode()))
    values = (ctypes.c_short * len(samples))(*[int(round(s * 32767)) for s in samples])
    frames = len(samples) // channels
    written = lib.sf_writef_short(handle, values, frames)
    lib.sf_close(handle)
    if written != frames:
        raise SystemExit("libsndfile wrote %d of %d frames to %s" % (written, frames, path))


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def ffmpeg_sine(name, rate, channels, extra):
    """AAC from ffmpeg's own sine source and encoder: nothing is downloaded."""
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=%d:duration=0.5" % rate, "-ac", str(channels),
                    "-c:a", "aac", "-b:a", "96k", "-bitexact"] + extra + [os.path.join(OUT, name)], check=True)


def main():
    os.makedirs(OUT, exist_ok=True)
    mono16 = pcm16(tone(11025, 22050, [440]))
    write("sine_mono_16.wav", wav(22050, 1, 16, mono16))
    write("sine_stereo_16.wav", wav(44100, 2, 16, pcm16(tone(11025, 44100, [440, 880]))))
    write("sine_mono_8.wav", wav(11025, 1, 8, pcm8(tone(5512, 11025, [440]))))
    write("sine_stereo_8.wav", wav(8000, 2, 8, pcm8(tone(4000, 8000, [440, 440]))))
    write("sine_3ch.wav", wav(22050, 3, 16, pcm16(tone(2205, 22050, [440, 440, 440]))))
    write("lying_header.wav", wav(22050, 1, 16, mono16, claimed_data_size=len(mono16) + 40000))

    encode(os.path.join(OUT, "sine.ogg"), 44100, 1, SF_FORMAT_OGG | SF_FORMAT_VORBIS, tone(22050, 44100, [440]))
    flac = os.path.join(OUT, "sine.flac")
    encode(flac, 48000, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, tone(24000, 48000, [440, 880]))
    encode(os.path.join(OUT, "sine.mp3"), 44100, 1, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III,
           tone(22050, 44100, [440]))
    with open(flac, "rb") as f:
        whole = f.read()
    write("truncated.flac", whole[: len(whole) * 4 // 10])
    longer = os.path.join(OUT, "long.ogg")
    encode(longer, 44100, 1, SF_FORMAT_OGG | SF_FORMAT_VORBIS, tone(4 * 44100, 44100, [440]))
    with open(longer, "rb") as f:
        whole = f.read()
    os.remove(longer)
    write("truncated.ogg", whole[: len(whole) // 2])
    write("not_audio.ogg", b"This is a text file with a sound file's name.\n" * 8)
    ffmpeg_sine("sine.aac", 44100, 1, ["-f", "adts"])
    ffmpeg_sine("sine.m4a", 48000, 2, ["-f", "ipod"])


if __name__ == "__main__":
    main()
