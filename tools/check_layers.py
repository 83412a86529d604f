#!/usr/bin/env python3
"""Checks every #include of the engine and the client against the layer table.

Each folder may include only the folders its row names (and itself). A header of a higher layer
included from a lower one fails the run, naming the file and the line. System headers (GL, EGL,
SDL, X11, FreeType, OpenAL, libcurl...) may be included only where SYSTEM_HEADERS says, and a Linux
backend's headers only where BACKENDS says. docs/architecture.md holds the same table in prose.

Usage: tools/check_layers.py [source root]   (exit status 1 on any violation)
"""
import os
import re
import sys

# Folder -> the folders it may include besides itself. Longest folder prefix wins.
LAYERS = {
    "engine/math": [],
    "engine/base": ["engine/math"],
    "engine/platform": ["engine/base", "engine/math"],
    "engine/renderer": ["engine/platform", "engine/base", "engine/math"],
    # Nodes reach the director's services; the runtime runs the scene graph: one pair by design.
    "engine/2d": ["engine/runtime", "engine/renderer", "engine/platform", "engine/base", "engine/math"],
    "engine/runtime": ["engine/2d", "engine/renderer", "engine/platform", "engine/base", "engine/math"],
    "engine/audio": ["engine/runtime", "engine/renderer", "engine/platform", "engine/base", "engine/math"],
    "engine/network": ["engine/runtime", "engine/renderer", "engine/platform", "engine/base", "engine/math"],
    "engine/ui": ["engine/2d", "engine/runtime", "engine/renderer", "engine/platform", "engine/base", "engine/math"],
    # The video backend plays its sound in the audio backend's OpenAL context.
    "engine/ui/linux": ["engine/ui", "engine/audio", "engine/2d", "engine/runtime", "engine/renderer",
                        "engine/platform", "engine/base", "engine/math"],
    "engine/editor": ["engine/ui", "engine/2d", "engine/audio", "engine/runtime", "engine/renderer",
                      "engine/platform", "engine/base", "engine/math"],
    "engine/lua": ["engine/*"],
    # The Lua layer's own parts point down too: core (VM, stack, conversions) < bind < services.
    "engine/lua/core": ["engine/editor", "engine/ui", "engine/audio", "engine/network", "engine/2d", "engine/runtime",
                        "engine/renderer", "engine/platform", "engine/base", "engine/math"],
    "engine/lua/bind": ["engine/lua/core", "engine/editor", "engine/ui", "engine/audio", "engine/network", "engine/2d",
                        "engine/runtime", "engine/renderer", "engine/platform", "engine/base", "engine/math"],
    "engine/lua/services": ["engine/lua/bind", "engine/lua/core", "engine/editor", "engine/ui", "engine/audio",
                            "engine/network", "engine/2d", "engine/runtime", "engine/renderer", "engine/platform",
                            "engine/base", "engine/math"],
    # The client is one downward pipeline: net -> mvc -> game -> update -> scenes -> lua -> app.
    "client/net": ["engine/*"],
    "client/mvc": ["client/net", "engine/*"],
    "client/game": ["client/mvc", "client/net", "engine/*"],
    "client/update": ["client/game", "client/mvc", "client/net", "engine/*"],
    "client/scenes": ["client/update", "client/game", "client/mvc", "client/net", "engine/*"],
    "client/lua": ["client/scenes", "client/update", "client/game", "client/mvc", "client/net", "engine/*"],
    "client/app": ["client/*", "engine/*"],
}

# Where system headers may be included: GL lives behind the renderer, and each other system library
# behind the backend (or layer) that alone links it.
SYSTEM_HEADERS = [
    (re.compile(r"^(GLES2|GLES3|GL|KHR)/"), ["engine/renderer", "engine/platform/linux/egl"]),
    (re.compile(r"^EGL/"), ["engine/platform/linux/egl"]),
    # The EGL backend takes a window's X11 handle from SDL.
    (re.compile(r"^SDL2?/|^SDL(_[a-z]+)?\.h$"), ["engine/platform/linux/sdl", "engine/platform/linux/egl"]),
    (re.compile(r"^X11/"), ["engine/platform/linux/egl"]),
    # TrueType labels draw their glyphs with FreeType too.
    (re.compile(r"^ft2build\.h$|^freetype/|^fontconfig/"), ["engine/platform/linux/freetype", "engine/2d"]),
    (re.compile(r"^AL/|^sndfile\.h$|^mpg123\.h$"), ["engine/audio/linux", "engine/ui/linux"]),
    # AAC sound, and video in the UI's video backend.
    (re.compile(r"^libav(format|codec|util)/|^libsw(scale|resample)/"), ["engine/audio/linux", "engine/ui/linux"]),
    (re.compile(r"^curl/|^libwebsockets\.h$"), ["engine/network", "client"]),
]

# Linux backends: folder -> the folders that may include its headers besides itself. The program
# that assembles the parts picks its backends; the layers reach them only through their interfaces.
BACKENDS = {
    "engine/platform/linux/egl": ["engine/platform/linux/sdl", "client/app"],
    "engine/platform/linux/sdl": ["client/app"],
    "engine/platform/linux/freetype": [],
    # The audio engines' fronts and their OpenAL implementations are one pair.
    "engine/audio/linux": ["engine/audio", "engine/ui/linux"],
    "engine/ui/linux": ["client/app"],
}

# Edges that must remain, each with its reason: (including file, included header) -> reason.
ALLOWED = {
    ("engine/platform/GLView.cpp", "GLES2/gl2.h"): "the GL view sets its own surface's viewport and scissor",
    ("engine/lua/services/LuaGlBindings.cpp", "GLES2/gl2.h"): "the script gl table forwards each call to GL as it is",
}

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(path):
    """The table row of a repository path: the longest matching folder."""
    best = None
    for folder in LAYERS:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def allowed(src_folder, dst_path):
    if dst_path.startswith(src_folder + "/"):
        return True
    for pattern in LAYERS[src_folder]:
        if pattern.endswith("/*"):
            if dst_path.startswith(pattern[:-1]):
                return True
        elif dst_path.startswith(pattern + "/"):
            return True
    return False


def resolve(root, including, target):
    """The repository path of a quoted include, or None for a header that is not ours.

    Tried as the compiler does: beside the including file, then the include folders of its side
    (client code names client headers from client/, "net/GameSession.h", before the engine's).
    """
    bases = [os.path.dirname(including)]
    if including.startswith("client/"):
        bases.append("client")
    for base in bases + ["engine", ""]:
        candidate = os.path.normpath(os.path.join(base, target))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def check(root):
    problems = []
    for top in ("engine", "client"):
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(dirpath, name), root)
                src = folder_of(path)
                if src is None:
                    problems.append("%s: folder not in the layer table" % path)
                    continue
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        quote, target = m.groups()
                        if (path, target) in ALLOWED:
                            continue
                        for pattern, places in SYSTEM_HEADERS:
                            if pattern.search(target) and not any(
                                    path.startswith(p + "/") for p in places):
                                problems.append("%s:%d: includes <%s>; only %s may" %
                                                (path, number, target, ", ".join(places)))
                        if quote != '"':
                            continue
                        dst = resolve(root, path, target)
                        if dst is None or dst.split("/")[0] not in ("engine", "client"):
                            continue
                        backend = next((b for b in BACKENDS if dst.startswith(b + "/")), None)
                        if backend and not path.startswith(backend + "/") and not any(
                                path == p or path.startswith(p + "/") for p in BACKENDS[backend]):
                            problems.append("%s:%d: includes %s (only %s may include the %s backend)" %
                                            (path, number, target, ", ".join([backend] + BACKENDS[backend]),
                                             backend))
                        if not allowed(src, dst):
                            problems.append("%s:%d: includes %s (%s may not include %s)" %
                                            (path, number, target, src, folder_of(dst) or dst))
    return problems


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    problems = check(os.path.abspath(root))
    for problem in problems:
        print(problem)
    if problems:
        print("check_layers: %d include(s) against the layer table (docs/architecture.md)" % len(problems))
        return 1
    print("check_layers: every include follows the layer table")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
