/*
 * Checks how Lua reads and writes a NetUrl::serverInfo and how setNetHost turns it into the host
 * text. The fixture publishes its own C++ record as a Lua global, so a script's assignment can be
 * checked directly on the C++ side. NetUrl is a shared instance, so its host is saved before each
 * test and put back afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "lua.hpp"
#include "tolua++.h"

#include "lua/LuaTcpNetManual.h"
#include "lua/LuaTestSupport.h"
#include "net/NetUrl.h"

namespace {

// A game host record reaches scripts only as a value cast to its type; its four fields read and
// write as text, and setNetHost copies them into the host URL.
class LuaNetUrl : public kite::test::LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        tolua_TcpNetManual_open(L);
        // Lua gets a pointer to the fixture's member, not a copy: script writes change record
        // itself, which must outlive the script's use of it.
        tolua_pushusertype(L, &record, "NetUrl::serverInfo");
        lua_setglobal(L, "record");
        saved = NetUrl::getInstance()->getHostInfo();
    }
    void TearDown() override
    {
        NetUrl::getInstance()->setNetHost(saved);
        LuaTest::TearDown();
    }

    NetUrl::serverInfo record;
    NetUrl::serverInfo saved;
};

TEST_F(LuaNetUrl, FieldsAreTextsAndTheHostIsMadeOfThem)
{
    run("record._name = 'game' record._ip = '127.0.0.1' record._port = 8000 record._dir = '/g'"
        "NetUrl:getInstance():setNetHost(record)");
    EXPECT_EQ(record._port, "8000") << "a number is stored as its text";
    // The host text is address, colon, port and folder joined together; the name 'game' takes no
    // part in it.
    EXPECT_EQ(NetUrl::getInstance()->getHost(), "127.0.0.1:8000/g");
    EXPECT_EQ(dump("{record._name, record._ip, record._port, record._dir, NetUrl:getInstance():getHost()}"),
              R"({[1]="game",[2]="127.0.0.1",[3]="8000",[4]="/g",[5]="127.0.0.1:8000/g"})");
    run("record._dir = nil");
    EXPECT_EQ(record._dir, "") << "nil is the empty text";
    EXPECT_EQ(dump("tolua.type(NetUrl.serverInfo)"), R"("class NetUrl::serverInfo")") << "nested in NetUrl";
}

TEST_F(LuaNetUrl, WrongValuesAndMissingObjectsAreScriptErrors)
{
    struct Case
    {
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"record._ip = {}", "invalid type in variable assignment."},
        {"NetUrl:getInstance():setNetHost(nil)", "error in function 'setNetHost'."},
        {"NetUrl:getInstance():setNetHost({})", "error in function 'setNetHost'."},
        {"NetUrl.getHost(nil)", "invalid 'self' in function 'getHost'"},
    };
    for (const Case& c : cases) {
        // Each failing chunk leaves its error message on the stack, so the height is noted here
        // and restored after the message has been checked.
        const int top = lua_gettop(L);
        ASSERT_NE(luaL_dostring(L, c.code), 0) << c.code;
        EXPECT_NE(std::string(lua_tostring(L, -1)).find(c.message), std::string::npos)
            << c.code << ": " << lua_tostring(L, -1);
        lua_settop(L, top);
    }
    // The rejected assignment of a table left the field at its initial empty text.
    EXPECT_EQ(record._ip, "");
}

} // namespace
