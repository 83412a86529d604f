#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Plain clients of the demo backend for its own tests: a TCP connection, game frames and
// payloads, one HTTP request through libcurl.
namespace kite::test {

class RawConnection
{
public:
    explicit RawConnection(int port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return _fd >= 0; }
    bool send(const std::string& bytes);
    // One receive of what is there, waiting up to `ms`; empty on time-out or at the end of the stream.
    std::string receiveSome(int ms);
    // Receives until `count` bytes are in, the stream ends or `ms` pass.
    std::string receive(size_t count, int ms);
    // The peer ended the stream (a receive returned 0 or failed).
    bool ended() const { return _ended; }
    // Waits up to `ms` for the end of the stream, dropping what arrives.
    bool waitForEnd(int ms);

private:
    int _fd = -1;
    bool _ended = false;
};

struct Frame
{
    uint16_t length = 0;
    uint16_t opcode = 0;
    std::string payload;
};

std::string encodeFrame(uint16_t opcode, const std::string& payload);
std::string zlibCompress(const std::string& data);
// Empty when the stream does not inflate.
std::string zlibUncompress(const std::string& data, size_t expectedSize);
// Cuts the stream into frames; what does not make a whole frame is left in `stream`.
std::vector<Frame> takeFrames(std::string& stream);
// Reads until `count` whole frames are in, the stream ends or `ms` pass.
std::vector<Frame> receiveFrames(RawConnection& connection, size_t count, int ms);

class PayloadWriter
{
public:
    PayloadWriter& u8(unsigned value);
    PayloadWriter& u16(unsigned value);
    PayloadWriter& u32(uint32_t value);
    PayloadWriter& bstr(const std::string& text);
    const std::string& bytes() const { return _bytes; }

private:
    std::string _bytes;
};

// Reads little-endian values; a read past the end sets failed() and returns 0 or "".
class PayloadReader
{
public:
    explicit PayloadReader(std::string bytes) : _bytes(std::move(bytes)) {}
    unsigned u8();
    unsigned u16();
    uint32_t u32();
    std::string bstr();
    std::string rest();
    size_t remaining() const { return _bytes.size() - _at; }
    bool failed() const { return _failed; }

private:
    bool take(size_t n);
    std::string _bytes;
    size_t _at = 0;
    bool _failed = false;
};

struct HttpRequest
{
    std::string url;
    std::string range;        // CURLOPT_RANGE, e.g. "10-19"
    long long resumeFrom = 0; // CURLOPT_RESUME_FROM_LARGE when > 0
    bool post = false;
    std::string body;   // POST body
    std::string caFile; // trust this CA file instead of the system's
};

struct HttpResult
{
    int code = -1; // CURLcode
    long status = 0;
    std::string body;
    std::string headers;
    std::string error;
    // The value of a response header (last one of that name), "" when absent.
    std::string header(const std::string& name) const;
};

HttpResult httpFetch(const HttpRequest& request);

} // namespace kite::test
