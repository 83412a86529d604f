// Small GETs through the HTTP client's queue against the demo backend (one worker, connections
// kept alive), and WebSocket echo round trips against its echo endpoint.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include "base/Scheduler.h"
#include "network/HttpClient.h"
#include "network/HttpRequest.h"
#include "network/HttpResponse.h"
#include "network/WebSocket.h"
#include "runtime/Director.h"
#include "support/BackendProcess.h"

using namespace kite;
using namespace kite::network;

namespace {

void frame()
{
    Director::getInstance()->getScheduler()->update(1.0f / 60);
}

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
        request->setResponseCallback([&](HttpClient*, HttpResponse* response) {
            failures += response->getResponseCode() != 200;
            done = true;
        });
        client->send(request);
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
BENCHMARK(BM_HttpSmallGets)->Unit(benchmark::kMicrosecond)->UseRealTime();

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

void BM_WebSocketEchoRoundTrips(benchmark::State& state)
{
    test::BackendProcess backend;
    if (!backend.running()) {
        state.SkipWithError(backend.error().c_str());
        return;
    }
    EchoCounter counter;
    WebSocket socket;
    socket.init(counter, "ws://127.0.0.1:" + std::to_string(backend.httpPort()) + "/ws");
    while (!counter.open && !counter.closed)
        frame();
    if (!counter.open) {
        state.SkipWithError("no connection");
        return;
    }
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

} // namespace
