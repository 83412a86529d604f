#pragma once

#include <cstdint>
#include <string>

namespace KiteAudio {

// AAC sound (ADTS streams and MP4/M4A files) decoded through libavformat and libavcodec into
// interleaved 16-bit PCM at the stream's own rate. The decoder's fallback for what libsndfile
// cannot read. One thread at a time.
class AacReader
{
public:
    // Whether the first bytes of a file are an ADTS frame header or an MP4 file type box.
    static bool looksLikeAac(const unsigned char* bytes, size_t size);

    AacReader();
    ~AacReader();
    AacReader(const AacReader&) = delete;
    AacReader& operator=(const AacReader&) = delete;

    // False, with the reason in *why, when the file holds no AAC sound that decodes. Sizes past
    // maxSeconds of sound are refused.
    bool open(const std::string& path, int64_t maxSeconds, std::string* why);

    int channels() const { return _channels; }
    int sampleRate() const { return _sampleRate; }
    int64_t frames() const { return _frames; }

    int64_t read(int16_t* out, int64_t frames);
    bool seek(int64_t frame);

private:
    struct State;
    bool rewind();
    // Decodes the next packet's sound into the pending buffer; false at the end or on an error.
    bool decodeMore();
    int64_t countFrames(int64_t limit);

    State* _state = nullptr;
    std::string _path;
    int _channels = 0;
    int _sampleRate = 0;
    int64_t _frames = 0;
    int64_t _position = 0;
};

} // namespace KiteAudio
