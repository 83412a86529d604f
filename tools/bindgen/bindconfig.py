"""Reads the per-module binding configuration.

A configuration file describes one Lua module, one statement a line:

    module kt                      Lua module table
    function register_all_kite     module function
    prefix kite                    name prefix of registrars and wrappers
    namespace kite                 default native namespace of the classes
    class Node                     expose kite::Node (header found as engine/**/Node.h)
    class FiniteTimeAction header=2d/Action.h namespace=kite base=
                                   header, namespace and Lua base given explicitly
                                   (an empty base means none)
    rename Director endToLua=end   Lua name = native method
    join Node removeAllChildren=removeAllChildren,removeAllChildrenWithCleanup
                                   one Lua function over several native methods,
                                   tried in that order
    skip Node getUserData setUserData
                                   native methods left out (a class of * means every
                                   class; a name in slashes is a regular expression)
    keep Waves3D getAmplitudeRate  a function of its own even where a Lua base class
                                   already has one of that name (a method that hides a
                                   non-virtual one of the base)
    nullable Action setTarget.target
                                   an object argument (method.parameter) the native code
                                   takes as null; every other object argument refuses a nil
                                   or destroyed object, unless its default is null

Blank lines and text after # are ignored.
"""

import os
import re


class ConfigError(Exception):
    pass


class ClassConfig:
    def __init__(self, name, module, line):
        self.name = name
        self.module = module
        self.line = line
        self.header = None
        self.namespace = module.namespace
        self.base = None  # None: follow the native first base; "" none; else a Lua class name
        self.renames = {}  # native method -> Lua name
        self.joins = {}  # Lua name -> [native methods]
        self.skips = []
        self.keeps = set()
        self.nullables = set()  # "method.parameter"

    @property
    def lua_name(self):
        return self.module.lua_module + "." + self.name

    @property
    def qualified(self):
        return self.namespace + "::" + self.name if self.namespace else self.name


class ModuleConfig:
    def __init__(self, path):
        self.path = path
        self.lua_module = None
        self.function = None
        self.prefix = None
        self.namespace = ""
        self.classes = []
        self.global_skips = []


def _options(tokens, path, number):
    opts = {}
    for token in tokens:
        if "=" not in token:
            raise ConfigError("%s:%d: expected key=value, got %r" % (path, number, token))
        key, value = token.split("=", 1)
        opts[key] = value
    return opts


def _skip_matcher(token):
    if len(token) > 2 and token.startswith("/") and token.endswith("/"):
        pattern = re.compile(token[1:-1])
        return lambda name: pattern.search(name) is not None
    return lambda name: name == token


def load(path):
    module = ModuleConfig(path)
    by_name = {}
    pending = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            tokens = line.split()
            keyword, args = tokens[0], tokens[1:]
            if keyword in ("module", "function", "prefix", "namespace"):
                if len(args) != 1:
                    raise ConfigError("%s:%d: %s takes one value" % (path, number, keyword))
                attr = {"module": "lua_module"}.get(keyword, keyword)
                setattr(module, attr, args[0])
            elif keyword == "class":
                if not args:
                    raise ConfigError("%s:%d: class needs a name" % (path, number))
                cls = ClassConfig(args[0], module, number)
                opts = _options(args[1:], path, number)
                for key, value in opts.items():
                    if key == "header":
                        cls.header = value
                    elif key == "namespace":
                        cls.namespace = value
                    elif key == "base":
                        cls.base = value
                    else:
                        raise ConfigError("%s:%d: unknown option %s" % (path, number, key))
                if cls.name in by_name:
                    raise ConfigError("%s:%d: class %s listed twice" % (path, number, cls.name))
                by_name[cls.name] = cls
                module.classes.append(cls)
            elif keyword in ("rename", "join", "skip", "keep", "nullable"):
                if len(args) < 2:
                    raise ConfigError("%s:%d: %s needs a class and a value" % (path, number, keyword))
                pending.append((keyword, args, number))
            else:
                raise ConfigError("%s:%d: unknown statement %s" % (path, number, keyword))
    for keyword, args, number in pending:
        target = args[0]
        if target == "*" and keyword == "skip":
            module.global_skips.extend(_skip_matcher(t) for t in args[1:])
            continue
        cls = by_name.get(target)
        if cls is None:
            raise ConfigError("%s:%d: %s of a class not listed: %s" % (path, number, keyword, target))
        if keyword == "skip":
            cls.skips.extend(_skip_matcher(t) for t in args[1:])
        elif keyword == "keep":
            cls.keeps.update(args[1:])
        elif keyword == "nullable":
            for token in args[1:]:
                if token.count(".") != 1:
                    raise ConfigError("%s:%d: expected method.parameter" % (path, number))
            cls.nullables.update(args[1:])
        else:
            for token in args[1:]:
                if "=" not in token:
                    raise ConfigError("%s:%d: expected luaName=native" % (path, number))
                lua_name, native = token.split("=", 1)
                if keyword == "rename":
                    cls.renames[native] = lua_name
                else:
                    cls.joins[lua_name] = native.split(",")
    for attr in ("lua_module", "function", "prefix"):
        if not getattr(module, attr):
            raise ConfigError("%s: missing %s" % (path, attr))
    return module


_header_index = {}


def _headers_by_name(engine):
    """File name -> its engine-relative paths, one walk of the engine per run."""
    if engine not in _header_index:
        index = {}
        for root, dirs, files in os.walk(engine):
            dirs.sort()
            for name in files:
                index.setdefault(name, []).append(os.path.relpath(os.path.join(root, name), engine))
        _header_index[engine] = index
    return _header_index[engine]


def find_header(cls, source_root):
    """The header of a class: the configured one, else the one file engine/**/<Name>.h."""
    engine = os.path.join(source_root, "engine")
    if cls.header:
        path = os.path.join(engine, cls.header)
        if not os.path.isfile(path):
            raise ConfigError("%s:%d: header %s not found" % (cls.module.path, cls.line, cls.header))
        return cls.header
    found = _headers_by_name(engine).get(cls.name + ".h", [])
    if len(found) != 1:
        raise ConfigError("%s:%d: class %s: %s; give header=" %
                          (cls.module.path, cls.line, cls.name,
                           "no header %s" % wanted if not found else "headers " + ", ".join(found)))
    return found[0]


def area_of(header):
    """The engine folder of a header ("2d/Node.h" -> "2d"): the area whose bindings the class joins,
    as engine/lua/bind/<area> holds that area's hand-written ones."""
    return header.replace(os.sep, "/").split("/", 1)[0]


def output_names(module, cls=None, header=None):
    """A class's file goes to the folder of its area (header is its engine-relative header); the
    module function stays at the top."""
    if cls is None:
        return "lua_%s_module.cpp" % module.prefix
    return "%s/lua_%s_%s.cpp" % (area_of(header), module.prefix, cls.name)
