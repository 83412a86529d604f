/*
 * Drives the HTTP client end to end against local servers and checks what reaches the callback. A
 * test builds a request whose callback copies the response into a shared list, sends it, then
 * steps the scheduler by hand until the expected number of entries has arrived. Since no main loop
 * runs, callbacks get their chance only while frames are pumped, which also lets tests control
 * what happens before and after shutdown. Reference counts are read at the end of the shutdown
 * tests to show that requests, targets and schedulers were given back. The last two tests need no
 * network.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/Scheduler.h"
#include "network/HttpClient.h"
#include "network/HttpHeaderText.h"
#include "network/HttpRequest.h"
#include "network/HttpResponse.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "support/BackendProcess.h"
#include "support/ClosedPort.h"
#include "support/LoopbackHttpServer.h"
#include "support/PythonPeer.h"

using namespace kite;
using namespace kite::network;
using kite::test::BackendOptions;
using kite::test::BackendProcess;
using kite::test::LoopbackHttpServer;
using kite::test::PythonPeer;

namespace {

// A copy of one response, taken inside the callback so that later checks do not depend on the
// client, request or response still being alive.
struct Seen
{
    std::string tag;
    bool succeed = false;
    long code = 0;
    std::string body;
    std::string header;
    std::string error;
    bool onMainThread = false;
    HttpClient* client = nullptr;
};

// Owns the frame pump and the list of responses. Request callbacks write into this fixture, so the
// client has to be stopped and drained before the fixture goes away.
class NetHttpClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        director = Director::getInstance();
        // gtest runs SetUp and the test body on the same thread, so this id is what callbacks are
        // compared with.
        mainThread = std::this_thread::get_id();
    }
    void TearDown() override
    {
        // The client goes first and the engine last, because the frames in between still need the
        // director's scheduler.
        HttpClient::destroyInstance();
        // Let the worker see its sentinel and hand back what it held.
        for (int i = 0; i < 20; ++i)
            frame();
        shutdownEngine();
    }
    void frame()
    {
        // The scheduler is told a fixed step of 1/60 s whatever time has really passed. The short
        // sleep gives worker and server threads room to run, so a loop of frames does not just
        // spin.
        director->getScheduler()->update(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Frames until `count` responses arrived (bounded).
    bool waitFor(size_t count, int seconds = 20)
    {
        // A steady clock keeps the limit right if the system time changes. The result is true for
        // more responses than asked too, so tests that care about extras check the size
        // themselves.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (seen.size() < count && std::chrono::steady_clock::now() < until)
            frame();
        return seen.size() >= count;
    }
    // The caller owns the returned reference and must release it, normally right after sending.
    // The callback captures this fixture, so it must not run once the fixture is destroyed.
    HttpRequest* makeRequest(HttpRequest::Type type, const std::string& url, const std::string& tag,
                             const std::string& body = "")
    {
        auto* request = new HttpRequest();
        request->setRequestType(type);
        request->setUrl(url);
        request->setTag(tag);
        // With an empty body the data setter is not called at all, so such a request is sent in
        // its untouched default state.
        if (!body.empty())
            request->setRequestData(body.data(), body.size());
        request->setResponseCallback([this](HttpClient* client, HttpResponse* response) {
            Seen s;
            s.tag = response->getHttpRequest()->getTag();
            s.succeed = response->isSucceed();
            s.code = response->getResponseCode();
            // Copied by range, not as a C string, so a zero byte in the body would not cut it
            // short.
            s.body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
            s.header.assign(response->getResponseHeader()->begin(), response->getResponseHeader()->end());
            s.error = response->getErrorBuffer();
            s.onMainThread = std::this_thread::get_id() == mainThread;
            s.client = client;
            seen.push_back(s);
        });
        return request;
    }

    Director* director = nullptr;
    std::thread::id mainThread;
    std::vector<Seen> seen;
};

// A target with a selector, to see which callback wins.
class Target : public Ref
{
public:
    void onResponse(HttpClient*, HttpResponse*) { ++calls; }
    int calls = 0;
};

} // namespace

TEST_F(NetHttpClient, QueuedRequestsArriveInSendOrderOnTheMainThread)
{
    BackendProcess backend;
    ASSERT_TRUE(backend.running()) << backend.error();
    HttpClient* client = HttpClient::getInstance();
    // Each text serves as both tag and body, so a response paired with the wrong request shows up
    // as well as one out of order.
    const char* bodies[] = {"first", "second", "third"};
    for (const char* body : bodies) {
        // All three are sent before any frame runs, so they are pending together and the order of
        // arrival says something about the queue.
        HttpRequest* request = makeRequest(HttpRequest::Type::POST, backend.httpUrl() + "/plat/echo", body, body);
        client->send(request);
        request->release(); // the client keeps it alive until the callback
    }
    ASSERT_TRUE(waitFor(3));
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].tag, bodies[i]);
        EXPECT_TRUE(seen[i].succeed);
        EXPECT_EQ(seen[i].code, 200);
        EXPECT_EQ(seen[i].body, bodies[i]);
        EXPECT_TRUE(seen[i].onMainThread);
        EXPECT_EQ(seen[i].client, client);
        EXPECT_EQ(seen[i].error, "");
    }
}

TEST_F(NetHttpClient, ErrorStatusArrivesAsACompletedResponse)
{
    BackendProcess backend;
    ASSERT_TRUE(backend.running()) << backend.error();
    HttpRequest* request = makeRequest(HttpRequest::Type::POST, backend.httpUrl() + "/plat/no-such-tag", "404", "x");
    HttpClient::getInstance()->send(request);
    request->release();
    ASSERT_TRUE(waitFor(1));
    // Success means that the exchange completed, not that the status was good. Callers have to
    // look at the code to tell a 404 from a 200.
    EXPECT_TRUE(seen[0].succeed);
    EXPECT_EQ(seen[0].code, 404);
    EXPECT_EQ(seen[0].body, "Not Found");
    EXPECT_EQ(seen[0].error, "");
    // The 23 characters are the whole status line with its line feed, so this also proves that a
    // header field follows.
    EXPECT_EQ(seen[0].header.compare(0, 23, "HTTP/1.1 404 Not Found\n"), 0) << seen[0].header;
}

TEST_F(NetHttpClient, HeaderTextIsTheStatusLineThenOneLinePerField)
{
    // The odd phrase and the padded value are there to be changed: "Fine" must come out as the
    // standard "OK", and the blanks around "padded" must be trimmed.
    LoopbackHttpServer server(
        {LoopbackHttpServer::reply("200 Fine", "Content-Type: text/plain\r\nX-One:   padded  \r\n", "abc")});
    HttpRequest* request = makeRequest(HttpRequest::Type::GET, server.url("/h"), "h");
    HttpClient::getInstance()->sendImmediate(request);
    request->release();
    ASSERT_TRUE(waitFor(1));
    // Our own phrase, never the server's; no final line feed.
    EXPECT_EQ(seen[0].header, "HTTP/1.1 200 OK\nContent-Type: text/plain\nX-One: padded\nContent-Length: 3\n"
                              "Connection: close");
    EXPECT_EQ(seen[0].body, "abc");
    EXPECT_TRUE(seen[0].onMainThread);
}

TEST_F(NetHttpClient, EachMethodIsSentAsItsRequestSaysWithExactHeaderLines)
{
    // The strings in present and absent are searched for in the raw request text. Those in present
    // carry the line breaks on both sides, so a match means the exact line and not a part of a
    // longer one.
    struct Case
    {
        HttpRequest::Type type;
        std::vector<std::string> headers;
        std::string body;
        std::string requestLine;
        std::vector<std::string> present;
        std::vector<std::string> absent;
        std::string sentBody;
    };
    // The rows pin some surprising results. GET and DELETE drop the body they were given, a header
    // with no colon is sent as "Bare:Bare", and PUT replaces the caller's content type with the
    // form type, while POST keeps it.
    const Case cases[] = {
        {HttpRequest::Type::GET,
         {"Accept:a,b", "X-Blank: lead", "Bare"},
         "ignored",
         "GET /m HTTP/1.1",
         {"\r\nAccept:a,b\r\n", "\r\nX-Blank: lead\r\n", "\r\nBare:Bare\r\n"},
         {"Content-Length", "Expect"},
         ""},
        {HttpRequest::Type::POST,
         {"Content-Type: text/plain"},
         "k=v",
         "POST /m HTTP/1.1",
         {"\r\nContent-Type: text/plain\r\n", "\r\nContent-Length: 3\r\n"},
         {"Expect"},
         "k=v"},
        {HttpRequest::Type::PUT,
         {"Content-Type: application/json"},
         "{}",
         "PUT /m HTTP/1.1",
         {"\r\nContent-Type: application/x-www-form-urlencoded\r\n", "\r\nContent-Length: 2\r\n"},
         {"application/json"},
         "{}"},
        {HttpRequest::Type::DELETE, {}, "ignored", "DELETE /m HTTP/1.1", {}, {"Content-Length"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requestLine);
        // The previous row's response would otherwise satisfy waitFor(1) at once, before this
        // request had been answered.
        seen.clear();
        LoopbackHttpServer server({LoopbackHttpServer::reply("200 OK", "", "ok")});
        HttpRequest* request = makeRequest(c.type, server.url("/m"), "m", c.body);
        request->setHeaders(c.headers);
        HttpClient::getInstance()->send(request);
        request->release();
        ASSERT_TRUE(waitFor(1));
        ASSERT_EQ(server.requests().size(), 1u);
        const std::string text = server.requests()[0];
        EXPECT_EQ(text.compare(0, c.requestLine.size(), c.requestLine), 0) << text;
        for (const std::string& piece : c.present)
            EXPECT_NE(text.find(piece), std::string::npos) << piece << " in\n" << text;
        for (const std::string& piece : c.absent)
            EXPECT_EQ(text.find(piece), std::string::npos) << piece << " in\n" << text;
        // The body starts after the blank line, whose "\r\n\r\n" is four characters long. For GET
        // and DELETE nothing may follow it.
        EXPECT_EQ(text.substr(text.find("\r\n\r\n") + 4), c.sentBody);
        EXPECT_EQ(seen[0].code, 200);
    }
}

TEST_F(NetHttpClient, ARedirectKeepsOnlyTheFinalBody)
{
    // Replies are fixed before the port is known, so the redirect points at a second server.
    LoopbackHttpServer final({LoopbackHttpServer::reply("200 OK", "X-Final: yes\r\n", "final body")});
    // This reply has a body and a field of its own, so anything carried over from the redirect
    // into the final response would be visible.
    LoopbackHttpServer first({LoopbackHttpServer::reply(
        "302 Found", "Location: " + final.url("/end") + "\r\nX-First: yes\r\n", "first body, dropped")});
    HttpRequest* request = makeRequest(HttpRequest::Type::GET, first.url("/start"), "r");
    HttpClient::getInstance()->send(request);
    request->release();
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(seen[0].code, 200);
    EXPECT_EQ(seen[0].body, "final body");
    EXPECT_NE(seen[0].header.find("X-Final: yes"), std::string::npos);
    EXPECT_EQ(seen[0].header.find("X-First"), std::string::npos);
    EXPECT_EQ(final.requests().size(), 1u);
}

// After a transfer, a response whose first field line is a continuation made a reused handle fold
// it onto the earlier response's freed headers (a read of freed memory under ASan). It is a
// malformed response: it fails on its own, and the transfers around it are untouched.
TEST_F(NetHttpClient, AFoldedFirstFieldAfterAnEarlierResponseFailsAlone)
{
    // One server gives all three replies in order, so the malformed one sits between two good ones
    // and its effect on both neighbours can be seen.
    LoopbackHttpServer server({LoopbackHttpServer::reply("200 OK", "X-One: 1\r\nX-Two: 2\r\n", "first"),
                               LoopbackHttpServer::reply("200 OK", " folded\r\nX-Three: 3\r\n", "second"),
                               LoopbackHttpServer::reply("200 OK", "X-Four: 4\r\n", "third")});
    for (const char* tag : {"first", "second", "third"}) {
        HttpRequest* request = makeRequest(HttpRequest::Type::GET, server.url("/") + tag, tag);
        HttpClient::getInstance()->send(request);
        request->release();
        // Waiting inside the loop keeps the transfers strictly one after another. The target count
        // is worked out before the call, so it does not move as responses are added.
        ASSERT_TRUE(waitFor(seen.size() + 1)) << tag;
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].body, "first");
    EXPECT_FALSE(seen[1].succeed);
    // A failed transfer reports -1 here even though the server sent a 200 status line, and its
    // body is left empty.
    EXPECT_EQ(seen[1].code, -1);
    EXPECT_EQ(seen[1].body, "");
    EXPECT_NE(seen[1].error, "");
    EXPECT_TRUE(seen[2].succeed);
    EXPECT_EQ(seen[2].body, "third");
    EXPECT_NE(seen[2].header.find("X-Four: 4"), std::string::npos);
    EXPECT_EQ(seen[2].header.find("X-One"), std::string::npos) << "nothing of an earlier response";
}

TEST_F(NetHttpClient, ConnectionFailuresAndOversizedBodiesFailWithCodeMinusOne)
{
    // A port that refuses connections: the request fails.
    kite::test::ClosedPort closed;
    ASSERT_NE(closed.port(), 0);
    const int closedPort = closed.port();
    // The body is 4096 bytes against a limit of 1000, so it must be refused although the server
    // answers correctly.
    LoopbackHttpServer big({LoopbackHttpServer::reply("200 OK", "", std::string(4096, 'x'))});
    HttpClient* client = HttpClient::getInstance();
    client->setMaxResponseBytes(1000);
    HttpRequest* refused =
        makeRequest(HttpRequest::Type::GET, "http://127.0.0.1:" + std::to_string(closedPort) + "/", "refused");
    HttpRequest* oversized = makeRequest(HttpRequest::Type::GET, big.url("/big"), "big");
    client->send(refused);
    client->send(oversized);
    refused->release();
    oversized->release();
    ASSERT_TRUE(waitFor(2));
    for (const Seen& s : seen) {
        SCOPED_TRACE(s.tag);
        EXPECT_FALSE(s.succeed);
        EXPECT_EQ(s.code, -1);
        EXPECT_NE(s.error, "");
        // Data received before the limit was hit must not be handed over as if it were a complete
        // body.
        EXPECT_EQ(s.body, "");
    }
    // Index 1 is the oversized request because queued requests report in the order they were sent,
    // even when the one before fails.
    EXPECT_NE(seen[1].error.find("larger than 1000 bytes"), std::string::npos) << seen[1].error;
}

TEST_F(NetHttpClient, AnUntrustedCertificateFailsAndTheRightCaFilePasses)
{
    BackendOptions options;
    options.tls = true;
    BackendProcess backend(options);
    ASSERT_TRUE(backend.running()) << backend.error();
    HttpClient* client = HttpClient::getInstance();
    // No CA file has been set yet, so the server's certificate has to be judged by the default
    // trust settings and is rejected.
    HttpRequest* untrusted = makeRequest(HttpRequest::Type::GET, backend.httpsUrl() + "/update/update.xml", "system");
    client->sendImmediate(untrusted);
    untrusted->release();
    ASSERT_TRUE(waitFor(1));
    EXPECT_FALSE(seen[0].succeed);
    EXPECT_EQ(seen[0].code, -1);
    EXPECT_NE(seen[0].error, "");

    // Set on the same client once the first request has finished, which shows that a later request
    // picks up the new file without recreating the client.
    client->setSslCaFile(backend.caFile());
    HttpRequest* trusted = makeRequest(HttpRequest::Type::GET, backend.httpsUrl() + "/update/update.xml", "ca");
    client->sendImmediate(trusted);
    trusted->release();
    ASSERT_TRUE(waitFor(2));
    EXPECT_TRUE(seen[1].succeed) << seen[1].error;
    EXPECT_EQ(seen[1].code, 200);
}

TEST_F(NetHttpClient, TheCallbackFunctionWinsOverTargetAndSelector)
{
    BackendProcess backend;
    ASSERT_TRUE(backend.running()) << backend.error();
    auto* target = new Target();
    HttpRequest* both = makeRequest(HttpRequest::Type::POST, backend.httpUrl() + "/plat/echo", "both", "1");
    // makeRequest has already set a callback function. Adding a target and selector must not
    // replace it, so this request now carries both kinds.
    both->setResponseCallback(target, static_cast<SEL_HttpResponse>(&Target::onResponse));
    auto* selectorOnly = new HttpRequest();
    selectorOnly->setRequestType(HttpRequest::Type::POST);
    selectorOnly->setUrl(backend.httpUrl() + "/plat/echo");
    selectorOnly->setResponseCallback(target, static_cast<SEL_HttpResponse>(&Target::onResponse));
    HttpClient::getInstance()->send(both);
    HttpClient::getInstance()->send(selectorOnly);
    both->release();
    selectorOnly->release();
    // Only the function callback adds to seen, so this covers the first request. The selector's
    // call is visible only in the target's counter, hence the separate bounded loop below.
    ASSERT_TRUE(waitFor(1));
    for (int i = 0; i < 2000 && target->calls == 0; ++i)
        frame();
    EXPECT_EQ(seen.size(), 1u);
    // One call, from the request that has just the selector. A count of 2 would mean that the
    // first request had used its selector as well as its function.
    EXPECT_EQ(target->calls, 1);
    target->release();
}

TEST_F(NetHttpClient, DestroyInstanceSuppressesQueuedCallbacksButNotImmediateOnes)
{
    BackendProcess backend;
    ASSERT_TRUE(backend.running()) << backend.error();
    HttpClient* client = HttpClient::getInstance();
    for (int i = 0; i < 3; ++i) {
        HttpRequest* request = makeRequest(HttpRequest::Type::POST, backend.httpUrl() + "/plat/echo", "queued", "q");
        client->send(request);
        request->release();
    }
    // Sent while the queue still has work, so both kinds of request are outstanding when the
    // client is destroyed.
    HttpRequest* immediate = makeRequest(HttpRequest::Type::POST, backend.httpUrl() + "/plat/echo", "immediate", "i");
    client->sendImmediate(immediate);
    immediate->release();
    HttpClient::destroyInstance();
    // The immediate one reports, with no client, however long a busy machine takes; then the queued
    // ones get time to finish, and none of them reports.
    ASSERT_TRUE(waitFor(1));
    // Absence can't be waited for, so frames run for a fixed three seconds, and the size check
    // afterwards catches a queued callback that still got through.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < until)
        frame();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].tag, "immediate");
    // The client was already destroyed when this callback ran, so code in a callback must be ready
    // for a null client.
    EXPECT_EQ(seen[0].client, nullptr);
    EXPECT_EQ(seen[0].body, "i");
}

TEST_F(NetHttpClient, AClientOutlivingTheDirectorGivesBackItsScheduler)
{
    BackendProcess backend;
    ASSERT_TRUE(backend.running()) << backend.error();
    HttpClient* client = HttpClient::getInstance();
    HttpRequest* request = makeRequest(HttpRequest::Type::POST, backend.httpUrl() + "/plat/echo", "first", "1");
    client->send(request);
    request->release();
    ASSERT_TRUE(waitFor(1));
    // The director goes first; its scheduler must not stay held by the client's worker.
    Scheduler* scheduler = director->getScheduler();
    // Our own reference keeps the scheduler readable after the engine has dropped it. Without it
    // the count below could be read from a deleted object.
    scheduler->retain();
    shutdownEngine();
    // peekInstance is used because getInstance would hand back a director again, as the tests rely
    // on when they restart the engine.
    ASSERT_EQ(Director::peekInstance(), nullptr);
    HttpClient::destroyInstance();
    // The one reference left is the retain above, so neither the engine nor the client still holds
    // the scheduler.
    EXPECT_EQ(scheduler->getReferenceCount(), 1u);
    scheduler->release();
    // shutdownEngine left the old pointer dangling, and TearDown still pumps frames through this
    // member.
    director = Director::getInstance();
}

// Takes one request and never answers it; prints "held" once it has the request and "ended"
// when the client drops the connection.
const char kHoldingServer[] = R"(
import socket
listener = socket.socket()
listener.bind(('127.0.0.1', 0))
listener.listen(1)
print('port', listener.getsockname()[1], flush=True)
listener.settimeout(60)
connection, _ = listener.accept()
connection.settimeout(60)
request = b''
while b'\r\n\r\n' not in request:
    request += connection.recv(4096)
print('held', flush=True)
try:
    while connection.recv(4096):
        pass
except OSError:
    pass
print('ended', flush=True)
)";

// The engine shuts down while a transfer waits for its reply, then the client goes: once the
// transfer has ended, nothing it held is left (the callback never runs: no main loop is left).
TEST_F(NetHttpClient, ATransferInFlightWhenTheEngineShutsDownIsGivenBackWhenItEnds)
{
    // Both ways of sending are covered, since each must give back what it holds when it is
    // stopped.
    for (const bool immediate : {false, true}) {
        SCOPED_TRACE(immediate ? "immediate" : "queued");
        PythonPeer server(kHoldingServer);
        ASSERT_NE(server.port(), 0) << "the server did not start: " << server.firstLine();
        HttpClient* client = HttpClient::getInstance();
        // Long enough that only the client's stop can end the transfer in time.
        client->setTimeoutForConnect(60);
        auto* target = new Target();
        // Unlike in the other tests, this reference is kept after sending, so that the request's
        // count can be read once the transfer has ended.
        auto* request = new HttpRequest();
        request->setRequestType(HttpRequest::Type::GET);
        request->setUrl("http://127.0.0.1:" + std::to_string(server.port()) + "/held");
        request->setResponseCallback(target, static_cast<SEL_HttpResponse>(&Target::onResponse));
        if (immediate)
            client->sendImmediate(request);
        else
            client->send(request);
        // Blocks until the server has read the full request header. Shutting down earlier could
        // catch the request before it was on the wire, which is a different case.
        ASSERT_EQ(server.line(), "held");
        Scheduler* scheduler = director->getScheduler();
        scheduler->retain();
        shutdownEngine();
        ASSERT_EQ(Director::peekInstance(), nullptr);
        const auto start = std::chrono::steady_clock::now();
        HttpClient::destroyInstance();
        // Stopping takes about a second; the wide bound only tells a stop from the idle timeout.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 30.0);
        // The server prints this after its read loop finishes, so it confirms from the far side
        // that the connection was really dropped.
        EXPECT_EQ(server.line(), "ended");
        // The order of these checks matters: the request is counted while our reference keeps it
        // alive, then released, and that release in turn lets go of the target.
        EXPECT_EQ(request->getReferenceCount(), 1u);
        EXPECT_EQ(scheduler->getReferenceCount(), 1u);
        request->release();
        // The request held its target until now.
        EXPECT_EQ(target->getReferenceCount(), 1u);
        EXPECT_EQ(target->calls, 0);
        target->release();
        scheduler->release();
        // The next round and TearDown both need a live director, and the old one went with the
        // engine.
        director = Director::getInstance();
    }
}

TEST(HttpHeaderText, CollectsTheFinalResponsesFields)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> lines;
        long code;
        std::string text;
    };
    // A new status line discards the fields gathered so far, names match without regard to case
    // and keep their first spelling, and a folded line joins with one space. The output says
    // HTTP/1.1 even for a 1.0 reply, and a code with no known phrase leaves a trailing space.
    const Case cases[] = {
        {"two fields", {"HTTP/1.1 200 Fine\r\n", "A: 1\r\n", "B:2 \r\n", "\r\n"}, 200, "HTTP/1.1 200 OK\nA: 1\nB: 2"},
        {"redirect resets",
         {"HTTP/1.1 302 Found\r\n", "Location: /x\r\n", "\r\n", "HTTP/1.1 404 Nope\r\n", "C: 3\r\n"},
         404,
         "HTTP/1.1 404 Not Found\nC: 3"},
        {"repeated names join", {"HTTP/1.1 200 OK\r\n", "Set: a\r\n", "set: b\r\n"}, 200, "HTTP/1.1 200 OK\nSet: a, b"},
        {"folded value", {"HTTP/1.0 200 OK\r\n", "Long: a\r\n", "  b\r\n"}, 200, "HTTP/1.1 200 OK\nLong: a b"},
        {"garbage lines skipped", {"HTTP/1.1 200 OK\r\n", ":empty\r\n", "no colon\r\n"}, 200, "HTTP/1.1 200 OK"},
        {"unknown code", {"HTTP/1.1 599 Odd\r\n"}, 599, "HTTP/1.1 599 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpHeaderText header;
        // Lines go in one by one with their line endings and an explicit length, so the parser
        // does the trimming itself.
        for (const std::string& line : c.lines)
            header.addLine(line.data(), line.size());
        EXPECT_EQ(header.statusCode(), c.code);
        EXPECT_EQ(header.text(c.code), c.text);
    }
}

// The callback type carries the project's prefix; the getter hands back the same function.
TEST(HttpRequestCallback, IsTheProjectsNamedFunctionType)
{
    // decay_t removes any reference or const from the getter's return type, so the check holds
    // whether it returns a copy or a reference.
    static_assert(std::is_same_v<std::decay_t<decltype(std::declval<HttpRequest&>().getCallback())>,
                                 kite::network::ktHttpRequestCallback>);
    auto* request = new HttpRequest();
    int calls = 0;
    kite::network::ktHttpRequestCallback callback = [&calls](HttpClient*, HttpResponse*) { ++calls; };
    request->setResponseCallback(callback);
    // Stops the test if the stored callback is empty, because the next line calls it.
    ASSERT_TRUE(request->getCallback());
    // Called directly with null arguments, which works because this callback ignores both. The
    // counter lives outside the callback, so a rise to 1 proves that the stored function is the
    // one given.
    request->getCallback()(nullptr, nullptr);
    EXPECT_EQ(calls, 1);
    request->release();
}
