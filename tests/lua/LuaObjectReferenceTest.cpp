/*
 * Checks how engine objects are represented in Lua, from the first push to their death, and how
 * the tolua helpers answer about them. A push records the object's id and type in registry tables
 * and yields one userdata per object; the final release removes those entries and empties the
 * userdata. The tests read these tables directly and compare entry counts with a baseline taken
 * beforehand. Each object made with new belongs to its test, which must release it, and that
 * release is often the event under test.
 */
#include <gtest/gtest.h>

#include <string>

#include "lua.hpp"

#include "LuaTestSupport.h"
#include "lua/core/LuaBasicConversions.h"
#include "lua/bind/platform/LuaBridge.h"
#include "lua/core/LuaStack.h"
#include "lua/core/ScriptHandlerMgr.h"
#include "lua/core/ToluaFix.h"

using namespace kite;
using kite::test::LuaLayer;
using kite::test::LuaNode;
using kite::test::LuaSprite;
using kite::test::LuaTest;

namespace {

class LuaObjectReferenceTest : public LuaTest
{
protected:
    // Whether the binding runtime's ubox (shared or the class's own) still maps the address.
    bool uboxHolds(void* object, const char* type)
    {
        bool found = false;
        // The first round looks in the class's own table and the second in the registry's shared
        // one, stopping as soon as the address is found. The type must name a registered
        // metatable, because indexing nil here would raise an error outside any protected call.
        for (int shared = 0; shared < 2 && !found; ++shared) {
            if (shared)
                lua_getfield(L, LUA_REGISTRYINDEX, "tolua_ubox");
            else {
                luaL_getmetatable(L, type);
                lua_getfield(L, -1, "tolua_ubox");
                // Dropping the metatable leaves one value in either branch, a table or nil, so the
                // single pop at the end of the round balances both.
                lua_remove(L, -2);
            }
            if (lua_istable(L, -1)) {
                // The address serves only as a key and is never dereferenced, so the question can
                // still be asked after the object is destroyed.
                lua_pushlightuserdata(L, object);
                lua_rawget(L, -2);
                found = !lua_isnil(L, -1);
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
        return found;
    }
    bool rootHolds(void* object)
    {
        // There is no check for a missing table here, so the root table must already exist in the
        // registry. The final pop removes both the table and the looked-up value.
        lua_getfield(L, LUA_REGISTRYINDEX, "tolua_value_root");
        lua_pushlightuserdata(L, object);
        lua_rawget(L, -2);
        const bool found = !lua_isnil(L, -1);
        lua_pop(L, 2);
        return found;
    }
    // Needs a push that really leaves a value, since lua_setglobal pops one; a type without a
    // metatable pushes nothing. The global then keeps the userdata reachable after the object
    // dies.
    void pushAs(Ref* object, const char* type, const char* global)
    {
        stack->pushObject(object, type);
        lua_setglobal(L, global);
    }
};

TEST_F(LuaObjectReferenceTest, PushingTwiceGivesTheSameUserdataAndRecordsTheObjectOnce)
{
    auto* node = new LuaNode();
    EXPECT_EQ(node->luaId, 0);
    // Counts are compared as differences, so entries already in the registry do not matter.
    const int mapped = registryEntryCount("toluafix_refid_ptr_mapping");

    stack->pushObject(node, "kt.Node");
    // A luaId of 0 means not yet pushed; the first push sets it to the object's own id. The second
    // push finds that record, so the mappings grow by one and not two.
    EXPECT_EQ(node->luaId, static_cast<int>(node->objectId));
    stack->pushObject(node, "kt.Node");
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    EXPECT_EQ(registryEntryCount("toluafix_refid_ptr_mapping"), mapped + 1);
    EXPECT_EQ(registryEntryCount("toluafix_refid_type_mapping"), mapped + 1);
    EXPECT_TRUE(rootHolds(node));
    lua_settop(L, 0);

    // The registry holds the userdata, not the object: no retain.
    EXPECT_EQ(node->getReferenceCount(), 1u);
    // The only reference is the one from new, so this destroys the node.
    node->release();
}

TEST_F(LuaObjectReferenceTest, AnObjectArrivesAsItsMostDerivedClassAndIsNeverNarrowed)
{
    auto* sprite = new LuaSprite();
    auto* layer = new LuaLayer();
    // The caller names the base class, but the userdata is typed by the object's real class
    // because a binding for it exists.
    pushAs(sprite, "kt.Node", "sprite");
    EXPECT_EQ(dump("tolua.type(sprite)"), "\"kt.Sprite\"");
    pushAs(sprite, "kt.Node", "again");
    EXPECT_EQ(dump("tolua.type(again)"), "\"kt.Sprite\"");
    EXPECT_EQ(dump("rawequal(sprite, again)"), "true");

    // A class no binding knows falls back to the name the caller gives.
    pushAs(layer, "kt.Node", "layer");
    EXPECT_EQ(dump("tolua.type(layer)"), "\"kt.Node\"");
    // Pushing again under a broader name returns the existing userdata with its type unchanged, so
    // script code holding it does not lose the kt.Node methods.
    pushAs(layer, "kt.Ref", "layer");
    EXPECT_EQ(dump("tolua.type(layer)"), "\"kt.Node\"");
    sprite->release();
    layer->release();
}

// A class of the engine that is no engine object.
struct PlainService
{
    int value = 0;
};

TEST_F(LuaObjectReferenceTest, AClassWithoutAMetatablePushesNothing)
{
    auto* layer = new LuaLayer(); // no Lua class of its own, so the fallback name decides
    // Starting from an empty stack lets the later checks for 0 prove that nothing was pushed, not
    // even a nil. Callers therefore cannot count on a value being there after a push under an
    // unbound name.
    lua_settop(L, 0);
    const int mapped = registryEntryCount("toluafix_refid_ptr_mapping");
    stack->pushObject(layer, "kts.Armature");
    EXPECT_EQ(stackTop(), 0);
    EXPECT_EQ(layer->luaId, 0) << "not recorded under a name it cannot be found by";
    EXPECT_EQ(registryEntryCount("toluafix_refid_ptr_mapping"), mapped);
    // The other two ways of pushing are held to the same rule, including one for a plain struct
    // that has no luaId to record.
    tolua_pushusertype_and_addtoroot(L, layer, "kts.Bone");
    EXPECT_EQ(stackTop(), 0);
    PlainService service;
    object_to_luaval<PlainService>(L, "kt.PlainService", &service);
    EXPECT_EQ(stackTop(), 0);
    EXPECT_FALSE(toluafix_is_bound_class(L, "kts.Armature"));
    EXPECT_FALSE(toluafix_is_bound_class(L, nullptr));
    EXPECT_TRUE(toluafix_is_bound_class(L, "kt.Node"));

    // The state is intact, and the object can still be pushed under a bound class; its death
    // then empties that userdata.
    stack->pushObject(layer, "kt.Node");
    lua_setglobal(L, "layer");
    EXPECT_EQ(dump("tolua.type(layer)"), "\"kt.Node\"");
    layer->release();
    EXPECT_EQ(dump("tolua.isnull(layer)"), "true");
}

TEST_F(LuaObjectReferenceTest, ADeadObjectLeavesAnEmptyUserdataAndNoEntries)
{
    auto* node = new LuaNode();
    const int mapped = registryEntryCount("toluafix_refid_ptr_mapping");
    const int functions = registryEntryCount("toluafix_refid_function_mapping");
    pushAs(node, "kt.Node", "held");
    run("ScriptHandlerMgr:getInstance():registerScriptHandler(held, function() end, 0)");
    EXPECT_EQ(registryEntryCount("toluafix_refid_function_mapping"), functions + 1);
    EXPECT_EQ(dump("tolua.isnull(held)"), "false");
    // Kept as a bare address because the lookups after the release need the key while the node
    // itself is gone.
    void* address = node;

    // Drops the last reference, so all the cleanup checked below happens within this call. The
    // global held still refers to the userdata, which is why Lua can be asked about it afterwards.
    node->release();

    EXPECT_EQ(dump("tolua.isnull(held)"), "true");
    EXPECT_EQ(dump("held:objectId()"), "0") << "the userdata no longer leads to the object";
    EXPECT_EQ(registryEntryCount("toluafix_refid_ptr_mapping"), mapped);
    EXPECT_EQ(registryEntryCount("toluafix_refid_type_mapping"), mapped);
    EXPECT_FALSE(rootHolds(address));
    EXPECT_FALSE(uboxHolds(address, "kt.Node"));
    EXPECT_EQ(ScriptHandlerMgr::getInstance()->getObjectHandler(address, ScriptHandlerMgr::HandlerType::Node), 0);
    EXPECT_EQ(registryEntryCount("toluafix_refid_function_mapping"), functions) << "its handler was released";
}

TEST_F(LuaObjectReferenceTest, RemovalReportsWhatItCouldNotFind)
{
    // 0 is the id of an object that was never pushed and gives -1; an id that is valid in form but
    // has no entry gives -2.
    EXPECT_EQ(toluafix_remove_ktobject_by_refid(L, 0), -1);
    EXPECT_EQ(toluafix_remove_ktobject_by_refid(L, 2000000000), -2);

    auto* node = new LuaNode();
    stack->pushObject(node, "kt.Node");
    lua_settop(L, 0);
    const int refid = node->luaId;
    // A userdata already gone from the ubox.
    luaL_getmetatable(L, "kt.Node");
    // The table may belong to the class or be the shared one, so the shared one is the fallback.
    // Storing nil under the address then removes the userdata's entry while the id mappings stay.
    lua_getfield(L, -1, "tolua_ubox");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_getfield(L, LUA_REGISTRYINDEX, "tolua_ubox");
    }
    lua_pushlightuserdata(L, node);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_settop(L, 0);
    // -3 reports that the id was known but its userdata was not found. The mappings are deleted on
    // that path too, so the same call repeated gives -2.
    EXPECT_EQ(toluafix_remove_ktobject_by_refid(L, refid), -3);
    EXPECT_EQ(toluafix_remove_ktobject_by_refid(L, refid), -2) << "the entries went all the same";
    EXPECT_EQ(stackTop(), 0);

    int luaId = 0;
    // A null id pointer and a null object are both refused with -1, yet each leaves a nil, so here
    // the caller does get one value per call.
    EXPECT_EQ(toluafix_pushusertype_ktobject(L, 1, nullptr, node, "kt.Node"), -1);
    EXPECT_EQ(toluafix_pushusertype_ktobject(L, 1, &luaId, nullptr, "kt.Node"), -1);
    // Stops the test on a wrong count, since the next check reads slots 1 and 2.
    ASSERT_EQ(stackTop(), 2);
    EXPECT_TRUE(lua_isnil(L, 1) && lua_isnil(L, 2)) << "each pushes nil";
    EXPECT_EQ(luaId, 0);
    lua_settop(L, 0);
    node->luaId = 0; // nothing left to forget
    node->release();
}

TEST_F(LuaObjectReferenceTest, IsnullTellsLiveObjectsFromEverythingElse)
{
    auto* node = new LuaNode();
    pushAs(node, "kt.Node", "node");
    // Nil, a number, a table and a missing argument all count as null; only the userdata of a live
    // object gives false.
    EXPECT_EQ(dump("{tolua.isnull(nil), tolua.isnull(5), tolua.isnull({}), tolua.isnull(), tolua.isnull(node)}"),
              "{[1]=true,[2]=true,[3]=true,[4]=true,[5]=false}");
    EXPECT_EQ(dump("tolua.isnull(1, node)"), "false") << "the last argument counts";
    // newproxy makes a userdata of size zero, so there is no stored pointer to read and the answer
    // is false.
    EXPECT_EQ(dump("tolua.isnull(newproxy())"), "false") << "a block with no address in it";
    node->release();
}

TEST_F(LuaObjectReferenceTest, IskindofFollowsTheClassHierarchy)
{
    auto* sprite = new LuaSprite();
    pushAs(sprite, "kt.Sprite", "sprite");
    // The object matches its own class and both ancestors, while the unrelated kt.Label gives
    // false.
    EXPECT_EQ(dump("{tolua.iskindof(sprite, 'kt.Node'), tolua.iskindof(sprite, 'kt.Sprite'), "
                   "tolua.iskindof(sprite, 'kt.Label'), tolua.iskindof(sprite, 'kt.Ref')}"),
              "{[1]=true,[2]=true,[3]=false,[4]=true}");
    // pcall returns a status before the message, and select(2, ...) drops the status. The whole
    // message is compared, so no position prefix may be added to it; the next check searches only
    // for a fragment.
    EXPECT_EQ(dump("select(2, pcall(tolua.iskindof, 42, 'kt.Node'))"),
              "\"Invalid argument #1 to iskindof: class or object expected.\"");
    EXPECT_EQ(dump("select(2, pcall(tolua.iskindof, sprite, {})):find('bad argument #2') ~= nil"), "true");
    sprite->release();
}

TEST_F(LuaObjectReferenceTest, GetcfunctionFindsBackedUpFunctionsUpTheClassChain)
{
    auto* sprite = new LuaSprite();
    pushAs(sprite, "kt.Sprite", "sprite");
    // Two metatable steps lead from the sprite to its class and then to the class above, so the
    // backup sits on an ancestor and must be found by walking up. rawset stores it without
    // triggering any __newindex.
    run("local nodeClass = getmetatable(getmetatable(sprite)) "
        "rawset(nodeClass, '.backup', {original = function() return 'native' end})");
    EXPECT_EQ(dump("tolua.getcfunction(sprite, 'original')()"), "\"native\"");
    // A count of 0 shows that a failed lookup returns no value at all, which differs from
    // returning nil.
    EXPECT_EQ(dump("select('#', tolua.getcfunction(sprite, 'missing'))"), "0");
    EXPECT_EQ(dump("select(2, pcall(tolua.getcfunction, sprite, {}))"),
              "\"Invalid argument #2 to getcfunction: string expected.\"");
    EXPECT_EQ(dump("select(2, pcall(tolua.getcfunction, 5, 'x'))"),
              "\"Invalid argument #1 to getcfunction: class or object expected.\"");
    // The table is its own metatable, so following the chain comes back to the same table each
    // time and the walk needs its own way to stop.
    run("looped = {} setmetatable(looped, looped)");
    EXPECT_EQ(dump("select('#', tolua.getcfunction(looped, 'x'))"), "0") << "a looping chain ends";
    sprite->release();
}

TEST_F(LuaObjectReferenceTest, BridgeIdsAreOnePerFunctionWithARetainCount)
{
    run("function first() end function second() end");
    int count = 0;
    lua_getglobal(L, "first");
    // The function stays on the stack after the call, so the second retain finds it at -1 again.
    // It gets the same id with its count raised from 1 to 2.
    const int id = LuaBridge::retainLuaFunction(L, -1, &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(LuaBridge::retainLuaFunction(L, -1, &count), id);
    EXPECT_EQ(count, 2);
    lua_getglobal(L, "second");
    // The count pointer may be null. A different function takes the next id, which holds only if
    // nothing else is retained in between.
    EXPECT_EQ(LuaBridge::retainLuaFunction(L, -1, nullptr), id + 1);
    EXPECT_EQ(stackTop(), 2);
    lua_settop(L, 0);
}

} // namespace
