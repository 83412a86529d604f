#include "support/HeadlessDirectorFixture.h"

#include <chrono>
#include <string>
#include <thread>

#include "lua.hpp"

#include "base/AutoreleasePool.h"
#include "base/ScriptEngineManager.h"
#include "base/Scheduler.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "lua/services/LuaWebSocket.h"
#include "network/HttpClient.h"
#include "support/BackendProcess.h"
#include "support/LoopbackHttpServer.h"

using namespace kite;
using kite::test::BackendProcess;
using kite::test::LoopbackHttpServer;

namespace {

// The Lua engine with the network module, against servers on 127.0.0.1.
class LuaNetwork : public test::HeadlessDirectorFixture
{
protected:
    LuaNetwork() : HeadlessDirectorFixture("lua-network", 64, 64) {}

    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        engine = LuaEngine::getInstance();
        ASSERT_NE(engine, nullptr);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        stack = engine->getLuaStack();
        L = stack->luaState();
        register_network_module(L);
        engine->executeString("function __G__TRACKBACK__(message) return debug.traceback(tostring(message), 2) end");
    }
    void TearDown() override
    {
        network::HttpClient::destroyInstance();
        HeadlessDirectorFixture::TearDown();
    }
    // Runs a chunk; "" when it raised nothing, else the error.
    std::string run(const std::string& code)
    {
        const unsigned int before = stack->getErrorCount();
        engine->executeString(code.c_str());
        return stack->getErrorCount() == before ? "" : stack->getLastError();
    }
    // Frames until the Lua expression is true (bounded).
    bool until(const std::string& expression, int seconds = 20)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (truth(expression))
                return true;
            director->getScheduler()->update(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return truth(expression);
    }
    bool truth(const std::string& expression)
    {
        std::string code = "return " + expression;
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            lua_pop(L, 1);
            return false;
        }
        bool value = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return value;
    }
    std::string text(const std::string& expression)
    {
        std::string code = "return tostring(" + expression + ")";
        luaL_loadstring(L, code.c_str());
        lua_pcall(L, 0, 1, 0);
        std::string value = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return value;
    }
    void setGlobal(const char* name, const std::string& value)
    {
        lua_pushlstring(L, value.data(), value.size());
        lua_setglobal(L, name);
    }

    LuaEngine* engine = nullptr;
    LuaStack* stack = nullptr;
    lua_State* L = nullptr;
};

} // namespace

TEST_F(LuaNetwork, XmlHttpRequestReads200And404)
{
    BackendProcess backend;
    ASSERT_TRUE(backend.running()) << backend.error();
    setGlobal("BASE", backend.httpUrl());
    ASSERT_EQ(run(R"(
        calls, count = {}, 0
        -- Immediate requests run on threads of their own: answers come in any order.
        function request(tag, body)
            local xhr = kt.XMLHttpRequest:new()
            xhr:retain()
            xhr:open("POST", BASE .. "/plat/" .. tag)
            xhr:setRequestHeader("Accept", "a")
            xhr:setRequestHeader("Accept", "b")
            xhr:registerScriptHandler(function(name)
                count = count + 1
                calls[tag] = {name = name, ready = xhr.readyState, status = xhr.status,
                    statusText = xhr.statusText, text = xhr.responseText,
                    type = xhr:getResponseHeader("Content-Type"), missing = xhr:getResponseHeader("X-None"),
                    all = xhr:getAllResponseHeaders()}
            end)
            xhr:send(body)
            return xhr
        end
        ok = request("echo", "ping")
        missing = request("nothing-here", "x")
    )"),
              "");
    ASSERT_TRUE(until("count == 2"));
    // Echo: done, the body, and headers keep the blank after the colon.
    EXPECT_EQ(text("calls.echo.name"), "");
    EXPECT_EQ(text("calls.echo.ready"), "4");
    EXPECT_EQ(text("calls.echo.status"), "200");
    EXPECT_EQ(text("calls.echo.statusText"), "200 OK");
    EXPECT_EQ(text("calls.echo.text"), "ping");
    EXPECT_EQ(text("calls.echo.type"), " application/octet-stream");
    EXPECT_EQ(text("calls.echo.missing"), "nil");
    EXPECT_TRUE(truth("calls.echo.all:find('Content%-Type:  application/octet%-stream\\n') ~= nil"));
    // 404: the handler runs with readyState 1 and status 0, the status text from the status line.
    EXPECT_EQ(text("calls['nothing-here'].ready"), "1");
    EXPECT_EQ(text("calls['nothing-here'].status"), "0");
    EXPECT_EQ(text("calls['nothing-here'].statusText"), "404 Not Found");
    EXPECT_EQ(text("calls['nothing-here'].text"), "");
    EXPECT_EQ(run("ok:release() missing:release()"), "");
}

TEST_F(LuaNetwork, XmlHttpRequestSendsExactHeadersAndReadsBytesAndJson)
{
    LoopbackHttpServer server(
        {LoopbackHttpServer::reply("200 OK", "Content-Type: application/json\r\n", std::string("{\"a\":1}")),
         LoopbackHttpServer::reply("200 OK", "", std::string("\x01\x00\xff", 3))});
    setGlobal("BASE", server.url(""));
    ASSERT_EQ(run(R"(
        results = {}
        json = kt.XMLHttpRequest:new()
        json:retain()
        json:open("get", BASE .. "/data.json")
        jsonType = json.responseType
        json:setRequestHeader("Accept", "a")
        json:setRequestHeader("Accept", "b")
        json:registerScriptHandler(function() results.json = json.response end)
        json:send("no body on a GET")
    )"),
              "");
    ASSERT_TRUE(until("results.json ~= nil"));
    EXPECT_EQ(text("jsonType"), "4");
    EXPECT_EQ(text("results.json"), "{\"a\":1}");
    std::string sent = server.requests().at(0);
    EXPECT_EQ(sent.compare(0, 20, "GET /data.json HTTP/"), 0) << sent;
    EXPECT_NE(sent.find("\r\nAccept: a,b\r\n"), std::string::npos) << sent;
    EXPECT_EQ(sent.substr(sent.find("\r\n\r\n") + 4), "");

    ASSERT_EQ(run(R"(
        bytes = kt.XMLHttpRequest:new()
        bytes:retain()
        bytes.responseType = 1
        bytes:open("GET", BASE .. "/bin")
        bytes:registerScriptHandler(function() results.bytes = bytes.response end)
        bytes:send()
    )"),
              "");
    ASSERT_TRUE(until("results.bytes ~= nil"));
    EXPECT_EQ(text("#results.bytes .. ':' .. results.bytes[1] .. ',' .. results.bytes[2] .. ',' .. results.bytes[3]"),
              "3:1,0,255");
    EXPECT_EQ(run("json:release() bytes:release()"), "");
}

TEST_F(LuaNetwork, XmlHttpRequestKeepsEachBodysTextUntilTheNextResponse)
{
    // One object sends twice; its text is read several times after each answer, and a 404 in
    // between keeps the last body.
    LoopbackHttpServer server({LoopbackHttpServer::reply("200 OK", "", std::string(100000, 'a') + "first"),
                               LoopbackHttpServer::reply("404 Not Found", "", "missing"),
                               LoopbackHttpServer::reply("200 OK", "", "second")});
    setGlobal("BASE", server.url(""));
    ASSERT_EQ(run(R"(
        seen, count = {}, 0
        xhr = kt.XMLHttpRequest:new()
        xhr:retain()
        xhr:registerScriptHandler(function()
            count = count + 1
            local a, b = xhr.responseText, xhr.responseText
            seen[count] = (a == b) and (#a .. ':' .. a:sub(-6) .. ':' .. xhr.response:sub(-6)) or 'differs'
        end)
        function again() xhr:open("GET", BASE .. "/body") xhr:send() end
        again()
    )"),
              "");
    ASSERT_TRUE(until("count == 1"));
    ASSERT_EQ(run("again()"), "");
    ASSERT_TRUE(until("count == 2"));
    ASSERT_EQ(run("again()"), "");
    ASSERT_TRUE(until("count == 3"));
    EXPECT_EQ(text("seen[1]"), "100005:afirst:afirst");
    EXPECT_EQ(text("seen[2]"), "100005:afirst:afirst");
    EXPECT_EQ(text("seen[3]"), "6:second:second");
    EXPECT_EQ(run("xhr:release()"), "");
}

TEST_F(LuaNetwork, XmlHttpRequestAbortCallsNoHandlerAndDeadObjectsRaise)
{
    BackendProcess backend;
    ASSERT_TRUE(backend.running()) << backend.error();
    setGlobal("BASE", backend.httpUrl());
    ASSERT_EQ(run(R"(
        called = false
        aborted = kt.XMLHttpRequest:new()
        aborted:open("POST", BASE .. "/plat/echo")
        aborted:registerScriptHandler(function() called = true end)
        aborted:send("x")
        aborted:abort()
        state = aborted.readyState
        -- a second request in flight at the same time
        later = kt.XMLHttpRequest:new()
        later:retain()
        later:open("POST", BASE .. "/plat/echo")
        later:registerScriptHandler(function() laterDone = true end)
        later:send("y")
    )"),
              "");
    EXPECT_EQ(text("state"), "0");
    ASSERT_TRUE(until("laterDone == true"));
    // The aborted object is held only by its own send (the pool lets go of it below): once its
    // answer is in, it is gone and using it raises. Answers to immediate requests come in any
    // order, so keep stepping until then.
    PoolManager::getInstance()->getCurrentPool()->clear();
    std::string error;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((error = run("local s = aborted.status")).empty() && std::chrono::steady_clock::now() < end) {
        director->getScheduler()->update(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(text("called"), "false");
    EXPECT_NE(error.find("invalid 'self'"), std::string::npos) << error;
    EXPECT_NE(run("later:open('GET')").find("wrong number of arguments: 1, was expecting 2"), std::string::npos);
    EXPECT_EQ(run("later:release()"), "");
}

TEST_F(LuaNetwork, WebSocketEchoesAndTheCollectorClosesIt)
{
    BackendProcess backend;
    ASSERT_TRUE(backend.running()) << backend.error();
    setGlobal("WS", "ws://127.0.0.1:" + std::to_string(backend.httpPort()) + "/ws");
    ASSERT_EQ(run(R"(
        events = {}
        socket = kt.WebSocket:create(WS)
        firstState = socket:getReadyState()
        socket:registerScriptHandler(function() events[#events + 1] = "open"
            socket:sendString("hello")
            socket:sendString("a\0b")
        end, 0)
        socket:registerScriptHandler(function(message)
            if type(message) == "table" then
                events[#events + 1] = "bytes:" .. table.concat(message, ",")
            else
                events[#events + 1] = "text:" .. message
            end
        end, 1)
        socket:registerScriptHandler(function() events[#events + 1] = "close" end, 2)
    )"),
              "");
    EXPECT_EQ(text("firstState"), "0");
    ASSERT_TRUE(until("#events >= 3"));
    EXPECT_EQ(text("table.concat(events, ' ')"), "open text:hello bytes:97,0,98");
    EXPECT_EQ(text("socket:getReadyState()"), "1");
    // Dropped by the script: the collector deletes it and the server sees the connection end.
    ASSERT_EQ(run("socket = nil collectgarbage() collectgarbage()"), "");
    EXPECT_TRUE(backend.waitForJournal({"\"ws\"", "close"}));
    EXPECT_EQ(text("table.concat(events, ' ')"), "open text:hello bytes:97,0,98");
}

// Handlers handed over inside a coroutine that has finished by the time the answers come.
TEST_F(LuaNetwork, HandlersSetFromACoroutineAreCalled)
{
    BackendProcess backend;
    ASSERT_TRUE(backend.running()) << backend.error();
    setGlobal("BASE", backend.httpUrl());
    setGlobal("WS", "ws://127.0.0.1:" + std::to_string(backend.httpPort()) + "/ws");
    ASSERT_EQ(run(R"(
        heard = {}
        xhr = kt.XMLHttpRequest:new()
        xhr:retain()
        socket = kt.WebSocket:create(WS)
        coroutine.wrap(function()
            xhr:open("POST", BASE .. "/plat/echo")
            xhr:registerScriptHandler(function() heard.xhr = xhr.status end)
            xhr:send("ping")
            socket:registerScriptHandler(function() heard.open = true; socket:sendString("hi") end, 0)
            socket:registerScriptHandler(function(message) heard.message = message end, 1)
        end)()
        collectgarbage()
    )"),
              "");
    ASSERT_TRUE(until("heard.xhr ~= nil and heard.message ~= nil"));
    EXPECT_EQ(text("heard.xhr"), "200");
    EXPECT_EQ(text("heard.message"), "hi");
    ASSERT_EQ(run("xhr:release() socket = nil collectgarbage()"), "");
}

TEST_F(LuaNetwork, WebSocketFunctionsCheckTheirArguments)
{
    struct Case
    {
        const char* code;
        const char* error;
    };
    const Case cases[] = {
        {"kt.WebSocket:create()", "#ferror in function 'create'."},
        {"kt.WebSocket:create('ws://127.0.0.1:1/', 2, 3)", "#ferror in function 'create'."},
        {"kt.WebSocket:createByAProtocol('ws://127.0.0.1:1/')", "#ferror in function 'createByAProtocol'."},
        {"kt.WebSocket:createByProtocolArray('ws://127.0.0.1:1/', {'chat'})",
         "#ferror in function 'createByProtocolArray'."},
        {"kt.WebSocket.getReadyState({})", "#ferror in function 'getReadyState'."},
        {"kt.WebSocket.sendString({}, 'x')", "#ferror in function 'sendString'."},
        {"kt.WebSocket.registerScriptHandler({}, function() end, 1)", "#ferror in function 'registerScriptHandler'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::string error = run(c.code);
        // tolua reports the text without its leading "#f", followed by what it expected.
        EXPECT_NE(error.find(std::string(c.error).substr(2)), std::string::npos) << error;
    }
}

TEST_F(LuaNetwork, LuasocketLoadsWithoutSystemPaths)
{
    ASSERT_EQ(run(R"(
        package.path = ""
        package.cpath = ""
        local socket = require "socket"
        local url = require "socket.url"
        local mime = require "mime"
        local ltn12 = require "ltn12"
        assert(type(socket.gettime()) == "number")
        assert(url.parse("http://h:81/p").port == "81")
        assert(mime.b64("hi") == "aGk=")
        assert(type(ltn12.sink.table) == "function")
        local server = assert(socket.bind("127.0.0.1", 0))
        local _, port = server:getsockname()
        local client = assert(socket.connect("127.0.0.1", port))
        local peer = server:accept()
        client:send("line\n")
        received = peer:receive("*l")
        client:close() peer:close() server:close()
    )"),
              "");
    EXPECT_EQ(text("received"), "line");
}

TEST(LuaNetworkModule, RegistersNothingWithoutAGlobalTable)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_pushnil(L);
    lua_setglobal(L, "_G");
    EXPECT_EQ(register_network_module(L), 1);
    EXPECT_EQ(lua_gettop(L), 0);
    lua_getfield(L, LUA_REGISTRYINDEX, "kt.WebSocket");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_close(L);
}
