// What a new Lua stack registers unless told otherwise: the one place that names the registrations of
// every part (generated and hand-written bindings, the gl table and the GL node, the platform bridge),
// so that the stack in core includes none of them.
#include "lua/core/LuaStack.h"

#include "lua/bind/LuaDeprecated.h"
#include "lua/bind/LuaManualBindings.h"
#include "lua/bind/LuaModules.h"
#include "lua/bind/platform/LuaObjcBridge.h"
#include "lua/services/LuaGlBindings.h"

namespace kite {

namespace {

// In step order; the steps without an entry of the engine's own register nothing.
const LuaStack::Registrar kDefaults[static_cast<int>(LuaStack::BindingStep::Count)] = {
    register_all_kite,
    tolua_opengl_open,
    register_all_kite_manual,
    register_all_kite_module_manual,
    register_all_kite_math_manual,
    register_all_kite_experimental,
    register_all_kite_experimental_manual,
    register_glnode_manual,
    LuaObjcBridge::luaopen_luaoc,
    register_all_kite_deprecated,
    register_all_kite_manual_deprecated};
static_assert(static_cast<int>(LuaStack::BindingStep::Experimental) == 5, "defaults follow the step order");
static_assert(static_cast<int>(LuaStack::BindingStep::PlatformBridge) == 8, "defaults follow the step order");
static_assert(static_cast<int>(LuaStack::BindingStep::ManualDeprecated) == 10, "defaults follow the step order");

} // namespace

LuaStack::Registrar LuaStack::defaultBindingRegistrar(BindingStep step)
{
    const int index = static_cast<int>(step);
    return index >= 0 && index < static_cast<int>(BindingStep::Count) ? kDefaults[index] : nullptr;
}

} // namespace kite
