#!/usr/bin/env python3
"""Writes the seed inputs of every fuzz target into tools/fuzz/corpus/<target>/: the matching test
fixtures, plus small inputs made here for the targets that have no fixture of their own. Files
already in a corpus stay: the corpora started from these seeds and then took in what the fuzzers
found, minimised with libFuzzer's -merge=1 (scripts/fuzz.sh --merge), and the reproducers of the
faults found, under names that start with "crash-", "oom-" or "slow-".
Run: python3 tools/fuzz/make_seeds.py
"""
import base64
import glob
import gzip
import os
import plistlib
import shutil
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "..", "tests", "fixtures")
OUT = os.path.join(HERE, "corpus")
# Inputs above this size stay out: the replay of every corpus must take seconds.
MAX_SEED = 16 * 1024


def target(name):
    path = os.path.join(OUT, name)
    os.makedirs(path, exist_ok=True)
    return path


def put(name, file_name, data):
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(target(name), file_name), "wb") as f:
        f.write(data)


def copy(name, pattern):
    for path in sorted(glob.glob(os.path.join(FIXTURES, pattern))):
        if os.path.getsize(path) <= MAX_SEED:
            shutil.copy(path, os.path.join(target(name), os.path.basename(path)))


def is_binary_plist(path):
    with open(path, "rb") as f:
        return f.read(8) == b"bplist00"


def plists():
    files = sorted(glob.glob(os.path.join(FIXTURES, "plist", "*.plist")))
    files += sorted(glob.glob(os.path.join(FIXTURES, "sprites", "**", "*.plist"), recursive=True))
    return files


def main():
    # Property lists in both forms: every XML fixture is also written as a binary list.
    for path in plists():
        base = os.path.basename(path)
        with open(path, "rb") as f:
            data = f.read()
        if is_binary_plist(path):
            put("plist_binary", base, data)
            continue
        put("plist_xml", base, data)
        put("sax", base, data)
        try:
            put("plist_binary", base + ".bin", plistlib.dumps(plistlib.loads(data), fmt=plistlib.FMT_BINARY))
        except Exception:
            pass
    shared = {"s": "shared text " * 4, "n": [1, 2, 3]}
    put("plist_binary", "shared-refs.bin",
        plistlib.dumps({"a": [shared["s"]] * 8, "b": shared}, fmt=plistlib.FMT_BINARY))
    put("sax", "attributes.xml", '<?xml version="1.0"?><root a="1" b=\'2\'><x y="&amp;&lt;">t&#65;<![CDATA[c]]></x>'
        '<!-- c --><e/></root>')

    # Sprite sheets and animation lists, XML and binary.
    for path in sorted(glob.glob(os.path.join(FIXTURES, "sprites", "*.plist"))):
        with open(path, "rb") as f:
            data = f.read()
        put("sprite_sheet", os.path.basename(path), data)
        put("sprite_sheet", os.path.basename(path) + ".bin",
            plistlib.dumps(plistlib.loads(data), fmt=plistlib.FMT_BINARY))
    copy("sprite_sheet", "sprites/anims/hero.plist")
    copy("animation", "sprites/anims/walk.plist")
    copy("animation", "sprites/anims-missing-sheets.plist")
    put("animation", "version1.plist", plistlib.dumps(
        {"animations": {"walk": {"delay": 0.1, "frames": ["hero-0", "hero-1", "missing"]}}}))
    put("animation", "version2.plist", plistlib.dumps({
        "properties": {"format": 2, "spritesheets": []},
        "animations": {"jump": {"delayPerUnit": 0.2, "loops": 3, "restoreOriginalFrame": True, "frames": [
            {"spriteframe": "a", "delayUnits": 1, "notification": {"k": "v"}},
            {"spriteframe": "b", "delayUnits": 2.5}]}}}))
    put("animation", "version2.bin", plistlib.dumps({
        "properties": {"format": 2, "spritesheets": []},
        "animations": {"j": {"frames": [{"spriteframe": "hero-2"}]}}}, fmt=plistlib.FMT_BINARY))

    # zlib and gzip streams.
    text = b"Kite inflates this text. " * 20
    put("inflate", "zlib.bin", zlib.compress(text, 9))
    put("inflate", "zlib-stored.bin", zlib.compress(text[:100], 0))
    put("inflate", "gzip.bin", gzip.compress(text, mtime=0))
    put("inflate", "zeros.bin", zlib.compress(bytes(4096), 9))
    put("inflate", "truncated.bin", zlib.compress(text, 9)[:30])
    copy("ktz", "ktz/*.ktz")

    for sample in [b"", b"TWFu", b"TWE=", b"TQ==", b"SGVsbG8sIHdvcmxkIQ==", b"a b\nc=d", b"****", b"QUJD\nREVG\n"]:
        put("base64", "b64-%d.txt" % len(os.listdir(target("base64"))), sample)
    put("base64", "long.txt", base64.b64encode(bytes(range(256))))

    copy("zip_archive", "zip/*.zip")

    # The store file without its CRC (the target appends it), behind the mode byte 0; the older
    # XML file behind the mode byte 1.
    def record(kind, key, value):
        return bytes([kind]) + struct.pack("<I", len(key)) + key + value
    records = [
        record(0, b"a", b"\x01"),
        record(1, b"b", struct.pack("<i", -7)),
        record(2, b"key", struct.pack("<f", 1.5)),
        record(3, b"d", struct.pack("<d", 2.25)),
        record(4, b"", struct.pack("<I", 3) + b"yes"),
        record(5, b"a", struct.pack("<I", 2) + b"\x00\xff"),
    ]
    put("user_default", "store.bin", b"\x00KTUD" + struct.pack("<II", 1, len(records)) + b"".join(records))
    put("user_default", "store-empty.bin", b"\x00KTUD" + struct.pack("<II", 1, 0))
    put("user_default", "old.xml", b"\x01<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot>"
        b"<a>true</a><b>42</b><key>3.5</key><d>text</d></userDefaultRoot>")

    for i, sample in enumerate(["{1,2}", "{ -1.5 , 3e2 }", "{{0,0},{10,20}}", "{{1,2},{3}}", "{,}", "{1,2,3}",
                                "{{1,2},{3,4}", "{", "}", "{{{}}}", "{nan,inf}", "{1e40,-1e40}"]):
        put("geometry", "g%02d.txt" % i, sample)

    utf = ["plain ascii", "Grüße", "日本語のテキスト", "emoji \U0001F600", "\ufeffbom", "a\x00b"]
    for i, sample in enumerate(utf):
        put("utf", "u%02d.txt" % i, b"\x10" + sample.encode("utf-8"))
        put("utf", "w%02d.txt" % i, b"\x3f" + sample.encode("utf-16-le"))
    for i, raw in enumerate([b"\xc0\xaf", b"\xed\xa0\x80", b"\xf4\x90\x80\x80", b"\xe2\x82", b"\xff\xfe",
                             b"\x00\xd8\x00\x00"]):
        put("utf", "bad%02d.bin" % i, b"\x05" + raw)

    # Pictures for the tracer: width, height, threshold, layout, level, pixels.
    def picture(w, h, threshold, layout, level, pixels):
        return bytes([w - 1, h - 1, threshold, layout, level]) + bytes(pixels)
    disc = []
    for y in range(8):
        for x in range(8):
            inside = (x - 3.5) ** 2 + (y - 3.5) ** 2 < 10
            disc += [255, 255, 255, 255 if inside else 0]
    put("marching_square", "disc.bin", picture(8, 8, 0, 0, 16, disc))
    put("marching_square", "saddle.bin", picture(2, 2, 0, 0, 0, [0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255]))
    put("marching_square", "ring.bin", picture(5, 5, 10, 2, 8,
                                               [0, 0, 0, 0, 0, 0, 99, 99, 99, 0, 0, 99, 0, 99, 0, 0, 99, 99, 99, 0,
                                                0, 0, 0, 0, 0]))
    put("marching_square", "opaque-rgb.bin", picture(3, 2, 0, 1, 4, [1] * 18))
    # Saddles on the first and the last inner corner of neighbouring rows, one at each end of a row.
    put("marching_square", "saddles-at-row-ends.bin", picture(4, 3, 0, 2, 0, [255, 0, 0, 255,
                                                                              0, 255, 255, 0,
                                                                              255, 0, 0, 255]))

    # Scripts: the loader fixtures, plain source, and bytecode (refused from here).
    copy("lua_loader", "lua/*.luac")
    put("lua_loader", "source.lua", "local t = {1, 2, x = 'y'}\nfunction f(a, ...) return a + #t end\nreturn f(1)\n")
    put("lua_loader", "syntax-error.lua", "return (")
    put("lua_loader", "shebang.lua", "#!/usr/bin/env lua\nreturn 1\n")
    put("lua_loader", "bytecode.luac", b"\x1bLJ\x02\x00\x00")
    put("lua_loader", "container-bytecode.luac", b"NSWF" + struct.pack("<II", 12, 0) + b"")
    packed = zlib.compress(b"\x1bLJ\x02\x00")
    put("lua_loader", "container-zlib-bytecode.luac", b"NSWF" + struct.pack("<II", 12, len(packed)) + packed)

    reproducers()

    families = {
        "image_png": ["images/*.png", "polygon/*.png", "sprites/*.png"],
        "image_jpeg": ["images/*.jpg"],
        "image_tiff": ["images/*.tif"],
        "image_pvr": ["images/*.pvr"],
        "image_etc": ["images/*.pkm"],
        "image_s3tc": ["images/*.dds"],
        "image_atitc": ["images/*.ktx"],
        "image_tga": ["images/*.tga"],
        "image_any": ["images/*"],
    }
    for name, patterns in families.items():
        for pattern in patterns:
            copy(name, pattern)


def read_fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return bytearray(f.read())


def reproducers():
    """Inputs that showed the faults found while fuzzing and reading, kept so they stay fixed."""
    # A JPEG whose frame header declares 16,000 x 16,000 pixels, cut short: it was decoded to
    # its full declared size (768 MB of grey rows) before being refused.
    jpeg = read_fixture("images/flat.jpg")
    for i in range(2, len(jpeg) - 9):
        if jpeg[i] == 0xFF and jpeg[i + 1] in (0xC0, 0xC1):
            jpeg[i + 5:i + 9] = struct.pack(">HH", 16000, 16000)
            break
    cut = bytes(jpeg[:len(jpeg) - 40])
    put("image_jpeg", "slow-jpeg-cut-16000-squared", cut)
    put("image_any", "slow-jpeg-cut-16000-squared", cut)

    # A run-length TGA header of 16,000 squared at 32 bits and no data: it sized and zero-filled
    # a 1 GB buffer and came out as a black picture.
    tga = bytes([0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0]) + struct.pack("<HH", 16000, 16000) + bytes([32, 0])
    put("image_tga", "oom-tga-rle-header-only", tga)
    put("image_tga", "crash-tga-rle-ends-at-once", tga[:12] + struct.pack("<HH", 4, 4) + bytes([24, 0, 0x81]))

    # A KTX file of an unknown internal format, 32,768 squared, with no data: accepted as a
    # blank picture after a 4 GB request (calloc).
    ktx = read_fixture("images/atc-rgb-4x4.ktx")
    ktx[28:32] = struct.pack("<I", 0x1234)
    ktx[36:44] = struct.pack("<II", 0x8000, 0x8000)
    put("image_atitc", "oom-ktx-unknown-format", bytes(ktx[:68]))
    zero = read_fixture("images/atc-rgb-4x4.ktx")
    zero[36:40] = struct.pack("<I", 0)
    put("image_atitc", "crash-ktx-zero-width", bytes(zero))
    dds = read_fixture("images/dxt1-4x4.dds")
    dds[16:20] = struct.pack("<I", 0)
    put("image_s3tc", "crash-dds-zero-width", bytes(dds))

    # A binary property list of four levels of 40 references to one 4,000-byte string: a few
    # kilobytes that expanded to 10 GB of strings within the object budget.
    def be(value, width):
        return value.to_bytes(width, "big")
    objects = [bytes([0x5F, 0x11]) + be(4000, 2) + b"x" * 4000]
    for level in range(4):
        objects.append(bytes([0xAF, 0x10, 40]) + bytes([level]) * 40)
    body = b"bplist00"
    offsets = []
    for o in objects:
        offsets.append(len(body))
        body += o
    table = len(body)
    body += b"".join(be(o, 2) for o in offsets)
    body += bytes(6) + bytes([2, 1]) + be(len(objects), 8) + be(4, 8) + be(table, 8)
    for name in ("plist_binary", "sprite_sheet", "animation"):
        put(name, "oom-bplist-shared-text", body)

    # Bytecode reaches the VM's unchecked bytecode reader from any script file: plain, inside
    # the compressed container and inside an encrypted file. Refused outside trusted folders.
    put("lua_loader", "crash-bytecode-truncated.luac", b"\x1bLJ\x02\x00\x05\xff\xff\xff\xff\x0f")
    copy("lua_loader", "lua/signed_bytecode.luac")
    copy("lua_loader", "lua/container_bytecode.luac")


if __name__ == "__main__":
    main()
