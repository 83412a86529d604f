#!/usr/bin/env python3
"""Writes the seeds of the updater's fuzz targets: corpus/updater_lists (first byte 0: version
file, 1: server list) and corpus/patch_archive (zip archives, safe and hostile)."""
import io
import os
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))


def write(folder, name, data):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as f:
        f.write(data)


def archive(entries):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, content, mode in entries:
            info = zipfile.ZipInfo(name, (1980, 1, 1, 0, 0, 0))
            info.external_attr = mode << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, content)
    return out.getvalue()


write("updater_lists", "version_file", b"\0" + b'<?xml version="1.0"?><update ver="1.0.2">'
      b'<vision name="1.0.1" patch="patch-1.0.1.zip" md5="0123456789abcdef0123456789abcdef"/>'
      b'<vision name="1.0.2" patch="patch-1.0.2.zip"/></update>')
write("updater_lists", "server_list", b"\1" + b'<list><host id="1" hot="1" running="true" name="A" '
      b'url="127.0.0.1" port="7000" dir="d"/><host id="x" hot="2"/></list>')
write("updater_lists", "wrong_root", b"\0<list/>")
write("updater_lists", "unclosed", b"\1<list><host id=\"1\"")
write("updater_lists", "patch_climbs_out", b"\0" + b'<?xml version="1.0"?><update ver="1.0.1"><vision name="1.0.0" patch="p0.zip"/>'
      b'<vision name="1.0.1" patch="../keep.txt" md5=""/></update>')

write("patch_archive", "plain", archive([("src/", b"", 0o40755), ("src/a.lua", b"print(1)", 0o100644)]))
write("patch_archive", "dot_dot", archive([("a.txt", b"a", 0o100644), ("../escape.txt", b"x", 0o100644)]))
write("patch_archive", "absolute", archive([("/tmp/kite-fuzz-absolute", b"x", 0o100644)]))
write("patch_archive", "link_out", archive([("out", b"..", 0o120777), ("out/escape.txt", b"x", 0o100644)]))
write("patch_archive", "link_inside", archive([("d/", b"", 0o40755), ("l", b"d", 0o120777),
                                               ("l/x.txt", b"x", 0o100644)]))
