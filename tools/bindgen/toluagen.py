"""Generates registration functions in the tolua++ calling style from a declaration file.

A file that starts with "style tolua" describes registration functions whose Lua classes do not
follow the engine module's conventions: type names chosen per class, classes registered in a
fixed order (some twice, some nested in other tables or in modules), constants between them,
overloads that fall back to the one registered before, new/new_local/.call and delete, and
variables. The member declarations give the Lua side of each member; the native side is a C++
expression that the compiler checks. No header is parsed.

    style tolua
    prefix Game2Lua                 wrapper names: tolua_<prefix>_<Class>_<member>NN
    include app/AppFacade.h         a header the generated files include

    class ID [lua=Name] [type="type name"] [base="type name"] [native=C++Class]
             [collect=delete] [in=Outer.Path]
        MEMBER...
    end

    open tolua_Name_open            one registration function (and one source file)
        types "A" "B" ...           tolua_usertype, in order
        register ID                 a class block (its table, constants, members)
        constant NAME VALUE         a global number
        function NAME(ARGS) -> RESULT = EXPR    a global function
        invoke register_Name        a hand-written registration, called at this point inside
                                    the global module (it must close what it opens)
        call tolua_Other_open       after the global module is closed, in order
    end

Members (ARGS: comma-separated "KIND[<type name[@C++ type]>][&] [name][=default]"):

    static NAME(ARGS) -> RESULT [= EXPR]    argument 1 is the class table
    method NAME(ARGS) -> RESULT [= EXPR]    argument 1 an object of the class
    const NAME(ARGS) -> RESULT [= EXPR]     argument 1 an object of the class or its const twin
    new(ARGS) [= EXPR]                      new, new_local and .call
    delete                                  destroys the object and empties its userdata
    constant NAME VALUE
    get NAME RESULTKIND [= EXPR]            read-only variable
    var NAME KIND [= EXPR]                  variable with a setter (self->NAME = value)

Argument kinds: text (const char*, nil gives the default or ""), ntext (nil gives null),
string (a std::string copy), string& (by reference: nil refused, the text is returned again
after the results), int, uint, short, word, char, byte, float, double, bool, ptr (raw pointer
of a userdata), obj<T> (nil refused), nobj<T> (nil gives null), obj<T>& (by reference), func
(a Lua function, passed as a new handler id). An object argument may accept several type names,
obj<A|B@C++ type>: a value of any of them, or of a class derived from one, passes (the engine's
own classes, kt.Node and the like, are derived through the runtime; the API's member-less names
are not). The C++ type defaults to the first name. Results: void, bool, number, text, ptr, obj<T>,
own<T> (an object handed to Lua: the collector of its class, collect=delete, destroys it; an engine
object, a kite::Ref, is only given back its references, so whatever else holds it keeps it).
In EXPR, $self is the object, $1.. the arguments, $args all of them.

Every wrapper refuses NaN and the infinities where it reads an integer, naming the argument, and
the calls (not new or delete) raise a call the engine refuses (base/Refusal.h) as the script's
error "Class:member: reason", with no result pushed.
"""

import re
import shlex


class ConfigError(Exception):
    pass


NUMBER_KINDS = {
    # kind: (C++ type, reader)
    "int": ("int", "toInt32"),
    "uint": ("unsigned int", "toUInt32"),
    "short": ("short", "toShort"),
    "word": ("unsigned short", "toWord"),
    "char": ("char", "toChar"),
    "byte": ("unsigned char", "toByte"),
    "float": ("float", "toFloat"),
    "double": ("double", "toDouble"),
}
# The number kinds read as integers: NaN and the infinities name none of them.
INTEGER_KINDS = ("int", "uint", "short", "word", "char", "byte")
TEXT_KINDS = ("text", "ntext", "string")
RESULT_KINDS = ("void", "bool", "number", "text", "ptr", "obj", "own")


class Arg:
    def __init__(self, kind, type_name, cpp, by_ref, name, default):
        self.kind = kind
        self.type_name = type_name
        self.cpp = cpp
        self.by_ref = by_ref
        self.name = name
        self.default = default

    @property
    def optional(self):
        return self.default is not None


class Member:
    def __init__(self, kind, name, args, result, result_type, expr, line):
        self.kind = kind  # static, method, const, new, delete, get, var, constant, function
        self.name = name
        self.args = args
        self.result = result
        self.result_type = result_type
        self.expr = expr
        self.line = line
        self.value = None


class ClassBlock:
    def __init__(self, ident, opts, line):
        self.ident = ident
        self.lua = opts.pop("lua", ident)
        self.type_name = opts.pop("type", self.lua)
        self.base = opts.pop("base", "")
        self.native = opts.pop("native", self.type_name)
        self.collect = opts.pop("collect", "none")
        self.path = [p for p in opts.pop("in", "").split(".") if p]
        if opts:
            raise ConfigError("line %d: unknown class option %s" % (line, ", ".join(sorted(opts))))
        if self.collect not in ("none", "delete"):
            raise ConfigError("line %d: collect is none or delete" % line)
        self.members = []
        self.line = line

    @property
    def cname(self):
        return self.type_name.replace("::", "_")

    @property
    def var_cname(self):
        # A nested class's variables: Outer__Inner__field.
        return self.type_name.replace("::", "__") + ("__" if "::" in self.type_name else "_")


class OpenBlock:
    def __init__(self, name, line):
        self.name = name
        self.types = []
        self.entries = []  # ("register", ident) | ("constant", name, value) | ("function", Member)
        self.calls = []
        self.line = line


class Config:
    def __init__(self, path):
        self.path = path
        self.prefix = None
        self.includes = []
        self.classes = {}
        self.opens = []


ARG_RE = re.compile(r"^(?P<kind>[a-z]+)(?:<(?P<type>[^>@]+)(?:@(?P<cpp>[^>]+))?>)?(?P<ref>&)?"
                    r"(?:\s+(?P<name>\w+))?(?:\s*=\s*(?P<default>.+))?$")
MEMBER_RE = re.compile(r"^(?P<name>[\w.]*)\s*\((?P<args>[^)]*)\)\s*(?:->\s*(?P<result>[^=]+?))?\s*$")
RESULT_RE = re.compile(r"^(?P<kind>[a-z]+)(?:<(?P<type>[^>@]+)>)?$")


def split_expr(text):
    """(declaration, native expression or None): the expression follows the first ' = ' that lies
    outside the argument list."""
    depth = 0
    for i, c in enumerate(text):
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        elif depth == 0 and text.startswith(" = ", i):
            return text[:i].strip(), text[i + 3:].strip()
    return text.strip(), None


def parse_arg(text, line):
    m = ARG_RE.match(text.strip())
    if not m:
        raise ConfigError("line %d: bad argument %r" % (line, text))
    kind = m.group("kind")
    by_ref = m.group("ref") is not None
    type_name = m.group("type")
    if kind in ("obj", "nobj"):
        if not type_name:
            raise ConfigError("line %d: %s needs a type name" % (line, kind))
        names = type_name.split("|")
        if not all(n.strip() for n in names):
            raise ConfigError("line %d: empty type name in %r" % (line, type_name))
        cpp = m.group("cpp") or names[0]
    elif kind in NUMBER_KINDS or kind in TEXT_KINDS or kind in ("bool", "ptr", "func"):
        if type_name:
            raise ConfigError("line %d: %s takes no type name" % (line, kind))
        if by_ref and kind != "string":
            raise ConfigError("line %d: only string and obj are taken by reference" % line)
        cpp = None
    else:
        raise ConfigError("line %d: unknown argument kind %s" % (line, kind))
    if by_ref and m.group("default") is not None:
        raise ConfigError("line %d: an argument by reference has no default" % line)
    return Arg(kind, type_name, cpp, by_ref, m.group("name"), m.group("default"))


def parse_result(text, line):
    text = (text or "void").strip()
    m = RESULT_RE.match(text)
    if not m or m.group("kind") not in RESULT_KINDS or (m.group("kind") in ("obj", "own")) != bool(m.group("type")):
        raise ConfigError("line %d: bad result %r" % (line, text))
    return m.group("kind"), m.group("type")


def parse_signature(kind, text, line):
    decl, expr = split_expr(text)
    m = MEMBER_RE.match(decl)
    if not m:
        raise ConfigError("line %d: bad declaration %r" % (line, text))
    name = m.group("name") or ("new" if kind == "new" else "")
    if not name:
        raise ConfigError("line %d: %s needs a name" % (line, kind))
    args_text = m.group("args").strip()
    args = [parse_arg(a, line) for a in args_text.split(",")] if args_text else []
    seen_optional = False
    for a in args:
        if a.optional:
            seen_optional = True
        elif seen_optional:
            raise ConfigError("line %d: a required argument after an optional one" % line)
    result, result_type = parse_result(m.group("result"), line)
    if kind == "new" and m.group("result"):
        raise ConfigError("line %d: new returns its object" % line)
    return Member(kind, name, args, result, result_type, expr, line)


def parse_variable(kind, text, line):
    decl, expr = split_expr(text)
    parts = decl.split(None, 1)
    if len(parts) != 2:
        raise ConfigError("line %d: %s NAME KIND" % (line, kind))
    name, vkind = parts
    if kind == "get":
        result, result_type = parse_result(vkind, line)
        if result == "void":
            raise ConfigError("line %d: a variable has a value" % line)
        return Member(kind, name, [], result, result_type, expr, line)
    arg = parse_arg(vkind, line)
    if arg.kind not in NUMBER_KINDS and arg.kind not in ("bool", "string"):
        raise ConfigError("line %d: writable variables are numbers, booleans or strings" % line)
    result = "number" if arg.kind in NUMBER_KINDS else ("bool" if arg.kind == "bool" else "text")
    member = Member(kind, name, [arg], result, None, expr, line)
    return member


def _options(tokens, line):
    opts = {}
    for token in tokens:
        if "=" not in token:
            raise ConfigError("line %d: expected key=value, got %r" % (line, token))
        key, value = token.split("=", 1)
        opts[key] = value
    return opts


def load(path):
    config = Config(path)
    current_class = None
    current_open = None
    with open(path, encoding="utf-8") as f:
        lines = f.readlines()
    for number, raw in enumerate(lines, 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        keyword = re.match(r"\w*", line).group(0)
        rest = line[len(keyword):].strip()
        try:
            if current_class is not None:
                if keyword == "end":
                    current_class = None
                elif keyword in ("static", "method", "const", "new"):
                    current_class.members.append(parse_signature(keyword, rest, number))
                elif keyword == "delete":
                    current_class.members.append(Member("delete", "delete", [], "void", None, None, number))
                elif keyword in ("get", "var"):
                    current_class.members.append(parse_variable(keyword, rest, number))
                elif keyword == "constant":
                    name, value = rest.split()
                    member = Member("constant", name, [], "number", None, None, number)
                    member.value = value
                    current_class.members.append(member)
                else:
                    raise ConfigError("line %d: unknown member statement %s" % (number, keyword))
            elif current_open is not None:
                if keyword == "end":
                    current_open = None
                elif keyword == "types":
                    current_open.types.extend(shlex.split(rest))
                elif keyword == "register":
                    current_open.entries.append(("register", rest))
                elif keyword == "constant":
                    name, value = rest.split()
                    current_open.entries.append(("constant", name, value))
                elif keyword == "function":
                    current_open.entries.append(("function", parse_signature("function", rest, number)))
                elif keyword == "call":
                    current_open.calls.append(rest)
                elif keyword == "invoke":
                    current_open.entries.append(("invoke", rest))
                else:
                    raise ConfigError("line %d: unknown statement %s in open" % (number, keyword))
            elif keyword == "style":
                if rest != "tolua":
                    raise ConfigError("line %d: unknown style %s" % (number, rest))
            elif keyword == "prefix":
                config.prefix = rest
            elif keyword == "include":
                config.includes.append(rest)
            elif keyword == "class":
                tokens = shlex.split(rest)
                if not tokens:
                    raise ConfigError("line %d: class needs an id" % number)
                if tokens[0] in config.classes:
                    raise ConfigError("line %d: class %s declared twice" % (number, tokens[0]))
                current_class = ClassBlock(tokens[0], _options(tokens[1:], number), number)
                config.classes[tokens[0]] = current_class
            elif keyword == "open":
                current_open = OpenBlock(rest, number)
                config.opens.append(current_open)
            else:
                raise ConfigError("line %d: unknown statement %s" % (number, keyword))
        except (ValueError, ConfigError) as error:
            raise ConfigError("%s: %s" % (path, error if isinstance(error, ConfigError) else
                                          "line %d: %s" % (number, error)))
    if current_class is not None or current_open is not None:
        raise ConfigError("%s: a block is not closed" % path)
    if not config.prefix:
        raise ConfigError("%s: missing prefix" % path)
    registered = set()
    for block in config.opens:
        for entry in block.entries:
            if entry[0] == "register":
                if entry[1] not in config.classes:
                    raise ConfigError("%s: open %s registers unknown class %s" % (path, block.name, entry[1]))
                if entry[1] in registered:
                    raise ConfigError("%s: class block %s registered twice" % (path, entry[1]))
                registered.add(entry[1])
    return config


def is_style(path):
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.split("#", 1)[0].strip()
            if line:
                return line.split() == ["style", "tolua"]
    return False


def output_names(config):
    return ["lua_%s_%s.cpp" % (config.prefix, block.name) for block in config.opens] + \
        ["lua_%s_auto.h" % config.prefix]


# ---- emission ----

def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


class Emitter:
    def __init__(self, config):
        self.config = config
        self.counts = {}
        self.manifest = {}

    def wrapper_name(self, cls, member):
        owner = cls.cname if cls is not None else None
        key = (cls.type_name if cls is not None else "", member.name)
        number = self.counts.get(key, 0)
        self.counts[key] = number + 1
        base = "tolua_%s_%s%s" % (self.config.prefix, owner + "_" if owner else "", member.name)
        return base, number

    # -- argument checks and reads --

    def call_name(self, cls, member):
        """How errors name the call: "Class:member" (nested classes by their path), a global function
        by its name."""
        if cls is None:
            return member.name
        return "%s:%s" % (".".join(cls.path + [cls.lua]), member.name)

    def check(self, arg, index, L="tolua_S"):
        d = "1" if arg.optional else "0"
        k = arg.kind
        if k in TEXT_KINDS or (k == "string"):
            test = "tolua_isstring(%s, %d, %s, &tolua_err)" % (L, index, d)
        elif k in NUMBER_KINDS:
            test = "tolua_isnumber(%s, %d, %s, &tolua_err)" % (L, index, d)
        elif k == "bool":
            test = "tolua_isboolean(%s, %d, %s, &tolua_err)" % (L, index, d)
        elif k == "ptr":
            test = "tolua_isuserdata(%s, %d, %s, &tolua_err)" % (L, index, d)
        elif k == "func":
            # The function test takes no default of its own.
            test = 'toluafix_isfunction(%s, %d, "LUA_FUNCTION", %s, &tolua_err)' % (L, index, d)
            if arg.optional:
                test = "(lua_gettop(%s) < %d || %s)" % (L, index, test)
        else:
            tests = ["tolua_isusertype(%s, %d, %s, %s, &tolua_err)" % (L, index, c_string(name), d)
                     for name in arg.type_name.split("|")]
            test = tests[0] if len(tests) == 1 else "(%s)" % " || ".join(tests)
        refuses_nil = arg.by_ref or (k == "obj" and not arg.optional)
        if refuses_nil:
            return "(tolua_isvaluenil(%s, %d, &tolua_err) || !%s)" % (L, index, test)
        return "!" + test

    def read(self, arg, index, v):
        k = arg.kind
        d = arg.default
        if k in NUMBER_KINDS:
            cpp, reader = NUMBER_KINDS[k]
            return "const %s %s = gamebinding::%s(tolua_S, %d, %s);" % (cpp, v, reader, index, d or "0")
        if k == "text":
            return "const char* %s = gamebinding::toText(tolua_S, %d, %s);" % (v, index, d or '""')
        if k == "ntext":
            return "const char* %s = gamebinding::toText(tolua_S, %d, %s);" % (v, index, d or "nullptr")
        if k == "string":
            return "std::string %s = gamebinding::toText(tolua_S, %d, %s);" % (v, index, d or '""')
        if k == "bool":
            return "const bool %s = gamebinding::toBool(tolua_S, %d, %s);" % (v, index, d or "false")
        if k == "ptr":
            return "void* %s = gamebinding::toPointer(tolua_S, %d, %s);" % (v, index, d or "nullptr")
        if k == "func":
            return "const int %s = toluafix_ref_function(tolua_S, %d, 0);" % (v, index)
        return "auto* %s = gamebinding::toObject<%s>(tolua_S, %d);" % (v, arg.cpp, index)

    def use(self, arg, v):
        return "*" + v if (arg.kind == "obj" and arg.by_ref) else v

    def expand(self, expr, cls, member, uses):
        out = expr.replace("$args", ", ".join(uses))
        for i in range(len(uses), 0, -1):
            out = out.replace("$%d" % i, uses[i - 1])
        return out.replace("$self", "self")

    def push(self, kind, type_name, value):
        if kind == "bool":
            return "tolua_pushboolean(tolua_S, (%s) ? 1 : 0);" % value
        if kind == "number":
            return "tolua_pushnumber(tolua_S, static_cast<lua_Number>(%s));" % value
        if kind == "text":
            return "gamebinding::pushText(tolua_S, %s);" % value
        if kind == "ptr":
            return "gamebinding::pushPointer(tolua_S, %s);" % value
        if kind == "own":
            return "gamebinding::pushOwnedObject(tolua_S, %s, %s);" % (value, c_string(type_name))
        return "gamebinding::pushObject(tolua_S, %s, %s);" % (value, c_string(type_name))

    def function(self, cls, member):
        """Lines of one wrapper (two for new: new and new_local); returns [(lua names, wrapper)]."""
        base, number = self.wrapper_name(cls, member)
        name = "%s%02d" % (base, number)
        previous = "%s%02d" % (base, number - 1) if number > 0 else None
        kind = member.kind
        variants = [(name, False)]
        if kind == "new":
            variants.append((name + "_local", True))
        bodies = []
        for wrapper, owned in variants:
            lines = ["int %s(lua_State* tolua_S)" % wrapper, "{", "    tolua_Error tolua_err;"]
            checks = []
            first = 1
            if kind in ("static", "new"):
                checks.append("!tolua_isusertable(tolua_S, 1, %s, 0, &tolua_err)" % c_string(cls.type_name))
                first = 2
            elif kind in ("method", "delete"):
                checks.append("!tolua_isusertype(tolua_S, 1, %s, 0, &tolua_err)" % c_string(cls.type_name))
                first = 2
            elif kind == "const":
                checks.append("!tolua_isusertype(tolua_S, 1, %s, 0, &tolua_err)" %
                              c_string("const " + cls.type_name))
                first = 2
            for i, arg in enumerate(member.args):
                checks.append(self.check(arg, first + i))
            checks.append("!tolua_isnoobj(tolua_S, %d, &tolua_err)" % (first + len(member.args)))
            lines.append("    if (%s) {" % "\n        || ".join(checks))
            if previous:
                fallback = previous + ("_local" if owned else "")
                lines.append("        return %s(tolua_S);" % fallback)
            else:
                lines.append("        tolua_error(tolua_S, %s, &tolua_err);" %
                             c_string("#ferror in function '%s'." % member.name))
                lines.append("        return 0;")
            lines.append("    }")
            instance = kind in ("method", "const", "delete")
            if instance:
                const = "const " if kind == "const" else ""
                lines.append("    auto* self = gamebinding::toObject<%s%s>(tolua_S, 1);" % (const, cls.native))
                lines.append("    if (!self)")
                lines.append("        return gamebinding::invalidSelf(tolua_S, %s);" % c_string(member.name))
            call = self.call_name(cls, member) + ("_local" if owned else "")
            integers = ", ".join('{%d, %s}' % (first + i, c_string(arg.name or ""))
                                 for i, arg in enumerate(member.args) if arg.kind in INTEGER_KINDS)
            if integers:
                # Before any argument is read (a function read keeps a handler): NaN or an infinity
                # names no integer.
                lines.append("    gamebinding::refuseNonFiniteIntegers(tolua_S, %s, %d, {%s});" % (
                    c_string(call), first, integers))
            uses = []
            for i, arg in enumerate(member.args):
                v = "arg%d" % i
                lines.append("    " + self.read(arg, first + i, v))
                uses.append(self.use(arg, v))
                if arg.kind == "obj" and not arg.optional:
                    # An emptied userdata (its object deleted) passes the type test; natives
                    # written for an object never see null.
                    lines.append("    if (!%s)" % v)
                    lines.append("        return gamebinding::invalidArgument(tolua_S, %s, %s);" % (
                        c_string(arg.name or "#%d" % (first + i)), c_string(member.name)))
            if kind == "delete":
                lines.append("    if (!gamebinding::mayDelete(self))")
                lines.append("        return gamebinding::refusedDelete(tolua_S, %s);" %
                             c_string("%s:delete" % cls.lua))
            watched = kind in ("static", "method", "const", "function")
            lines.append("    int tolua_results = 0;")
            if watched:
                lines.append("    kite::RefusalWatch watch;")
            lines.append("    try {")
            if kind == "delete":
                lines.append("        gamebinding::forget(tolua_S, 1);")
                lines.append("        delete self;")
            elif kind == "new":
                expr = self.expand(member.expr, cls, member, uses) if member.expr else \
                    "new %s(%s)" % (cls.native, ", ".join(uses))
                lines.append("        auto* made = %s;" % expr)
                if owned:
                    # The value owns what new made: its collector gives it back.
                    lines.append("        gamebinding::pushOwnedObject(tolua_S, made, %s);" % c_string(cls.type_name))
                else:
                    lines.append("        gamebinding::pushObject(tolua_S, made, %s);" % c_string(cls.type_name))
                    lines.append("        gamebinding::adoptByScript(made);")
                lines.append("        tolua_results = 1;")
                for i, arg in enumerate(member.args):
                    if arg.kind == "string" and arg.by_ref:
                        lines.append("        gamebinding::pushText(tolua_S, arg%d);" % i)
                        lines.append("        ++tolua_results;")
            else:
                if member.expr:
                    expr = self.expand(member.expr, cls, member, uses)
                elif kind == "static":
                    expr = "%s::%s(%s)" % (cls.native, member.name, ", ".join(uses))
                elif kind == "function":
                    expr = "%s(%s)" % (member.name, ", ".join(uses))
                else:
                    expr = "self->%s(%s)" % (member.name, ", ".join(uses))
                results = []
                if member.result == "void":
                    lines.append("        %s;" % expr)
                else:
                    lines.append("        auto&& result = %s;" % expr)
                    results.append(self.push(member.result, member.result_type, "result"))
                    results.append("tolua_results = 1;")
                for i, arg in enumerate(member.args):
                    if arg.kind == "string" and arg.by_ref:
                        results.append("gamebinding::pushText(tolua_S, arg%d);" % i)
                        results.append("++tolua_results;")
                if results:
                    # A refused call pushes nothing: its error is raised below.
                    lines.append("        if (!watch.refused()) {")
                    lines += ["            " + line for line in results]
                    lines.append("        }")
            # The error is raised once the handler is left: nothing native unwinds through Lua.
            lines.append("    } catch (const std::exception& error) {")
            lines.append("        tolua_results = gamebinding::pushNativeError(tolua_S, error.what());")
            lines.append("    } catch (...) {")
            lines.append('        tolua_results = gamebinding::pushNativeError(tolua_S, "native exception");')
            lines.append("    }")
            if watched:
                # A call the engine refuses (base/Refusal.h) is the script's error, as in the engine's
                # own bindings.
                lines.append("    if (watch.refused())")
                lines.append("        return kite::lua_binding::refused(tolua_S, %s, watch);" % c_string(call))
            lines.append("    if (tolua_results < 0)")
            lines.append("        return lua_error(tolua_S);")
            lines.append("    return tolua_results;")
            lines.append("}")
            bodies.append(lines)
        names = []
        if kind == "new":
            names = [("new", name), ("new_local", name + "_local"), (".call", name + "_local")]
        else:
            names = [(member.name, name)]
        return bodies, names

    def variable(self, cls, member):
        getter = "tolua_get_%s%s" % (cls.var_cname, member.name)
        setter = "tolua_set_%s%s" % (cls.var_cname, member.name) if member.kind == "var" else None
        value = self.expand(member.expr, cls, member, []) if member.expr else "self->%s" % member.name
        lines = ["int %s(lua_State* tolua_S)" % getter, "{",
                 "    auto* self = gamebinding::toObject<const %s>(tolua_S, 1);" % cls.native,
                 "    if (!self)",
                 "        return gamebinding::invalidSelfInVariable(tolua_S, %s);" % c_string(member.name),
                 "    " + self.push(member.result, member.result_type, value),
                 "    return 1;", "}"]
        bodies = [lines]
        if setter:
            arg = member.args[0]
            lines = ["int %s(lua_State* tolua_S)" % setter, "{",
                     "    auto* self = gamebinding::toObject<%s>(tolua_S, 1);" % cls.native,
                     "    if (!self)",
                     "        return gamebinding::invalidSelfInVariable(tolua_S, %s);" % c_string(member.name),
                     "    tolua_Error tolua_err;",
                     "    if (%s) {" % self.check(arg, 2),
                     '        tolua_error(tolua_S, "#vinvalid type in variable assignment.", &tolua_err);',
                     "        return 0;", "    }"]
            if arg.kind in INTEGER_KINDS:
                lines.append('    gamebinding::refuseNonFiniteIntegers(tolua_S, %s, 2, {{2, ""}});' % c_string(
                    "%s.%s" % (".".join(cls.path + [cls.lua]), member.name)))
            lines += ["    " + self.read(arg, 2, "value"),
                     "    self->%s = value;" % member.name,
                     "    return 0;", "}"]
            bodies.append(lines)
        return bodies, getter, setter

    def collector(self, cls):
        name = "tolua_collect_%s" % cls.type_name.replace("::", "__")
        return name, ["int %s(lua_State* tolua_S)" % name, "{",
                      "    gamebinding::collectOwned(gamebinding::toObject<%s>(tolua_S, 1));" % cls.native,
                      "    return 0;", "}"]

    def open_file(self, block):
        self.counts = {}  # overloads fall back within their own file
        bodies = []
        reg = []
        collectors = {}
        manifest = {"types": list(block.types), "entries": [], "calls": list(block.calls)}

        def enter(path):
            for part in path:
                reg.append("    tolua_module(tolua_S, %s, 0);" % c_string(part))
                reg.append("    tolua_beginmodule(tolua_S, %s);" % c_string(part))

        def leave(path):
            for _ in path:
                reg.append("    tolua_endmodule(tolua_S);")

        invoked = []
        for entry in block.entries:
            if entry[0] == "invoke":
                reg.append("    %s(tolua_S);" % entry[1])
                invoked.append(entry[1])
                manifest["entries"].append({"invoke": entry[1]})
                continue
            if entry[0] == "constant":
                reg.append("    tolua_constant(tolua_S, %s, %s);" % (c_string(entry[1]), entry[2]))
                manifest["entries"].append({"constant": entry[1]})
                continue
            if entry[0] == "function":
                member = entry[1]
                fbodies, names = self.function(None, member)
                bodies += fbodies
                for lua, wrapper in names:
                    reg.append("    tolua_function(tolua_S, %s, %s);" % (c_string(lua), wrapper))
                manifest["entries"].append({"function": member.name})
                continue
            cls = self.config.classes[entry[1]]
            collector = "nullptr"
            if cls.collect == "delete":
                collector = collectors.get(cls.type_name)
                if collector is None:
                    collector, lines = self.collector(cls)
                    collectors[cls.type_name] = collector
                    bodies.append(lines)
            enter(cls.path)
            reg.append("    tolua_cclass(tolua_S, %s, %s, %s, %s);" % (
                c_string(cls.lua), c_string(cls.type_name), c_string(cls.base), collector))
            reg.append("    tolua_beginmodule(tolua_S, %s);" % c_string(cls.lua))
            members = []
            for member in cls.members:
                if member.kind == "constant":
                    reg.append("    tolua_constant(tolua_S, %s, %s);" % (c_string(member.name), member.value))
                    members.append(member.name)
                elif member.kind in ("get", "var"):
                    vbodies, getter, setter = self.variable(cls, member)
                    bodies += vbodies
                    reg.append("    tolua_variable(tolua_S, %s, %s, %s);" % (
                        c_string(member.name), getter, setter or "nullptr"))
                    members.append(member.name)
                else:
                    fbodies, names = self.function(cls, member)
                    bodies += fbodies
                    for lua, wrapper in names:
                        reg.append("    tolua_function(tolua_S, %s, %s);" % (c_string(lua), wrapper))
                        members.append(lua)
            reg.append("    tolua_endmodule(tolua_S);")
            leave(cls.path)
            manifest["entries"].append({"class": ".".join(cls.path + [cls.lua]), "type": cls.type_name,
                                        "base": cls.base, "collector": collector != "nullptr",
                                        "members": members})

        out = ["// Generated by tools/bindgen; do not edit.",
               "#include <exception>", "#include <string>", "",
               '#include "base/Refusal.h"', '#include "lua/GameBindingSupport.h"',
               '#include "lua/core/LuaBindingHelpers.h"', '#include "lua/core/ToluaFix.h"']
        out += ['#include "%s"' % inc for inc in self.config.includes]
        out += ['#include "lua_%s_auto.h"' % self.config.prefix, ""]
        out += ["int %s(lua_State* tolua_S);" % name for name in invoked]
        out += ["", "namespace {", ""] if invoked else ["namespace {", ""]
        for body in bodies:
            out += body + [""]
        out += ["} // namespace", "",
                "int %s(lua_State* tolua_S)" % block.name, "{",
                "    tolua_open(tolua_S);"]
        out += ["    tolua_usertype(tolua_S, %s);" % c_string(t) for t in block.types]
        out += ["    tolua_module(tolua_S, nullptr, 0);", "    tolua_beginmodule(tolua_S, nullptr);"]
        out += reg
        out += ["    tolua_endmodule(tolua_S);"]
        out += ["    %s(tolua_S);" % call for call in block.calls]
        out += ["    return 1;", "}", ""]
        self.manifest[block.name] = manifest
        return "\n".join(out)

    def header(self):
        out = ["// Generated by tools/bindgen; do not edit.", "#pragma once", "", "struct lua_State;", ""]
        out += ["int %s(lua_State* tolua_S);" % block.name for block in self.config.opens]
        return "\n".join(out) + "\n"


def generate(config):
    emitter = Emitter(config)
    files = {}
    for block in config.opens:
        files["lua_%s_%s.cpp" % (config.prefix, block.name)] = emitter.open_file(block)
    files["lua_%s_auto.h" % config.prefix] = emitter.header()
    return files, emitter.manifest
