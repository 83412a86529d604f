/*
 * Exercises inflation of zlib, gzip and KTZ buffers, with the stress on what callers get when it
 * fails: a null output pointer and a length of 0, or -1 for KTZ. Streams are built in memory with
 * zlib or read from fixture files, then passed through small wrappers that gather status, length
 * and bytes and free the output. The output ceiling and the KTZ key are process-wide state, so the
 * fixture restores the first and the key test runs in a child process.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "base/ZipUtils.h"

using namespace kite;

namespace {

using Bytes = std::vector<unsigned char>;

// Builds word-like text that compresses well but is not one repeated run. The fixed seed and the
// wrapping unsigned arithmetic give the same bytes on each run.
Bytes textData(size_t size)
{
    Bytes out;
    out.reserve(size);
    unsigned int seed = 12345;
    while (out.size() < size) {
        seed = seed * 1103515245u + 12345u;
        const char* words[] = {"sprite ", "node ", "texture ", "action ", "label ", "scene\n", "0123 "};
        // Picks the word from the higher bits, because the low bits of such a generator repeat
        // after a short period. The size check cuts the last word, so the result has exactly the
        // requested length.
        for (const char* c = words[(seed >> 16) % 7]; *c && out.size() < size; ++c)
            out.push_back(static_cast<unsigned char>(*c));
    }
    return out;
}

// windowBits 15 gives a zlib header, 31 a gzip header, -15 a raw stream without header.
Bytes deflateWith(const Bytes& data, int windowBits, int level = 6)
{
    z_stream s{};
    EXPECT_EQ(deflateInit2(&s, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // Room for the worst case lets a single deflate call with Z_FINISH reach Z_STREAM_END, with no
    // output loop.
    Bytes out(deflateBound(&s, data.size()) + 32);
    s.next_in = const_cast<unsigned char*>(data.data());
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// A small zlib stream that inflates to `size` zero bytes, made without holding them.
Bytes zeroStream(size_t size)
{
    z_stream s{};
    EXPECT_EQ(deflateInit(&s, 9), Z_OK);
    const Bytes zeros(1 << 20, 0);
    Bytes out;
    unsigned char chunk[1 << 16];
    size_t left = size;
    int flush = Z_NO_FLUSH;
    // Feeds the same 1 MiB block again and again: 64 MiB takes 64 rounds, the last one with
    // Z_FINISH. A size of 0 still runs one round, which writes a complete empty stream.
    do {
        const size_t n = std::min(left, zeros.size());
        left -= n;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        s.next_in = const_cast<unsigned char*>(zeros.data());
        s.avail_in = static_cast<uInt>(n);
        // A full chunk means that deflate may hold more output, so it is called again until it
        // leaves room to spare. Moving on earlier would replace input that is not yet consumed.
        do {
            s.next_out = chunk;
            s.avail_out = sizeof chunk;
            deflate(&s, flush);
            out.insert(out.end(), chunk, chunk + (sizeof chunk - s.avail_out));
        } while (s.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&s);
    return out;
}

Bytes readFixture(const std::string& name)
{
    std::ifstream in(std::string(KITE_TEST_FIXTURES) + "/ktz/" + name, std::ios::binary);
    // A missing file marks the test as failed but does not stop it; the caller then gets an empty
    // buffer.
    EXPECT_TRUE(in.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Inflated
{
    int status = 0;
    bool hasBuffer = false;
    long length = 0;
    Bytes bytes;
};

// Runs the variant that reports a zlib status and takes a first guess at the output size. The
// result is copied, so that the malloc'ed buffer can be freed here and the tests need no cleanup.
Inflated inflateFull(const Bytes& in, long hint = ZipUtils::kDefaultInflateBufferSize)
{
    unsigned char* out = reinterpret_cast<unsigned char*>(1); // must be overwritten
    // Starts at a value no test expects, so a call that leaves the length unset shows up.
    long length = -1;
    Inflated r;
    r.status = ZipUtils::inflateMemoryWithHint(in.data(), static_cast<long>(in.size()), &out, &length, hint);
    r.hasBuffer = out != nullptr;
    r.length = length;
    if (out)
        r.bytes.assign(out, out + length);
    std::free(out);
    return r;
}

// This variant returns just a length, so status keeps its initial 0 and says nothing. Failure
// shows as length 0 without a buffer.
Inflated inflateShort(const Bytes& in)
{
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    Inflated r;
    r.length = ZipUtils::inflateMemory(in.data(), static_cast<long>(in.size()), &out);
    r.hasBuffer = out != nullptr;
    if (out)
        r.bytes.assign(out, out + r.length);
    std::free(out);
    return r;
}

// Puts the output ceiling back after each test that changes it.
class ZipUtilsTest : public testing::Test
{
protected:
    // The ceiling is a process-wide setting. TearDown also runs after a failed ASSERT, so a
    // lowered ceiling does not leak into the next test.
    void TearDown() override { ZipUtils::setMaxInflatedSize(ZipUtils::kDefaultMaxInflatedSize); }
};

} // namespace

TEST_F(ZipUtilsTest, ZlibAndGzipStreamsInflateAlike)
{
    const Bytes data = textData(300000);
    const Bytes zlibStream = deflateWith(data, 15);
    const Bytes gzipStream = deflateWith(data, 31);
    ASSERT_FALSE(ZipUtils::isGZipBuffer(zlibStream.data(), static_cast<long>(zlibStream.size())));
    ASSERT_TRUE(ZipUtils::isGZipBuffer(gzipStream.data(), static_cast<long>(gzipStream.size())));

    // The caller does not say which format it passes; the same call has to recognise both headers.
    for (const Bytes* stream : {&zlibStream, &gzipStream}) {
        Inflated r = inflateShort(*stream);
        ASSERT_EQ(r.length, static_cast<long>(data.size()));
        EXPECT_TRUE(r.bytes == data);
    }

    // A raw stream carries no header, so neither form is recognised.
    Inflated raw = inflateFull(deflateWith(data, -15));
    EXPECT_EQ(raw.status, Z_DATA_ERROR);
    EXPECT_FALSE(raw.hasBuffer);
}

TEST_F(ZipUtilsTest, OutputGrowsFromAnyHint)
{
    const Bytes million = textData(1000000);
    const Bytes stream = deflateWith(million, 15);

    Inflated r = inflateShort(stream);
    ASSERT_EQ(r.length, 1000000);
    EXPECT_TRUE(r.bytes == million);

    // Tiny, missing, exact and oversized hints all give the same bytes.
    for (long hint : {1L, 0L, -5L, 999999L, 1000000L, 64L * 1024 * 1024}) {
        // The hint may affect how the buffer grows but not the result. With 999999 the output is
        // one byte short at first and has to grow for the last byte.
        Inflated h = inflateFull(stream, hint);
        EXPECT_EQ(h.status, Z_OK) << hint;
        EXPECT_EQ(h.length, 1000000) << hint;
        EXPECT_TRUE(h.bytes == million) << hint;
    }

    // An empty payload is a valid stream with nothing in it.
    Inflated empty = inflateFull(deflateWith(Bytes(), 31));
    EXPECT_EQ(empty.status, Z_OK);
    // The buffer, not the length, tells an empty payload from a failure: both have length 0, but a
    // failure has no buffer.
    EXPECT_TRUE(empty.hasBuffer);
    EXPECT_EQ(empty.length, 0);
}

TEST_F(ZipUtilsTest, TruncatedStreamFailsCleanly)
{
    const Bytes data = textData(600000);
    for (int windowBits : {15, 31}) {
        const Bytes stream = deflateWith(data, windowBits);
        // The cuts fall in different places. Dropping 4 bytes removes the whole Adler-32 of a zlib
        // stream, or the length field of a gzip trailer, so all the compressed data is there and
        // just the end check is missing.
        for (size_t keep : {size_t{0}, size_t{1}, size_t{2}, stream.size() / 2, stream.size() - 4, stream.size() - 1}) {
            const Bytes cut(stream.begin(), stream.begin() + static_cast<long>(keep));
            Inflated r = inflateFull(cut);
            // Input that runs out is reported apart from damaged input, which gives Z_DATA_ERROR.
            EXPECT_EQ(r.status, Z_BUF_ERROR) << windowBits << " keep " << keep;
            EXPECT_FALSE(r.hasBuffer);
            EXPECT_EQ(r.length, 0);

            Inflated s = inflateShort(cut);
            EXPECT_EQ(s.length, 0);
            EXPECT_FALSE(s.hasBuffer);
        }
    }
}

TEST_F(ZipUtilsTest, CorruptStreamsFail)
{
    const Bytes data = textData(5000);
    const Bytes zlibStream = deflateWith(data, 15);
    const Bytes gzipStream = deflateWith(data, 31);

    Bytes badHeader = zlibStream;
    badHeader[0] = 0x79; // not a deflate method
    Bytes badAdler = zlibStream;
    // A zlib stream ends with its Adler-32, so the data still inflates and the checksum alone is
    // wrong.
    badAdler.back() ^= 0x01;
    Bytes badCrc = gzipStream;
    // The gzip trailer is 8 bytes, the CRC-32 and then the length. Six from the end is the third
    // byte of the CRC.
    badCrc[badCrc.size() - 6] ^= 0x01;
    Bytes garbage(100, 0xAB);

    // A stream that needs a preset dictionary cannot be inflated here.
    Bytes withDictionary;
    {
        z_stream s{};
        ASSERT_EQ(deflateInit(&s, 6), Z_OK);
        const unsigned char dict[] = "sprite node texture";
        // zlib takes the dictionary after the init call and before the first deflate; for a zlib
        // stream this marks the header as needing it.
        ASSERT_EQ(deflateSetDictionary(&s, dict, sizeof dict), Z_OK);
        withDictionary.resize(deflateBound(&s, data.size()) + 16);
        s.next_in = const_cast<unsigned char*>(data.data());
        s.avail_in = static_cast<uInt>(data.size());
        s.next_out = withDictionary.data();
        s.avail_out = static_cast<uInt>(withDictionary.size());
        ASSERT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
        withDictionary.resize(s.total_out);
        deflateEnd(&s);
    }

    for (const Bytes* bad : {&badHeader, &badAdler, &badCrc, &garbage, &withDictionary}) {
        Inflated r = inflateFull(*bad);
        // zlib itself answers a missing dictionary with Z_NEED_DICT, which callers are to see as
        // Z_DATA_ERROR like the other bad streams.
        EXPECT_EQ(r.status, Z_DATA_ERROR);
        EXPECT_FALSE(r.hasBuffer);
        EXPECT_EQ(inflateShort(*bad).length, 0);
    }

    unsigned char* out = nullptr;
    long length = 0;
    // A negative input length is refused as a bad argument, before it could be taken for a huge
    // unsigned size.
    EXPECT_EQ(ZipUtils::inflateMemoryWithHint(zlibStream.data(), -1, &out, &length, 16), Z_STREAM_ERROR);
    EXPECT_EQ(out, nullptr);
}

TEST_F(ZipUtilsTest, ZipBombStopsAtTheCeiling)
{
    // Holds just as long as each test that changes the ceiling puts it back.
    EXPECT_EQ(ZipUtils::getMaxInflatedSize(), 256u * 1024 * 1024);

    // 64 MiB of zeros in about 64 KiB.
    const Bytes bomb = zeroStream(64u << 20);
    ASSERT_LT(bomb.size(), 100000u);

    // A sixteenth of what the stream holds, so inflation has to stop part of the way through.
    ZipUtils::setMaxInflatedSize(4u << 20);
    Inflated r = inflateFull(bomb);
    // Z_MEM_ERROR sets the ceiling apart from damaged data, as the stream itself is valid.
    EXPECT_EQ(r.status, Z_MEM_ERROR);
    EXPECT_FALSE(r.hasBuffer);
    EXPECT_EQ(r.length, 0);
    EXPECT_EQ(inflateShort(bomb).length, 0);

    // A hint above the ceiling does not get allocated either.
    EXPECT_EQ(inflateFull(bomb, 1L << 40).status, Z_MEM_ERROR);

    // Under the default ceiling the same stream is legitimate.
    ZipUtils::setMaxInflatedSize(ZipUtils::kDefaultMaxInflatedSize);
    Inflated whole = inflateShort(bomb);
    EXPECT_EQ(whole.length, 64L << 20);
    // Checking the bytes as well as the length shows that the whole output was written.
    EXPECT_EQ(std::count(whole.bytes.begin(), whole.bytes.end(), 0), 64L << 20);
}

TEST_F(ZipUtilsTest, CeilingIsExact)
{
    const Bytes data = textData(1000000);
    for (int windowBits : {15, 31}) {
        const Bytes stream = deflateWith(data, windowBits);
        // The small hint reaches the ceiling by growing, the large one starts at the full size.
        // Both must accept 1000000 bytes under a ceiling of 1000000 and refuse them under 999999.
        for (long hint : {1000L, 1000000L}) {
            ZipUtils::setMaxInflatedSize(1000000);
            Inflated fits = inflateFull(stream, hint);
            EXPECT_EQ(fits.status, Z_OK) << windowBits << " " << hint;
            EXPECT_TRUE(fits.bytes == data);

            ZipUtils::setMaxInflatedSize(999999);
            Inflated over = inflateFull(stream, hint);
            EXPECT_EQ(over.status, Z_MEM_ERROR) << windowBits << " " << hint;
            EXPECT_FALSE(over.hasBuffer);
        }
    }

    // Zero does not mean unlimited; the ceiling is raised to the smallest value, 1.
    ZipUtils::setMaxInflatedSize(0);
    EXPECT_EQ(ZipUtils::getMaxInflatedSize(), 1u);
}

TEST_F(ZipUtilsTest, BufferKinds)
{
    struct Case
    {
        // A std::string carries its own length, so the zero bytes that pad the headers are kept.
        // Four characters and 12 zeros make the 16 bytes that a KTZ buffer needs at least.
        std::string bytes;
        bool gzip;
        bool ktz;
    };
    const Case cases[] = {
        {"", false, false},
        {"\x1F", false, false},
        {"\x1F\x8B", true, false},
        {"\x1F\x8C", false, false},
        {std::string("KTZ!") + std::string(12, '\0'), false, true},
        {std::string("KTZp") + std::string(12, '\0'), false, true},
        {std::string("KTZ!") + std::string(11, '\0'), false, false}, // 15 bytes
        {std::string("KTZx") + std::string(12, '\0'), false, false},
        {std::string("ktz!") + std::string(12, '\0'), false, false},
    };
    for (const Case& c : cases) {
        const auto* p = reinterpret_cast<const unsigned char*>(c.bytes.data());
        // The exact length is passed, so a lone first magic byte must not count as gzip.
        const long n = static_cast<long>(c.bytes.size());
        EXPECT_EQ(ZipUtils::isGZipBuffer(p, n), c.gzip) << c.bytes;
        EXPECT_EQ(ZipUtils::isKTZBuffer(p, n), c.ktz) << c.bytes;
    }
}

TEST_F(ZipUtilsTest, KTZFixtures)
{
    const Bytes text = readFixture("text.payload");
    ASSERT_EQ(text.size(), 6600u);
    // Rebuilds the payload of scrambled.ktz by formula instead of from a file. Adding i >> 8
    // shifts each block of 256 bytes by one: index 0 gives 0, index 256 gives 1, so misplaced
    // blocks are noticed.
    Bytes pattern(140001);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<unsigned char>((i * 31 + (i >> 8)) & 0xFF);

    struct Case
    {
        const char* file;
        const Bytes* expected; // null: the buffer is refused
    };
    const Case cases[] = {
        {"plain-v0.ktz", &text},
        {"plain-v2.ktz", &text},
        {"plain-v3.ktz", nullptr},
        {"plain-type1.ktz", nullptr},
        {"length-too-large.ktz", nullptr}, // the stream ends before the header's
                                           // length
        {"length-too-small.ktz", nullptr},
        {"length-huge.ktz", nullptr},
        {"truncated.ktz", nullptr},
        {"scrambled.ktz", &pattern}, // long enough for the key stream to wrap
        {"scrambled-v1.ktz", nullptr},
        {"scrambled-key.ktz", nullptr}, // made with another key than the default
    };
    for (const Case& c : cases) {
        // Read afresh for each case, because inflating a scrambled buffer rewrites it in place.
        Bytes buffer = readFixture(c.file);
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        const int length = ZipUtils::inflateKTZBuffer(buffer.data(), static_cast<long>(buffer.size()), &out);
        if (c.expected) {
            ASSERT_EQ(length, static_cast<int>(c.expected->size())) << c.file;
            ASSERT_NE(out, nullptr);
            EXPECT_TRUE(Bytes(out, out + length) == *c.expected) << c.file;
        } else {
            // KTZ failures return -1 where the plain inflate calls return 0. The output pointer
            // started as 1, so null shows that the call cleared it.
            EXPECT_EQ(length, -1) << c.file;
            EXPECT_EQ(out, nullptr) << c.file;
        }
        std::free(out);
    }
}

TEST_F(ZipUtilsTest, KTZLengthFollowsTheCeiling)
{
    Bytes buffer = readFixture("plain-v0.ktz");
    unsigned char* out = nullptr;
    // The payload is 6600 bytes, so this ceiling is one too low and the next one just fits. The
    // buffer can be used twice because this fixture is not scrambled.
    ZipUtils::setMaxInflatedSize(6599);
    EXPECT_EQ(ZipUtils::inflateKTZBuffer(buffer.data(), static_cast<long>(buffer.size()), &out), -1);
    EXPECT_EQ(out, nullptr);
    ZipUtils::setMaxInflatedSize(6600);
    EXPECT_EQ(ZipUtils::inflateKTZBuffer(buffer.data(), static_cast<long>(buffer.size()), &out), 6600);
    std::free(out);

    // Too short to hold a header at all.
    out = nullptr;
    // The header takes 16 bytes.
    EXPECT_EQ(ZipUtils::inflateKTZBuffer(buffer.data(), 15, &out), -1);
    EXPECT_EQ(out, nullptr);
}

TEST_F(ZipUtilsTest, ScrambledHeaderOnlyIsDescrambledBeforeItsLengthIsRead)
{
    Bytes buffer = readFixture("scrambled-16.ktz");
    const Bytes descrambled = readFixture("scrambled-16.descrambled");
    ASSERT_EQ(buffer.size(), 16u);
    // If the two files were equal, the last check would pass without any descrambling.
    ASSERT_NE(buffer, descrambled);

    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    // The length word reads 0x01020304 once descrambled, and no stream follows.
    EXPECT_EQ(ZipUtils::inflateKTZBuffer(buffer.data(), 16, &out), -1);
    EXPECT_EQ(out, nullptr);
    // The caller's buffer stays descrambled even though the call failed, so the same bytes cannot
    // be passed in again as a scrambled buffer.
    EXPECT_EQ(buffer, descrambled);
}

TEST(ZipUtilsDeathTest, KeySetBeforeFirstUseIsUsedByEveryThread)
{
    // A fresh process, so that no scrambled buffer has fixed the key yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Runs in the child process and reports through its exit code: 2 the key was refused, 3 a
    // thread failed, 4 a late key change was accepted, 5 a buffer made with another key still
    // opened.
    auto run = [] {
        if (!ZipUtils::setKTZpKey(0x0BADF00D, 0x12345678, 0x9ABCDEF0, 0xCAFEBABE))
            std::_Exit(2);
        const Bytes text = readFixture("text.payload");
        const Bytes keyed = readFixture("scrambled-key.ktz");
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        // The threads may all meet the first use of the key together, so deriving the key stream
        // has to cope with concurrent callers.
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&] {
                // Each thread needs its own copy, since descrambling writes into the buffer.
                Bytes copy = keyed;
                unsigned char* out = nullptr;
                const int length = ZipUtils::inflateKTZBuffer(copy.data(), static_cast<long>(copy.size()), &out);
                if (length != static_cast<int>(text.size()) || !out || !std::equal(text.begin(), text.end(), out))
                    ++failures;
                std::free(out);
            });
        }
        for (auto& th : threads)
            th.join();
        if (failures != 0)
            std::_Exit(3);
        // Once derived, the key stream stays: the default-key fixture no longer opens.
        if (ZipUtils::setKTZpKey(0, 0, 0, 0))
            std::_Exit(4);
        Bytes zeroKeyed = readFixture("scrambled.ktz");
        unsigned char* out = nullptr;
        if (ZipUtils::inflateKTZBuffer(zeroKeyed.data(), static_cast<long>(zeroKeyed.size()), &out) != -1)
            std::_Exit(5);
        // Ends the child at once, without running exit handlers or static destructors.
        std::_Exit(0);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}
