#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "audio/linux/AudioDecoder.h"

// Opens path and decodes it to its end once per iteration; reports the 16-bit stereo PCM bytes out.
inline void decodeWholeFile(benchmark::State& state, const std::string& path)
{
    std::vector<int16_t> block(2 * 4096);
    int64_t bytes = 0;
    for (auto _ : state) {
        KiteAudio::AudioDecoder decoder;
        if (!decoder.open(path)) {
            state.SkipWithError("cannot decode");
            return;
        }
        int64_t got;
        while ((got = decoder.read(block.data(), 4096)) > 0)
            bytes += got * 4;
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(bytes);
    state.SetLabel("PCM bytes out");
}
