/*
 * Runs scripts that use XMLHttpRequest, WebSocket and the LuaSocket modules against servers on the
 * loopback address. A typical test starts a server, hands its address to Lua in a global, runs a
 * chunk that sends requests and sets handlers, and then steps the scheduler until a Lua condition
 * holds. The handlers write what they saw into Lua globals, which the test reads back as text or
 * truth values. The scheduler has to be stepped for answers to arrive, so a test that only slept
 * would wait in vain.
 */
#include "support/HeadlessDirectorFixture.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "lua.hpp"
#include "tolua++.h"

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
        // The network classes go into the same state the test chunks run in, so this comes before
        // a script mentions kt.XMLHttpRequest or kt.WebSocket.
        register_network_module(L);
        // tostring comes first because debug.traceback hands back a message that is not a string
        // without adding a trace. Level 2 starts the trace at the code that failed, not at this
        // function.
        engine->executeString("function __G__TRACKBACK__(message) return debug.traceback(tostring(message), 2) end");
    }
    void TearDown() override
    {
        // The client goes first, while the director that the base class takes down is still there;
        // the next test then starts with a new client.
        network::HttpClient::destroyInstance();
        HeadlessDirectorFixture::TearDown();
    }
    // Runs a chunk; "" when it raised nothing, else the error.
    std::string run(const std::string& code)
    {
        // An error is recognised by the counter moving. getLastError alone would not do, as it may
        // still hold the text of an earlier chunk.
        const unsigned int before = stack->getErrorCount();
        engine->executeString(code.c_str());
        return stack->getErrorCount() == before ? "" : stack->getLastError();
    }
    // Frames until the Lua expression is true (bounded).
    bool until(const std::string& expression, int seconds = 20)
    {
        return frameUntil([&] { return truth(expression); }, seconds);
    }
    bool frameUntil(const std::function<bool()>& done, int seconds = 20)
    {
        // A steady clock keeps the limit right when the system time is changed. The condition is
        // tested before a step, so one that already holds costs no frame, and again after the
        // deadline, so a result brought by the last step still counts.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (done())
                return true;
            // One step moves scheduler time by about 16.7 ms while the thread sleeps 2 ms, so
            // scheduler time runs ahead of real time. The default 20 seconds allow at most about
            // 10000 steps. The sleep leaves the network threads and the server time to work.
            director->getScheduler()->update(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    // The reference count of the engine object held by a Lua global.
    unsigned int references(const char* global)
    {
        lua_getglobal(L, global);
        // The pointer is borrowed: the global still holds the userdata after the pop. Without an
        // object the count is 0, so a caller may poll a global that is not set.
        auto* object = static_cast<Ref*>(tolua_tousertype(L, -1, nullptr));
        lua_pop(L, 1);
        return object ? object->getReferenceCount() : 0;
    }
    bool truth(const std::string& expression)
    {
        std::string code = "return " + expression;
        // An expression that does not compile or that raises counts as false. That lets until poll
        // something like "#heard.B >= 2" before the tables exist. Either failure leaves one
        // message on the stack, which is popped here.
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
        // tostring makes nil and booleans readable, so a missing value compares as "nil". If the
        // expression fails, the error message takes the place of the result and turns up in the
        // failed comparison.
        std::string code = "return tostring(" + expression + ")";
        luaL_loadstring(L, code.c_str());
        lua_pcall(L, 0, 1, 0);
        // Copied before the pop, since the pointer from lua_tostring is good only while the value
        // is still on the stack.
        std::string value = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return value;
    }
    void setGlobal(const char* name, const std::string& value)
    {
        lua_pushlstring(L, value.data(), value.size());
        lua_setglobal(L, name);
    }

    // Set in SetUp and borrowed from the engine instance; this class frees none of the three.
    LuaEngine* engine = nullptr;
    LuaStack* stack = nullptr;
    lua_State* L = nullptr;
};

} // namespace

TEST_F(LuaNetwork, XmlHttpRequestReads200And404)
{
    // A real server process, so the requests cross process and thread borders; the test gives up
    // early with the process's own error if it did not start.
    BackendProcess backend;
    ASSERT_TRUE(backend.running()) << backend.error();
    setGlobal("BASE", backend.httpUrl());
    // The handler copies the fields into calls[tag] while it runs, so the checks see the object as
    // it was during the call. retain keeps both objects alive until the release at the end of the
    // test.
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
    // In the XMLHttpRequest standard 4 is DONE and 1, expected for the 404 below, is OPENED.
    EXPECT_EQ(text("calls.echo.ready"), "4");
    EXPECT_EQ(text("calls.echo.status"), "200");
    EXPECT_EQ(text("calls.echo.statusText"), "200 OK");
    EXPECT_EQ(text("calls.echo.text"), "ping");
    EXPECT_EQ(text("calls.echo.type"), " application/octet-stream");
    EXPECT_EQ(text("calls.echo.missing"), "nil");
    // The list puts a blank after the colon and the value brings its own leading blank, hence two.
    // The % signs are needed because a bare - is a repetition mark in Lua patterns.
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
    // The second body is given with its length: it has a zero byte in the middle, where a
    // std::string built from the bare literal would end after one byte.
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
    // Read in the script without having been set, so 4 is the value a new object has after open.
    // With it, response gives the JSON body as text and not as a table.
    EXPECT_EQ(text("jsonType"), "4");
    EXPECT_EQ(text("results.json"), "{\"a\":1}");
    // The raw request shows what became of the script's calls: "get" goes out as GET, the two
    // Accept values share one line as "a,b", and nothing follows the blank line, so the body given
    // to a GET is dropped.
    std::string sent = server.requests().at(0);
    // 20 is the length of "GET /data.json HTTP/", which leaves the protocol version open.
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
    // With responseType 1 the response is a table of byte values starting at index 1. The three
    // bytes read back as 1, 0 and 255, so neither the zero byte ends the body nor does the high
    // byte turn negative.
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
    // One handler serves the three sends. It reads responseText twice per answer and logs
    // "differs" if the reads disagree, else the length and the last six characters, the latter
    // through both responseText and response.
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
    // Sent only after the previous answer has been handled: opening the object again while a
    // request is under way would make it drop that answer, and count would not reach 2.
    ASSERT_EQ(run("again()"), "");
    ASSERT_TRUE(until("count == 2"));
    ASSERT_EQ(run("again()"), "");
    ASSERT_TRUE(until("count == 3"));
    // 100000 times 'a' plus "first" makes 100005 bytes, of which the last six are "afirst". The
    // 404 repeats this entry, as its own body "missing" is not taken over.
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
    // Unlike later, aborted is not retained, so nothing but the autorelease pool and its pending
    // send keep it alive.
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
    // The second answer shows that abort did not hold up other requests on the way.
    ASSERT_TRUE(until("laterDone == true"));
    // The aborted object is held only by its own send (the pool lets go of it below): once its
    // answer is in, it is gone and using it raises. Answers to immediate requests come in any
    // order, so keep stepping until then.
    PoolManager::getInstance()->getCurrentPool()->clear();
    std::string error;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Reading a field serves as the probe: run gives "" while the object lives and an error text
    // once it is gone. If time runs out the error stays empty and the search for "invalid 'self'"
    // fails the test.
    while ((error = run("local s = aborted.status")).empty() && std::chrono::steady_clock::now() < end) {
        director->getScheduler()->update(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Checked after the object has gone, when its answer can no longer arrive and set called late.
    EXPECT_EQ(text("called"), "false");
    EXPECT_NE(error.find("invalid 'self'"), std::string::npos) << error;
    // later is retained and still alive, so this error comes from the argument count, which leaves
    // out self: one was given, two were expected.
    EXPECT_NE(run("later:open('GET')").find("wrong number of arguments: 1, was expecting 2"), std::string::npos);
    EXPECT_EQ(run("later:release()"), "");
}

// An answer belongs to the request it was sent for. The server holds the first request's answer
// until the test lets it go: after the second request's answer, or between the second open and
// its send. A request holds its object until its answer has been handled, so the object's
// reference count tells when the late answer is through.
TEST_F(LuaNetwork, XmlHttpRequestDropsTheAnswerOfARequestThatWasReplaced)
{
    struct Case
    {
        const char* name;
        bool abort;          // abort before the second open
        bool lateBeforeSend; // the first answer comes between the second open and its send
    };
    const Case cases[] = {
        {"abort, open and send", true, false},
        {"open and send again", false, false},
        {"abort and open, then the late answer", true, true},
        {"open again, then the late answer", false, true},
    };
    // Joins the visible state into one string, such as "4:200:200 OK:fast2:nil". The inner
    // parentheses cut the call to exactly one value, so tostring gets nil even if the method
    // returns nothing. X-Late is sent with the slow answer alone, so anything but nil means that
    // its headers were taken over.
    const std::string state =
        "xhr.readyState .. ':' .. xhr.status .. ':' .. xhr.statusText .. ':' .. xhr.responseText .. ':' .. "
        "tostring((xhr:getResponseHeader('X-Late')))";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server({LoopbackHttpServer::reply("200 OK", "X-Late: yes\r\n", "slow1"),
                                   LoopbackHttpServer::reply("200 OK", "", "fast2")});
        // Set before the script sends, so the answer to /slow cannot slip out early.
        server.hold("/slow");
        setGlobal("BASE", server.url(""));
        ASSERT_EQ(run(R"(
            heard = {}
            xhr = kt.XMLHttpRequest:new()
            xhr:retain()
            xhr:registerScriptHandler(function()
                heard[#heard + 1] = xhr.readyState .. ':' .. xhr.status .. ':' .. xhr.responseText
            end)
        )"),
                  "");
        // The pool's reference has to be gone before the idle count is taken. Counted in, it would
        // make the later waits compare with a number the object does not return to once the pool
        // is cleared.
        PoolManager::getInstance()->getCurrentPool()->clear();
        const unsigned int idle = references("xhr");
        ASSERT_EQ(run("xhr:open('GET', BASE .. '/slow') xhr:send()"), "");
        // The first request must have reached the server before it is replaced; otherwise there
        // might be no late answer to drop.
        ASSERT_TRUE(server.waitForRequests(1));
        ASSERT_EQ(run(std::string(c.abort ? "xhr:abort() " : "") + "xhr:open('GET', BASE .. '/fast')"), "");
        if (c.lateBeforeSend) {
            server.release();
            // No handler runs for the dropped answer, so the count falling back to idle is the
            // sign that it has been handled.
            ASSERT_TRUE(frameUntil([&] { return references("xhr") == idle; }));
            EXPECT_EQ(text("table.concat(heard, ' ')"), "");
            // The object still looks freshly opened: readyState 1, status 0, then an empty status
            // text, an empty body and no X-Late header.
            EXPECT_EQ(text(state), "1:0:::nil");
            ASSERT_EQ(run("xhr:send()"), "");
        } else {
            ASSERT_EQ(run("xhr:send()"), "");
            // The fast answer is handled first and the slow one let go afterwards, so the late one
            // would have the chance to overwrite it.
            ASSERT_TRUE(until("#heard >= 1"));
            server.release();
        }
        ASSERT_TRUE(frameUntil([&] { return references("xhr") == idle; }));
        // A late answer that got through would add an entry of its own here, or show "slow1" in
        // place of "fast2".
        EXPECT_EQ(text("table.concat(heard, ' ')"), "4:200:fast2");
        EXPECT_EQ(text(state), "4:200:200 OK:fast2:nil");
        // Both requests did reach the server, so the case was not passed by one of them not being
        // sent.
        EXPECT_EQ(server.requests().size(), 2u);
        EXPECT_EQ(run("xhr:release()"), "");
    }
}

TEST_F(LuaNetwork, WebSocketEchoesAndTheCollectorClosesIt)
{
    BackendProcess backend;
    ASSERT_TRUE(backend.running()) << backend.error();
    setGlobal("WS", "ws://127.0.0.1:" + std::to_string(backend.httpPort()) + "/ws");
    // The number passed with a handler picks its event: 0 for open, 1 for a message, 2 for close.
    // The messages are sent from the open handler, because the connection is not yet up when the
    // chunk ends. The \0 is a Lua escape, so the second message carries a zero byte.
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
    // Taken right after create, before a frame has run: 0 is CONNECTING in the WebSocket standard,
    // and 1, expected below, is OPEN.
    EXPECT_EQ(text("firstState"), "0");
    ASSERT_TRUE(until("#events >= 3"));
    // Text arrives as a string, but the message with the zero byte arrives as a table of its byte
    // values: 97, 0, 98 for "a\0b".
    EXPECT_EQ(text("table.concat(events, ' ')"), "open text:hello bytes:97,0,98");
    EXPECT_EQ(text("socket:getReadyState()"), "1");
    // Dropped by the script: the collector deletes it and the server sees the connection end.
    ASSERT_EQ(run("socket = nil collectgarbage() collectgarbage()"), "");
    // The server's journal is the witness here, as the script has no socket left to ask.
    EXPECT_TRUE(backend.waitForJournal({"\"ws\"", "close"}));
    // The list has not grown: a socket deleted by the collector does not call its close handler.
    EXPECT_EQ(text("table.concat(events, ' ')"), "open text:hello bytes:97,0,98");
}

// A socket closed from its own handler, and a new one opened there, each hear only their own
// messages, also when the script lets go of the first and collects it inside that handler.
TEST_F(LuaNetwork, WebSocketReplacedFromItsHandlersHearsOnlyItsOwnMessages)
{
    BackendProcess backend;
    ASSERT_TRUE(backend.running()) << backend.error();
    setGlobal("WS", "ws://127.0.0.1:" + std::to_string(backend.httpPort()) + "/ws");
    struct Case
    {
        const char* name;
        const char* first; // connects A, whose handlers hand over to B
        const char* heardByA;
        bool collects; // A is gone once its handler has run
    };
    const Case cases[] = {
        {"closed and replaced on its message", "connect('A', function() sockets.A:close() connect('B') end)",
         "open A1 close", false},
        {"closed on its message, replaced on its close",
         "connect('A', function() sockets.A:close() end, function() connect('B') end)", "open A1 close", false},
        {"closed, collected and replaced on its message",
         "connect('A', function() sockets.A:close() sockets.A = nil collectgarbage() collectgarbage() connect('B') "
         "end)",
         "open A1", true},
        {"collected and replaced on its close",
         "connect('A', function() sockets.A:close() end, function() sockets.A = nil collectgarbage() "
         "collectgarbage() connect('B') end)",
         "open A1 close", true},
    };
    // Each case starts with new tables and a new connect function, so nothing heard in one case is
    // counted in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The handlers reach their socket through `sockets` only, so that a socket let go there
        // can be collected.
        ASSERT_EQ(run(R"(
            heard, sockets, alive = {A = {}, B = {}}, {}, setmetatable({}, {__mode = 'v'})
            function connect(name, onMessage, onClose)
                local log = heard[name]
                local socket = kt.WebSocket:create(WS)
                sockets[name], alive[name] = socket, socket
                socket:registerScriptHandler(function()
                    log[#log + 1] = 'open'
                    sockets[name]:sendString(name .. '1')
                end, 0)
                socket:registerScriptHandler(function(message)
                    log[#log + 1] = message
                    if onMessage then onMessage() end
                end, 1)
                socket:registerScriptHandler(function()
                    log[#log + 1] = 'close'
                    if onClose then onClose() end
                end, 2)
            end
        )"),
                  "");
        ASSERT_EQ(run(c.first), "");
        // Waits for B's open and its echoed "B1" before closing B, so its list has a fixed order.
        ASSERT_TRUE(until("#heard.B >= 2"));
        ASSERT_EQ(run("sockets.B:close()"), "");
        const std::string heardByA = c.heardByA;
        // One word per event, so the blanks plus one give the number to wait for: 3 for "open A1
        // close", 2 for "open A1".
        const auto wordsOfA = std::count(heardByA.begin(), heardByA.end(), ' ') + 1;
        ASSERT_TRUE(until("#heard.B >= 3 and #heard.A >= " + std::to_string(wordsOfA)));
        EXPECT_EQ(text("table.concat(heard.A, ' ')"), heardByA);
        // alive holds its values weakly, so its entry for A goes away once A is collected and does
        // not itself keep A. In the first two cases sockets.A still refers to the closed socket,
        // so the entry stays.
        EXPECT_EQ(truth("alive.A == nil"), c.collects);
        EXPECT_EQ(text("table.concat(heard.B, ' ')"), "open B1 close");
        // Lets go of the remaining sockets while the server is still running.
        ASSERT_EQ(run("sockets = nil collectgarbage() collectgarbage()"), "");
    }
}

// Handlers handed over inside a coroutine that has finished by the time the answers come.
TEST_F(LuaNetwork, HandlersSetFromACoroutineAreCalled)
{
    BackendProcess backend;
    ASSERT_TRUE(backend.running()) << backend.error();
    setGlobal("BASE", backend.httpUrl());
    setGlobal("WS", "ws://127.0.0.1:" + std::to_string(backend.httpPort()) + "/ws");
    // The handlers are registered from the coroutine's own Lua thread, which has ended and may be
    // collected by the call to collectgarbage. They must therefore be kept and called without
    // relying on that thread.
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
    // Both conditions are needed, as the HTTP answer and the socket's echo can arrive in either
    // order.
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
    // Two kinds of misuse: the create functions get too few or too many arguments, and the methods
    // get a plain table where a socket belongs. The errors are raised before a connection matters,
    // so no server is started.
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
    // With both search paths empty, require cannot load a module from a file, so the four must
    // come from inside the program. Port 0 lets the system choose a free port. One thread can
    // connect before it accepts, because the listening socket queues the connection.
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
    // Reading with "*l" takes the line without its end, so the sent newline is gone.
    EXPECT_EQ(text("received"), "line");
}

TEST(LuaNetworkModule, RegistersNothingWithoutAGlobalTable)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // This removes only the global named _G; the table of globals itself and the libraries in it
    // remain, so the state stays usable.
    lua_pushnil(L);
    lua_setglobal(L, "_G");
    // The return value is 1 even though nothing is registered, so it does not tell success. The
    // level stack and the empty registry slot below do.
    EXPECT_EQ(register_network_module(L), 1);
    EXPECT_EQ(lua_gettop(L), 0);
    // A registered class would have its table in the registry under this name.
    lua_getfield(L, LUA_REGISTRYINDEX, "kt.WebSocket");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_close(L);
}
