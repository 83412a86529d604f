"""Reads the exposed classes out of one libclang parse and writes their registrars and wrappers."""

import os
import time

from clang.cindex import AccessSpecifier, CursorKind, Index, TranslationUnit, TypeKind

import bindconfig
from bindtypes import NoConversion, TypeContext, qualified_name


class GenerateError(Exception):
    pass


# Count errors: instance methods and constructors; static with one signature; static overloaded.
FMT_INSTANCE = r'"%s has wrong number of arguments: %d, was expecting %d \n"'
FMT_STATIC_SINGLE = r'"%s has wrong number of arguments: %d, was expecting %d\n "'
FMT_STATIC_OVERLOADED = r'"%s has wrong number of arguments: %d, was expecting %d"'

CLASS_KINDS = (CursorKind.CLASS_DECL, CursorKind.STRUCT_DECL)


class Overload:
    def __init__(self, cursor, params, result, required):
        self.cursor = cursor
        self.native = cursor.spelling
        self.params = params
        self.result = result
        self.required = required
        self.is_static = cursor.is_static_method()

    @property
    def full(self):
        return len(self.params)


class Function:
    def __init__(self, lua_name, natives, wrapper, joined):
        self.lua_name = lua_name
        self.natives = natives
        self.wrapper = wrapper
        self.joined = joined
        self.overloads = []

    @property
    def is_static(self):
        return all(o.is_static for o in self.overloads)


class ClassInfo:
    def __init__(self, cfg, cursor, header):
        self.cfg = cfg
        self.cursor = cursor
        self.header = header
        self.qualified = cfg.qualified
        self.lua_name = cfg.lua_name
        self.base_lua = ""
        self.functions = []
        self.constructor = None  # "ref", "plain" or None
        self.includes = set()

    @property
    def prefix(self):
        return self.cfg.module.prefix


def signature_of(cursor):
    return "%s %s(%s)%s" % (cursor.result_type.spelling, cursor.spelling,
                            ", ".join(a.type.spelling for a in cursor.get_arguments()),
                            " const" if cursor.is_const_method() else "")


def param_key(cursor):
    return tuple(a.type.get_canonical().spelling for a in cursor.get_arguments())


def has_default(parm):
    return any(tok.spelling == "=" for tok in parm.get_tokens())


def defaults_to_null(parm):
    tokens = [tok.spelling for tok in parm.get_tokens()]
    return "=" in tokens and tokens[tokens.index("=") + 1:] in (["nullptr"], ["NULL"], ["0"])


def is_deleted(cursor):
    tokens = [t.spelling for t in cursor.get_tokens()]
    return any(tokens[i] == "=" and tokens[i + 1] == "delete" for i in range(len(tokens) - 1))


def definition(cursor):
    d = cursor.get_definition()
    return d if d is not None else cursor


def native_bases(cursor):
    bases = []
    for child in cursor.get_children():
        if child.kind == CursorKind.CXX_BASE_SPECIFIER:
            decl = child.type.get_canonical().get_declaration()
            if decl.kind in CLASS_KINDS:
                bases.append(definition(decl))
    return bases


def public_methods(cursor):
    for child in cursor.get_children():
        if child.kind == CursorKind.CXX_METHOD and child.access_specifier == AccessSpecifier.PUBLIC:
            yield child


def using_names(cursor):
    """Names of base-class methods that a public using-declaration makes visible in cursor."""
    return {child.spelling for child in cursor.get_children()
            if child.kind == CursorKind.USING_DECLARATION and child.access_specifier == AccessSpecifier.PUBLIC}


def base_methods_named(cursor, name):
    """The public methods called name that the native bases declare, nearest first."""
    found = []
    stack = native_bases(cursor)
    seen = set()
    while stack:
        base = stack.pop(0)
        if base.hash in seen:
            continue
        seen.add(base.hash)
        found.extend(m for m in public_methods(base) if m.spelling == name)
        stack.extend(native_bases(base))
    return found


def inherited_signatures(cursor):
    """(name, parameter key) of every method the native base classes declare."""
    found = set()
    stack = native_bases(cursor)
    seen = set()
    while stack:
        base = stack.pop()
        key = base.hash
        if key in seen:
            continue
        seen.add(key)
        for child in base.get_children():
            if child.kind == CursorKind.CXX_METHOD:
                found.add((child.spelling, param_key(child)))
        stack.extend(native_bases(base))
    return found


def collect_classes(tu):
    found = {}

    def walk(cursor):
        for child in cursor.get_children():
            if child.kind == CursorKind.NAMESPACE:
                walk(child)
            elif child.kind in CLASS_KINDS and child.is_definition():
                found[qualified_name(child)] = child
                walk(child)

    walk(tu.cursor)
    return found


class Generator:
    def __init__(self, modules, headers, source_root, flags):
        self.modules = modules
        self.headers = headers
        self.source_root = source_root
        self.engine_root = os.path.join(source_root, "engine")
        self.flags = flags
        self.skipped = []
        self.parse_seconds = 0.0
        self.nullables_used = set()  # (Lua class, "method.parameter")

    def parse(self):
        lines = []
        for module in self.modules:
            for cls in module.classes:
                lines.append('#include "%s"' % self.headers[cls.name, module.lua_module])
        source = "\n".join(lines) + "\n"
        name = os.path.join(self.source_root, "kite_bindings_tu.cpp")
        started = time.time()
        index = Index.create()
        options = TranslationUnit.PARSE_SKIP_FUNCTION_BODIES | TranslationUnit.PARSE_INCOMPLETE
        tu = index.parse(name, args=self.flags, unsaved_files=[(name, source)], options=options)
        self.parse_seconds = time.time() - started
        errors = [d for d in tu.diagnostics if d.severity >= 3]
        if errors:
            raise GenerateError("the headers do not parse:\n" + "\n".join(str(d) for d in errors[:20]))
        self.dependencies = set()
        for inclusion in tu.get_includes():
            path = os.path.abspath(inclusion.include.name)
            if path.startswith(self.source_root + os.sep):
                self.dependencies.add(path)
        return tu

    def skip(self, info, cursor, reason):
        self.skipped.append({"class": info.lua_name, "function": cursor.spelling,
                             "signature": signature_of(cursor), "reason": reason})

    def run(self):
        tu = self.parse()
        classes = collect_classes(tu)
        exposed = {}
        for module in self.modules:
            for cls in module.classes:
                if cls.qualified in exposed:
                    raise GenerateError("%s is exposed twice" % cls.qualified)
                exposed[cls.qualified] = cls.lua_name
        # A later module's class of the same short name wins (the experimental maps).
        self.types = TypeContext(exposed, self.engine_root)

        infos = {}
        for module in self.modules:
            for cls in module.classes:
                cursor = classes.get(cls.qualified)
                if cursor is None:
                    raise GenerateError("%s:%d: class %s not found in %s" % (
                        module.path, cls.line, cls.qualified, self.headers[cls.name, module.lua_module]))
                infos[cls.lua_name] = ClassInfo(cls, cursor, self.headers[cls.name, module.lua_module])
        self.infos = infos

        for info in infos.values():
            if info.cfg.base is not None:
                info.base_lua = info.cfg.base
            else:
                bases = native_bases(info.cursor)
                info.base_lua = exposed.get(qualified_name(bases[0]), "") if bases else ""

        self.ordered = []
        for module in self.modules:
            done = set()
            order = []

            def visit(info):
                if info.lua_name in done:
                    return
                done.add(info.lua_name)
                base = infos.get(info.base_lua)
                if base is not None and base.cfg.module is module:
                    visit(base)
                order.append(info)

            for cls in module.classes:
                visit(infos[cls.lua_name])
            self.ordered.append((module, order))

        for module, order in self.ordered:
            for info in order:
                self.analyse(info)
        for info in infos.values():
            for key in sorted(info.cfg.nullables):
                if (info.lua_name, key) not in self.nullables_used:
                    raise GenerateError("%s:%d: nullable %s %s names no object argument of a generated function" %
                                        (info.cfg.module.path, info.cfg.line, info.cfg.name, key))

    def lua_functions_of_bases(self, info):
        names = set()
        base = self.infos.get(info.base_lua)
        while base is not None:
            names.update(f.lua_name for f in base.functions)
            base = self.infos.get(base.base_lua)
        return names

    def make_overload(self, info, cursor):
        self.types.includes = set()
        params = []
        required = None
        for position, arg in enumerate(cursor.get_arguments()):
            if required is None and has_default(arg):
                required = position
            try:
                param = self.types.classify_param(arg.type)
            except NoConversion as error:
                if required is not None:
                    break  # the forms that leave this defaulted argument out still work
                raise NoConversion("argument %d: %s" % (position + 1, error))
            param.name = arg.spelling
            if param.lua_class:
                # Null reaches the native side only where it is written to take it: listed in the
                # configuration, or null is the parameter's own default.
                key = "%s.%s" % (cursor.spelling, arg.spelling)
                if key in info.cfg.nullables:
                    self.nullables_used.add((info.lua_name, key))
                    param.nullable = True
                elif defaults_to_null(arg):
                    param.nullable = True
            params.append(param)
        result = self.types.classify_result(cursor.result_type)
        if cursor.type.is_function_variadic():
            raise NoConversion("variadic")
        overload = Overload(cursor, params, result, len(params) if required is None else required)
        overload.includes = self.types.includes
        return overload

    def analyse(self, info):
        cfg = info.cfg
        cursor = info.cursor
        module = cfg.module
        inherited = inherited_signatures(cursor)
        base_functions = self.lua_functions_of_bases(info)

        methods = {}
        order = []
        for method in public_methods(cursor):
            name = method.spelling
            if name.startswith("operator") or is_deleted(method):
                continue
            if any(m(name) for m in cfg.skips) or any(m(name) for m in module.global_skips):
                self.skip(info, method, "left out by the configuration")
                continue
            if name not in methods:
                methods[name] = []
                order.append(name)
            methods[name].append(method)
        # A new overload hides the base's, as in C++, unless a using-declaration brings them back:
        # then the Lua function takes the base's forms too.
        for name in using_names(cursor) & set(methods):
            keys = {param_key(m) for m in methods[name]}
            for method in base_methods_named(cursor, name):
                if param_key(method) not in keys and not method.is_static_method():
                    keys.add(param_key(method))
                    methods[name].append(method)

        joined_natives = {n for natives in cfg.joins.values() for n in natives}
        plan = []  # (lua name, [native names], joined)
        for lua_name, natives in cfg.joins.items():
            missing = [n for n in natives if n not in methods]
            if missing:
                raise GenerateError("%s: joined methods not found: %s" % (info.lua_name, ", ".join(missing)))
            plan.append((lua_name, natives, True))
        for name in order:
            if name in joined_natives:
                continue
            plan.append((cfg.renames.get(name, name), [name], False))
        for native in cfg.renames:
            if native not in methods:
                raise GenerateError("%s: renamed method %s not found" % (info.lua_name, native))

        taken = {}
        for lua_name, natives, joined in plan:
            function = Function(lua_name, natives, "lua_%s_%s_%s" % (info.prefix, cfg.name, natives[0]), joined)
            seen = set()
            all_overrides = True
            for native in natives:
                for method in methods[native]:
                    key = param_key(method)
                    if key in seen:
                        continue
                    seen.add(key)
                    if method.is_static_method() or (native, key) not in inherited:
                        all_overrides = False
                    try:
                        function.overloads.append(self.make_overload(info, method))
                    except NoConversion as error:
                        self.skip(info, method, str(error))
            if not function.overloads:
                continue
            if not joined and all_overrides and lua_name in base_functions and lua_name not in cfg.keeps:
                continue  # the base class's function dispatches to the override
            if lua_name in taken:
                for overload in function.overloads:
                    self.skip(info, overload.cursor, "Lua name %s already taken" % lua_name)
                continue
            taken[lua_name] = function
            info.functions.append(function)
        info.functions.sort(key=lambda f: f.lua_name)

        if not cursor.is_abstract_record():
            constructors = [c for c in cursor.get_children() if c.kind == CursorKind.CONSTRUCTOR]
            default = [c for c in constructors
                       if all(has_default(a) for a in c.get_arguments()) and not is_deleted(c)]
            public_default = (not constructors) or any(c.access_specifier == AccessSpecifier.PUBLIC for c in default)
            if public_default:
                is_ref = qualified_name(cursor) == "kite::Ref" or "kite::Ref" in self.all_base_names(cursor)
                info.constructor = "ref" if is_ref else "plain"

    def all_base_names(self, cursor):
        names = set()
        stack = native_bases(cursor)
        while stack:
            base = stack.pop()
            names.add(qualified_name(base))
            stack.extend(native_bases(base))
        return names

    # ---- emission ----

    def include_of(self, path):
        path = os.path.abspath(path)
        if path.startswith(self.engine_root + os.sep):
            return os.path.relpath(path, self.engine_root)
        return None

    def emit_call(self, info, function, overload, count, lines, indent):
        pad = " " * indent
        args = [overload.params[i].use.format(v="arg%d" % i) for i in range(count)]
        if overload.is_static:
            call = "%s::%s(%s)" % (info.qualified, overload.native, ", ".join(args))
        else:
            call = "cobj->%s(%s)" % (overload.native, ", ".join(args))
        # A call the engine refuses (base/Refusal.h) is the script's error, raised before any result.
        refusal = 'if (watch.refused()) return kite::lua_binding::refused(tolua_S, "%s:%s", watch);' % (
            info.lua_name, function.lua_name)
        lines.append(pad + "kite::RefusalWatch watch;")
        if overload.result.is_void:
            lines.append(pad + call + ";")
            lines.append(pad + refusal)
            lines.append(pad + "lua_settop(tolua_S, 1);")
        else:
            lines.append(pad + "auto&& ret = " + call + ";")
            lines.append(pad + refusal)
            lines.append(pad + overload.result.push.format(L="tolua_S", r="ret"))
        lines.append(pad + "return 1;")

    def emit_reads(self, function, overload, count):
        decls = []
        reads = []
        for i in range(count):
            param = overload.params[i]
            v = "arg%d" % i
            decls.append(param.decl.format(v=v))
            reads.append(param.read.format(L="tolua_S", i=i + 2, v=v, fn='"%s"' % function.wrapper))
            if param.lua_class and not param.nullable:
                reads.append("%s != nullptr" % v)
        return decls, reads

    def integer_arguments(self, overloads, count):
        """The C++ list of (stack index, name[, array]) of the arguments read as integers, or as arrays of
        integers, when argc is count, leaving out those another overload of that count reads as a floating
        number, which takes NaN (for an array: reads in any other way)."""
        seen = {}
        floating = set()
        for overload in overloads:
            if not overload.required <= count <= overload.full:
                continue
            for i in range(count):
                param = overload.params[i]
                if (param.integer or param.integer_array) and i + 2 not in seen:
                    seen[i + 2] = param
                elif param.read.startswith("luaval_to_number("):
                    floating.add(i + 2)
        for overload in overloads:
            if overload.required <= count <= overload.full:
                for i in range(count):
                    if i + 2 in seen and seen[i + 2].integer_array and not overload.params[i].integer_array:
                        floating.add(i + 2)
        return ", ".join(('{%d, "%s", true}' if seen[index].integer_array else '{%d, "%s"}') % (index, seen[index].name)
                         for index in sorted(seen) if index not in floating)

    def emit_function(self, info, function):
        lines = ["static int %s(lua_State* tolua_S)" % function.wrapper, "{"]
        static = function.is_static
        if not static:
            lines.append('    auto* cobj = kite::lua_binding::self<%s>(tolua_S, "%s");' % (info.qualified, info.lua_name))
            lines.append("    if (!cobj)")
            lines.append('        return kite::lua_binding::invalidSelf(tolua_S, "%s");' % function.wrapper)
        lines.append("    const int argc = lua_gettop(tolua_S) - 1;")
        single = len(function.overloads) == 1 and not function.joined
        checked = set()
        for overload in function.overloads:
            lines.append("    // %s" % signature_of(overload.cursor))
            for count in range(overload.required, overload.full + 1):
                if not single and count not in checked:
                    checked.add(count)
                    integers = self.integer_arguments(function.overloads, count)
                    if integers:
                        # Before any overload is tried: a later one may take NaN or an infinity as text.
                        lines.append("    if (argc == %d)" % count)
                        lines.append('        kite::lua_binding::refuseNonFiniteIntegers(tolua_S, "%s:%s", {%s});' %
                                     (info.lua_name, function.lua_name, integers))
                decls, reads = self.emit_reads(function, overload, count)
                lines.append("    if (argc == %d) {" % count)
                for d in decls:
                    lines.append("        " + d)
                if single:
                    if reads:
                        lines.append("        if (!(%s))" % ("\n              && ".join(reads)))
                        integers = self.integer_arguments([overload], count)
                        if integers:
                            # NaN or an infinity where an integer is read is named as the fault.
                            lines.append('            return kite::lua_binding::invalidArguments(tolua_S, "%s", '
                                         '"%s:%s", {%s});' % (function.wrapper, info.lua_name, function.lua_name,
                                                              integers))
                        else:
                            lines.append('            return kite::lua_binding::invalidArguments(tolua_S, "%s");' %
                                         function.wrapper)
                    self.emit_call(info, function, overload, count, lines, 8)
                else:
                    if reads:
                        lines.append("        if (%s) {" % ("\n            && ".join(reads)))
                        self.emit_call(info, function, overload, count, lines, 12)
                        lines.append("        }")
                    else:
                        self.emit_call(info, function, overload, count, lines, 8)
                lines.append("    }")
        if function.joined:
            named = function.lua_name
            expected = function.overloads[0].required
        else:
            named = function.natives[0]
            expected = function.overloads[0].required if single else function.overloads[-1].full
        if static:
            fmt = FMT_STATIC_SINGLE if single else FMT_STATIC_OVERLOADED
        else:
            fmt = FMT_INSTANCE
        lines.append('    return kite::lua_binding::wrongCount(tolua_S, %s, "%s:%s", argc, %d);' %
                     (fmt, info.lua_name, named, expected))
        lines.append("}")
        return lines

    def emit_constructor(self, info):
        wrapper = "lua_%s_%s_constructor" % (info.prefix, info.cfg.name)
        lines = ["static int %s(lua_State* tolua_S)" % wrapper, "{",
                 "    const int argc = lua_gettop(tolua_S) - 1;",
                 "    if (argc == 0) {",
                 "        auto* cobj = new (std::nothrow) %s();" % info.qualified]
        if info.constructor == "ref":
            lines += ["        if (cobj)",
                      "            cobj->autorelease();",
                      '        object_to_luaval<%s>(tolua_S, "%s", cobj);' % (info.qualified, info.lua_name)]
        else:
            lines += ["        if (!cobj) {",
                      "            lua_pushnil(tolua_S);",
                      "            return 1;",
                      "        }",
                      '        tolua_pushusertype(tolua_S, cobj, "%s");' % info.lua_name,
                      "        tolua_register_gc(tolua_S, lua_gettop(tolua_S));"]
        lines += ["        return 1;", "    }",
                  '    return kite::lua_binding::wrongCount(tolua_S, %s, "%s:%s", argc, 0);' %
                  (FMT_INSTANCE, info.lua_name, info.cfg.name), "}"]
        return wrapper, lines

    def emit_collector(self, info):
        name = "lua_%s_%s_finalize" % (info.prefix, info.cfg.name)
        return name, ["static int %s(lua_State* tolua_S)" % name, "{",
                      "    delete static_cast<%s*>(tolua_tousertype(tolua_S, 1, nullptr));" % info.qualified,
                      "    return 0;", "}"]

    def emit_class(self, info):
        bodies = []
        registrations = []
        collector = "nullptr"
        if info.constructor:
            wrapper, lines = self.emit_constructor(info)
            bodies.append(lines)
            registrations.append(("new", wrapper))
            if info.constructor == "plain":
                collector, lines = self.emit_collector(info)
                bodies.append(lines)
        for function in info.functions:
            bodies.append(self.emit_function(info, function))
            registrations.append((function.lua_name, function.wrapper))
        includes = {info.header}
        for function in info.functions:
            for overload in function.overloads:
                for path in overload.includes:
                    inc = self.include_of(path)
                    if inc:
                        includes.add(inc)

        registrar = "lua_register_%s_%s" % (info.prefix, info.cfg.name)
        out = ["// Generated by tools/bindgen from %s; do not edit." % info.header,
               "#include <new>", "",
               '#include "lua/core/LuaBindingHelpers.h"']
        out += ['#include "%s"' % inc for inc in sorted(includes)]
        out += ['#include "lua_%s_auto.h"' % info.prefix, ""]
        for body in bodies:
            out += body + [""]
        out += ["int %s(lua_State* tolua_S)" % registrar, "{",
                '    tolua_usertype(tolua_S, "%s");' % info.lua_name,
                '    tolua_cclass(tolua_S, "%s", "%s", "%s", %s);' % (info.cfg.name, info.lua_name, info.base_lua,
                                                                      collector),
                '    tolua_beginmodule(tolua_S, "%s");' % info.cfg.name]
        out += ['    tolua_function(tolua_S, "%s", %s);' % r for r in registrations]
        out += ["    tolua_endmodule(tolua_S);",
                '    g_luaType[typeid(%s).name()] = "%s";' % (info.qualified, info.lua_name),
                '    g_typeCast["%s"] = "%s";' % (info.cfg.name, info.lua_name),
                "    return 1;", "}", ""]
        return "\n".join(out)

    def emit_module(self, module, order):
        out = ["// Generated by tools/bindgen; do not edit.",
               '#include "lua_%s_auto.h"' % module.prefix, "",
               '#include "tolua++.h"', "",
               "int %s(lua_State* tolua_S)" % module.function, "{",
               "    tolua_open(tolua_S);",
               "    tolua_module(tolua_S, nullptr, 0);",
               "    tolua_beginmodule(tolua_S, nullptr);",
               '    tolua_module(tolua_S, "%s", 0);' % module.lua_module,
               '    tolua_beginmodule(tolua_S, "%s");' % module.lua_module]
        out += ["    lua_register_%s_%s(tolua_S);" % (module.prefix, info.cfg.name) for info in order]
        out += ["    tolua_endmodule(tolua_S);", "    tolua_endmodule(tolua_S);", "    return 1;", "}", ""]
        return "\n".join(out)

    def emit_header(self, prefix, modules):
        out = ["// Generated by tools/bindgen; do not edit.", "#pragma once", "",
               "struct lua_State;", ""]
        for module, order in modules:
            out.append("int %s(lua_State* tolua_S);" % module.function)
            out += ["int lua_register_%s_%s(lua_State* tolua_S);" % (module.prefix, info.cfg.name)
                    for info in order]
        out.append("")
        return "\n".join(out)

    def files(self):
        files = {}
        by_prefix = {}
        for module, order in self.ordered:
            by_prefix.setdefault(module.prefix, []).append((module, order))
            for info in order:
                files[bindconfig.output_names(module, info.cfg, info.header)] = self.emit_class(info)
            files[bindconfig.output_names(module)] = self.emit_module(module, order)
        for prefix, modules in by_prefix.items():
            files["lua_%s_auto.h" % prefix] = self.emit_header(prefix, modules)
        return files

    @staticmethod
    def param_entry(param):
        entry = {"name": param.name, "reader": param.read.split("(", 1)[0].split("<", 1)[0]}
        if param.lua_class:
            entry["class"] = param.lua_class
            entry["nullable"] = param.nullable
        return entry

    def manifest(self):
        classes = {}
        modules = []
        functions = 0
        for module, order in self.ordered:
            modules.append({"module": module.lua_module, "function": module.function,
                            "classes": [info.lua_name for info in order]})
            for info in order:
                entry = {}
                if info.constructor:
                    entry["new"] = {"wrapper": "lua_%s_%s_constructor" % (info.prefix, info.cfg.name),
                                    "static": True, "native": [info.cfg.name], "signatures": ["()"], "params": [[]]}
                for function in info.functions:
                    entry[function.lua_name] = {
                        "wrapper": function.wrapper, "static": function.is_static, "native": function.natives,
                        "signatures": [signature_of(o.cursor) for o in function.overloads],
                        "params": [[self.param_entry(p) for p in o.params] for o in function.overloads]}
                functions += len(entry)
                classes[info.lua_name] = {"native": info.qualified, "base": info.base_lua,
                                          "registrar": "lua_register_%s_%s" % (info.prefix, info.cfg.name),
                                          "functions": entry}
        return {"modules": modules, "classes": classes,
                "skipped": sorted(self.skipped, key=lambda s: (s["class"], s["function"], s["signature"])),
                "stats": {"classes": len(classes), "functions": functions, "skipped": len(self.skipped)}}


class Result:
    pass


def generate(modules, headers, source_root, flags):
    generator = Generator(modules, headers, source_root, flags)
    generator.run()
    result = Result()
    result.files = generator.files()
    result.manifest = generator.manifest()
    result.dependencies = generator.dependencies
    result.parse_seconds = generator.parse_seconds
    return result
