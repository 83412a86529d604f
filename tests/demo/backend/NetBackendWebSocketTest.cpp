/*
 * Speaks WebSocket byte by byte over a raw connection to check the backend's echo service:
 * handshake, whole and split messages, pings, closing and a protocol error. clientFrame builds
 * what goes out. WsClient does the handshake in its constructor and then cuts frames out of one
 * buffer, which may hold less than a frame or several. The tests share one backend process, but
 * each opens a connection of its own, so frames of one test cannot reach another.
 */
#include <gtest/gtest.h>

#include "demo/backend/LoopbackClients.h"
#include "support/BackendProcess.h"

using kite::test::BackendProcess;
using kite::test::RawConnection;

namespace {

constexpr int kWait = 10000;
// These values sit in the low four bits of a frame's first byte. From 8 up they are control
// frames, which are not part of a message.
enum : uint8_t
{
    kContinuation = 0,
    kText = 1,
    kBinary = 2,
    kClose = 8,
    kPing = 9,
    kPong = 10
};

// A client frame: masked, as clients must send them.
std::string clientFrame(uint8_t opcode, const std::string& payload, bool fin = true)
{
    // The top bit marks the last frame of a message: a complete text message starts with 0x81, an
    // unfinished one with 0x01.
    std::string frame(1, static_cast<char>((fin ? 0x80 : 0) | opcode));
    const size_t n = payload.size();
    // Lengths below 126 fit in the second byte, next to the mask bit. Longer ones put 126 there
    // and the length in two bytes, high byte first, so 2048 follows as 0x08 0x00. Payloads must
    // stay below 65,536 bytes, as the eight-byte form is not built.
    if (n < 126) {
        frame += static_cast<char>(0x80 | n);
    } else {
        frame += static_cast<char>(0x80 | 126);
        frame += static_cast<char>(n >> 8);
        frame += static_cast<char>(n & 0xFF);
    }
    // The key travels in the frame, so a fixed one works as well as a random one. Byte i is XORed
    // with key byte i % 4, and the receiver undoes it the same way.
    const char mask[4] = {0x37, 0x2a, 0x11, 0x5c};
    frame.append(mask, 4);
    for (size_t i = 0; i < n; ++i)
        frame += static_cast<char>(payload[i] ^ mask[i % 4]);
    return frame;
}

// The opcode 0xFF means that no frame came. It cannot be confused with a received one, since parse
// keeps four bits and so yields 15 at most.
struct WsFrame
{
    bool fin = false;
    uint8_t opcode = 0xFF;
    std::string payload;
    bool masked = false;
};

class WsClient
{
public:
    WsClient(int port, const std::string& path) : _connection(port)
    {
        // The key is fixed, so the accept value the server derives from it is fixed too and a test
        // can compare it as a constant.
        _connection.send("GET " + path +
                         " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                         "Sec-WebSocket-Protocol: default-protocol\r\n\r\n");
        while (_buffer.find("\r\n\r\n") == std::string::npos && !_connection.ended()) {
            const std::string piece = _connection.receiveSome(kWait);
            // An empty piece means that nothing came, so the loop gives up. head then stays empty
            // and the handshake checks fail.
            if (piece.empty())
                break;
            _buffer += piece;
        }
        const size_t end = _buffer.find("\r\n\r\n");
        if (end != std::string::npos) {
            // Keeps the line break after the last header, so a search for a header with its "\r\n"
            // works on the last one too. Only the blank line is dropped, and frame bytes that
            // arrived with the headers stay in the buffer for next.
            head = _buffer.substr(0, end + 2);
            _buffer.erase(0, end + 4);
        }
    }

    void send(const std::string& frames) { _connection.send(frames); }

    // The next frame from the server; opcode 0xFF when none came.
    WsFrame next()
    {
        while (true) {
            WsFrame frame;
            // The buffer comes first because one read can bring several frames. Reading before
            // looking could wait for data that is already here.
            if (parse(frame))
                return frame;
            const std::string piece = _connection.receiveSome(kWait);
            if (piece.empty())
                return WsFrame();
            _buffer += piece;
        }
    }

    bool ended() { return _connection.waitForEnd(kWait); }

    std::string head;

private:
    // Takes one frame off the front of the buffer. Until the frame is complete it returns false
    // and leaves the buffer alone, so the caller can append more bytes and try again.
    bool parse(WsFrame& frame)
    {
        if (_buffer.size() < 2)
            return false;
        // Plain char may be signed, and a byte such as 0x81 would turn negative in the shifts and
        // masks below.
        const auto byte = [this](size_t i) { return static_cast<unsigned char>(_buffer[i]); };
        size_t n = byte(1) & 0x7F;
        size_t at = 2;
        if (n == 126) {
            if (_buffer.size() < 4)
                return false;
            // High byte first: 0x13 and 0x88 give 4864 + 136 = 5000, the length of the long
            // message echoed below.
            n = byte(2) << 8 | byte(3);
            at = 4;
        } else if (n == 127) {
            return false; // nothing here sends that much
        }
        if (_buffer.size() < at + n)
            return false;
        frame.fin = byte(0) & 0x80;
        frame.opcode = byte(0) & 0x0F;
        // Only noted for the tests. No key is skipped or applied, so the payload comes out right
        // for unmasked frames, the kind a server must send.
        frame.masked = byte(1) & 0x80;
        frame.payload = _buffer.substr(at, n);
        _buffer.erase(0, at + n);
        return true;
    }

    RawConnection _connection;
    std::string _buffer;
};

// Two bytes, high one first, as a close frame carries them: 1000 becomes 0x03 0xE8.
std::string closeCode(unsigned code)
{
    return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

// Starts one backend for the suite, and SetUp stops a test before its body if that process is not
// running.
class NetBackendWebSocketTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { backend = new BackendProcess(); }
    static void TearDownTestSuite()
    {
        delete backend;
        backend = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(backend->running()) << backend->error(); }

    static BackendProcess* backend;
};

BackendProcess* NetBackendWebSocketTest::backend = nullptr;

TEST_F(NetBackendWebSocketTest, TheHandshakeAcceptsTheKeyAndTheProtocol)
{
    // The extra path part and the query are there to show that the service takes more than the
    // bare "/ws".
    WsClient client(backend->httpPort(), "/ws/chat?room=1");
    EXPECT_EQ(client.head.rfind("HTTP/1.1 101 ", 0), 0u) << client.head;
    EXPECT_NE(client.head.find("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"), std::string::npos);
    EXPECT_NE(client.head.find("Sec-WebSocket-Protocol: default-protocol\r\n"), std::string::npos);
}

TEST_F(NetBackendWebSocketTest, MessagesComeBackWholeWhateverFramesTheyCameIn)
{
    WsClient client(backend->httpPort(), "/ws");
    client.send(clientFrame(kText, "hello"));
    WsFrame frame = client.next();
    EXPECT_TRUE(frame.fin);
    EXPECT_EQ(frame.opcode, kText);
    EXPECT_EQ(frame.payload, "hello");
    EXPECT_FALSE(frame.masked);

    // 5,000 bytes as a client sends them in 2,048-byte pieces: binary, continuation, continuation.
    std::string big;
    // Multiplying by 7 and keeping the low byte runs through all 256 values, zero included, so
    // text handling anywhere on the way would damage the message.
    for (int i = 0; i < 5000; ++i)
        big += static_cast<char>(i * 7);
    // Pieces of 2048, 2048 and 904 bytes. Only the first names the type, and only the last has the
    // final bit set. The reply must be a single binary frame.
    client.send(clientFrame(kBinary, big.substr(0, 2048), false) +
                clientFrame(kContinuation, big.substr(2048, 2048), false) +
                clientFrame(kContinuation, big.substr(4096)));
    frame = client.next();
    EXPECT_TRUE(frame.fin);
    EXPECT_EQ(frame.opcode, kBinary);
    EXPECT_EQ(frame.payload, big);

    client.send(clientFrame(kText, ""));
    frame = client.next();
    EXPECT_EQ(frame.opcode, kText);
    EXPECT_EQ(frame.payload, "");
}

TEST_F(NetBackendWebSocketTest, FragAnswersInPiecesOfTheGivenSize)
{
    WsClient client(backend->httpPort(), "/ws?frag=1000");
    // 2500 bytes in pieces of 1000 make 1000, 1000 and 500. The first piece carries the text
    // opcode, the others are continuations, and the last alone is final.
    client.send(clientFrame(kText, std::string(2500, 'f')));
    const WsFrame first = client.next();
    const WsFrame second = client.next();
    const WsFrame third = client.next();
    EXPECT_EQ(std::make_tuple(first.fin, first.opcode, first.payload.size()), std::make_tuple(false, kText, 1000ul));
    EXPECT_EQ(std::make_tuple(second.fin, second.opcode, second.payload.size()),
              std::make_tuple(false, kContinuation, 1000ul));
    EXPECT_EQ(std::make_tuple(third.fin, third.opcode, third.payload.size()),
              std::make_tuple(true, kContinuation, 500ul));
}

TEST_F(NetBackendWebSocketTest, PingsArePongedAndACloseIsReturned)
{
    WsClient client(backend->httpPort(), "/ws");
    client.send(clientFrame(kPing, "are you there"));
    WsFrame frame = client.next();
    EXPECT_EQ(frame.opcode, kPong);
    EXPECT_EQ(frame.payload, "are you there");
    // The close carries a code and a reason, but the answer is expected to repeat the code alone.
    // After that the server has to end the connection.
    client.send(clientFrame(kClose, closeCode(1000) + "done"));
    frame = client.next();
    EXPECT_EQ(frame.opcode, kClose);
    EXPECT_EQ(frame.payload, closeCode(1000));
    EXPECT_TRUE(client.ended());
}

TEST_F(NetBackendWebSocketTest, AnUnmaskedFrameIsAProtocolError)
{
    WsClient client(backend->httpPort(), "/ws");
    // A final text frame of length 2 whose second byte lacks the mask bit, which clientFrame
    // cannot produce. The server answers with close code 1002, protocol error, and hangs up.
    client.send(std::string("\x81\x02hi", 4));
    const WsFrame frame = client.next();
    EXPECT_EQ(frame.opcode, kClose);
    EXPECT_EQ(frame.payload, closeCode(1002));
    EXPECT_TRUE(client.ended());
}

} // namespace
