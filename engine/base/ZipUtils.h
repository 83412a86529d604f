#pragma once

#include <cstddef>

namespace kite {

// Unpacks zlib, gzip and KTZ buffers in memory. Every output buffer comes from malloc/realloc
// and belongs to the caller, who frees it with free. No buffer stays allocated after a failure.
class ZipUtils
{
public:
    // First output buffer of inflateMemory.
    static constexpr long kDefaultInflateBufferSize = 256 * 1024;
    // Default ceiling on any inflated output, so hostile streams cannot exhaust memory.
    static constexpr std::size_t kDefaultMaxInflatedSize = 256u * 1024u * 1024u;

    // Inflates a zlib or gzip stream (the header decides) into a buffer that starts at
    // outLengthHint bytes (the default size when not positive) and doubles when full. Returns a
    // zlib status: 0 (Z_OK) with *out and *outLength set, otherwise *out null and *outLength 0.
    // Output beyond getMaxInflatedSize() fails with Z_MEM_ERROR; a truncated stream with
    // Z_BUF_ERROR.
    static int inflateMemoryWithHint(const unsigned char* in, long inLength, unsigned char** out, long* outLength,
                                     long outLengthHint);
    // As above; returns the inflated length, or 0 with *out null on any failure.
    static long inflateMemoryWithHint(const unsigned char* in, long inLength, unsigned char** out, long outLengthHint);
    static long inflateMemory(const unsigned char* in, long inLength, unsigned char** out);
    // As inflateMemory, with a ceiling of its own for callers that expect small content (the global
    // one still applies): longer output fails.
    static long inflateMemoryWithLimit(const unsigned char* in, long inLength, unsigned char** out,
                                       std::size_t maxOutLength);
    // As above with zlib's result: Z_OK (*outLength the inflated length), Z_MEM_ERROR when the
    // output would pass the ceiling, another error for a broken stream (*out null on any failure).
    static int inflateMemoryWithLimit(const unsigned char* in, long inLength, unsigned char** out, long* outLength,
                                      std::size_t maxOutLength);

    static bool isGZipBuffer(const unsigned char* buffer, long len);
    static bool isKTZBuffer(const unsigned char* buffer, long len);

    // Unpacks a "KTZ!" or "KTZp" buffer. A "KTZp" buffer is descrambled in place first.
    // Returns the uncompressed length, or -1 with *out null when the header is not accepted,
    // the length exceeds getMaxInflatedSize(), or the stream does not inflate to exactly it.
    static int inflateKTZBuffer(unsigned char* buffer, long len, unsigned char** out);

    // Ceiling on inflated output for every helper here; at least 1 byte. Safe from any thread.
    static void setMaxInflatedSize(std::size_t bytes);
    static std::size_t getMaxInflatedSize();

    // Sets the 128-bit key of "KTZp" buffers (all zero unless set). The key stream is derived
    // once, at the first "KTZp" buffer; after that the key can no longer change and this
    // answers false.
    static bool setKTZpKey(unsigned int part0, unsigned int part1, unsigned int part2, unsigned int part3);

private:
    static void buildKeyStream();
    static void descrambleKTZp(unsigned char* buffer, long len);

    static unsigned int _encryptedPvrKeyParts[4];
    static unsigned int _encryptionKey[1024];
    static bool _encryptionKeyIsValid;
};

} // namespace kite
