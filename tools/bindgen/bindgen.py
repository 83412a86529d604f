#!/usr/bin/env python3
"""Generates the engine's Lua bindings from its own headers.

    bindgen.py --source-root DIR --out-dir DIR [--include DIR ...] CONFIG...
    bindgen.py --list-outputs --source-root DIR --out-dir DIR CONFIG...

Every configuration file (see bindconfig.py) is one Lua module; modules register in the order
given. A file that starts with "style tolua" (see toluagen.py) instead describes registration
functions in the tolua++ calling style; such files are generated on their own, without libclang. The exposed headers are parsed once, as one synthetic translation unit, through
libclang. Output: one source file per class (registrar and wrappers) in the folder of its area,
the engine folder of its header (2d/lua_kite_Node.cpp), one per module (the module function), a
header declaring them, manifest.json (Lua class -> functions, and every
native function left out with the reason) and a depfile naming every header read.
"""

import argparse
import glob
import json
import os
import sys
import time

# Nothing written into the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bindconfig  # noqa: E402
import toluagen  # noqa: E402


def find_headers(modules, source_root):
    """(class, Lua module) -> its engine-relative header; raises ConfigError."""
    headers = {}
    for module in modules:
        for cls in module.classes:
            headers[cls.name, module.lua_module] = bindconfig.find_header(cls, source_root)
    return headers


def list_outputs(modules, headers, out_dir):
    outputs = []
    for module in modules:
        for cls in module.classes:
            header = headers[cls.name, module.lua_module]
            outputs.append(os.path.join(out_dir, bindconfig.output_names(module, cls, header)))
        outputs.append(os.path.join(out_dir, bindconfig.output_names(module)))
    for prefix in sorted({module.prefix for module in modules}):
        outputs.append(os.path.join(out_dir, "lua_%s_auto.h" % prefix))
    return outputs


def write_if_changed(path, text):
    """Leaves an unchanged file alone so that nothing recompiles for it."""
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return False
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)
    return True


def resource_dir():
    """libclang needs its own builtin headers (stddef.h and friends), of its own version."""
    import re
    from clang import cindex

    match = re.search(r"libclang-(\d+)", cindex.conf.get_filename() or "")
    version = match.group(1) if match else "*"
    found = sorted(glob.glob("/usr/lib/llvm-%s/lib/clang/*/include/stddef.h" % version))
    return os.path.dirname(os.path.dirname(found[-1])) if found else None


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("configs", nargs="+")
    parser.add_argument("--out-dir", required=True)
    parser.add_argument("--source-root")
    parser.add_argument("--include", action="append", default=[])
    parser.add_argument("--depfile")
    parser.add_argument("--list-outputs", action="store_true")
    args = parser.parse_args(argv)

    styles = [toluagen.is_style(path) for path in args.configs]
    if any(styles):
        if not all(styles):
            print("bindgen: tolua-style files are generated on their own", file=sys.stderr)
            return 1
        return tolua_main(args)

    try:
        modules = [bindconfig.load(path) for path in args.configs]
    except bindconfig.ConfigError as error:
        print("bindgen: %s" % error, file=sys.stderr)
        return 1

    if not args.source_root:
        print("bindgen: --source-root is needed", file=sys.stderr)
        return 1
    source_root = os.path.abspath(args.source_root)
    try:
        headers = find_headers(modules, source_root)
    except bindconfig.ConfigError as error:
        print("bindgen: %s" % error, file=sys.stderr)
        return 1

    # A class's file lies in the folder of its header's area, so the list needs the headers' places
    # (found by name, not parsed).
    if args.list_outputs:
        print(";".join(list_outputs(modules, headers, args.out_dir)))
        return 0

    import bindemit  # noqa: E402  (needs libclang; the listing above does not)

    started = time.time()

    flags = ["-x", "c++", "-std=c++17", "-I" + os.path.join(source_root, "engine"), "-I" + source_root]
    flags += ["-I" + d for d in args.include if d]
    rdir = resource_dir()
    if rdir:
        flags += ["-resource-dir", rdir]

    os.makedirs(args.out_dir, exist_ok=True)
    try:
        result = bindemit.generate(modules, headers, source_root, flags)
    except bindemit.GenerateError as error:
        print("bindgen: %s" % error, file=sys.stderr)
        return 1

    changed = 0
    for name, text in result.files.items():
        changed += write_if_changed(os.path.join(args.out_dir, name), text)
    manifest_path = os.path.join(args.out_dir, "manifest.json")
    changed += write_if_changed(manifest_path, json.dumps(result.manifest, indent=1, sort_keys=True) + "\n")
    if args.depfile:
        deps = sorted(result.dependencies)
        lines = [manifest_path.replace(" ", "\\ ") + ": \\"]
        lines += ["  " + d.replace(" ", "\\ ") + " \\" for d in deps]
        lines.append("")
        write_if_changed(args.depfile, "\n".join(lines) + "\n")
    stats = result.manifest["stats"]
    print("bindgen: %d classes, %d functions, %d skipped, %d files changed, %.2f s (parse %.2f s)" %
          (stats["classes"], stats["functions"], stats["skipped"], changed, time.time() - started,
           result.parse_seconds))
    return 0


def tolua_main(args):
    try:
        configs = [toluagen.load(path) for path in args.configs]
    except toluagen.ConfigError as error:
        print("bindgen: %s" % error, file=sys.stderr)
        return 1
    if args.list_outputs:
        names = [os.path.join(args.out_dir, n) for c in configs for n in toluagen.output_names(c)]
        print(";".join(names + [os.path.join(args.out_dir, "manifest.json")]))
        return 0
    os.makedirs(args.out_dir, exist_ok=True)
    manifest = {}
    changed = 0
    for config in configs:
        files, opens = toluagen.generate(config)
        manifest.update(opens)
        for name, text in files.items():
            changed += write_if_changed(os.path.join(args.out_dir, name), text)
    changed += write_if_changed(os.path.join(args.out_dir, "manifest.json"),
                                json.dumps(manifest, indent=1, sort_keys=True) + "\n")
    print("bindgen: %d registration functions, %d files changed" % (len(manifest), changed))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
