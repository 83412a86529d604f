#include "audio/linux/AudioDecoder.h"

#include "audio/linux/AacReader.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include <sndfile.h>

namespace KiteAudio {

namespace {

const char kOpenSignature[] = "bool KiteAudio::AudioDecoder::open(const std::string &)";

uint32_t littleEndian32(const unsigned char* b)
{
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}

// Walks the chunks of a RIFF/WAVE file up to its data chunk. True when one was found, with the
// byte count it claims and the bytes the file holds after its header.
bool findWaveData(std::FILE* file, uint64_t* claimed, uint64_t* available)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return false;
    const long end = std::ftell(file);
    if (end < 0 || std::fseek(file, 0, SEEK_SET) != 0)
        return false;
    const uint64_t fileSize = static_cast<uint64_t>(end);
    unsigned char header[12];
    if (std::fread(header, 1, sizeof header, file) != sizeof header || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0)
        return false;
    uint64_t at = sizeof header;
    while (at + 8 <= fileSize) {
        unsigned char chunk[8];
        if (std::fseek(file, static_cast<long>(at), SEEK_SET) != 0 || std::fread(chunk, 1, 8, file) != 8)
            return false;
        const uint64_t size = littleEndian32(chunk + 4);
        at += 8;
        if (std::memcmp(chunk, "data", 4) == 0) {
            *claimed = size;
            *available = fileSize - at;
            return true;
        }
        at += size + (size & 1); // chunks are padded to even sizes
    }
    return false;
}

// More than a day of sound at the file's rate is no sound a game plays: a damaged or hostile header.
constexpr int64_t kMaxSeconds = 24 * 60 * 60;

// The frames the reads return, up to `limit` + 1.
int64_t countFrames(SNDFILE* file, int channels, int64_t limit)
{
    std::vector<int16_t> block(4096 * static_cast<size_t>(channels));
    int64_t frames = 0;
    while (frames <= limit) {
        const sf_count_t got = sf_readf_short(file, block.data(), 4096);
        if (got <= 0)
            break;
        frames += got;
    }
    return frames;
}

} // namespace

AudioDecoder::AudioDecoder() = default;

AudioDecoder::~AudioDecoder()
{
    close();
}

bool AudioDecoder::open(const std::string& path)
{
    close();
    std::FILE* raw = std::fopen(path.c_str(), "rb");
    if (!raw) {
        std::printf("%s: cannot open %s\n", kOpenSignature, path.c_str());
        return false;
    }
    unsigned char head[16] = {};
    const size_t headSize = std::fread(head, 1, sizeof head, raw);
    uint64_t claimed = 0;
    uint64_t available = 0;
    const bool wave = findWaveData(raw, &claimed, &available);
    std::fclose(raw);
    // A header that promises more than the file holds is a damaged or hostile file: refuse it
    // rather than guess which of the two to believe.
    if (wave && claimed > available) {
        std::printf("%s: %s: the data chunk claims %llu bytes, the file holds %llu\n", kOpenSignature, path.c_str(),
                    static_cast<unsigned long long>(claimed), static_cast<unsigned long long>(available));
        return false;
    }

    // AAC is told by its bytes: libsndfile reads neither ADTS nor MP4, and would take an AAC file
    // named .mp3 for MPEG audio.
    std::string aacFailure;
    if (AacReader::looksLikeAac(head, headSize)) {
        std::unique_ptr<AacReader> aac(new AacReader());
        if (aac->open(path, kMaxSeconds, &aacFailure)) {
            _channels = aac->channels();
            _sampleRate = aac->sampleRate();
            _frames = aac->frames();
            _waveBits = 0;
            _aac = std::move(aac);
            return true;
        }
    }
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file && !aacFailure.empty()) {
        std::printf("%s: %s: %s\n", kOpenSignature, path.c_str(), aacFailure.c_str());
        return false;
    }
    if (!file) {
        std::printf("%s: %s: %s\n", kOpenSignature, path.c_str(), sf_strerror(nullptr));
        return false;
    }
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 0) {
        std::printf("%s: %s: no sound in the file\n", kOpenSignature, path.c_str());
        sf_close(file);
        return false;
    }
    const int64_t limit = static_cast<int64_t>(info.samplerate) * kMaxSeconds;
    if (info.frames == SF_COUNT_MAX) {
        // No length known (an Ogg without its last page): count what the reads return, then
        // start over from the beginning.
        const int64_t counted = countFrames(file, info.channels, limit);
        sf_close(file);
        const int format = info.format;
        std::memset(&info, 0, sizeof info);
        file = sf_open(path.c_str(), SFM_READ, &info);
        if (!file || info.format != format) {
            std::printf("%s: %s: cannot read the file again\n", kOpenSignature, path.c_str());
            if (file)
                sf_close(file);
            return false;
        }
        info.frames = counted;
        if (counted == 0) {
            std::printf("%s: %s: no sound in the file (is it cut short?)\n", kOpenSignature, path.c_str());
            sf_close(file);
            return false;
        }
    }
    if (info.frames > limit) {
        std::printf("%s: %s: %lld frames at %d Hz is more than a day of sound\n", kOpenSignature, path.c_str(),
                    static_cast<long long>(info.frames), info.samplerate);
        sf_close(file);
        return false;
    }
    _file = file;
    _channels = info.channels;
    _sampleRate = info.samplerate;
    _frames = info.frames;
    _waveBits = 0;
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    const bool bigEndian = (info.format & SF_FORMAT_ENDMASK) == SF_ENDIAN_BIG;
    if ((major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX) && !bigEndian) {
        if (subtype == SF_FORMAT_PCM_U8)
            _waveBits = 8;
        else if (subtype == SF_FORMAT_PCM_16)
            _waveBits = 16;
    }
    return true;
}

void AudioDecoder::close()
{
    if (_file)
        sf_close(static_cast<SNDFILE*>(_file));
    _file = nullptr;
    _aac.reset();
    _channels = 0;
    _sampleRate = 0;
    _frames = 0;
    _waveBits = 0;
}

int64_t AudioDecoder::read(int16_t* out, int64_t frames)
{
    if (_aac)
        return _aac->read(out, frames);
    if (!_file || frames <= 0)
        return 0;
    const sf_count_t got = sf_readf_short(static_cast<SNDFILE*>(_file), out, frames);
    return got > 0 ? got : 0;
}

int64_t AudioDecoder::readRaw(void* out, int64_t bytes)
{
    if (!_file || bytes <= 0)
        return 0;
    const sf_count_t got = sf_read_raw(static_cast<SNDFILE*>(_file), out, bytes);
    return got > 0 ? got : 0;
}

bool AudioDecoder::seek(int64_t frame)
{
    if (_aac)
        return _aac->seek(frame);
    if (!_file || frame < 0)
        return false;
    return sf_seek(static_cast<SNDFILE*>(_file), frame, SEEK_SET) == frame;
}

} // namespace KiteAudio
