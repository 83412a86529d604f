/*
 * Puts hand-written functions on the kts classes and kt.StudioLoader, chiefly those that take a
 * Lua function for C++ to call. Such a call checks its arguments, turns the function into a
 * handler id and gives that id an owner: a LuaArmatureWrapper for armature callbacks, a shared
 * function for timelines, the root node for createNode, the reader for custom widgets. Armature
 * events reach Lua through LuaEngine::handleEvent, the timeline and createNode callbacks through
 * the Lua stack directly. register_studio_module runs the generated registrations first, because
 * the added functions need the class tables those create.
 */
#include "lua/bind/editor/LuaManualStudio.h"

#include <memory>
#include <string>
#include <typeinfo>

#include "base/Vector.h"
#include "editor/StudioLoader.h"
#include "editor/armature/Armature.h"
#include "editor/armature/ArmatureAnimation.h"
#include "editor/armature/ArmatureDataManager.h"
#include "editor/armature/Bone.h"
#include "editor/timeline/ActionTimeline.h"
#include "editor/timeline/ActionTimelineCache.h"
#include "lua/bind/LuaManualSupport.h"
#include "lua/bind/LuaModules.h"
#include "lua/bind/editor/CustomGUIReader.h"
#include "lua/bind/editor/LuaArmatureWrapper.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaEventData.h"
#include "lua/core/LuaFunction.h"
#include "lua/core/LuaStack.h"
#include "lua/core/ScriptReferences.h"
#include "lua/core/ScriptHandlerMgr.h"
#include "lua/core/ToluaFix.h"

using namespace kite;
using namespace kite::lua_manual;
using HandlerType = ScriptHandlerMgr::HandlerType;

namespace {

constexpr char kAnimationCountError[] =
    "'%s' function of ArmatureAnimation has wrong number of arguments: %d, was expecting %d\n";
constexpr char kManagerCountError[] =
    "'%s' function of ArmatureDataManager has wrong number of arguments: %d, was expecting %d\n";
// Two blanks before "has", as scripts have always matched it.
constexpr char kBoneCountError[] = "'%s' function of Bone  has wrong number of arguments: %d, was expecting %d\n";

// The function at index 2 bound to a new wrapper; the returned vector holds the only reference,
// so the function goes when the callback holding the vector does.
Vector<LuaArmatureWrapper*> bindToWrapper(lua_State* L, int* handler)
{
    *handler = toluafix_ref_function(L, 2, 0);
    auto* wrapper = new LuaArmatureWrapper();
    wrapper->autorelease();
    // The holder keeps the wrapper alive once the autorelease pool drops the first reference; a
    // callback that captures a copy of the holder keeps it alive after this one is gone.
    Vector<LuaArmatureWrapper*> holder;
    holder.pushBack(wrapper);
    // Binding the id to the wrapper is what lets the wrapper's destructor remove the handler.
    ScriptHandlerMgr::getInstance()->addObjectHandler(wrapper, *handler, HandlerType::ArmatureEvent);
    return holder;
}

// Wraps the values in two layers: the inner one tells which armature event it is, the outer one
// names the wrapper whose handler is to run. Both layers and the callers' values are C++ locals,
// so nothing may keep a pointer to them after the call. Without an engine the event is dropped.
void deliver(LuaArmatureWrapper* wrapper, int eventType, void* values)
{
    ArmatureWrapperEventData wrapperData(eventType, values);
    BasicScriptEventData data(wrapper, &wrapperData);
    if (LuaEngine* engine = LuaEngine::peekInstance())
        engine->handleEvent(HandlerType::ArmatureEvent, &data);
}

// The callback set on the animation owns the wrapper through its copy of holder, so the script
// function lasts as long as that callback. Once the animation lets the callback go, the wrapper
// goes and its destructor unbinds the function.
int animationSetMovementEventCallFunc(lua_State* L)
{
    if (!L)
        return 0;
    studio::ArmatureAnimation* animation = selfOrRaise<studio::ArmatureAnimation>(
        L, "kts.ArmatureAnimation", "tolua_kite_studio_ArmatureAnimation_setMovementEventCallFunc");
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L, kAnimationCountError, "setMovementEventCallFunc", argc, 1);
    int handler = 0;
    Vector<LuaArmatureWrapper*> holder = bindToWrapper(L, &handler);
    animation->setMovementEventCallFunc(
        [holder, handler](studio::Armature* armature, studio::MovementEventType type, const std::string& id) {
            // An id of 0 means no function was bound; the callback is installed all the same and
            // does nothing.
            if (handler == 0)
                return;
            ArmatureMovementEventData values{armature, static_cast<int>(type), id};
            deliver(holder.at(0), ArmatureWrapperEventData::MovementEvent, &values);
        });
    return 0;
}

// Works as setMovementEventCallFunc does but makes a wrapper of its own, so the movement and frame
// callbacks of one animation can be set and dropped independently.
int animationSetFrameEventCallFunc(lua_State* L)
{
    if (!L)
        return 0;
    studio::ArmatureAnimation* animation = selfOrRaise<studio::ArmatureAnimation>(
        L, "kts.ArmatureAnimation", "tolua_kite_studio_ArmatureAnimation_setFrameEventCallFunc");
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L, kAnimationCountError, "setFrameEventCallFunc", argc, 1);
    int handler = 0;
    Vector<LuaArmatureWrapper*> holder = bindToWrapper(L, &handler);
    animation->setFrameEventCallFunc(
        [holder, handler](studio::Bone* bone, const std::string& name, int origin, int current) {
            if (handler == 0)
                return;
            ArmatureFrameEventData values{bone, name, origin, current};
            deliver(holder.at(0), ArmatureWrapperEventData::FrameEvent, &values);
        });
    return 0;
}

// A path as text without a type test: a number gives its text, any other value the empty text.
std::string pathAt(lua_State* L, int index)
{
    // lua_tostring returns null for anything but a string or a number, and a std::string must not
    // be built from null. It also turns a number into a string in place on the stack.
    const char* text = lua_tostring(L, index);
    return text ? text : "";
}

int managerAddArmatureFileInfoAsync(lua_State* L)
{
    if (!L)
        return 0;
    studio::ArmatureDataManager* manager = selfOrRaise<studio::ArmatureDataManager>(
        L, "kts.ArmatureDataManager", "tolua_kite_studio_ArmatureDataManager_addArmatureFileInfoAsync");
    const int argc = argumentCount(L);
    // Two forms are accepted: one path and a function, or three paths and a function.
    if (argc != 2 && argc != 4)
        return luaL_error(L, kManagerCountError, "addArmatureFileInfoAsync", argc, 1);
    std::string paths[3];
    // The function comes last, so argc - 1 paths start at index 2. With argc 4 the loop reads
    // indices 2, 3 and 4 and the function is at 5; with argc 2 it reads index 2 alone and the
    // function is at 3.
    for (int i = 0; i < argc - 1; ++i)
        paths[i] = pathAt(L, 2 + i);
    const int handler = toluafix_ref_function(L, argc + 1, 0);
    // The manager retains the wrapper until its progress call; the frame's pool holds it until then.
    auto* wrapper = new LuaArmatureWrapper();
    wrapper->autorelease();
    ScriptHandlerMgr::getInstance()->addObjectHandler(wrapper, handler, HandlerType::ArmatureEvent);
    // The cast turns a pointer to a member of the derived class into the manager's selector type.
    // It holds only because the target passed along with it is a LuaArmatureWrapper.
    const auto selector = static_cast<studio::ArmatureDataManager::ProgressSelector>(
        &LuaArmatureWrapper::addArmatureFileInfoAsyncCallback);
    if (argc == 2)
        manager->addArmatureFileInfoAsync(paths[0], wrapper, selector);
    else
        manager->addArmatureFileInfoAsync(paths[0], paths[1], paths[2], wrapper, selector);
    return 0;
}

int boneSetIgnoreMovementBoneData(lua_State* L)
{
    if (!L)
        return 0;
    studio::Bone* bone = selfOrRaise<studio::Bone>(L, "kts.Bone", "tolua_kite_studio_Bone_setIgnoreMovementBoneData");
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L, kBoneCountError, "setIgnoreMovementBoneData", argc, 1);
    // Lua's own truth rule applies: nil and false give false, and any other value gives true, the
    // number 0 included.
    bone->setIgnoreMovementBoneData(lua_toboolean(L, 2) != 0);
    return 0;
}

int boneGetIgnoreMovementBoneData(lua_State* L)
{
    if (!L)
        return 0;
    studio::Bone* bone = selfOrRaise<studio::Bone>(L, "kts.Bone", "tolua_kite_studio_Bone_getIgnoreMovementBoneData");
    const int argc = argumentCount(L);
    if (argc != 0)
        return luaL_error(L, kBoneCountError, "getIgnoreMovementBoneData", argc, 0);
    lua_pushboolean(L, bone->getIgnoreMovementBoneData());
    return 1;
}

int timelineCacheGetInstance(lua_State* L)
{
    if (!L)
        return 0;
    // Index 1 is the value before the colon and is not counted. A call with a dot and no arguments
    // has a top of 0, so argc is -1 and the call raises the error.
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return luaL_error(L, kCountErrorTrailing, "kts.ActionTimelineCache:getInstance", argc, 0);
    tolua_pushusertype(L, studio::timeline::ActionTimelineCache::getInstance(), "kts.ActionTimelineCache");
    return 1;
}

int timelineSetFrameEventCallFunc(lua_State* L)
{
    if (!L)
        return 0;
    studio::timeline::ActionTimeline* timeline = selfOrRaise<studio::timeline::ActionTimeline>(
        L, "kts.ActionTimeline", "tolua_kite_studio_ActionTimeline_setFrameEventCallFunc");
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L,
                          "'setFrameEventCallFunc' function of ActionTimeline has wrong number of arguments: %d, was "
                          "expecting %d\n",
                          argc, 1);
    // Given back when the timeline's callback that holds it is replaced or goes with the timeline.
    auto function = sharedFunction(L, 2);
    // The lambda shares ownership of the function, which therefore lives as long as the timeline
    // keeps this callback. A null stack means there is no Lua left to call, and the frame event is
    // dropped.
    timeline->setFrameEventCallFunc([function](studio::timeline::Frame* frame) {
        if (LuaStack* stack = function->stack()) {
            stack->pushObject(frame, "kts.Frame");
            stack->executeFunctionByHandler(function->handler(), 1);
        }
    });
    return 0;
}

// kts.CustomGUIReader:create(className, createFunction, propertyFunction)
int customReaderCreate(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = argumentCount(L);
    std::string className;
    // The name is read only when the count is right, and a name that does not convert raises the
    // same error.
    if (argc != 3 || !luaval_to_std_string(L, 2, &className, "kts.CustomGUIReader:create"))
        return luaL_error(L, kCountErrorBare, "kts.CustomGUIReader:create", argc, 3);
    // Both functions are referenced after the checks, so a rejected call leaves nothing in the
    // registry. From here the reader owns both ids and gives them back in its destructor.
    const int createFunction = toluafix_ref_function(L, 3, 0);
    const int propertyFunction = toluafix_ref_function(L, 4, 0);
    // Never released: the class registry and the layout reader keep calling it.
    auto* reader = studio::CustomGUIReader::create(className, createFunction, propertyFunction);
    object_to_luaval<studio::CustomGUIReader>(L, "kts.CustomGUIReader", reader);
    // Not autoreleased: its first reference is the script's to release.
    if (reader)
        ScriptReferences::adopt(reader);
    return 1;
}

// kt.StudioLoader:createNode(file) and kt.StudioLoader:createNode(file, function)
int studioLoaderCreateNode(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = argumentCount(L);
    std::string file;
    if ((argc != 1 && argc != 2) || !luaval_to_std_string(L, 2, &file, "kt.StudioLoader:createNode"))
        return luaL_error(L, kCountErrorBare, "kt.StudioLoader:createNode", argc, 1);
    // Without a function there is no handler id to give an owner, so the tree is loaded and
    // returned directly.
    if (argc == 1) {
        object_to_luaval<Node>(L, "kt.Node", StudioLoader::createNode(file));
        return 1;
    }
    const int handler = toluafix_ref_function(L, 3, 0);
    // Called only while the tree loads, so the engine's stack is the one that holds the function.
    Node* root = StudioLoader::createNode(file, [handler](Ref* object) {
        // The load goes on whether or not the script can be called; a null object, an id of 0 or a
        // missing engine or stack just skips the call.
        LuaEngine* engine = LuaEngine::peekInstance();
        if (!object || !handler || !engine || !engine->getLuaStack())
            return;
        engine->getLuaStack()->pushObject(object, "kt.Ref");
        engine->getLuaStack()->executeFunctionByHandler(handler, 1);
    });
    // The id needs an owner after the load. With a root it is tied to that node; when the load
    // gave no root, it is removed at once; an id of 0 needs neither.
    if (handler && root) {
        // Given back when the root goes.
        ScriptHandlerMgr::getInstance()->addCustomHandler(root, handler);
    } else if (handler) {
        // No object would ever give it back.
        LuaEngine::getInstance()->removeScriptHandler(handler);
    }
    object_to_luaval<Node>(L, "kt.Node", root);
    return 1;
}

// kt.StudioLoader:createTimeline(file)
int studioLoaderCreateTimeline(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L, kCountErrorTrailing, "kt.StudioLoader:createTimeline", argc, 1);
    std::string file;
    // A file name that does not convert ends the call with no result, and nothing is loaded.
    if (!luaval_to_std_string(L, 2, &file, "kt.StudioLoader:createTimeline"))
        return 0;
    object_to_luaval<studio::timeline::ActionTimeline>(L, "kts.ActionTimeline", StudioLoader::createTimeline(file));
    return 1;
}

} // namespace

// Builds the class by hand in the way tolua bindings do: the global table, then kts, then the
// class table are opened in turn. Each of the three tolua_beginmodule calls needs its own
// tolua_endmodule, or later registrations would land in the wrong table.
int lua_register_kite_studio_CustomGUIReader(lua_State* L)
{
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "kts", 0);
    tolua_beginmodule(L, "kts");
    tolua_usertype(L, "kts.CustomGUIReader");
    // The null collector means that collecting the Lua value does not delete the reader, whose
    // life is ruled by its reference count.
    tolua_cclass(L, "CustomGUIReader", "kts.CustomGUIReader", "kt.Ref", nullptr);
    tolua_beginmodule(L, "CustomGUIReader");
    setBinding(L, "create", "kts.CustomGUIReader:create", customReaderCreate);
    tolua_endmodule(L);
    // These entries link the C++ type and the short class name to the Lua type name, which must be
    // spelled as in tolua_usertype above.
    g_luaType[typeid(studio::CustomGUIReader).name()] = "kts.CustomGUIReader";
    g_typeCast["CustomGUIReader"] = "kts.CustomGUIReader";
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

// Must run after register_all_kite_studio, since functions are added only to class tables that
// already exist. Each list ends with a null pair, which marks its end.
int register_all_kite_studio_manual(lua_State* L)
{
    if (!L)
        return 0;
    const luaL_Reg animation[] = {{"setMovementEventCallFunc", animationSetMovementEventCallFunc},
                                  {"setFrameEventCallFunc", animationSetFrameEventCallFunc},
                                  {nullptr, nullptr}};
    addFunctions(L, "kts.ArmatureAnimation", animation);
    const luaL_Reg bone[] = {{"setIgnoreMovementBoneData", boneSetIgnoreMovementBoneData},
                             {"getIgnoreMovementBoneData", boneGetIgnoreMovementBoneData},
                             {nullptr, nullptr}};
    addFunctions(L, "kts.Bone", bone);
    const luaL_Reg manager[] = {{"addArmatureFileInfoAsync", managerAddArmatureFileInfoAsync}, {nullptr, nullptr}};
    addFunctions(L, "kts.ArmatureDataManager", manager);
    const luaL_Reg cache[] = {{"getInstance", timelineCacheGetInstance}, {nullptr, nullptr}};
    addFunctions(L, "kts.ActionTimelineCache", cache);
    const luaL_Reg timeline[] = {{"setFrameEventCallFunc", timelineSetFrameEventCallFunc}, {nullptr, nullptr}};
    addFunctions(L, "kts.ActionTimeline", timeline);
    return 0;
}

// Must run after register_all_kite_studioloader, which creates the class table these two functions
// go into.
int register_all_kite_studioloader_manual(lua_State* L)
{
    if (!L)
        return 0;
    const luaL_Reg loader[] = {
        {"createTimeline", studioLoaderCreateTimeline}, {"createNode", studioLoaderCreateNode}, {nullptr, nullptr}};
    addFunctions(L, "kt.StudioLoader", loader);
    return 0;
}

int register_studio_module(lua_State* L)
{
    const int top = lua_gettop(L);
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        // The generated modules come first, then the functions added to their classes.
        // CustomGUIReader comes after them, as its base type kt.Ref and the kts table are named
        // while it is set up.
        register_all_kite_studio(L);
        register_all_kite_studioloader(L);
        register_all_kite_studio_manual(L);
        register_all_kite_studioloader_manual(L);
        lua_register_kite_studio_CustomGUIReader(L);
    }
    // Drops the global table and whatever the registrations left above it, so the stack is back at
    // its starting height.
    lua_settop(L, top);
    return 1;
}
