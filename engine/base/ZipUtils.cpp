/*
 * Inflates zlib, gzip and KTZ data held in memory into malloc buffers, under a process-wide output
 * ceiling. The hint and limit functions choose a starting size and a ceiling, then meet in
 * inflateCapped, which grows its buffer as zlib produces output. KTZ buffers state their length in
 * the header instead and are unpacked by one uncompress call. A KTZp body is first XORed in place
 * with a key stream derived once from the key parts, so setKTZpKey has to run before the first
 * such buffer.
 */
#include "base/ZipUtils.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace kite {

unsigned int ZipUtils::_encryptedPvrKeyParts[4] = {0, 0, 0, 0};
// Filled once by buildKeyStream and afterwards read without the mutex; std::call_once makes the
// finished table visible to each reader.
unsigned int ZipUtils::_encryptionKey[1024] = {};
bool ZipUtils::_encryptionKeyIsValid = false;

namespace {

constexpr int kWindowBitsAutoHeader = 15 + 32; // zlib or gzip header, detected by zlib
// As read here: magic at 0, compression type at 4, version at 6, uncompressed length at 12, and
// the zlib stream from 16.
constexpr long kKTZHeaderSize = 16;
constexpr int kMaxKTZVersion = 2;
constexpr int kKeyStreamWords = 1024;
constexpr long kDenseWords = 512;  // scrambled words at the start of the body
constexpr long kSparseStride = 64; // after those, only every 64th word is scrambled

// Relaxed access is enough because no other data is published through this value.
std::atomic<std::size_t> s_maxInflatedSize{ZipUtils::kDefaultMaxInflatedSize};

// Guards the key parts against a setter racing the one-time derivation of the key stream.
std::mutex s_keyMutex;
std::once_flag s_keyStreamOnce;

unsigned int readBE16(const unsigned char* p)
{
    return (static_cast<unsigned int>(p[0]) << 8) | p[1];
}

// Each byte is widened before shifting, since a promoted int would overflow for a top byte of 0x80
// or more. Reading by bytes also needs no alignment.
std::uint32_t readBE32(const unsigned char* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

// Corrected block TEA (XXTEA) encryption of n words in place with a 128-bit key.
void xxteaEncrypt(std::uint32_t* v, int n, const std::uint32_t key[4])
{
    constexpr std::uint32_t kDelta = 0x9E3779B9u;
    // n must not be 0. For the 1024-word key stream this gives 6 + 0 = 6 rounds.
    int rounds = 6 + 52 / n;
    std::uint32_t sum = 0;
    std::uint32_t z = v[n - 1];
    do {
        sum += kDelta;
        const std::uint32_t e = (sum >> 2) & 3u;
        // The order matters: z is the word just rewritten, and the last word wraps round to v[0],
        // which this round has already changed.
        for (int p = 0; p < n; ++p) {
            const std::uint32_t y = v[(p + 1) % n];
            const std::uint32_t mx =
                (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
            v[p] += mx;
            z = v[p];
        }
    } while (--rounds);
}

std::size_t effectiveLimit()
{
    // Lengths are reported as long, so the ceiling may not pass what that type holds.
    return std::min<std::size_t>(s_maxInflatedSize.load(std::memory_order_relaxed), LONG_MAX);
}

} // namespace

void ZipUtils::setMaxInflatedSize(std::size_t bytes)
{
    // A ceiling of 0 becomes 1, so the first allocation never asks for zero bytes.
    s_maxInflatedSize.store(std::max<std::size_t>(bytes, 1), std::memory_order_relaxed);
}

std::size_t ZipUtils::getMaxInflatedSize()
{
    return s_maxInflatedSize.load(std::memory_order_relaxed);
}

namespace {

// Both callers pass a limit of at least 1. The outputs are cleared before the input is checked, so
// later failures leave them null and 0.
int inflateCapped(const unsigned char* in, long inLength, unsigned char** out, long* outLength, long outLengthHint,
                  std::size_t limit)
{
    if (!out || !outLength)
        return Z_STREAM_ERROR;
    *out = nullptr;
    *outLength = 0;
    // A null input is accepted with length 0 and then ends as a truncated stream.
    if (inLength < 0 || (!in && inLength > 0))
        return Z_STREAM_ERROR;

    std::size_t capacity = outLengthHint > 0 ? static_cast<std::size_t>(outLengthHint)
                                             : static_cast<std::size_t>(ZipUtils::kDefaultInflateBufferSize);
    // A large hint cannot allocate past the ceiling.
    capacity = std::min(capacity, limit);
    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(capacity));
    if (!buffer)
        return Z_MEM_ERROR;

    z_stream stream{};
    // Set only once: zlib advances the pointer itself and the slices are contiguous.
    stream.next_in = in;
    stream.avail_in = 0;
    std::size_t inputLeft = static_cast<std::size_t>(inLength);
    int err = inflateInit2(&stream, kWindowBitsAutoHeader);
    if (err != Z_OK) {
        std::free(buffer);
        return err;
    }

    std::size_t produced = 0;
    for (;;) {
        // zlib counts in 32 bits: feed long inputs in slices.
        if (stream.avail_in == 0 && inputLeft > 0) {
            const std::size_t slice = std::min<std::size_t>(inputLeft, UINT_MAX);
            stream.avail_in = static_cast<uInt>(slice);
            inputLeft -= slice;
        }

        // At the ceiling, offer one spare byte: the stream may still end without using it.
        unsigned char spare = 0;
        bool atLimit = false;
        if (produced == capacity) {
            if (capacity < limit) {
                // Comparing with half the limit avoids overflow in the doubling and lands exactly
                // on the ceiling. With a limit of 150, a capacity of 100 exceeds 75 and grows to
                // 150, not 200.
                const std::size_t grown = capacity > limit / 2 ? limit : capacity * 2;
                unsigned char* bigger = static_cast<unsigned char*>(std::realloc(buffer, grown));
                // A failed realloc leaves the old block allocated; it is freed after the loop.
                if (!bigger) {
                    err = Z_MEM_ERROR;
                    break;
                }
                buffer = bigger;
                capacity = grown;
            } else {
                atLimit = true;
            }
        }
        if (atLimit) {
            stream.next_out = &spare;
            stream.avail_out = 1;
        } else {
            stream.next_out = buffer + produced;
            stream.avail_out = static_cast<uInt>(std::min<std::size_t>(capacity - produced, UINT_MAX));
        }

        const uInt outBefore = stream.avail_out;
        err = inflate(&stream, Z_NO_FLUSH);
        const std::size_t got = outBefore - stream.avail_out;
        // With a limit of 1000, a stream of exactly 1000 bytes can finish here with nothing
        // written to the spare byte, while a 1001st byte lands in it and fails the call.
        if (atLimit && got > 0) {
            err = Z_MEM_ERROR;
            break;
        }
        produced += got;

        // Input after the end of the stream is ignored, so only the first of several joined gzip
        // members is unpacked.
        if (err == Z_STREAM_END) {
            err = Z_OK;
            break;
        }
        // No dictionary is ever supplied, so such a stream cannot continue.
        if (err == Z_NEED_DICT) {
            err = Z_DATA_ERROR;
            break;
        }
        // Z_BUF_ERROR only means that no progress was possible; the next pass may bring more room
        // or input.
        if (err != Z_OK && err != Z_BUF_ERROR)
            break;
        // Output room left but no input to fill it: the stream was cut short.
        if (stream.avail_out > 0 && stream.avail_in == 0 && inputLeft == 0) {
            err = Z_BUF_ERROR;
            break;
        }
    }
    inflateEnd(&stream);

    if (err != Z_OK) {
        std::free(buffer);
        return err;
    }
    *out = buffer;
    *outLength = static_cast<long>(produced);
    return Z_OK;
}

} // namespace

int ZipUtils::inflateMemoryWithHint(const unsigned char* in, long inLength, unsigned char** out, long* outLength,
                                    long outLengthHint)
{
    return inflateCapped(in, inLength, out, outLength, outLengthHint, effectiveLimit());
}

int ZipUtils::inflateMemoryWithLimit(const unsigned char* in, long inLength, unsigned char** out, long* outLength,
                                     std::size_t maxOutLength)
{
    const std::size_t limit = std::max<std::size_t>(std::min(maxOutLength, effectiveLimit()), 1);
    return inflateCapped(in, inLength, out, outLength, kDefaultInflateBufferSize, limit);
}

long ZipUtils::inflateMemoryWithLimit(const unsigned char* in, long inLength, unsigned char** out,
                                      std::size_t maxOutLength)
{
    long outLength = 0;
    if (inflateMemoryWithLimit(in, inLength, out, &outLength, maxOutLength) != Z_OK) {
        if (out) {
            std::free(*out);
            *out = nullptr;
        }
        return 0;
    }
    // A valid empty stream also gives 0, but with *out set, so callers tell it from failure by
    // *out and still have to free it.
    return outLength;
}

long ZipUtils::inflateMemoryWithHint(const unsigned char* in, long inLength, unsigned char** out, long outLengthHint)
{
    long outLength = 0;
    const int err = inflateMemoryWithHint(in, inLength, out, &outLength, outLengthHint);
    if (err != Z_OK) {
        if (out) {
            std::free(*out);
            *out = nullptr;
        }
        return 0;
    }
    return outLength;
}

long ZipUtils::inflateMemory(const unsigned char* in, long inLength, unsigned char** out)
{
    return inflateMemoryWithHint(in, inLength, out, kDefaultInflateBufferSize);
}

bool ZipUtils::isGZipBuffer(const unsigned char* buffer, long len)
{
    return buffer && len >= 2 && buffer[0] == 0x1F && buffer[1] == 0x8B;
}

bool ZipUtils::isKTZBuffer(const unsigned char* buffer, long len)
{
    // The length is tested first, which also keeps the header reads in inflateKTZBuffer within
    // bounds.
    return buffer && len >= kKTZHeaderSize &&
           (std::memcmp(buffer, "KTZ!", 4) == 0 || std::memcmp(buffer, "KTZp", 4) == 0);
}

int ZipUtils::inflateKTZBuffer(unsigned char* buffer, long len, unsigned char** out)
{
    if (!out)
        return -1;
    *out = nullptr;
    if (!isKTZBuffer(buffer, len))
        return -1;

    // These fields lie before offset 12, where scrambling starts, so they are readable in both
    // forms.
    const unsigned int compressionType = readBE16(buffer + 4);
    const unsigned int version = readBE16(buffer + 6);
    if (std::memcmp(buffer, "KTZ!", 4) == 0) {
        if (version > kMaxKTZVersion || compressionType != 0)
            return -1;
    } else {
        if (version != 0 || compressionType != 0)
            return -1;
        // This changes the caller's buffer but not its magic. XOR undoes itself, so passing the
        // same buffer again would scramble it once more.
        descrambleKTZp(buffer, len);
    }

    // Must follow the descrambling, because the length is the first scrambled word.
    const std::uint32_t length = readBE32(buffer + 12);
    // The result is returned as int, hence the second bound; checking before malloc keeps a false
    // header from forcing a huge allocation.
    if (length > std::min<std::size_t>(effectiveLimit(), INT_MAX))
        return -1;

    // malloc(0) may return null, which would look like a failure for a length of 0.
    unsigned char* data = static_cast<unsigned char*>(std::malloc(std::max<std::size_t>(length, 1)));
    if (!data)
        return -1;
    uLongf inflated = length;
    const int err = uncompress(data, &inflated, buffer + kKTZHeaderSize, static_cast<uLong>(len - kKTZHeaderSize));
    // A stream shorter than the header says would hand back bytes that were never written.
    if (err != Z_OK || inflated != length) {
        std::free(data);
        return -1;
    }
    *out = data;
    return static_cast<int>(length);
}

bool ZipUtils::setKTZpKey(unsigned int part0, unsigned int part1, unsigned int part2, unsigned int part3)
{
    // Shares the mutex with buildKeyStream, so the derivation sees either all four new parts or
    // none of them.
    std::lock_guard<std::mutex> lock(s_keyMutex);
    if (_encryptionKeyIsValid)
        return false;
    _encryptedPvrKeyParts[0] = part0;
    _encryptedPvrKeyParts[1] = part1;
    _encryptedPvrKeyParts[2] = part2;
    _encryptedPvrKeyParts[3] = part3;
    return true;
}

void ZipUtils::buildKeyStream()
{
    std::lock_guard<std::mutex> lock(s_keyMutex);
    const std::uint32_t key[4] = {_encryptedPvrKeyParts[0], _encryptedPvrKeyParts[1], _encryptedPvrKeyParts[2],
                                  _encryptedPvrKeyParts[3]};
    // Encrypting all-zero words makes the stream depend on the key alone.
    std::uint32_t stream[kKeyStreamWords] = {};
    xxteaEncrypt(stream, kKeyStreamWords, key);
    for (int i = 0; i < kKeyStreamWords; ++i)
        _encryptionKey[i] = stream[i];
    _encryptionKeyIsValid = true;
}

void ZipUtils::descrambleKTZp(unsigned char* buffer, long len)
{
    std::call_once(s_keyStreamOnce, buildKeyStream);

    // The body from offset 12 is a run of little-endian words; a tail shorter than a word stays.
    unsigned char* body = buffer + 12;
    // isKTZBuffer has ensured at least 16 bytes, so there is at least one word.
    const long words = (len - 12) / 4;
    int keyIndex = 0;
    auto scramble = [&](long word) {
        unsigned char* p = body + word * 4;
        // Assembled byte by byte, so the result does not depend on the host's byte order.
        std::uint32_t v = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                          (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
        v ^= _encryptionKey[keyIndex];
        // Advances per scrambled word, not per position: word 512 uses entry 512, but word 576
        // uses entry 513.
        keyIndex = (keyIndex + 1) % kKeyStreamWords;
        p[0] = static_cast<unsigned char>(v);
        p[1] = static_cast<unsigned char>(v >> 8);
        p[2] = static_cast<unsigned char>(v >> 16);
        p[3] = static_cast<unsigned char>(v >> 24);
    };

    long word = 0;
    for (; word < words && word < kDenseWords; ++word)
        scramble(word);
    // Carries on from word 512. A body of 600 words has words 0 to 511 scrambled, then 512 and
    // 576, 514 in all.
    for (; word < words; word += kSparseStride)
        scramble(word);
}

} // namespace kite
