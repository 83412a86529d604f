#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "net/StreamSocket.h"

namespace SocketBasic {

class SocketAddress;

// A non-blocking TCP client socket: a circular input buffer, an output queue of large blocks and
// an optional line mode.
class TcpSocket : public StreamSocket
{
public:
    // Storage of twice the capacity: what it holds is always readable as one run.
    class CircularBuffer
    {
    public:
        explicit CircularBuffer(size_t capacity);
        // False, writing nothing, when the bytes do not fit.
        bool Write(const char* bytes, size_t count);
        // False when fewer are held; a null destination only drops them.
        bool Read(char* destination, size_t count);
        // The held bytes from the read position, as one run.
        const char* GetStart() const { return _buffer.data() + _read; }
        size_t GetLength() const { return _length; }
        size_t Space() const { return _capacity - _length; }
        size_t GetCapacity() const { return _capacity; }
        uint64_t ByteCounter() const { return _count; }
        void Reset();

    private:
        std::vector<char> _buffer;
        size_t _capacity;
        size_t _length = 0;
        size_t _read = 0;
        size_t _write = 0;
        uint64_t _count = 0;
    };

    static constexpr size_t kOutputBlockSize = 1024000;
    static constexpr size_t kReadSize = 16400;

    TcpSocket(ISocketHandler& handler, size_t inputCapacity = 16384, size_t outputCapacity = 32768);
    ~TcpSocket() override;

    // Looks the host up (a dotted text is parsed, anything else looked up, blocking) and opens.
    bool Open(const std::string& host, unsigned short port);
    bool Open(SocketAddress& address, bool skipSocks = false);
    bool Open(SocketAddress& address, SocketAddress& local, bool skipSocks = false);

    void SendBuf(const char* bytes, size_t length, int flags = 0) override;
    void Send(const std::string& text, int flags = 0) override;
    int Close() override;
    void OnRead() override;
    void OnWrite() override;
    void OnConnectTimeout() override;
    void OnOptions(int family, int type, int protocol, int descriptor) override;
    void SetLineProtocol(bool on = true) override;
    int Protocol() override { return 6; }

    virtual void OnRawData(const char* bytes, size_t length) { (void)bytes, (void)length; }
    virtual void OnWriteComplete() {}
    virtual void OnTransferLimit() {}

    uint64_t GetBytesSent(bool clear = false) override;
    uint64_t GetBytesReceived(bool clear = false) override;
    size_t GetOutputLength() const { return _outputLength; }
    void SetTransferLimit(size_t limit) { _transferLimit = limit; }

protected:
    struct OutputBlock
    {
        size_t readOffset = 0;
        size_t writeOffset = 0;
        size_t queued = 0;
        std::unique_ptr<char[]> bytes{new char[kOutputBlockSize]};
        size_t Space() const { return kOutputBlockSize - writeOffset; }
    };

    // Frees every queued output block.
    void ClearOutput();

    CircularBuffer _input;

private:
    void SendFromOutputBuffer();
    // Bytes the kernel took; 0 on would-block and on a lost connection.
    size_t TrySend(const char* bytes, size_t length);
    void Buffer(const char* bytes, size_t length);
    void Dispatch(const char* bytes, size_t length);
    void SetReadWriteInterest();

    bool _inputDisabled = false;
    uint64_t _bytesSent = 0;
    uint64_t _bytesReceived = 0;
    std::string _line;
    bool _skipLineEnd = false;
    char _lastLineEnd = 0;
    std::list<std::unique_ptr<OutputBlock>> _output;
    size_t _outputLength = 0;
    size_t _transferLimit = 0;
};

} // namespace SocketBasic
