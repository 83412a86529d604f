/*
 * Checks that inflating under a ceiling passed with the call yields the full data when it fits,
 * and neither buffer nor length when it does not. Each case deflates a run of one repeated letter
 * to a known size and inflates it again.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <vector>

#include "base/ZipUtils.h"

using kite::ZipUtils;

namespace {

std::vector<unsigned char> deflated(size_t length)
{
    std::vector<unsigned char> plain(length, 'k');
    // Worst-case size going in; compress overwrites it with the size used, to which the buffer is
    // then cut.
    uLongf size = compressBound(static_cast<uLong>(length));
    std::vector<unsigned char> packed(size);
    EXPECT_EQ(compress(packed.data(), &size, plain.data(), static_cast<uLong>(length)), Z_OK);
    packed.resize(size);
    return packed;
}

TEST(ZipUtilsLimit, OutputPastTheCallersCeilingFails)
{
    struct Case
    {
        const char* name;
        size_t length;
        size_t limit;
        bool inflates;
    };
    const Case cases[] = {
        {"well under", 1000, 4096, true},
        {"exactly at the ceiling", 4096, 4096, true},
        {"one byte over", 4097, 4096, false},
        {"far over", 1 << 20, 4096, false},
        {"beyond the first buffer", 300 * 1024, 512 * 1024, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> packed = deflated(c.length);
        unsigned char* out = nullptr;
        const long length =
            ZipUtils::inflateMemoryWithLimit(packed.data(), static_cast<long>(packed.size()), &out, c.limit);
        if (c.inflates) {
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(length, static_cast<long>(c.length));
            // The last byte shows that the output was filled to its end.
            EXPECT_EQ(out[c.length - 1], 'k');
        } else {
            EXPECT_EQ(out, nullptr);
            EXPECT_EQ(length, 0);
        }
        std::free(out);
    }
    // A broken stream fails the same way.
    unsigned char* out = nullptr;
    // The first two bytes form a valid zlib header; the third announces the reserved block type 3,
    // so the data itself is what fails.
    const unsigned char junk[] = {0x78, 0x9c, 0xff, 0xff};
    EXPECT_EQ(ZipUtils::inflateMemoryWithLimit(junk, sizeof(junk), &out, 4096), 0);
    EXPECT_EQ(out, nullptr);
}

} // namespace
