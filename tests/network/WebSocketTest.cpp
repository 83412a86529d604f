/*
 * Runs WebSocket against live servers on the loopback address and checks what its delegate hears;
 * two static helpers, parseUrl() and nextChunk(), are tested from tables without a connection. A
 * Recorder given to init() collects the events, and until() pumps the scheduler until the expected
 * ones are in, because they must arrive on the main thread while a service thread does the network
 * work. The usual order is init, wait for open, send, wait for the echoes, close, wait for close.
 * The recorder is declared before its socket, so the socket is destroyed first and never outlives
 * its delegate. The backend's journal shows what the server side saw.
 */
#include <gtest/gtest.h>

#include <libwebsockets.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/Scheduler.h"
#include "network/WebSocket.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "support/BackendProcess.h"
#include "support/PythonPeer.h"
#include "support/ClosedPort.h"

using namespace kite;
using namespace kite::network;
using kite::test::BackendOptions;
using kite::test::BackendProcess;

namespace {

// Records what a socket reports, in order, with the thread it came on.
class Recorder : public WebSocket::Delegate
{
public:
    void onOpen(WebSocket*) override { add("open"); }
    void onMessage(WebSocket*, const WebSocket::Data& data) override
    {
        add(data.isBinary ? "binary" : "text");
        // Built from pointer and length, so zero bytes inside a binary message are kept and an
        // empty message still adds an entry.
        messages.emplace_back(data.bytes, static_cast<size_t>(data.len));
        // Looks one byte past the payload: text must have a terminator there that data.len does
        // not count. For binary the test stops at isBinary, so that byte is not read and false is
        // stored.
        zeroAfterText.push_back(!data.isBinary && data.bytes[data.len] == '\0');
    }
    void onClose(WebSocket*) override { add("close"); }
    void onError(WebSocket*, const WebSocket::ErrorCode& code) override
    {
        add("error");
        errorCode = static_cast<int>(code);
    }
    void add(const std::string& event)
    {
        events.push_back(event);
        // Once false it stays false, so a single event from another thread is enough to fail a
        // check made at the end of a test.
        allOnMainThread = allOnMainThread && std::this_thread::get_id() == mainThread;
    }
    // Counting instead of searching lets a test tell one close from a repeated one.
    size_t count(const std::string& event) const
    {
        size_t n = 0;
        for (const auto& e : events)
            n += e == event;
        return n;
    }

    // Taken when the recorder is constructed, so a recorder has to be made on the thread that runs
    // the scheduler.
    std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::string> events;
    std::vector<std::string> messages;
    // Runs parallel to messages: entry i belongs to message i, and binary messages hold false.
    std::vector<bool> zeroAfterText;
    bool allOnMainThread = true;
    // Stays -1 until onError() has been called.
    int errorCode = -1;
};

class NetWebSocket : public ::testing::Test
{
protected:
    void SetUp() override { director = Director::getInstance(); }
    void TearDown() override
    {
        // The CA file is a static setting that outlives any one socket. Left in place, it would
        // let the first half of SecureSocketsCheckThePeer connect when it has to fail.
        WebSocket::setSslCaFile("");
        shutdownEngine();
    }
    // Frames until the predicate holds (bounded).
    bool until(const std::function<bool()>& done, int seconds = 20)
    {
        // The limit is measured on the steady clock in real seconds, not in the time handed to the
        // scheduler: a round passes on 1/60 s but sleeps only 2 ms, so scheduler time can run well
        // ahead of the clock.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done() && std::chrono::steady_clock::now() < end) {
            director->getScheduler()->update(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Asked once more, so a condition met by the last update before the deadline still counts.
        // The predicate runs many times and must not change anything.
        return done();
    }
    std::string wsUrl(const BackendProcess& backend, const std::string& path)
    {
        // Plain ws only, on the HTTP port; the wss tests put their address together from
        // httpsPort().
        return "ws://127.0.0.1:" + std::to_string(backend.httpPort()) + path;
    }

    Director* director = nullptr;
};

} // namespace

TEST(WebSocketUrl, SplitsHostPortAndPath)
{
    struct Case
    {
        const char* url;
        bool ok;
        const char* host;
        int port;
        const char* path;
        bool tls;
    };
    const Case cases[] = {
        {"ws://host:8080/chat?room=1", true, "host", 8080, "/chat?room=1", false},
        {"ws://host", true, "host", 80, "/", false},
        {"wss://host/x", true, "host", 443, "/x", true},
        {"wss://host:9443", true, "host", 9443, "/", true},
        {"ws://host/a:99/b", true, "host", 80, "/a:99/b", false},
        {"ws://host?q=1:2", true, "host", 80, "/?q=1:2", false},
        {"ws://[::1]:9000/p", true, "::1", 9000, "/p", false},
        {"wss://[fe80::1]/p", true, "fe80::1", 443, "/p", true},
        {"ws://host:/p", false, "", 0, "", false},
        {"ws://host:70000/", false, "", 0, "", false},
        {"ws://host:12ab/", false, "", 0, "", false},
        {"ws://[::1/p", false, "", 0, "", false},
        {"ws:///p", false, "", 0, "", false},
        {"http://host/", false, "", 0, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        WebSocket::Address address;
        ASSERT_EQ(WebSocket::parseUrl(c.url, address), c.ok);
        // Rows that must be refused say nothing about what parseUrl() leaves in the address, so
        // their remaining columns are not compared.
        if (!c.ok)
            continue;
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port);
        EXPECT_EQ(address.path, c.path);
        EXPECT_EQ(address.tls, c.tls);
    }
}

TEST(WebSocketUrl, LongMessagesGoOutIn2048ByteFrames)
{
    struct Case
    {
        bool binary;
        size_t total;
        std::vector<WebSocket::Chunk> chunks;
    };
    // The first chunk names the message type, later ones are continuations, and all but the last
    // carry NO_FIN. 5000 bytes split into 2048 + 2048 + 904; exactly 2048 stay a single final
    // frame, while 2049 leave one byte for a second. An empty message still needs one frame, of
    // length 0.
    const Case cases[] = {
        {true,
         5000,
         {{2048, LWS_WRITE_BINARY | LWS_WRITE_NO_FIN},
          {2048, LWS_WRITE_CONTINUATION | LWS_WRITE_NO_FIN},
          {904, LWS_WRITE_CONTINUATION}}},
        {false, 2048, {{2048, LWS_WRITE_TEXT}}},
        {false, 2049, {{2048, LWS_WRITE_TEXT | LWS_WRITE_NO_FIN}, {1, LWS_WRITE_CONTINUATION}}},
        {true, 0, {{0, LWS_WRITE_BINARY}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        size_t sent = 0;
        for (const WebSocket::Chunk& expected : c.chunks) {
            WebSocket::Chunk chunk = WebSocket::nextChunk(c.binary, sent, c.total);
            EXPECT_EQ(chunk.length, expected.length);
            EXPECT_EQ(chunk.flags, expected.flags);
            // Advances by the length actually returned, as a sender would, so one wrong length
            // also upsets the chunks after it and the final sum.
            sent += chunk.length;
        }
        EXPECT_EQ(sent, c.total);
    }
}

// Follows one connection through all its states: connecting, open, closing, closed.
TEST_F(NetWebSocket, EchoesTextAndBinaryWholeOnTheMainThread)
{
    BackendProcess backend;
    ASSERT_TRUE(backend.running()) << backend.error();
    Recorder recorder;
    WebSocket socket;
    // The echo comes back in 700-byte frames: each message must still arrive once.
    ASSERT_TRUE(socket.init(recorder, wsUrl(backend, "/ws?frag=700")));
    EXPECT_EQ(socket.getReadyState(), WebSocket::State::CONNECTING);
    // A send before the connection is open is discarded, not queued. An echo of it would show up
    // as an extra "text" in the event list compared below.
    socket.send("dropped before open");
    ASSERT_TRUE(until([&] { return recorder.count("open") == 1; })) << recorder.events.size();
    EXPECT_EQ(socket.getReadyState(), WebSocket::State::OPEN);

    // Both large payloads are split in each direction. At 2048 bytes a chunk, 3000 go out in two
    // and 5000 in three; at 700 bytes a frame they come back in five and eight.
    std::string text(3000, 't');
    std::vector<unsigned char> binary(5000);
    // The values repeat only every 256 bytes, so a lost or doubled 700-byte frame shifts the
    // pattern, and zero bytes occur throughout.
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<unsigned char>(i * 7);
    socket.send("hello");
    socket.send(text);
    socket.send(binary.data(), static_cast<unsigned int>(binary.size()));
    ASSERT_TRUE(until([&] { return recorder.messages.size() >= 3; }));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "text", "text", "binary"}));
    EXPECT_EQ(recorder.messages[0], "hello");
    EXPECT_EQ(recorder.messages[1], text);
    EXPECT_EQ(recorder.messages[2], std::string(binary.begin(), binary.end()));
    EXPECT_TRUE(recorder.zeroAfterText[0]);
    EXPECT_TRUE(recorder.zeroAfterText[1]);

    // Closing returns at once; the close is reported on a later frame, once. The service thread
    // may finish the handshake before the state is read here, so CLOSED is fine too.
    socket.close();
    EXPECT_TRUE(socket.getReadyState() == WebSocket::State::CLOSING ||
                socket.getReadyState() == WebSocket::State::CLOSED);
    // No scheduler update has run since close(), so the delegate cannot have been told yet, even
    // if the handshake is already over.
    EXPECT_EQ(recorder.count("close"), 0u);
    // Repeated calls while closing, and below once closed, must not add a second event. The five
    // extra updates after the last call give a duplicate the chance to appear.
    socket.close();
    ASSERT_TRUE(until([&] { return recorder.count("close") == 1; }));
    EXPECT_EQ(socket.getReadyState(), WebSocket::State::CLOSED);
    socket.close();
    for (int i = 0; i < 5; ++i)
        director->getScheduler()->update(1.0f / 60);
    EXPECT_EQ(recorder.count("close"), 1u);
    EXPECT_TRUE(recorder.allOnMainThread);
    // Accepts the JSON with or without a space after the colon.
    EXPECT_TRUE(backend.waitForJournal({"\"ws\"", "\"size\": 5000"}) ||
                backend.waitForJournal({"\"ws\"", "\"size\":5000"}));
    // The server saw the closing handshake, not a dropped connection.
    EXPECT_TRUE(backend.waitForJournal({"\"close frame\"", "\"code\": 1000"}));
    EXPECT_TRUE(backend.waitForJournal({"\"reason\": \"closed\""}));
}

// Copying sends refill the buffer of a message already sent: each carries only its own bytes,
// and a text-or-binary send goes as binary only when it holds a zero byte.
TEST_F(NetWebSocket, CopiedSendsAfterALargerOneCarryOnlyTheirOwnBytes)
{
    BackendProcess backend;
    ASSERT_TRUE(backend.running()) << backend.error();
    Recorder recorder;
    WebSocket socket;
    ASSERT_TRUE(socket.init(recorder, wsUrl(backend, "/ws")));
    ASSERT_TRUE(until([&] { return recorder.count("open") == 1; }));
    // Larger than the sends that follow, so bytes left over from it would show up behind a shorter
    // message.
    std::vector<unsigned char> large(20000);
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<unsigned char>(i * 13);
    // The length is given because a string built from the bare literal would end at the zero byte
    // and hold only "a".
    const std::string withZero("a\0b", 3);
    struct Case
    {
        // The lambdas capture by reference, so socket, large and withZero have to live as long as
        // the table.
        std::function<void()> send;
        const char* kind;
        std::string bytes;
    };
    // The kinds are the Recorder's event names. Pointer and length through send() go as binary
    // even for printable "xy", while sendTextOrBinary() looks at the bytes: "a\0b" is binary,
    // "plain" is text. An empty send is text and still arrives, as a message of no bytes.
    const Case cases[] = {
        {[&] { socket.send(large.data(), static_cast<unsigned int>(large.size())); }, "binary",
         std::string(large.begin(), large.end())},
        {[&] { socket.send(std::string(3000, 't')); }, "text", std::string(3000, 't')},
        {[&] { socket.sendTextOrBinary(withZero.data(), withZero.size()); }, "binary", withZero},
        {[&] { socket.sendTextOrBinary("plain", 5); }, "text", "plain"},
        {[&] { socket.send(reinterpret_cast<const unsigned char*>("xy"), 2); }, "binary", "xy"},
        {[&] { socket.sendTextOrBinary("", 0); }, "text", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 8));
        // Waiting for growth past this count keeps one message under way at a time, which is why
        // back() is certain to be this row's echo.
        const size_t before = recorder.messages.size();
        // Each after the last is through, so its buffer is the one refilled.
        c.send();
        ASSERT_TRUE(until([&] { return recorder.messages.size() > before; }));
        EXPECT_EQ(recorder.events.back(), c.kind);
        EXPECT_EQ(recorder.messages.back(), c.bytes);
    }
}

TEST_F(NetWebSocket, AnEmptyFinalFrameEndsAFragmentedMessage)
{
    BackendOptions options;
    options.tls = true;
    BackendProcess backend(options);
    ASSERT_TRUE(backend.running()) << backend.error();
    // Needed for the wss round, where the backend's certificate is checked against this file; the
    // ws round does not use it.
    WebSocket::setSslCaFile(backend.caFile());
    // The echo comes back as "ab", "cd", "ef" and an empty final frame.
    const std::string path = "/ws?frag=2&emptyfin";
    for (bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "wss" : "ws");
        Recorder recorder;
        WebSocket socket;
        ASSERT_TRUE(socket.init(recorder, tls ? "wss://127.0.0.1:" + std::to_string(backend.httpsPort()) + path
                                              : wsUrl(backend, path)));
        ASSERT_TRUE(until([&] { return recorder.count("open") == 1; }));
        const std::string bytes = "abcdef";
        socket.send("abcdef");
        // Shows that the empty frame really ended the message before it. If the end were missed,
        // "after" would be joined to "abcdef" or held back, and the count of four would not be
        // reached.
        socket.send("after");
        // The same pair as binary, since the type comes from the first frame and has to last
        // through the empty one.
        socket.send(reinterpret_cast<const unsigned char*>(bytes.data()), 6);
        socket.send(reinterpret_cast<const unsigned char*>("after"), 5);
        ASSERT_TRUE(until([&] { return recorder.messages.size() >= 4; }));
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "text", "text", "binary", "binary"}));
        EXPECT_EQ(recorder.messages, (std::vector<std::string>{"abcdef", "after", "abcdef", "after"}));
        EXPECT_TRUE(recorder.zeroAfterText[0]);
    }
}

TEST_F(NetWebSocket, CloseFollowsWhatCameBeforeItAndLargeSendsArriveWhole)
{
    BackendProcess backend;
    ASSERT_TRUE(backend.running()) << backend.error();
    // 3 MiB, which is 1536 chunks of 2048 bytes.
    const size_t big = 3 * 1024 * 1024;
    std::string bytes(big, '\0');
    for (size_t i = 0; i < big; ++i)
        bytes[i] = static_cast<char>(i * 31);
    {
        Recorder recorder;
        WebSocket socket;
        ASSERT_TRUE(socket.init(recorder, wsUrl(backend, "/ws")));
        ASSERT_TRUE(until([&] { return recorder.count("open") == 1; }));
        // sendBinary() is given a copy to take over, so that `bytes` is still there to compare
        // with.
        std::string moved = bytes;
        socket.sendBinary(std::move(moved));
        socket.send(std::string("then text"));
        ASSERT_TRUE(until([&] { return recorder.messages.size() == 2; }));
        // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both 3 MiB strings on a
        // mismatch.
        EXPECT_TRUE(recorder.messages[0] == bytes);
        EXPECT_EQ(recorder.messages[1], "then text");
        // Echoes still on their way when close() is called come first, then the close.
        for (int i = 0; i < 5; ++i)
            socket.send("m" + std::to_string(i));
        // "m0" to "m4" are 2 bytes long, so this entry proves that the server has had at least
        // one. The pause then lets the echoes come back; as no update runs meanwhile, they are
        // still undelivered when close() is called.
        ASSERT_TRUE(backend.waitForJournal({"\"ws\"", "\"size\": 2"}));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        socket.close();
        ASSERT_TRUE(until([&] { return recorder.count("close") == 1; }));
        EXPECT_EQ(recorder.events.back(), "close");
        // One open, two messages, five short echoes and one close.
        EXPECT_EQ(recorder.events.size(), 1u + 2u + 5u + 1u);
        EXPECT_TRUE(recorder.allOnMainThread);
    }
    // An owner that goes away closes and waits: the close is reported before it returns, once,
    // whether or not a close() came first.
    for (bool closedFirst : {false, true}) {
        SCOPED_TRACE(closedFirst ? "after close()" : "alone");
        Recorder recorder;
        WebSocket socket;
        ASSERT_TRUE(socket.init(recorder, wsUrl(backend, "/ws")));
        ASSERT_TRUE(until([&] { return recorder.count("open") == 1; }));
        if (closedFirst)
            socket.close();
        // No until() follows, so the close event must have been delivered inside this call, also
        // when an earlier close() left it pending.
        socket.closeAndWait();
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "close"}));
        EXPECT_EQ(socket.getReadyState(), WebSocket::State::CLOSED);
        // On a closed socket it has nothing left to wait for and must not report again.
        socket.closeAndWait();
        EXPECT_EQ(recorder.count("close"), 1u);
    }
    EXPECT_TRUE(backend.waitForJournal({"\"close frame\"", "\"code\": 1000"}));
}

// With noclose in the path the backend leaves the close frame unanswered, so only the socket's own
// time limit can end the connection.
TEST_F(NetWebSocket, APeerThatNeverAnswersTheCloseIsDropped)
{
    BackendProcess backend;
    ASSERT_TRUE(backend.running()) << backend.error();
    Recorder recorder;
    WebSocket socket;
    ASSERT_TRUE(socket.init(recorder, wsUrl(backend, "/ws?noclose")));
    ASSERT_TRUE(until([&] { return recorder.count("open") == 1; }));
    socket.close();
    // The wait for the answer is bounded by kCloseWaitSeconds; `until` gives up well after it.
    ASSERT_TRUE(until([&] { return recorder.count("close") == 1; }, 10));
    // Giving up on the answer counts as an ordinary close: no error is reported.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "close"}));
    EXPECT_TRUE(backend.waitForJournal({"\"close frame\"", "\"code\": 1000"}));
    // The reason differs from the "closed" that the journal holds after an answered handshake.
    EXPECT_TRUE(backend.waitForJournal({"\"reason\": \"peer closed\""}));
}

// A server built on the python3-websockets library: it answers each message with the message
// sent from an iterable of 2-byte pieces (the library ends those with an empty final frame),
// and prints the close code it got.
TEST_F(NetWebSocket, AWidelyUsedServerLibraryIsUnderstood)
{
    // Slicing works alike on Python str and bytes, so text is answered as text and binary as
    // binary: "abcdef" goes back as "ab", "cd", "ef". The loop ends when the connection closes,
    // and only then is the code printed.
    const std::string script = kite::test::webSocketServerScript(
        "    async for message in ws:\n"
        "        await ws.send([message[i:i + 2] for i in range(0, len(message), 2)])\n"
        "    print('close', ws.close_code, flush=True)\n"
        "    done.set()\n",
        "", 30);
    kite::test::PythonPeer server(script);
    // Port 0 means that the server did not come up. A first line of "missing" skips the test; any
    // other reason is a failure.
    if (!server.port()) {
        if (server.firstLine() == "missing")
            GTEST_SKIP() << kite::test::webSocketServerFailure(server);
        FAIL() << kite::test::webSocketServerFailure(server);
    }
    const int port = server.port();
    {
        Recorder recorder;
        WebSocket socket;
        ASSERT_TRUE(socket.init(recorder, "ws://127.0.0.1:" + std::to_string(port) + "/"));
        // Waits for close as well, so a failed connection ends the wait at once instead of using
        // up the whole time limit.
        ASSERT_TRUE(until([&] { return recorder.count("open") == 1 || recorder.count("close") == 1; }));
        ASSERT_EQ(recorder.count("open"), 1u);
        socket.send("abcdef");
        socket.send("after");
        socket.send(reinterpret_cast<const unsigned char*>("abcdef"), 6);
        socket.send(reinterpret_cast<const unsigned char*>("after"), 5);
        ASSERT_TRUE(until([&] { return recorder.messages.size() >= 4; }));
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "text", "text", "binary", "binary"}));
        EXPECT_EQ(recorder.messages, (std::vector<std::string>{"abcdef", "after", "abcdef", "after"}));
        socket.close();
        ASSERT_TRUE(until([&] { return recorder.count("close") == 1; }));
    }
    // 1000 is the protocol's code for a normal closure. The empty line after it means that the
    // script printed nothing more.
    EXPECT_EQ(server.line(), "close 1000");
    EXPECT_EQ(server.line(), "");
}

TEST_F(NetWebSocket, ARefusedConnectionGivesErrorThenClose)
{
    kite::test::ClosedPort closed;
    ASSERT_NE(closed.port(), 0);
    const int closedPort = closed.port();
    Recorder recorder;
    WebSocket socket;
    // init() succeeds although nobody listens: the refusal is only found while connecting and
    // comes later as events.
    ASSERT_TRUE(socket.init(recorder, "ws://127.0.0.1:" + std::to_string(closedPort) + "/ws"));
    // Waits for close rather than error, since close is the last event of a failed connection too.
    ASSERT_TRUE(until([&] { return recorder.count("close") == 1; }));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"error", "close"}));
    EXPECT_EQ(recorder.errorCode, 1);
    EXPECT_TRUE(recorder.allOnMainThread);
}

TEST_F(NetWebSocket, AMessageOverTheReceiveCapClosesWithAnError)
{
    BackendProcess backend;
    ASSERT_TRUE(backend.running()) << backend.error();
    Recorder recorder;
    WebSocket socket;
    // The cap applies to the whole message, not to a frame: 1001 bytes arrive as three frames of
    // 300 and one of 101, none of them near 1000.
    socket.setMaxMessageBytes(1000);
    ASSERT_TRUE(socket.init(recorder, wsUrl(backend, "/ws?frag=300")));
    ASSERT_TRUE(until([&] { return recorder.count("open") == 1; }));
    socket.send(std::string(1000, 'a')); // exactly the cap: delivered
    socket.send(std::string(1001, 'b'));
    ASSERT_TRUE(until([&] { return recorder.count("close") == 1; }));
    // The message over the cap is not handed over in part; the one before it stays delivered.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "text", "error", "close"}));
    EXPECT_EQ(recorder.messages[0], std::string(1000, 'a'));
    EXPECT_EQ(socket.getReadyState(), WebSocket::State::CLOSED);
}

TEST_F(NetWebSocket, SecureSocketsCheckThePeer)
{
    BackendOptions options;
    options.tls = true;
    BackendProcess backend(options);
    ASSERT_TRUE(backend.running()) << backend.error();
    const std::string url = "wss://127.0.0.1:" + std::to_string(backend.httpsPort()) + "/ws";
    {
        Recorder recorder;
        WebSocket socket;
        ASSERT_TRUE(socket.init(recorder, url));
        ASSERT_TRUE(until([&] { return recorder.count("close") == 1; }));
        // Without the CA file the certificate check fails while connecting, so the delegate never
        // hears open.
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"error", "close"}));
    }
    // From here on the same address has to work; the CA file is all that has changed.
    WebSocket::setSslCaFile(backend.caFile());
    Recorder recorder;
    WebSocket socket;
    ASSERT_TRUE(socket.init(recorder, url));
    ASSERT_TRUE(until([&] { return recorder.count("open") == 1 || recorder.count("close") == 1; }));
    socket.send("secure");
    ASSERT_TRUE(until([&] { return recorder.messages.size() == 1; }));
    EXPECT_EQ(recorder.messages[0], "secure");
}
