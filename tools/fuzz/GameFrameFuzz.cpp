// The game connection's receive path: a byte stream cut into frames by ClientSocket (the first
// input byte picks how the stream is split into receives), compressed payloads inflated by the
// session, and every delivered message decoded with TransMsg's reads as the payload directs.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "net/ClientSocket.h"
#include "net/GameSession.h"
#include "net/NetCallbackDelegate.h"
#include "net/SocketHandler.h"
#include "net/TransMsg.h"

namespace {

// Reads fields in the order the message's own bytes choose, as a script decoding it might.
void decode(TransMsg& message)
{
    for (int step = 0; step < 64 && message.remainSize() > 0; ++step) {
        switch (message.readByte() % 12) {
        case 0:
            (void)message.readWord();
            break;
        case 1:
            (void)message.readShort();
            break;
        case 2:
            (void)message.readDWord();
            break;
        case 3:
            (void)message.readInt();
            break;
        case 4:
            (void)message.readFloat();
            break;
        case 5:
            (void)message.readStringByBSTR();
            break;
        case 6:
            (void)message.readStringByLength(message.readChar());
            break;
        case 7:
            (void)message.readString(static_cast<char>(message.readByte()));
            break;
        case 8:
            message.skip(message.readChar());
            break;
        case 9:
            (void)message.readBoolean();
            break;
        case 10:
            message.writeBSTR(std::string(message.remainData(), 3 < message.remainSize() ? 3 : 0));
            break;
        default:
            message.reset();
            message.skip(step + 1);
            break;
        }
    }
}

void setUpReceivers()
{
    GameSession* session = GameSession::getInstance();
    for (unsigned short opcode = 0; opcode < 16; ++opcode) {
        auto* record = new NetCallbackDelegate(opcode);
        record->setNativeCallback([](TransMsg& message, unsigned short) { decode(message); });
        session->registerProtocolCallback(opcode, record);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        setUpReceivers();
        return true;
    }();
    (void)ready;
    if (size < 1 || size > 256 * 1024)
        return 0;
    const unsigned split = data[0];
    data += 1;
    size -= 1;

    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        return 0;
    {
        SocketBasic::SocketHandler reactor;
        ClientSocket socket(reactor, *GameSession::getInstance());
        socket.Attach(pair[0]);
        size_t at = 0;
        // Receives of 1 to 256 bytes, or of everything at once for a zero.
        const size_t chunk = split == 0 ? 16400 : split;
        while (at < size && !socket.CloseAndDelete()) {
            const size_t take = size - at < chunk ? size - at : chunk;
            if (send(pair[1], data + at, take, MSG_NOSIGNAL) != static_cast<ssize_t>(take))
                break;
            at += take;
            socket.OnRead();
        }
    } // closes pair[0]
    close(pair[1]);

    // The payload straight into the session, as a compressed frame of opcode 5.
    GameSession::getInstance()->onPackage(0x8005, reinterpret_cast<const char*>(data),
                                          static_cast<int32_t>(size < 4104 ? size : 4104));
    TransMsg whole(data, static_cast<int>(size));
    decode(whole);
    return 0;
}
