"""Maps native parameter and result types to the Lua conversions that exist for them.

classify_param and classify_result return a conversion, or raise NoConversion with the reason
that ends up in the manifest's skipped list.
"""

import os

from clang.cindex import CursorKind, TypeKind


class NoConversion(Exception):
    pass


def qualified_name(cursor):
    parts = []
    while cursor is not None and cursor.kind != CursorKind.TRANSLATION_UNIT:
        if cursor.spelling:
            parts.append(cursor.spelling)
        cursor = cursor.semantic_parent
    return "::".join(reversed(parts))


def _strip_elaborated(t):
    while t.kind == TypeKind.ELABORATED:
        t = t.get_named_type()
    return t


def typedef_names(t):
    """The typedef names a type is spelled through, outermost first."""
    names = []
    t = _strip_elaborated(t)
    while t.kind == TypeKind.TYPEDEF:
        decl = t.get_declaration()
        names.append(decl.spelling)
        t = _strip_elaborated(decl.underlying_typedef_type)
    return names


# Value structures with a reader and a writer: qualified name -> (C++ type, reader, writer).
VALUE_TYPES = {
    "kite::Vec2": ("kite::Vec2", "luaval_to_vec2", "vec2_to_luaval"),
    "kite::Vec3": ("kite::Vec3", "luaval_to_vec3", "vec3_to_luaval"),
    "kite::Vec4": ("kite::Vec4", "luaval_to_vec4", "vec4_to_luaval"),
    "kite::Quaternion": ("kite::Quaternion", "luaval_to_quaternion", "quaternion_to_luaval"),
    "kite::Size": ("kite::Size", "luaval_to_size", "size_to_luaval"),
    "kite::Rect": ("kite::Rect", "luaval_to_rect", "rect_to_luaval"),
    "kite::Color3B": ("kite::Color3B", "luaval_to_color3b", "color3b_to_luaval"),
    "kite::Color4B": ("kite::Color4B", "luaval_to_color4b", "color4b_to_luaval"),
    "kite::Color4F": ("kite::Color4F", "luaval_to_color4f", "color4f_to_luaval"),
    "kite::BlendFunc": ("kite::BlendFunc", "luaval_to_blendfunc", "blendfunc_to_luaval"),
    "kite::Mat4": ("kite::Mat4", "luaval_to_mat4", "mat4_to_luaval"),
    "kite::AffineTransform": ("kite::AffineTransform", "luaval_to_affinetransform", "affinetransform_to_luaval"),
    "kite::_ttfConfig": ("kite::_ttfConfig", "luaval_to_ttfconfig", "ttfconfig_to_luaval"),
    "kite::FontDefinition": ("kite::FontDefinition", "luaval_to_fontdefinition", "fontdefinition_to_luaval"),
}

# Where the value structures are defined (a header may only forward-declare them).
VALUE_HEADERS = {
    "kite::Vec2": "math/Vec2.h", "kite::Vec3": "math/Vec3.h", "kite::Vec4": "math/Vec4.h",
    "kite::Quaternion": "math/Quaternion.h", "kite::Size": "math/Size.h", "kite::Rect": "math/Rect.h",
    "kite::Color3B": "base/Types.h", "kite::Color4B": "base/Types.h", "kite::Color4F": "base/Types.h",
    "kite::BlendFunc": "base/Types.h", "kite::Mat4": "math/Mat4.h", "kite::AffineTransform": "math/AffineTransform.h",
    "kite::_ttfConfig": "2d/TTFConfig.h", "kite::FontDefinition": "platform/FontDefinition.h",
}

STRING_RECORDS = ("std::basic_string", "std::__cxx11::basic_string")


def is_text(canonical):
    """A standard string of chars (not of wider characters, which Lua text cannot carry as is)."""
    if qualified_name(canonical.get_declaration()) not in STRING_RECORDS:
        return False
    if canonical.get_num_template_arguments() < 1:
        return True
    return canonical.get_template_argument_type(0).kind in (TypeKind.CHAR_S, TypeKind.SCHAR, TypeKind.CHAR_U)


class Param:
    """How one argument is read: a local declaration, a reader call and the call argument."""

    def __init__(self, decl, read, use, lua_class=None):
        self.decl = decl  # format with {v}
        self.read = read  # format with {L}, {i}, {v}, {fn}
        self.use = use  # format with {v}
        self.lua_class = lua_class  # the Lua class of an object pointer, else None
        self.nullable = False  # an object pointer the native side takes as null
        self.integer = False  # read by an integer reader, which takes no NaN or infinity
        self.integer_array = False  # an array of integers: none of its elements may be NaN or infinite
        self.name = ""


class Result:
    def __init__(self, push, is_void=False):
        self.push = push  # format with {L}, {r}
        self.is_void = is_void


def _number_param(kind_name, cpp, reader, use="{v}"):
    param = Param(cpp + " {v} = 0;", reader + "({L}, {i}, &{v}, {fn})", use)
    param.integer = reader != "luaval_to_number"
    return param


def _integer_param(canonical):
    k = canonical.kind
    if k == TypeKind.BOOL:
        return Param("bool {v} = false;", "luaval_to_boolean({L}, {i}, &{v}, {fn})", "{v}")
    if k == TypeKind.INT:
        return _number_param("int", "int", "luaval_to_int32")
    if k == TypeKind.UINT:
        return _number_param("uint", "unsigned int", "luaval_to_uint32")
    if k == TypeKind.UCHAR:
        return _number_param("uchar", "uint16_t", "luaval_to_uint16", "static_cast<unsigned char>({v})")
    if k == TypeKind.USHORT:
        return _number_param("ushort", "unsigned short", "luaval_to_ushort")
    if k in (TypeKind.LONG, TypeKind.LONGLONG):
        return _number_param("long", "long", "luaval_to_long")
    if k in (TypeKind.ULONG, TypeKind.ULONGLONG):
        return _number_param("ulong", "unsigned long", "luaval_to_ulong")
    if k == TypeKind.SHORT:
        return _number_param("short", "int", "luaval_to_int32", "kite::lua_binding::narrow<short>({v})")
    if k in (TypeKind.CHAR_S, TypeKind.SCHAR):
        cpp = "char" if k == TypeKind.CHAR_S else "signed char"
        return _number_param("char", "int", "luaval_to_int32", "kite::lua_binding::narrow<%s>({v})" % cpp)
    if k == TypeKind.FLOAT:
        return _number_param("float", "double", "luaval_to_number", "kite::detail::toFloatSaturating({v})")
    if k == TypeKind.DOUBLE:
        return _number_param("double", "double", "luaval_to_number")
    if k == TypeKind.ENUM:
        return _number_param("enum", "int", "luaval_to_int32", _enum_use(canonical.get_declaration()))
    return None


def _enum_use(decl):
    """The cast of an int to the enumeration, kept within the values the enumeration can hold."""
    name = qualified_name(decl)
    tokens = [t.spelling for t in decl.get_tokens()]
    body = tokens.index("{") if "{" in tokens else len(tokens)
    if decl.is_scoped_enum() or ":" in tokens[:body]:
        # A fixed underlying type holds every value of that type.
        underlying = decl.enum_type.get_canonical().spelling
        return "static_cast<%s>(static_cast<%s>({v}))" % (name, underlying)
    values = [c.enum_value for c in decl.get_children() if c.kind == CursorKind.ENUM_CONSTANT_DECL] or [0]
    low, high = min(values), max(values)
    bits = 1
    while not (-(1 << bits) <= low and high < (1 << bits)):
        bits += 1
    first = -(1 << bits) if low < 0 else 0
    last = (1 << bits) - 1
    return "static_cast<%s>(kite::lua_binding::clamp({v}, %d, %d))" % (name, first, last)


def _pointer_reason(original, pointee):
    if pointee.get_canonical().kind == TypeKind.RECORD:
        return "pointer '%s' to a class that is not exposed" % original.spelling
    return "pointer '%s' has no conversion" % original.spelling


class TypeContext:
    """Knows the exposed classes (qualified native name -> Lua class name)."""

    def __init__(self, exposed, engine_root):
        self.exposed = exposed
        self.engine_root = engine_root
        self.includes = set()  # headers of types the wrappers name

    def note_declaration(self, decl):
        decl = decl.get_definition() or decl
        location = decl.location
        if location.file is not None:
            self.includes.add(location.file.name)

    def exposed_pointee(self, t):
        """(qualified name, Lua name) when t points to an exposed class, else None."""
        pointee = t.get_pointee()
        decl = pointee.get_canonical().get_declaration()
        if decl.kind in (CursorKind.CLASS_DECL, CursorKind.STRUCT_DECL):
            name = qualified_name(decl)
            if name in self.exposed:
                self.note_declaration(decl)
                return name, self.exposed[name]
        return None

    def _vector_element(self, canonical):
        if canonical.get_num_template_arguments() != 1:
            return None
        element = canonical.get_template_argument_type(0)
        if element.kind != TypeKind.POINTER:
            return None
        return self.exposed_pointee(element)

    def _std_vector_param(self, canonical):
        if canonical.kind != TypeKind.RECORD or canonical.get_num_template_arguments() < 1:
            return None
        if qualified_name(canonical.get_declaration()) != "std::vector":
            return None
        element = canonical.get_template_argument_type(0).get_canonical()
        reader = {TypeKind.INT: ("int", "luaval_to_std_vector_int"),
                  TypeKind.FLOAT: ("float", "luaval_to_std_vector_float"),
                  TypeKind.USHORT: ("unsigned short", "luaval_to_std_vector_ushort")}.get(element.kind)
        if reader is None and element.kind == TypeKind.RECORD:
            element_name = qualified_name(element.get_declaration())
            if element_name in STRING_RECORDS:
                reader = ("std::string", "luaval_to_std_vector_string")
            elif element_name == "kite::Vec2":
                reader = ("kite::Vec2", "luaval_to_std_vector_vec2")
            elif element_name == "kite::V3F_C4B_T2F":
                reader = ("kite::V3F_C4B_T2F", "luaval_to_std_vector_v3f_c4b_t2f")
        if reader is None:
            return None
        param = Param("std::vector<%s> {v};" % reader[0], reader[1] + "({L}, {i}, &{v}, {fn})", "{v}")
        param.integer_array = element.kind in (TypeKind.INT, TypeKind.USHORT)
        return param

    def classify_param(self, t):
        original = t
        if t.kind == TypeKind.RVALUEREFERENCE:
            raise NoConversion("rvalue reference '%s'" % original.spelling)
        by_reference = t.kind == TypeKind.LVALUEREFERENCE
        if by_reference:
            t = t.get_pointee()
        names = typedef_names(t)
        canonical = t.get_canonical()
        if by_reference and not canonical.is_const_qualified():
            # A vector read from a Lua table is the wrapper's own copy, so the native side may
            # change it; the table stays as it was.
            vector = self._std_vector_param(canonical)
            if vector is None:
                raise NoConversion("non-const reference '%s'" % original.spelling)
            return vector

        simple = _integer_param(canonical)
        if simple is not None:
            return simple

        if canonical.kind == TypeKind.POINTER:
            pointee = canonical.get_pointee()
            if pointee.kind in (TypeKind.CHAR_S, TypeKind.SCHAR) and pointee.is_const_qualified():
                return Param("std::string {v};", "luaval_to_std_string({L}, {i}, &{v}, {fn})", "{v}.c_str()")
            found = self.exposed_pointee(canonical)
            if found is None:
                raise NoConversion(_pointer_reason(original, pointee))
            name, lua = found
            return Param("%s* {v} = nullptr;" % name,
                         'luaval_to_object<%s>({L}, {i}, "%s", &{v}, {fn})' % (name, lua), "{v}", lua)

        if canonical.kind == TypeKind.RECORD:
            decl = canonical.get_declaration()
            name = qualified_name(decl)
            if is_text(canonical):
                return Param("std::string {v};", "luaval_to_std_string({L}, {i}, &{v}, {fn})", "{v}")
            if name in VALUE_TYPES:
                self.includes.add(os.path.join(self.engine_root, VALUE_HEADERS[name]))
                cpp, reader, _ = VALUE_TYPES[name]
                return Param(cpp + " {v};", reader + "({L}, {i}, &{v}, {fn})", "{v}")
            if "ValueMap" in names:
                return Param("kite::ValueMap {v};", "luaval_to_ktvaluemap({L}, {i}, &{v}, {fn})", "{v}")
            if "ValueMapIntKey" in names:
                return Param("kite::ValueMapIntKey {v};", "luaval_to_ktvaluemapintkey({L}, {i}, &{v}, {fn})", "{v}")
            if "ValueVector" in names:
                return Param("kite::ValueVector {v};", "luaval_to_ktvaluevector({L}, {i}, &{v}, {fn})", "{v}")
            if name == "kite::Vector":
                element = self._vector_element(canonical)
                if element is not None:
                    return Param("kite::Vector<%s*> {v};" % element[0],
                                 "luaval_to_ktvector({L}, {i}, &{v}, {fn})", "{v}")
            vector = self._std_vector_param(canonical)
            if vector is not None:
                return vector
            if name == "std::function":
                # An empty function object would be called by the engine (or kept and called
                # later); callbacks from Lua go through the hand-written bindings instead.
                raise NoConversion("function object parameter '%s': callbacks are set by the hand-written "
                                   "bindings" % original.spelling)
        raise NoConversion("parameter type '%s' has no conversion" % original.spelling)

    def classify_result(self, t):
        original = t
        if t.kind == TypeKind.LVALUEREFERENCE:
            t = t.get_pointee()
        elif t.kind == TypeKind.RVALUEREFERENCE:
            raise NoConversion("rvalue reference result '%s'" % original.spelling)
        names = typedef_names(t)
        canonical = t.get_canonical()
        k = canonical.kind
        if k == TypeKind.VOID:
            return Result("", is_void=True)
        if k == TypeKind.BOOL:
            return Result("tolua_pushboolean({L}, {r});")
        if k in (TypeKind.INT, TypeKind.UINT, TypeKind.UCHAR, TypeKind.USHORT, TypeKind.LONG, TypeKind.ULONG,
                 TypeKind.LONGLONG, TypeKind.ULONGLONG, TypeKind.SHORT, TypeKind.CHAR_S, TypeKind.SCHAR,
                 TypeKind.FLOAT, TypeKind.DOUBLE):
            return Result("tolua_pushnumber({L}, static_cast<lua_Number>({r}));")
        if k == TypeKind.ENUM:
            return Result("tolua_pushnumber({L}, static_cast<lua_Number>(static_cast<long long>({r})));")
        if k == TypeKind.POINTER:
            pointee = canonical.get_pointee()
            if pointee.kind in (TypeKind.CHAR_S, TypeKind.SCHAR):
                return Result("tolua_pushstring({L}, {r});")
            found = self.exposed_pointee(canonical)
            if found is None:
                raise NoConversion("result " + _pointer_reason(original, pointee))
            name, lua = found
            return Result('object_to_luaval<%s>({L}, "%s", const_cast<%s*>({r}));' % (name, lua, name))
        if k == TypeKind.RECORD:
            decl = canonical.get_declaration()
            name = qualified_name(decl)
            if is_text(canonical):
                return Result("lua_pushlstring({L}, {r}.data(), {r}.size());")
            if name in VALUE_TYPES:
                self.includes.add(os.path.join(self.engine_root, VALUE_HEADERS[name]))
                return Result(VALUE_TYPES[name][2] + "({L}, {r});")
            if name == "kite::Value":
                return Result("ktvalue_to_luaval({L}, {r});")
            if "ValueMap" in names:
                return Result("ktvaluemap_to_luaval({L}, {r});")
            if "ValueMapIntKey" in names:
                return Result("ktvaluemapintkey_to_luaval({L}, {r});")
            if "ValueVector" in names:
                return Result("ktvaluevector_to_luaval({L}, {r});")
            if name == "kite::Vector" and self._vector_element(canonical) is not None:
                return Result("ktvector_to_luaval({L}, {r});")
            if name == "kite::Map" and canonical.get_num_template_arguments() == 2:
                key = canonical.get_template_argument_type(0).get_canonical()
                value = canonical.get_template_argument_type(1)
                if (key.kind == TypeKind.RECORD and qualified_name(key.get_declaration()) in STRING_RECORDS
                        and value.kind == TypeKind.POINTER and self.exposed_pointee(value) is not None):
                    return Result("ktmap_string_key_to_luaval({L}, {r});")
            if name == "std::vector" and canonical.get_num_template_arguments() >= 1:
                element = canonical.get_template_argument_type(0).get_canonical()
                if element.kind == TypeKind.FLOAT:
                    return Result("ktvector_float_to_luaval({L}, {r});")
                if element.kind == TypeKind.RECORD and qualified_name(element.get_declaration()) in STRING_RECORDS:
                    return Result("ktvector_std_string_to_luaval({L}, {r});")
        raise NoConversion("result type '%s' has no conversion" % original.spelling)
