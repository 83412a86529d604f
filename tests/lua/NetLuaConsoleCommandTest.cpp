/*
 * Exercises the console from Lua in two directions: a command registered by a script and called
 * over a loopback socket, and a direct send to a descriptor whose peer has closed. Both tests
 * install the LuaEngine singleton as the script engine and reach the console through kt.Director
 * inside Lua chunks. What happened comes back to C++ through file-level globals, one holding the
 * thread a Lua-called function ran on and one counting SIGPIPE deliveries.
 */
#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "lua.hpp"

#include "base/ScriptEngineManager.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "runtime/Console.h"

using namespace kite;

namespace {

// Starts as the id of no thread, so comparing it with the current thread also fails when the
// command never ran.
std::thread::id g_commandThread;

int recordThread(lua_State*)
{
    g_commandThread = std::this_thread::get_id();
    return 0;
}

// A port on 127.0.0.1 that was free a moment ago.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // Stays 0 when bind or getsockname fails, and that 0 is what the caller receives.
    int port = 0;
    // The address still has port 0 here, which asks the kernel to pick a port; getsockname then
    // reads the choice back.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

class NetLuaConsoleCommandTest : public test::HeadlessDirectorFixture
{
protected:
    NetLuaConsoleCommandTest() : HeadlessDirectorFixture("lua-console", 32, 32) {}
};

// A command a script adds answers a client over loopback, and its Lua function runs on the
// main thread although the console reads commands on its own.
TEST_F(NetLuaConsoleCommandTest, ScriptCommandRunsOnTheMainThreadAndAnswersTheClient)
{
    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->luaState();
    lua_register(L, "recordThread", recordThread);
    // luaL_dostring yields 0 on success and otherwise leaves the error message on top of the
    // stack, where the failure output picks it up.
    ASSERT_EQ(luaL_dostring(L, "local console = kt.Director:getInstance():getConsole()\n"
                               "console:addCommand({name = 'luaecho', help = 'echoes'}, function(fd, args)\n"
                               "    recordThread()\n"
                               "    console:send(fd, 'got:' .. args .. '|')\n"
                               "end)"),
              0)
        << lua_tostring(L, -1);
    Console* console = director->getConsole();
    const int port = freePort();
    ASSERT_TRUE(console->listenOnTCP(port));

    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    const std::string line = "luaecho hello\n";
    ASSERT_EQ(::send(fd, line.data(), line.size(), MSG_NOSIGNAL), static_cast<ssize_t>(line.size()));

    std::string reply;
    // The main loop has to be pumped here because the Lua function runs on this thread. Each turn
    // waits up to 10 ms for data, so 500 turns give about five seconds. The '|' marks the end of
    // the reply, since TCP may deliver it in pieces.
    for (int i = 0; i < 500 && reply.find('|') == std::string::npos; ++i) {
        director->mainLoop();
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10) > 0) {
            char buffer[256];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            // Zero means the console closed the connection and a negative value an error; the text
            // gathered so far is then judged below.
            if (got <= 0)
                break;
            reply.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(fd);
    console->stop();
    EXPECT_NE(reply.find("got:hello|"), std::string::npos) << reply;
    EXPECT_EQ(g_commandThread, std::this_thread::get_id());
}

// The type the standard lets a signal handler write to.
volatile sig_atomic_t g_sigpipes = 0;

void countSigpipe(int)
{
    g_sigpipes = g_sigpipes + 1;
}

// Console:send to a client that has gone away fails quietly: no SIGPIPE reaches the process.
TEST_F(NetLuaConsoleCommandTest, SendToAClientThatLeftRaisesNoSigpipe)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // Once listening, the kernel completes the handshake from the backlog, so connect can return
    // on this same thread before accept is called.
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    const int served = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(served, 0);
    ::close(client);
    ::close(listener);

    // A zero-initialised variable, not a type definition; the struct keyword is needed because a
    // function shares the name.
    struct sigaction counting
    {
    };
    counting.sa_handler = countSigpipe;
    struct sigaction previous
    {
    };
    ASSERT_EQ(sigaction(SIGPIPE, &counting, &previous), 0);
    g_sigpipes = 0;
    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->luaState();
    lua_pushinteger(L, served);
    lua_setglobal(L, "served");
    // The first write after the peer closed draws its reset; the ones after it meet a broken pipe.
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(luaL_dostring(L, "kt.Director:getInstance():getConsole():send(served, 'still there?')"), 0)
            << lua_tostring(L, -1);
        // Gives the peer's reset time to arrive before the next write.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Restores the earlier handler so that the counting one doesn't outlive this test.
    sigaction(SIGPIPE, &previous, nullptr);
    ::close(served);
    EXPECT_EQ(g_sigpipes, 0);
}

} // namespace
