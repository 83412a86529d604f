#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <cstdint>
#include <string>

#include "lua.hpp"

#include "LuaTestSupport.h"
#include "2d/Menu.h"
#include "2d/MenuItemSprite.h"
#include "2d/Scene.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "lua/core/ScriptHandlerMgr.h"
#include "lua/core/ToluaFix.h"

using namespace kite;
using HandlerType = ScriptHandlerMgr::HandlerType;

namespace {

constexpr int kHeight = 320;

// A tap on a menu item, from the view to the Lua tap handler registered on the item.
class GlLuaMenuTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlLuaMenuTest() : HeadlessDirectorFixture("lua-menu", 480, kHeight) {}

    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        engine = kite::test::startLuaEngine();
        ASSERT_NE(engine, nullptr);
        L = engine->getLuaStack()->luaState();
        kite::test::runLua(L, "calls = {}");
        scene = Scene::create();
        director->runWithScene(scene);
        director->mainLoop();
    }
    void TearDown() override
    {
        if (item)
            ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(item);
        kite::test::stopLuaEngine();
        HeadlessDirectorFixture::TearDown();
    }

    // A 100 × 40 item at the centre of the window, in a menu of its own; made after the Lua
    // engine, so it has a script binding.
    void addItem(const std::string& handler)
    {
        Node* look = Node::create();
        look->setContentSize(Size(100, 40));
        item = MenuItemSprite::create(look, nullptr, nullptr,
                                      [this](Ref*) { kite::test::runLua(L, "calls[#calls + 1] = 'native'"); });
        item->setTag(12);
        menu = Menu::createWithArray(Vector<MenuItem*>());
        menu->addChild(item);
        scene->addChild(menu);
        director->mainLoop(); // nothing but the menu holds the item now
        kite::test::runLua(L, "handler = " + handler);
        lua_getglobal(L, "handler");
        const int ref = toluafix_ref_function(L, -1, 0);
        lua_pop(L, 1);
        ScriptHandlerMgr::getInstance()->addObjectHandler(item, ref, HandlerType::MenuClicked);
    }
    void tap(float x, float y)
    {
        float xs[] = {x};
        float ys[] = {kHeight - y};
        intptr_t ids[] = {0};
        view->handleTouchesBegin(1, ids, xs, ys);
        view->handleTouchesEnd(1, ids, xs, ys);
    }
    std::string calls() { return kite::test::dumpLua(L, "calls"); }

    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
    Scene* scene = nullptr;
    Menu* menu = nullptr;
    MenuItemSprite* item = nullptr;
};

TEST_F(GlLuaMenuTest, ATapRunsTheCallbackThenTheLuaHandlerWithTheTagAndTheItem)
{
    addItem("function(tag, sender) calls[#calls + 1] = {tag, sender} end");
    const std::string id = std::to_string(item->objectId);
    tap(240, 160);
    EXPECT_EQ(calls(), "{[1]=\"native\",[2]={[1]=12,[2]=kt.MenuItem#" + id + "}}");

    // Off the item, or with the item disabled, nothing runs.
    tap(20, 20);
    item->setEnabled(false);
    tap(240, 160);
    EXPECT_EQ(calls(), "{[1]=\"native\",[2]={[1]=12,[2]=kt.MenuItem#" + id + "}}");
}

// The handler takes the item out of its menu, then still uses it (under ASan this reads freed
// memory unless the item outlives its activation).
TEST_F(GlLuaMenuTest, AHandlerThatRemovesItsItemStillHasALiveItem)
{
    lua_pushlightuserdata(L, &item);
    lua_pushcclosure(
        L,
        [](lua_State* state) {
            auto** slot = static_cast<MenuItemSprite**>(lua_touserdata(state, lua_upvalueindex(1)));
            ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(*slot);
            (*slot)->removeFromParent();
            *slot = nullptr;
            return 0;
        },
        1);
    lua_setglobal(L, "removeItem");
    addItem("function(tag, sender) removeItem() calls[#calls + 1] = sender:objectId() end");
    const std::string id = std::to_string(item->objectId);
    tap(240, 160);
    EXPECT_EQ(calls(), "{[1]=\"native\",[2]=" + id + "}");
    EXPECT_EQ(menu->getChildrenCount(), 0);
    tap(240, 160);
    EXPECT_EQ(calls(), "{[1]=\"native\",[2]=" + id + "}");
}

} // namespace
