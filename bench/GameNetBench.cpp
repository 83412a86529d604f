// The game connection's receive path and the message byte buffer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

#include "net/ClientSocket.h"
#include "net/GameSession.h"
#include "net/NetCallbackDelegate.h"
#include "net/SocketHandler.h"
#include "net/TransMsg.h"

namespace {

// The header is four bytes, low byte first: the length, which counts the header too, then the
// opcode. Opcode 1 with 16 payload bytes has length 20, so the frame starts 14 00 01 00 in hex.
// The length field has 16 bits, which limits a payload to 65,531 bytes.
std::string frame(unsigned short opcode, const std::string& payload)
{
    const size_t length = payload.size() + 4;
    std::string bytes;
    bytes += static_cast<char>(length & 0xFF);
    bytes += static_cast<char>(length >> 8);
    bytes += static_cast<char>(opcode & 0xFF);
    bytes += static_cast<char>(opcode >> 8);
    return bytes + payload;
}

// Keeps the first two bytes of plain as they are and appends the zlib stream of the rest. plain
// needs at least two bytes, or size() - 2 wraps around.
std::string compressedPayload(const std::string& plain)
{
    // Holds the worst-case room when compress starts and the real length afterwards, hence the
    // resize below.
    uLongf size = compressBound(plain.size() - 2);
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(plain.data() + 2),
             plain.size() - 2);
    out.resize(size);
    return plain.substr(0, 2) + out;
}

// Cuts a prepared stream of `frames` frames into receives of up to 16,400 bytes, as the socket
// reads them, and counts what the session delivers.
void reassemble(benchmark::State& state, const std::string& stream, int64_t frames)
{
    long delivered = 0;
    auto* record = new NetCallbackDelegate(1);
    record->setNativeCallback([&delivered](TransMsg&, unsigned short) { ++delivered; });
    GameSession::getInstance()->registerProtocolCallback(1, record);
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
        state.SkipWithError("socketpair");
        return;
    }
    {
        // The inner block ends the socket, then its handler, before the session they work with is
        // destroyed below.
        SocketBasic::SocketHandler reactor;
        ClientSocket socket(reactor, *GameSession::getInstance());
        socket.Attach(pair[0]);
        for (auto _ : state) {
            // A plain frame here has 20 bytes, so 16,400 bytes hold exactly 820 and no cut falls
            // inside one; 2,000,000 bytes make 121 full pieces and one of 15,600.
            for (size_t at = 0; at < stream.size(); at += 16400) {
                const size_t take = stream.size() - at < 16400 ? stream.size() - at : 16400;
                if (send(pair[1], stream.data() + at, take, 0) != static_cast<ssize_t>(take)) {
                    state.SkipWithError("send");
                    break;
                }
                // Sender and reader share this thread, so each piece is read before the next is
                // sent; otherwise the socket buffer could fill and send would wait for a reader
                // that cannot run.
                socket.OnRead();
            }
        }
    }
    close(pair[1]);
    // The count runs on over all iterations, so it is held against frames times iterations.
    if (delivered != frames * static_cast<int64_t>(state.iterations()))
        state.SkipWithError("frames lost");
    state.SetItemsProcessed(delivered);
    // Counts bytes as sent: headers included, compressed payloads at their compressed size.
    state.SetBytesProcessed(static_cast<int64_t>(stream.size()) * static_cast<int64_t>(state.iterations()));
    GameSession::destroyInstance();
}

void BM_GameFramesReassembled(benchmark::State& state)
{
    const int frames = 100000;
    std::string stream;
    for (int i = 0; i < frames; ++i)
        stream += frame(1, std::string(16, static_cast<char>(i)));
    reassemble(state, stream, frames);
}
BENCHMARK(BM_GameFramesReassembled)->Unit(benchmark::kMillisecond);

void BM_GameFramesReassembledCompressed(benchmark::State& state)
{
    const int frames = 100000;
    std::string plain(200, '\0');
    // Mostly one letter, with the index at every seventh place, so the text shrinks without being
    // a single run.
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<char>(i % 7 == 0 ? i : 'a');
    const std::string payload = compressedPayload(plain);
    std::string stream;
    // The top bit of 0x8001 marks a compressed payload; the rest is opcode 1, under which
    // reassemble counts the frames.
    for (int i = 0; i < frames; ++i)
        stream += frame(0x8001, payload);
    reassemble(state, stream, frames);
}
BENCHMARK(BM_GameFramesReassembledCompressed)->Unit(benchmark::kMillisecond);

// The longest single poll while a hostile server sends 200 frames of about 3.9 KB that each
// inflate past the cap, then one plain frame; a real connection on 127.0.0.1.
void BM_GamePollDuringOverCapBurst(benchmark::State& state)
{
    const std::string bomb = compressedPayload(std::string(2 + 3900000, '\0'));
    if (bomb.size() > static_cast<size_t>(GameSession::kMaxPayload)) {
        state.SkipWithError("bomb too large for a frame");
        return;
    }
    std::string burst;
    for (int i = 0; i < 200; ++i)
        burst += frame(0x8001, bomb);
    // The stream keeps its order, so the arrival of this frame shows that the 200 before it have
    // been dealt with.
    burst += frame(1, "end");
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is still 0 here, so bind picks a free one and getsockname reads it back for
    // connectServer.
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener, 4) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        state.SkipWithError("listen");
        close(listener);
        return;
    }
    GameSession* session = GameSession::getInstance();
    bool ended = false;
    auto* record = new NetCallbackDelegate(1);
    record->setNativeCallback([&ended](TransMsg&, unsigned short) { ended = true; });
    session->registerProtocolCallback(1, record);
    double longest = 0;
    int64_t polls = 0;
    for (auto _ : state) {
        if (!session->connectServer("127.0.0.1", ntohs(address.sin_port))) {
            state.SkipWithError("connect");
            break;
        }
        // The listen backlog lets the connection complete before it is accepted, so one thread can
        // do both in this order.
        const int peer = accept(listener, nullptr, nullptr);
        // The burst is about 780 KB and may not fit the socket buffers, so it is sent from a
        // second thread while this one polls. MSG_NOSIGNAL turns a closed connection into a failed
        // send instead of a signal that ends the process.
        std::thread writer([&] {
            for (size_t at = 0; at < burst.size();) {
                const ssize_t n = send(peer, burst.data() + at, burst.size() - at, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                at += static_cast<size_t>(n);
            }
        });
        // Still true from the previous iteration, which would end the loop below without a poll.
        ended = false;
        // Turns a plain frame that never arrives into an error instead of an endless loop.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            const auto start = std::chrono::steady_clock::now();
            session->updateSession();
            longest =
                std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            ++polls;
        }
        // The writer sends on peer, so it has to finish before that descriptor is closed.
        writer.join();
        session->discardConnect();
        close(peer);
        if (!ended) {
            state.SkipWithError("the plain frame never came");
            break;
        }
    }
    close(listener);
    state.counters["poll_max_ms"] = longest * 1e3;
    state.counters["polls"] = benchmark::Counter(static_cast<double>(polls), benchmark::Counter::kAvgIterations);
    GameSession::destroyInstance();
}
BENCHMARK(BM_GamePollDuringOverCapBurst)->Unit(benchmark::kMillisecond)->Iterations(3);

// One field is one write or read of a word, a dword, a float and a short text, in turn.
void BM_TransMsgWritePerField(benchmark::State& state)
{
    const int fields = 4000;
    for (auto _ : state) {
        // A new message each time, so its construction and the growth from empty are part of the
        // time.
        TransMsg message;
        for (int i = 0; i < fields / 4; ++i) {
            message.writeWord(static_cast<unsigned short>(i));
            message.writeDWord(static_cast<unsigned int>(i) * 7u);
            message.writeFloat(static_cast<float>(i));
            message.writeBSTR("player");
        }
        benchmark::DoNotOptimize(message.allData());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * fields);
}
BENCHMARK(BM_TransMsgWritePerField);

void BM_TransMsgReadPerField(benchmark::State& state)
{
    const int fields = 4000;
    TransMsg source;
    for (int i = 0; i < fields / 4; ++i) {
        source.writeWord(static_cast<unsigned short>(i));
        source.writeDWord(static_cast<unsigned int>(i) * 7u);
        source.writeFloat(static_cast<float>(i));
        source.writeBSTR("player");
    }
    unsigned long sum = 0;
    for (auto _ : state) {
        // The message is filled once, so each pass has to start reading at its beginning again.
        // The reads below must keep the order of the writes above, since each takes the next bytes
        // as its own type.
        source.reset();
        for (int i = 0; i < fields / 4; ++i) {
            sum += source.readWord();
            sum += source.readDWord();
            sum += static_cast<unsigned long>(source.readFloat());
            sum += source.readStringByBSTR().size();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * fields);
}
BENCHMARK(BM_TransMsgReadPerField);

} // namespace
