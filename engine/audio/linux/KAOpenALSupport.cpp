/*
 * Decodes whole sound files into one byte vector of PCM and reports the OpenAL format and sample
 * rate that go with it, ready for a buffer upload. The file name's extension picks one of two
 * loaders. Each empties the vector first, opens its own decoder, turns away more than two
 * channels, then appends block after block until a read brings nothing. The wave loader can keep
 * 8-bit samples, while the other one yields 16-bit samples whatever the file holds.
 */
#include "audio/linux/KAOpenALSupport.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>

#include <AL/alc.h>

#include "audio/linux/AudioDecoder.h"

namespace KiteAudio {

namespace {

// Frames per read while decoding a whole file; the data grows as the reads return frames.
constexpr int64_t kReadFrames = 4096;

bool readAll16(AudioDecoder& decoder, std::vector<unsigned char>& data)
{
    // A frame is one 2-byte sample per channel, so stereo takes 4 bytes and a full read of 4096
    // frames appends 16384.
    const size_t bytesPerFrame = 2 * static_cast<size_t>(decoder.channels());
    std::vector<int16_t> block(static_cast<size_t>(kReadFrames) * decoder.channels());
    for (;;) {
        const int64_t got = decoder.read(block.data(), kReadFrames);
        // A count of zero or below ends the loop. Blocks appended before it stay, so the result is
        // false only when nothing was decoded at all.
        if (got <= 0)
            break;
        const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
        data.insert(data.end(), bytes, bytes + static_cast<size_t>(got) * bytesPerFrame);
    }
    return !data.empty();
}

bool readAllRaw(AudioDecoder& decoder, std::vector<unsigned char>& data)
{
    std::vector<unsigned char> block(static_cast<size_t>(kReadFrames) * decoder.channels());
    for (;;) {
        // This read counts bytes, not frames, so its result is used directly as the length to
        // append.
        const int64_t got = decoder.readRaw(block.data(), static_cast<int64_t>(block.size()));
        if (got <= 0)
            break;
        data.insert(data.end(), block.begin(), block.begin() + got);
    }
    return !data.empty();
}

} // namespace

bool KAStereoAtMost(const AudioDecoder& decoder, const std::string& path)
{
    if (decoder.channels() <= 2)
        return true;
    std::printf("SimpleAudioEngine: %s: Unsupported Format, channel count is greater than stereo\n", path.c_str());
    return false;
}

bool CDloadWaveAudioData(const std::string& path, std::vector<unsigned char>& data, ALenum& format, ALsizei& rate)
{
    data.clear();
    AudioDecoder decoder;
    if (!decoder.open(path))
        return false;
    const int bits = decoder.waveBits();
    if (!KAStereoAtMost(decoder, path) || bits == 0)
        return false;
    const bool ok = bits == 16 ? readAll16(decoder, data) : readAllRaw(decoder, data);
    if (!ok)
        return false;
    // The four format values are consecutive: 16 bits adds 1 and stereo adds 2, so 16-bit stereo
    // gives 0x1100 + 2 + 1 = 0x1103.
    format = KA_FORMAT_MONO8 + (decoder.channels() == 2 ? 2 : 0) + (bits == 16 ? 1 : 0);
    rate = decoder.sampleRate();
    return true;
}

bool CDloadCafAudioData(const std::string& path, std::vector<unsigned char>& data, ALenum& format, ALsizei& rate)
{
    data.clear();
    AudioDecoder decoder;
    if (!decoder.open(path) || !KAStereoAtMost(decoder, path))
        return false;
    if (!readAll16(decoder, data))
        return false;
    format = decoder.channels() == 2 ? KA_FORMAT_STEREO16 : KA_FORMAT_MONO16;
    rate = decoder.sampleRate();
    return true;
}

bool KAGetOpenALAudioData(const std::string& path, std::vector<unsigned char>& data, ALenum& format, ALsizei& rate)
{
    // The directory part is cut off first, so that a dot in a folder name is not taken for an
    // extension: "a.b/click" has none and goes to the wave loader.
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (dot == std::string::npos || extension == "wav")
        return CDloadWaveAudioData(path, data, format, rate);
    return CDloadCafAudioData(path, data, format, rate);
}

void alcMacOSXMixerOutputRateProc(ALdouble value)
{
    using MixerRateProc = ALvoid(AL_APIENTRY*)(ALdouble);
    // The lookup runs once, at the first call, and its result is kept, a null one included.
    static MixerRateProc proc = reinterpret_cast<MixerRateProc>(
        reinterpret_cast<void*>(alcGetProcAddress(nullptr, "alcMacOSXMixerOutputRate")));
    if (proc)
        proc(value);
}

} // namespace KiteAudio
