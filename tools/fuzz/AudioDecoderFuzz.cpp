// Sound files: the decoder (any format libsndfile reads, with our WAV header check) read to the
// end and sought, and the sound engine's wave loader on the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <unistd.h>

#include "FuzzSupport.h"
#include "audio/linux/AudioDecoder.h"
#include "audio/linux/KAOpenALSupport.h"

namespace {

// Enough to cover every code path without letting a tiny, highly compressed input decode for long.
constexpr int64_t kMaxFrames = 1 << 18;

void decode(const std::string& path)
{
    KiteAudio::AudioDecoder decoder;
    if (!decoder.open(path))
        return;
    std::vector<int16_t> block(4096 * static_cast<size_t>(decoder.channels()));
    int64_t total = 0;
    while (total < kMaxFrames) {
        const int64_t got = decoder.read(block.data(), 4096);
        if (got <= 0)
            break;
        total += got;
    }
    if (decoder.seek(total / 2))
        decoder.read(block.data(), 4096);
    if (decoder.waveBits() == 8) {
        decoder.seek(0);
        decoder.readRaw(block.data(), static_cast<int64_t>(block.size()) / 2 * 2);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The decoders take file names: hand them the bytes as an in-memory file.
    const int fd = kite::fuzz::writeMemoryFile("kite-audio-fuzz", data, size);
    if (fd < 0)
        return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    decode(path);
    std::vector<unsigned char> pcm;
    ALenum format = 0;
    ALsizei rate = 0;
    KiteAudio::CDloadWaveAudioData(path, pcm, format, rate);
    close(fd);
    return 0;
}
