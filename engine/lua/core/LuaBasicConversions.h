#pragma once

#include <sys/types.h>

#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "lua.hpp"
#include "tolua++.h"

#include "base/Map.h"
#include "base/Ref.h"
#include "base/Value.h"
#include "base/Vector.h"
#include "lua/core/ToluaFix.h"

namespace kite {
class Vec2;
class Vec3;
class Vec4;
class Quaternion;
class Size;
class Rect;
class Mat4;
struct AffineTransform;
struct Color3B;
struct Color4B;
struct Color4F;
struct BlendFunc;
struct Tex2F;
struct V3F_C4B_T2F;
struct Uniform;
struct VertexAttrib;
struct FontDefinition;
struct _ttfConfig;
} // namespace kite

namespace studio::timeline {
struct AnimationInfo;
} // namespace studio::timeline

// Readers take the value at a stack index and return false, writing nothing, when the state or
// the out-pointer is null or the value has the wrong Lua type; the integer readers also refuse NaN
// and the infinities. They raise no Lua error and leave the stack as they found it. funcName names
// the calling Lua method; it does not change results.

bool luaval_to_boolean(lua_State* L, int lo, bool* outValue, const char* funcName = "");
bool luaval_to_std_string(lua_State* L, int lo, std::string* outValue, const char* funcName = "");
// luaval_to_number's full check, for what its inline part does not settle.
bool luaval_to_number_checked(lua_State* L, int lo, double* outValue);
// A value lua_tonumber reads as other than 0 is a number or a numeric string, both of which the full check
// accepts, so the common argument is settled by one call here; 0 may also mean "no number".
inline bool luaval_to_number(lua_State* L, int lo, double* outValue, const char* = "")
{
    if (L && outValue && lo > 0) {
        const double value = lua_tonumber(L, lo);
        if (value != 0) {
            *outValue = value;
            return true;
        }
    }
    return luaval_to_number_checked(L, lo, outValue);
}
bool luaval_to_int32(lua_State* L, int lo, int* outValue, const char* funcName = "");
bool luaval_to_uint32(lua_State* L, int lo, unsigned int* outValue, const char* funcName = "");
bool luaval_to_ushort(lua_State* L, int lo, unsigned short* outValue, const char* funcName = "");
bool luaval_to_uint16(lua_State* L, int lo, uint16_t* outValue, const char* funcName = "");
bool luaval_to_long(lua_State* L, int lo, long* outValue, const char* funcName = "");
bool luaval_to_ulong(lua_State* L, int lo, unsigned long* outValue, const char* funcName = "");
inline bool luaval_to_ssize(lua_State* L, int lo, ssize_t* outValue, const char* funcName = "")
{
    static_assert(std::is_same<ssize_t, long>::value, "ssize_t reads as long");
    return luaval_to_long(L, lo, outValue, funcName);
}

bool luaval_to_vec2(lua_State* L, int lo, kite::Vec2* outValue, const char* funcName = "");
bool luaval_to_vec3(lua_State* L, int lo, kite::Vec3* outValue, const char* funcName = "");
bool luaval_to_vec4(lua_State* L, int lo, kite::Vec4* outValue, const char* funcName = "");
bool luaval_to_quaternion(lua_State* L, int lo, kite::Quaternion* outValue, const char* funcName = "");
bool luaval_to_size(lua_State* L, int lo, kite::Size* outValue, const char* funcName = "");
bool luaval_to_rect(lua_State* L, int lo, kite::Rect* outValue, const char* funcName = "");
bool luaval_to_color3b(lua_State* L, int lo, kite::Color3B* outValue, const char* funcName = "");
bool luaval_to_color4b(lua_State* L, int lo, kite::Color4B* outValue, const char* funcName = "");
bool luaval_to_color4f(lua_State* L, int lo, kite::Color4F* outValue, const char* funcName = "");
bool luaval_to_blendfunc(lua_State* L, int lo, kite::BlendFunc* outValue, const char* funcName = "");
// Stops at the first missing field; the fields before it stay written.
bool luaval_to_affinetransform(lua_State* L, int lo, kite::AffineTransform* outValue, const char* funcName = "");
// Needs an array of exactly 16 elements; anything else leaves the matrix alone.
bool luaval_to_mat4(lua_State* L, int lo, kite::Mat4* outValue, const char* funcName = "");
bool luaval_to_tex2f(lua_State* L, int lo, kite::Tex2F* outValue, const char* funcName = "");
// "vertices", "colors" and "texCoords" must be tables; the first that is not ends the read with
// false, the parts before it written.
bool luaval_to_v3f_c4b_t2f(lua_State* L, int lo, kite::V3F_C4B_T2F* outValue, const char* funcName = "");
bool luaval_to_animationInfo(lua_State* L, int lo, studio::timeline::AnimationInfo* outValue,
                             const char* funcName = "");
// customGlyphs ends up pointing at a copy the configuration owns, never into the Lua string.
bool luaval_to_ttfconfig(lua_State* L, int lo, kite::_ttfConfig* outValue, const char* funcName = "");
// Starts from shadow and stroke off and a white fill; fields without a key keep their values.
bool luaval_to_fontdefinition(lua_State* L, int lo, kite::FontDefinition* outValue, const char* funcName = "");

bool luaval_to_std_vector_string(lua_State* L, int lo, std::vector<std::string>* ret, const char* funcName = "");
// The integer arrays fail at an element that holds NaN or an infinity, which names no integer.
bool luaval_to_std_vector_int(lua_State* L, int lo, std::vector<int>* ret, const char* funcName = "");
bool luaval_to_std_vector_float(lua_State* L, int lo, std::vector<float>* ret, const char* funcName = "");
bool luaval_to_std_vector_ushort(lua_State* L, int lo, std::vector<unsigned short>* ret, const char* funcName = "");
bool luaval_to_std_vector_vec2(lua_State* L, int lo, std::vector<kite::Vec2>* ret, const char* funcName = "");
// Tables are read into one reused record; after the first that fails the result is false and
// nothing more is appended.
bool luaval_to_std_vector_v3f_c4b_t2f(lua_State* L, int lo, std::vector<kite::V3F_C4B_T2F>* ret,
                                      const char* funcName = "");
// On success *points is a new[] array of *numPoints points that the caller delete[]s. An empty
// table succeeds and leaves both alone; an element that is no table fails and writes neither.
bool luaval_to_array_of_vec2(lua_State* L, int lo, kite::Vec2** points, int* numPoints, const char* funcName = "");

// A nested table is a vector when its element 1 exists, otherwise a string-keyed map. Tables
// nested deeper than kMaxLuaValueDepth (cycles included) are dropped.
constexpr int kMaxLuaValueDepth = 64;
bool luaval_to_ktvaluevector(lua_State* L, int lo, kite::ValueVector* ret, const char* funcName = "");
bool luaval_to_ktvaluemap(lua_State* L, int lo, kite::ValueMap* ret, const char* funcName = "");
bool luaval_to_ktvaluemapintkey(lua_State* L, int lo, kite::ValueMapIntKey* ret, const char* funcName = "");
// Reads arguments 2 to argc + 1 of the running call; argc 0 gives false.
bool luavals_variadic_to_ktvaluevector(lua_State* L, int argc, kite::ValueVector* ret);

// Writers push exactly one value (a table for each structure); a null state pushes nothing.
void vec2_to_luaval(lua_State* L, const kite::Vec2& vec2);
void vec3_to_luaval(lua_State* L, const kite::Vec3& vec3);
void vec4_to_luaval(lua_State* L, const kite::Vec4& vec4);
void quaternion_to_luaval(lua_State* L, const kite::Quaternion& inValue);
void size_to_luaval(lua_State* L, const kite::Size& sz);
void rect_to_luaval(lua_State* L, const kite::Rect& rt);
void color3b_to_luaval(lua_State* L, const kite::Color3B& cc);
void color4b_to_luaval(lua_State* L, const kite::Color4B& cc);
void color4f_to_luaval(lua_State* L, const kite::Color4F& cc);
void blendfunc_to_luaval(lua_State* L, const kite::BlendFunc& func);
void affinetransform_to_luaval(lua_State* L, const kite::AffineTransform& inValue);
void mat4_to_luaval(lua_State* L, const kite::Mat4& mat);
void animationInfo_to_luaval(lua_State* L, const studio::timeline::AnimationInfo& inValue);
void ttfconfig_to_luaval(lua_State* L, const kite::_ttfConfig& config);
void fontdefinition_to_luaval(lua_State* L, const kite::FontDefinition& inValue);
void uniform_to_luaval(lua_State* L, const kite::Uniform& uniform);
void vertexattrib_to_luaval(lua_State* L, const kite::VertexAttrib& verAttrib);
void ktvalue_to_luaval(lua_State* L, const kite::Value& inValue);
void ktvaluevector_to_luaval(lua_State* L, const kite::ValueVector& inValue);
void ktvaluemap_to_luaval(lua_State* L, const kite::ValueMap& inValue);
void ktvaluemapintkey_to_luaval(lua_State* L, const kite::ValueMapIntKey& inValue);
void ktvector_std_string_to_luaval(lua_State* L, const std::vector<std::string>& inValue);
void ktvector_float_to_luaval(lua_State* L, const std::vector<float>& inValue);

// ---- engine objects and containers of them ----------------------------------------------

// True for an optional argument left out (def set, index past the top), for nil, and for a
// userdata of the class or one derived from it.
bool luaval_is_usertype(lua_State* L, int lo, const char* type, int def);

namespace kite::detail {
// The two log lines of an object argument that names no live object.
void logInvalidNativeObject(const char* file, int line, const char* function);
// Whether the value at the index is a userdata of "kt.Ref" or a class derived from it.
bool isEngineObject(lua_State* L, int lo);
// Pushes the object as its most-derived class's Lua class, else as fallbackType (the container's
// element class, as a single result falls back to its declared class); false, leaving the stack as it
// was, for null or when neither names a Lua class.
bool pushRegisteredObject(lua_State* L, kite::Ref* object, const char* fallbackType = nullptr);
// The Lua class of the native class T, or null.
template <class T> const char* luaClassOf()
{
    return registeredLuaType(typeid(T).name());
}
} // namespace kite::detail

// Pushes nil for null. Engine objects go through the object-reference push (one userdata per
// object, never owned by Lua); other classes as a plain userdata that Lua never deletes.
template <class T> void object_to_luaval(lua_State* L, const char* type, T* ret)
{
    if (!L)
        return;
    if (!ret) {
        lua_pushnil(L);
        return;
    }
    if constexpr (std::is_base_of<kite::Ref, T>::value) {
        kite::Ref* object = ret;
        toluafix_pushusertype_ktobject(L, static_cast<int>(object->objectId), &object->luaId, object, type);
    } else {
        // Nothing is pushed for a class without a metatable, as for engine objects.
        const char* luaType = getLuaTypeName(ret, type);
        if (toluafix_is_bound_class(L, luaType))
            tolua_pushusertype(L, static_cast<void*>(ret), luaType);
    }
}

// Nil and a destroyed object read as null and succeed (logging two lines).
template <class T> bool luaval_to_object(lua_State* L, int lo, const char* type, T** ret, const char* funcName = "")
{
    (void)funcName;
    if (!L || !ret || lua_gettop(L) < lo)
        return false;
    if (lo < 0 && lo > LUA_REGISTRYINDEX)
        lo = lua_gettop(L) + lo + 1;
    if (!luaval_is_usertype(L, lo, type, 0))
        return false;
    void* object = tolua_tousertype(L, lo, nullptr);
    // Engine objects are pushed by their Ref address, which need not be T's.
    if constexpr (std::is_base_of<kite::Ref, T>::value)
        *ret = static_cast<T*>(static_cast<kite::Ref*>(object));
    else
        *ret = static_cast<T*>(object);
    if (!*ret)
        kite::detail::logInvalidNativeObject(__FILE__, __LINE__, "luaval_to_object");
    return true;
}

namespace kite::detail {
// The engine object that a "kt.Ref" userdata at the index holds, when it is of class T.
template <class T> T engineObjectOfType(lua_State* L, int lo)
{
    if (!isEngineObject(L, lo))
        return nullptr;
    auto* object = static_cast<kite::Ref*>(tolua_tousertype(L, lo, nullptr));
    return object ? dynamic_cast<T>(object) : nullptr;
}
} // namespace kite::detail

// Elements that are no engine object of the element class (nil, numbers, other classes) are
// skipped; the objects read are retained by the vector.
template <class T> bool luaval_to_ktvector(lua_State* L, int lo, kite::Vector<T>* ret, const char* funcName = "")
{
    (void)funcName;
    if (!L || !ret || lua_type(L, lo) != LUA_TTABLE)
        return false;
    const int count = static_cast<int>(lua_objlen(L, lo));
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, lo, i);
        if (T object = kite::detail::engineObjectOfType<T>(L, -1))
            ret->pushBack(object);
        lua_pop(L, 1);
    }
    return true;
}

// Arguments 2 to argc + 1 of the running call. Non-userdata arguments are skipped; the first
// userdata that is no engine object of the element class ends the read with false.
template <class T> bool luavals_variadic_to_ktvector(lua_State* L, int argc, kite::Vector<T>* ret)
{
    if (!L || !ret || argc == 0)
        return false;
    for (int i = 0; i < argc; ++i) {
        const int index = i + 2;
        if (!lua_isuserdata(L, index))
            continue;
        if (!kite::detail::isEngineObject(L, index))
            return false;
        auto* object = static_cast<kite::Ref*>(tolua_tousertype(L, index, nullptr));
        if (!object)
            continue;
        T typed = dynamic_cast<T>(object);
        if (!typed)
            return false;
        ret->pushBack(typed);
    }
    return true;
}

// Each element as its most-derived class with a Lua class, else as the element class (a class
// registered by hand, such as kt.GLNode, or one a script cannot name). Only elements that neither
// names are left out, without leaving a hole.
template <class T> void ktvector_to_luaval(lua_State* L, const kite::Vector<T>& inValue)
{
    if (!L)
        return;
    lua_newtable(L);
    const char* elementType = kite::detail::luaClassOf<std::remove_cv_t<std::remove_pointer_t<T>>>();
    int index = 1;
    for (T element : inValue) {
        if (kite::detail::pushRegisteredObject(L, element, elementType))
            lua_rawseti(L, -2, index++);
    }
}

template <class T> void ktmap_string_key_to_luaval(lua_State* L, const kite::Map<std::string, T>& inValue)
{
    if (!L)
        return;
    lua_newtable(L);
    const char* elementType = kite::detail::luaClassOf<std::remove_cv_t<std::remove_pointer_t<T>>>();
    for (const auto& entry : inValue) {
        const int top = lua_gettop(L);
        lua_pushlstring(L, entry.first.data(), entry.first.size());
        if (kite::detail::pushRegisteredObject(L, entry.second, elementType))
            lua_rawset(L, -3);
        else
            lua_settop(L, top);
    }
}
