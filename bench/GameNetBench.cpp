// The game connection's receive path and the message byte buffer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include "net/ClientSocket.h"
#include "net/GameSession.h"
#include "net/NetCallbackDelegate.h"
#include "net/SocketHandler.h"
#include "net/TransMsg.h"

namespace {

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

std::string compressedPayload(const std::string& plain)
{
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
        SocketBasic::SocketHandler reactor;
        ClientSocket socket(reactor, *GameSession::getInstance());
        socket.Attach(pair[0]);
        for (auto _ : state) {
            for (size_t at = 0; at < stream.size(); at += 16400) {
                const size_t take = stream.size() - at < 16400 ? stream.size() - at : 16400;
                if (send(pair[1], stream.data() + at, take, 0) != static_cast<ssize_t>(take)) {
                    state.SkipWithError("send");
                    break;
                }
                socket.OnRead();
            }
        }
    }
    close(pair[1]);
    if (delivered != frames * static_cast<int64_t>(state.iterations()))
        state.SkipWithError("frames lost");
    state.SetItemsProcessed(delivered);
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
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<char>(i % 7 == 0 ? i : 'a');
    const std::string payload = compressedPayload(plain);
    std::string stream;
    for (int i = 0; i < frames; ++i)
        stream += frame(0x8001, payload);
    reassemble(state, stream, frames);
}
BENCHMARK(BM_GameFramesReassembledCompressed)->Unit(benchmark::kMillisecond);

// One field is one write or read of a word, a dword, a float and a short text, in turn.
void BM_TransMsgWritePerField(benchmark::State& state)
{
    const int fields = 4000;
    for (auto _ : state) {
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
