/*
 * Gives the backend tests clients with time limits: a TCP connection to the loopback address, a
 * codec for length-prefixed frames, little-endian payload building and reading, and one HTTP
 * request through libcurl. Received bytes go from receiveSome() into a string, takeFrames() cuts
 * whole frames off its front, and a PayloadReader can then walk a frame's payload. Failed reads
 * come back as values, such as an empty string or a short list, so callers check counts and flags
 * before they rely on the data.
 */
#include "demo/backend/LoopbackClients.h"

#include <curl/curl.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <cctype>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kite::test {

RawConnection::RawConnection(int port)
{
    _fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_fd < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(_fd);
        _fd = -1;
        return;
    }
    const int on = 1;
    // Without TCP_NODELAY the kernel may hold back a small write while an earlier one is
    // unacknowledged, which would blur tests that send tiny frames apart.
    setsockopt(_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

RawConnection::~RawConnection()
{
    if (_fd >= 0)
        close(_fd);
}

bool RawConnection::send(const std::string& bytes)
{
    size_t sent = 0;
    while (_fd >= 0 && sent < bytes.size()) {
        // The kernel may accept only part of the bytes, so the loop resumes at the offset reached.
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; the default SIGPIPE
        // would kill the test process.
        const ssize_t n = ::send(_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return _fd >= 0;
}

std::string RawConnection::receiveSome(int ms)
{
    if (_fd < 0 || _ended)
        return {};
    pollfd p{_fd, POLLIN, 0};
    // A time-out leaves _ended unset, so an empty result alone does not mean the stream is over. A
    // hang-up also wakes poll(), and recv() then reports the end.
    if (poll(&p, 1, ms) <= 0)
        return {};
    char buffer[70000];
    const ssize_t n = recv(_fd, buffer, sizeof(buffer), 0);
    if (n <= 0) {
        _ended = true;
        return {};
    }
    return std::string(buffer, static_cast<size_t>(n));
}

std::string RawConnection::receive(size_t count, int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::string got;
    while (got.size() < count && !_ended) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        got += receiveSome(static_cast<int>(left));
    }
    return got;
}

bool RawConnection::waitForEnd(int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!_ended && std::chrono::steady_clock::now() < deadline)
        receiveSome(50);
    return _ended;
}

std::string encodeFrame(uint16_t opcode, const std::string& payload)
{
    // The length field counts its own header: opcode 1 with payload "a" becomes 05 00 01 00 61. It
    // has 16 bits, so a payload may have at most 65531 bytes.
    const size_t length = payload.size() + 4;
    std::string frame = {static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF),
                         static_cast<char>(opcode & 0xFF), static_cast<char>(opcode >> 8)};
    return frame + payload;
}

std::string zlibCompress(const std::string& data)
{
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size());
    out.resize(size);
    return out;
}

std::string zlibUncompress(const std::string& data, size_t expectedSize)
{
    // The spare byte lets a stream one byte longer than expected come back at that length;
    // anything longer still does not fit and gives an empty string.
    uLongf size = expectedSize + 1;
    std::string out(size, '\0');
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                   data.size()) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

std::vector<Frame> takeFrames(std::string& stream)
{
    std::vector<Frame> frames;
    while (stream.size() >= 4) {
        const auto byte = [&stream](size_t i) { return static_cast<unsigned char>(stream[i]); };
        Frame frame;
        frame.length = static_cast<uint16_t>(byte(0) | byte(1) << 8);
        frame.opcode = static_cast<uint16_t>(byte(2) | byte(3) << 8);
        // A length below 4 could not cover the header and would make the subtraction below wrap,
        // so parsing stops there with the bytes left in `stream`.
        if (frame.length < 4 || stream.size() < frame.length)
            break;
        frame.payload = stream.substr(4, frame.length - 4u);
        stream.erase(0, frame.length);
        frames.push_back(std::move(frame));
    }
    return frames;
}

std::vector<Frame> receiveFrames(RawConnection& connection, size_t count, int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::string stream;
    std::vector<Frame> frames;
    while (frames.size() < count && !connection.ended() && std::chrono::steady_clock::now() < deadline) {
        // `stream` carries a half-received frame from one turn to the next, but is dropped on
        // return. Ask for all expected frames in one call; more than `count` may come back.
        stream += connection.receiveSome(50);
        for (Frame& frame : takeFrames(stream))
            frames.push_back(std::move(frame));
    }
    return frames;
}

PayloadWriter& PayloadWriter::u8(unsigned value)
{
    _bytes += static_cast<char>(value & 0xFF);
    return *this;
}

PayloadWriter& PayloadWriter::u16(unsigned value)
{
    return u8(value).u8(value >> 8);
}

PayloadWriter& PayloadWriter::u32(uint32_t value)
{
    return u16(value & 0xFFFF).u16(value >> 16);
}

PayloadWriter& PayloadWriter::bstr(const std::string& text)
{
    u16(static_cast<unsigned>(text.size()));
    _bytes += text;
    return *this;
}

bool PayloadReader::take(size_t n)
{
    // A failure sticks, so one failed() check after a run of reads covers them all. This only
    // tests the range; the caller moves _at.
    if (_failed || remaining() < n) {
        _failed = true;
        return false;
    }
    return true;
}

unsigned PayloadReader::u8()
{
    return take(1) ? static_cast<unsigned char>(_bytes[_at++]) : 0;
}

unsigned PayloadReader::u16()
{
    if (!take(2))
        return 0;
    // The low byte is read in its own statement because the operands of | have no fixed order.
    const unsigned low = u8();
    return low | u8() << 8;
}

uint32_t PayloadReader::u32()
{
    if (!take(4))
        return 0;
    const uint32_t low = u16();
    return low | static_cast<uint32_t>(u16()) << 16;
}

std::string PayloadReader::bstr()
{
    const size_t n = u16();
    if (!take(n))
        return {};
    std::string text = _bytes.substr(_at, n);
    _at += n;
    return text;
}

std::string PayloadReader::rest()
{
    std::string text = _bytes.substr(_at);
    _at = _bytes.size();
    return text;
}

namespace {

size_t appendTo(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    // libcurl aborts the transfer when a callback returns fewer bytes than it was given.
    return size * count;
}

} // namespace

std::string HttpResult::header(const std::string& name) const
{
    std::string value;
    size_t start = 0;
    while (start < headers.size()) {
        size_t end = headers.find("\r\n", start);
        if (end == std::string::npos)
            end = headers.size();
        const std::string line = headers.substr(start, end - start);
        const size_t colon = line.find(':');
        // Equal lengths keep the comparison inside both strings; a status line without a colon
        // gives npos and is passed over. The search goes on after a match, so a later header
        // replaces it.
        if (colon == name.size()) {
            bool same = true;
            for (size_t i = 0; i < colon; ++i)
                same = same && std::tolower(static_cast<unsigned char>(line[i])) ==
                                   std::tolower(static_cast<unsigned char>(name[i]));
            if (same) {
                value = line.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
            }
        }
        start = end + 2;
    }
    return value;
}

HttpResult httpFetch(const HttpRequest& request)
{
    HttpResult result;
    CURL* curl = curl_easy_init();
    if (!curl)
        return result;
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendTo);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, appendTo);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &result.headers);
    if (!request.range.empty())
        curl_easy_setopt(curl, CURLOPT_RANGE, request.range.c_str());
    if (request.resumeFrom > 0)
        curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(request.resumeFrom));
    if (request.post) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps only this pointer, so `request` must outlive the transfer; the explicit
        // size lets the body hold zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
    }
    if (!request.caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, request.caFile.c_str());
    result.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    result.error = error;
    curl_easy_cleanup(curl);
    return result;
}

} // namespace kite::test
