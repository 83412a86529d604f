#pragma once

#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

struct lua_State;
struct tolua_Error;

// Engine objects reach Lua as one userdata each, kept alive by the registry table
// "tolua_value_root" without a retain and emptied when the object dies. Lua functions reach
// native code as integer handler ids (from 1, never reused, 0 meaning none).

// Opens the binding runtime on the state with the engine's additions (the root table and
// tolua.isnull, tolua.iskindof, tolua.getcfunction) and creates the tables of object and
// handler ids. Later calls on the same state change nothing.
void toluafix_open(lua_State* L);

// Pushes an engine object (object is its kite::Ref address) as its most-derived registered
// Lua class, type being the fallback. The first push sets *luaId to refid and records the
// object. A class without a metatable pushes nothing and records nothing. Returns 0, or -1 after
// pushing nil when object or luaId is null.
int toluafix_pushusertype_ktobject(lua_State* L, int refid, int* luaId, void* object, const char* type);

// Pushes an engine object under exactly the type given (no most-derived lookup), for type
// families of their own beside the engine's. Every family an object is pushed under is emptied
// when it dies. Pushes nil and returns -1 for a null object or luaId or an unbound type.
int toluafix_pushusertype_ktobject_as(lua_State* L, int refid, int* luaId, void* object, const char* type);

// Forgets a dying object: empties its userdata and drops its entries. 0 on success; -1 for
// refid 0 or broken bookkeeping, -2 for an object never pushed, -3 when its userdata is gone.
int toluafix_remove_ktobject_by_refid(lua_State* L, int refid);

// Stores the function at the index under a new handler id; 0 when the value is no function.
int toluafix_ref_function(lua_State* L, int lo, int def);
// Pushes what the id holds (nil when nothing).
void toluafix_get_function_by_refid(lua_State* L, int refid);
void toluafix_remove_function_by_refid(lua_State* L, int refid);
// 1 when the index lies within the stack and holds a function; otherwise fills err.
int toluafix_isfunction(lua_State* L, int lo, const char* type, int def, tolua_Error* err);

// Whether the Lua class has a metatable, that is whether objects can be pushed under it.
bool toluafix_is_bound_class(lua_State* L, const char* type);
// The binding runtime's push of a user type, with the userdata kept in the root table. A class
// without a metatable pushes nothing at all.
void tolua_pushusertype_and_addtoroot(lua_State* L, void* object, const char* type);
// root[object] = the value on the top of the stack, which is popped.
void tolua_add_value_to_root(lua_State* L, void* object);
void tolua_remove_value_from_root(lua_State* L, void* object);

// Which Lua class an engine object is pushed as: the registry the class registrars fill, and the
// lookup both the pushes here and the conversions build on.

// Native run-time type name (typeid(...).name()) -> Lua class name ("kt.Node"). Filled by the
// class registrars; emptied when a Lua stack starts.
extern std::unordered_map<std::string, std::string> g_luaType;
// Native short class name ("Node") -> Lua class name; never emptied.
extern std::unordered_map<std::string, std::string> g_typeCast;

namespace kite::detail {
// The Lua class registered for a native type name, or null.
const char* registeredLuaType(const char* nativeTypeName);
} // namespace kite::detail

// The Lua class of the object's most-derived registered class (by its dynamic type when T has
// virtual functions), else defaultType; null for a null object. Base classes are not searched.
template <class T> const char* getLuaTypeName(T* ret, const char* defaultType)
{
    if (!ret)
        return nullptr;
    const char* nativeName;
    if constexpr (std::is_polymorphic<T>::value)
        nativeName = typeid(*ret).name();
    else
        nativeName = typeid(T).name();
    const char* found = kite::detail::registeredLuaType(nativeName);
    return found ? found : defaultType;
}
