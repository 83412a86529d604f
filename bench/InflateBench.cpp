/*
 * Measures zlib decompression in memory, once with the output size unknown and once with it given.
 * Both benchmarks share one compressed stream, built on first use from a fixed seed, so they
 * differ only in how the output buffer is sized. Each checks the length and frees the buffer in
 * every iteration.
 */
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstdlib>
#include <vector>

#include "base/ZipUtils.h"

namespace {

constexpr size_t kPlainSize = 10u * 1024u * 1024u;

// 10 MB of word-like text compressed once with zlib's compress.
const std::vector<unsigned char>& compressedStream()
{
    static const std::vector<unsigned char> stream = [] {
        std::vector<unsigned char> plain;
        plain.reserve(kPlainSize);
        unsigned int seed = 2024;
        const char* words[] = {"sprite ", "node ", "texture ", "action ", "label ", "scene\n", "0123 ", "batch "};
        while (plain.size() < kPlainSize) {
            // Unsigned arithmetic wraps by definition, so the text is the same on every run. The
            // word is chosen from bits 16 to 18, as the lowest bits of such a generator repeat
            // after a few steps.
            seed = seed * 1103515245u + 12345u;
            // The size test inside the loop cuts the last word short, so the text has exactly
            // 10,485,760 bytes, the length both benchmarks check for.
            for (const char* c = words[(seed >> 16) % 8]; *c && plain.size() < kPlainSize; ++c)
                plain.push_back(static_cast<unsigned char>(*c));
        }
        // Goes in as the capacity and comes back as the length used; the resize drops the rest.
        uLongf size = compressBound(plain.size());
        std::vector<unsigned char> out(size);
        if (compress(out.data(), &size, plain.data(), plain.size()) != Z_OK)
            std::abort();
        out.resize(size);
        return out;
    }();
    return stream;
}

// Output bytes per second; the buffer starts at the default size and doubles.
void BM_InflateMemory10MB(benchmark::State& state)
{
    const auto& stream = compressedStream();
    for (auto _ : state) {
        unsigned char* out = nullptr;
        const long length = kite::ZipUtils::inflateMemory(stream.data(), static_cast<long>(stream.size()), &out);
        if (length != static_cast<long>(kPlainSize))
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out);
        // The output buffer belongs to the caller, so without this each iteration would leave 10
        // MB behind.
        std::free(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPlainSize));
}
BENCHMARK(BM_InflateMemory10MB)->Unit(benchmark::kMillisecond);

// The same with the exact size as hint: no reallocation.
void BM_InflateMemory10MBExactHint(benchmark::State& state)
{
    const auto& stream = compressedStream();
    for (auto _ : state) {
        unsigned char* out = nullptr;
        const long length = kite::ZipUtils::inflateMemoryWithHint(stream.data(), static_cast<long>(stream.size()), &out,
                                                                  static_cast<long>(kPlainSize));
        if (length != static_cast<long>(kPlainSize))
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPlainSize));
}
BENCHMARK(BM_InflateMemory10MBExactHint)->Unit(benchmark::kMillisecond);

} // namespace
