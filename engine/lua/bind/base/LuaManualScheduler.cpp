/*
 * Lets scripts schedule a Lua function on a kt.Scheduler and cancel it again by number. The
 * function goes to the scheduler as a handler id, and the scheduler answers with an entry number;
 * that entry, not the handler id, is what the script receives and later passes to
 * unscheduleScriptEntry.
 */
#include "lua/bind/base/LuaManualBase.h"
#include "lua/bind/LuaManualSupport.h"

#include "lua.hpp"

#include "base/Refusal.h"
#include "base/Scheduler.h"
#include "lua/core/LuaBasicConversions.h"
#include "lua/core/ToluaFix.h"

using namespace kite;

using namespace kite::lua_manual;

namespace {

int schedulerScheduleScriptFunc(lua_State* L)
{
    const int argc = argumentCount(L);
    // With three arguments the stack holds self at 1, the function at 2, the interval at 3 and the
    // paused flag at 4.
    if (argc != 3)
        return luaL_error(L, kCountError, "kt.Scheduler:scheduleScriptFunc", argc, 3);
    Scheduler* scheduler = selfOrRaise<Scheduler>(L, "kt.Scheduler", "tolua_kite_Scheduler_scheduleScriptFunc");
    double interval = 0;
    luaval_to_number(L, 3, &interval, "tolua_kite_Scheduler_scheduleScriptFunc");
    bool paused = false;
    luaval_to_boolean(L, 4, &paused, "tolua_kite_Scheduler_scheduleScriptFunc");
    // The function is referenced only after the count and self checks, since an error raised there
    // would leave the reference with no owner.
    const int handler = toluafix_ref_function(L, 2, 0);
    RefusalWatch watch;
    const unsigned int entry =
        scheduler->scheduleScriptFunc(static_cast<unsigned int>(handler), static_cast<float>(interval), paused);
    if (watch.refused())
        return lua_binding::refused(L, "kt.Scheduler:scheduleScriptFunc", watch);
    lua_pushnumber(L, entry);
    return 1;
}

int schedulerUnscheduleScriptEntry(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L, kCountError, "kt.Scheduler:unscheduleScriptEntry", argc, 1);
    Scheduler* scheduler = selfOrRaise<Scheduler>(L, "kt.Scheduler", "tolua_kite_Scheduler_unscheduleScriptEntry");
    unsigned int entry = 0;
    // An entry that cannot be read as an integer cancels nothing.
    if (readInteger(L, 2, "scheduleScriptEntryID", &entry))
        scheduler->unscheduleScriptEntry(entry);
    return 0;
}

} // namespace

namespace kite::lua_manual {

void registerSchedulerBindings(lua_State* L)
{
    static const luaL_Reg scheduler[] = {{"scheduleScriptFunc", schedulerScheduleScriptFunc},
                                         {"unscheduleScriptEntry", schedulerUnscheduleScriptEntry},
                                         {nullptr, nullptr}};
    addFunctions(L, "kt.Scheduler", scheduler);
}

} // namespace kite::lua_manual
