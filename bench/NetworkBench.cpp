// Small GETs through the HTTP client's queue against the demo backend (one worker, connections
// kept alive), and WebSocket echo round trips against its echo endpoint.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/Scheduler.h"
#include "network/HttpClient.h"
#include "network/HttpRequest.h"
#include "network/HttpResponse.h"
#include "network/WebSocket.h"
#include "runtime/Director.h"
#include "CopyTimes.h"
#include "WebSocketAckPeer.h"
#include "support/BackendProcess.h"
#include "support/PythonPeer.h"

using namespace kite;
using namespace kite::network;

namespace {

// Steps the scheduler once by hand with a fixed 1/60 s, whatever time has really passed. The
// waiting loops call this until a callback changes a flag. Those flags are plain variables, so
// this relies on the callbacks running on the calling thread, inside the update.
void frame()
{
    Director::getInstance()->getScheduler()->update(1.0f / 60);
}

// Each iteration is one whole GET, from building the request to its response callback, so one
// request is in flight at a time and the rate reflects latency rather than parallel throughput.
void BM_HttpSmallGets(benchmark::State& state)
{
    test::BackendProcess backend;
    if (!backend.running()) {
        state.SkipWithError(backend.error().c_str());
        return;
    }
    HttpClient* client = HttpClient::getInstance();
    const std::string url = backend.httpUrl() + "/update/update.xml";
    int failures = 0;
    for (auto _ : state) {
        bool done = false;
        auto* request = new HttpRequest();
        request->setRequestType(HttpRequest::Type::GET);
        request->setUrl(url);
        // The callback holds references to `done` and `failures`; the loop below keeps `done`
        // alive by not leaving the iteration until the callback has run.
        request->setResponseCallback([&](HttpClient*, HttpResponse* response) {
            // Adds 1 for a status other than 200, so a bad answer is reported in the counter and
            // does not stop the run.
            failures += response->getResponseCode() != 200;
            done = true;
        });
        client->send(request);
        // Gives up the reference that came with `new`; the request is not touched here afterwards.
        request->release();
        while (!done)
            frame();
    }
    HttpClient::destroyInstance();
    for (int i = 0; i < 10; ++i)
        frame();
    state.counters["requests/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["failures"] = failures;
}
// Wall time is used because much of a request's time is spent outside this thread, in the client's
// worker and the backend.
BENCHMARK(BM_HttpSmallGets)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Turns the socket's callbacks into state that the loops can poll. An error also sets `closed`, so
// a wait that checks it ends when a connection fails. `open` stays true after a close, so a live
// connection is one with `open` set and `closed` clear.
class EchoCounter : public WebSocket::Delegate
{
public:
    void onOpen(WebSocket*) override { open = true; }
    void onMessage(WebSocket*, const WebSocket::Data&) override { ++received; }
    void onClose(WebSocket*) override { closed = true; }
    void onError(WebSocket*, const WebSocket::ErrorCode&) override { closed = true; }
    bool open = false;
    bool closed = false;
    long received = 0;
};

// Opens the socket on `url`; false (the benchmark skipped with the reason) when it fails.
bool openEcho(benchmark::State& state, const std::string& url, EchoCounter& counter, WebSocket& socket)
{
    socket.init(counter, url);
    // Ends on either outcome; a connection that fails before opening leaves `open` false and is
    // reported below.
    while (!counter.open && !counter.closed)
        frame();
    if (!counter.open) {
        state.SkipWithError("no connection");
        return false;
    }
    return true;
}

// Opens the socket on the backend's echo; false (the benchmark skipped with the reason) when either fails.
bool openEcho(benchmark::State& state, const test::BackendProcess& backend, EchoCounter& counter, WebSocket& socket)
{
    if (!backend.running()) {
        state.SkipWithError(backend.error().c_str());
        return false;
    }
    return openEcho(state, "ws://127.0.0.1:" + std::to_string(backend.httpPort()) + "/ws", counter, socket);
}

// Frames until a message beyond the first `before` is in, the socket closed, or a minute passed.
void waitForReply(const EchoCounter& counter, long before)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // `before` has to be read ahead of the send. Read later, it could already include the reply,
    // and the loop would then run on to the deadline.
    while (counter.received == before && !counter.closed && std::chrono::steady_clock::now() < deadline) {
        frame();
        // Leaves the processor to the other threads between steps. Callers stop their clocks
        // before waiting, so the pause is not in their figures.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Times 64-byte messages sent and echoed one at a time. The wait steps the scheduler without
// sleeping, unlike waitForReply, because a pause of a millisecond would swamp a trip measured in
// microseconds.
void BM_WebSocketEchoRoundTrips(benchmark::State& state)
{
    // Locals are destroyed in reverse order: the socket first, then the counter it reports to,
    // then the backend it talks to.
    test::BackendProcess backend;
    EchoCounter counter;
    WebSocket socket;
    if (!openEcho(state, backend, counter, socket))
        return;
    const std::string message(64, 'm');
    for (auto _ : state) {
        long before = counter.received;
        socket.send(message);
        while (counter.received == before && !counter.closed)
            frame();
    }
    socket.close();
    state.counters["round trips/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WebSocketEchoRoundTrips)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Main-thread time of close() on each of 50 open sockets; the closes then finish untimed.
void BM_WebSocketClose50Open(benchmark::State& state)
{
    test::BackendProcess backend;
    if (!backend.running()) {
        state.SkipWithError(backend.error().c_str());
        return;
    }
    const std::string url = "ws://127.0.0.1:" + std::to_string(backend.httpPort()) + "/ws";
    double total = 0, longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Sized once and not resized, since each socket keeps reporting to its own element and
        // growing the vector would move them.
        std::vector<EchoCounter> counters(50);
        std::vector<std::unique_ptr<WebSocket>> sockets;
        for (auto& counter : counters) {
            sockets.push_back(std::make_unique<WebSocket>());
            sockets.back()->init(counter, url);
        }
        // A failed connection counts as settled here, so one bad socket does not hold up the setup
        // for ever.
        const auto allOpen = [&] {
            for (auto& counter : counters)
                if (!counter.open && !counter.closed)
                    return false;
            return true;
        };
        while (!allOpen())
            frame();
        state.ResumeTiming();
        // This loop is the only timed part of an iteration. Each close is also clocked by itself,
        // to find the slowest one as well as the sum.
        for (auto& socket : sockets) {
            const auto start = std::chrono::steady_clock::now();
            socket->close();
            const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            total += spent;
            longest = std::max(longest, spent);
        }
        state.PauseTiming();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        const auto allClosed = [&] {
            for (auto& counter : counters)
                if (!counter.closed)
                    return false;
            return true;
        };
        while (!allClosed() && std::chrono::steady_clock::now() < deadline) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Destroys the sockets while the timer is paused and the counters they report to still
        // exist.
        sockets.clear();
        state.ResumeTiming();
    }
    // The sum is averaged over iterations: 6 ms in total over the 3 iterations shows as 2 ms for
    // closing all 50. The maximum below is the single slowest close and is not averaged.
    state.counters["close_all_ms"] = benchmark::Counter(total * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["close_max_ms"] = longest * 1e3;
}
BENCHMARK(BM_WebSocketClose50Open)->Unit(benchmark::kMillisecond)->Iterations(3);

// Main-thread time of handing a 16 MiB message to an open socket: by reference (one copy) and
// moved in (none); the echo comes back untimed.
void BM_WebSocketSend16MiB(benchmark::State& state)
{
    test::BackendProcess backend;
    EchoCounter counter;
    WebSocket socket;
    if (!openEcho(state, backend, counter, socket))
        return;
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Rebuilt on every pass because the moving variant gives its contents away; the timer is
        // paused so that filling 16 MiB is not measured.
        std::string message(16 * 1024 * 1024, 'm');
        const long before = counter.received;
        state.ResumeTiming();
        // A second clock around the send alone gives the worst case, which the benchmark's own
        // average would hide.
        const auto start = std::chrono::steady_clock::now();
        if (state.range(0))
            socket.send(std::move(message));
        else
            socket.send(message);
        longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        waitForReply(counter, before);
        state.ResumeTiming();
    }
    state.counters["send_max_ms"] = longest * 1e3;
}
BENCHMARK(BM_WebSocketSend16MiB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr size_t kSixteenMiB = 16 * 1024 * 1024;

// Main-thread time of the copying send(bytes, length) of 16 MiB, each after the last one is
// through; compare with BM_Memcpy16MiB, one plain copy of the same bytes.
void BM_WebSocketSendBytes16MiB(benchmark::State& state)
{
    test::PythonPeer peer(webSocketAckPeerScript());
    if (!peer.port()) {
        state.SkipWithError(kite::test::webSocketServerFailure(peer).c_str());
        return;
    }
    EchoCounter counter;
    WebSocket socket;
    if (!openEcho(state, "ws://127.0.0.1:" + std::to_string(peer.port()) + "/", counter, socket))
        return;
    // One buffer serves all passes, since send takes it by pointer and length and leaves it
    // unchanged.
    const std::vector<unsigned char> message(kSixteenMiB, 'm');
    CopyTimes times;
    for (auto _ : state) {
        // waitForReply also returns when the socket closes, so a connection lost in one pass is
        // caught here before the next send.
        if (!counter.open || counter.closed) {
            state.SkipWithError("no connection");
            break;
        }
        const long before = counter.received;
        const auto start = std::chrono::steady_clock::now();
        socket.send(message.data(), static_cast<unsigned int>(message.size()));
        const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        times.add(state, spent);
        waitForReply(counter, before);
    }
    socket.closeAndWait();
    times.report(state);
}
// With manual time the benchmark uses durations handed to it, which keeps the wait for the reply
// out of the result.
BENCHMARK(BM_WebSocketSendBytes16MiB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

// One plain memcpy of 16 MiB: into a buffer already in use (0), and into a fresh allocation that
// the copy has to fault in page by page (1).
void BM_Memcpy16MiB(benchmark::State& state)
{
    const std::vector<char> source(kSixteenMiB, 'm');
    // Filling the target with zeros touches its pages beforehand, so the reuse case pays no
    // first-touch faults while timed.
    std::vector<char> target(kSixteenMiB, 0);
    CopyTimes times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The allocation is inside the timed span and its bytes are left uninitialised, so the
        // copy is the first to write them. The delete comes after the clock has stopped.
        char* fresh = state.range(0) ? new char[kSixteenMiB] : nullptr;
        std::memcpy(fresh ? fresh : target.data(), source.data(), kSixteenMiB);
        benchmark::DoNotOptimize(fresh ? fresh : target.data());
        const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        delete[] fresh;
        times.add(state, spent);
    }
    times.report(state);
}
BENCHMARK(BM_Memcpy16MiB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

} // namespace
