/*
 * Measures how fast Image decodes a large PNG held in memory. The picture is computed from a fixed
 * seed, written to a temporary file and read back on first use, before the timed loop starts. Each
 * iteration then decodes the same bytes into a new Image and releases it.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Image.h"

namespace {

constexpr int kSide = 2048;
// The cast comes first so that the product, 16,777,216, is computed in 64 bits.
constexpr int64_t kDecodedBytes = static_cast<int64_t>(kSide) * kSide * 4;

// A 2048 x 2048 RGBA picture with smooth gradients, soft alpha and some noise, so the PNG
// neither shrinks to nothing nor stays raw. Encoded once through Image::saveToFile.
const std::vector<unsigned char>& encodedPng()
{
    static const std::vector<unsigned char> png = [] {
        std::vector<unsigned char> pixels(static_cast<size_t>(kDecodedBytes));
        unsigned int seed = 7;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                seed = seed * 1103515245u + 12345u;
                unsigned char* p = &pixels[(static_cast<size_t>(y) * kSide + x) * 4];
                // Alpha stays between 128 and 255. The colours are multiplied by it because the
                // pixels are handed over as premultiplied: at x = 800, y = 0 alpha is 160 and red
                // is 100 * 160 / 255 = 62.
                const unsigned int alpha = 128 + ((x ^ y) & 127);
                p[0] = static_cast<unsigned char>(((x / 8) & 0xFF) * alpha / 255);
                p[1] = static_cast<unsigned char>(((y / 8) & 0xFF) * alpha / 255);
                p[2] = static_cast<unsigned char>(((seed >> 16) & 0x1F) * alpha / 255);
                p[3] = static_cast<unsigned char>(alpha);
            }
        }
        kite::Image* image = new kite::Image();
        // The process id keeps runs at the same time from sharing a file.
        const std::string path = "/tmp/kite-image-bench-" + std::to_string(::getpid()) + ".png";
        if (!image->initWithRawData(pixels.data(), kDecodedBytes, kSide, kSide, 8, true) ||
            !image->saveToFile(path, false))
            std::abort();
        image->release();
        std::ifstream in(path, std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::remove(path.c_str());
        return bytes;
    }();
    return png;
}

// Decoded (RGBA8888, premultiplied) bytes per second.
void BM_ImageDecodePng2048(benchmark::State& state)
{
    const auto& png = encodedPng();
    for (auto _ : state) {
        kite::Image* image = new kite::Image();
        // The length check also catches a decode that yields another size or pixel format, which
        // would falsify the byte rate.
        if (!image->initWithImageData(png.data(), static_cast<long>(png.size())) ||
            image->getDataLen() != kDecodedBytes)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image->getData());
        image->release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDecodedBytes);
    state.counters["png_bytes"] = static_cast<double>(png.size());
}
BENCHMARK(BM_ImageDecodePng2048)->Unit(benchmark::kMillisecond);

} // namespace
