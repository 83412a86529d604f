#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace KiteAudio {

class AacReader;

// Reads one sound file (WAV, OGG Vorbis, FLAC, MP3 and whatever else libsndfile reads; AAC in ADTS
// or MP4, told by its bytes, through AacReader) as interleaved 16-bit signed PCM at the file's own rate. Header frame
// counts are estimates: a truncated or lying file yields fewer frames, so callers size their data by what read returns.
// A WAV file whose data chunk claims more bytes than the file holds is refused. One thread at a time.
class AudioDecoder
{
public:
    AudioDecoder();
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // Opens the file; false, with a printed line naming the reason, when it cannot be decoded.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return _file != nullptr || _aac != nullptr; }

    int channels() const { return _channels; }
    int sampleRate() const { return _sampleRate; }
    // The frame count the header gives.
    int64_t frames() const { return _frames; }
    // Sample storage of the file: 8 for 8-bit unsigned WAV data, 16 for 16-bit WAV data, 0 for
    // anything else (compressed, floating point, other widths, other containers).
    int waveBits() const { return _waveBits; }

    // Up to `frames` frames into out (frames x channels samples); the frames read, 0 at the end
    // or on an error.
    int64_t read(int16_t* out, int64_t frames);
    // Up to `bytes` bytes of the file's own sample data (8-bit WAV data as stored); the bytes read.
    int64_t readRaw(void* out, int64_t bytes);
    // Moves to the frame; false when the file cannot seek there.
    bool seek(int64_t frame);

private:
    void* _file = nullptr;
    std::unique_ptr<AacReader> _aac;
    int _channels = 0;
    int _sampleRate = 0;
    int64_t _frames = 0;
    int _waveBits = 0;
};

} // namespace KiteAudio
