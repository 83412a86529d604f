#include "audio/linux/AacReader.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace KiteAudio {

// Beyond this many channels no game sound lies; a header that says so is damaged.
constexpr int kMaxChannels = 8;

struct AacReader::State
{
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    bool drained = false;
    std::vector<int16_t> pending; // decoded samples not yet read
    size_t pendingAt = 0;

    ~State()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&resampler);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

bool AacReader::looksLikeAac(const unsigned char* bytes, size_t size)
{
    // ADTS: twelve sync bits, then the MPEG version bit, and layer 00 (MP3 frames have a layer).
    if (size >= 7 && bytes[0] == 0xFF && (bytes[1] & 0xF6) == 0xF0)
        return true;
    return size >= 12 && std::memcmp(bytes + 4, "ftyp", 4) == 0;
}

AacReader::AacReader() = default;

AacReader::~AacReader()
{
    delete _state;
}

bool AacReader::rewind()
{
    // libav's warnings (a length estimated from the bit rate, a damaged frame skipped) are no news
    // to a game; its errors still print.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
    delete _state;
    _state = new State();
    State& s = *_state;
    // The "file:" prefix keeps a name with a colon, or one that looks like a URL, a local file.
    const std::string url = "file:" + _path;
    if (avformat_open_input(&s.format, url.c_str(), nullptr, nullptr) < 0)
        return false;
    if (avformat_find_stream_info(s.format, nullptr) < 0)
        return false;
    s.stream = av_find_best_stream(s.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (s.stream < 0)
        return false;
    const AVCodecParameters* params = s.format->streams[s.stream]->codecpar;
    if (params->codec_id != AV_CODEC_ID_AAC)
        return false;
    const AVCodec* decoder = avcodec_find_decoder(params->codec_id);
    if (!decoder)
        return false;
    s.codec = avcodec_alloc_context3(decoder);
    if (!s.codec || avcodec_parameters_to_context(s.codec, params) < 0 || avcodec_open2(s.codec, decoder, nullptr) < 0)
        return false;
    const int channels = s.codec->ch_layout.nb_channels;
    if (channels < 1 || channels > kMaxChannels || s.codec->sample_rate < 1)
        return false;
    if (swr_alloc_set_opts2(&s.resampler, &s.codec->ch_layout, AV_SAMPLE_FMT_S16, s.codec->sample_rate,
                            &s.codec->ch_layout, s.codec->sample_fmt, s.codec->sample_rate, 0, nullptr) < 0 ||
        swr_init(s.resampler) < 0)
        return false;
    s.packet = av_packet_alloc();
    s.frame = av_frame_alloc();
    if (!s.packet || !s.frame)
        return false;
    _channels = channels;
    _sampleRate = s.codec->sample_rate;
    _position = 0;
    return true;
}

bool AacReader::decodeMore()
{
    State& s = *_state;
    for (;;) {
        const int got = avcodec_receive_frame(s.codec, s.frame);
        if (got == 0) {
            // The sample format and layout are fixed at open; a stream that changes them midway
            // is damaged.
            if (s.frame->ch_layout.nb_channels != _channels || s.frame->sample_rate != _sampleRate ||
                s.frame->format != s.codec->sample_fmt) {
                av_frame_unref(s.frame);
                return false;
            }
            const int count = s.frame->nb_samples;
            s.pending.resize(static_cast<size_t>(count) * _channels);
            s.pendingAt = 0;
            uint8_t* out[1] = {reinterpret_cast<uint8_t*>(s.pending.data())};
            const int converted =
                swr_convert(s.resampler, out, count, const_cast<const uint8_t**>(s.frame->extended_data), count);
            av_frame_unref(s.frame);
            if (converted < 0)
                return false;
            s.pending.resize(static_cast<size_t>(converted) * _channels);
            if (converted > 0)
                return true;
            continue;
        }
        if (got == AVERROR_EOF)
            return false;
        if (got != AVERROR(EAGAIN))
            return false;
        if (s.drained)
            return false;
        // Feed the next packet of our stream; at the end, drain the decoder.
        for (;;) {
            const int read = av_read_frame(s.format, s.packet);
            if (read < 0) {
                s.drained = true;
                avcodec_send_packet(s.codec, nullptr);
                break;
            }
            if (s.packet->stream_index != s.stream) {
                av_packet_unref(s.packet);
                continue;
            }
            const int sent = avcodec_send_packet(s.codec, s.packet);
            av_packet_unref(s.packet);
            // A damaged packet is skipped, as a player skips a damaged frame.
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA)
                return false;
            break;
        }
    }
}

int64_t AacReader::countFrames(int64_t limit)
{
    int64_t frames = 0;
    while (frames <= limit && decodeMore())
        frames += static_cast<int64_t>(_state->pending.size()) / _channels;
    return frames;
}

bool AacReader::open(const std::string& path, int64_t maxSeconds, std::string* why)
{
    _path = path;
    if (!rewind()) {
        *why = "no AAC sound that decodes";
        return false;
    }
    const int64_t limit = static_cast<int64_t>(_sampleRate) * maxSeconds;
    const AVFormatContext* format = _state->format;
    // An MP4 index gives the exact length; a raw ADTS stream only an estimate from its bit rate,
    // so its frames are counted by decoding them once.
    if (format->duration != AV_NOPTS_VALUE && format->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
        _frames = av_rescale(format->duration, _sampleRate, AV_TIME_BASE);
        if (_frames > limit) {
            *why = "more than a day of sound";
            return false;
        }
    } else {
        _frames = countFrames(limit);
        if (_frames > limit) {
            *why = "more than a day of sound";
            return false;
        }
        if (!rewind()) {
            *why = "cannot read the file again";
            return false;
        }
    }
    if (_frames <= 0) {
        *why = "no sound in the file";
        return false;
    }
    return true;
}

int64_t AacReader::read(int16_t* out, int64_t frames)
{
    if (!_state || frames <= 0)
        return 0;
    State& s = *_state;
    // The container's length leaves out the encoder's padding after the last sound.
    frames = std::min(frames, _frames - _position);
    int64_t done = 0;
    while (done < frames) {
        if (s.pendingAt >= s.pending.size() && !decodeMore())
            break;
        const int64_t available = static_cast<int64_t>(s.pending.size() - s.pendingAt) / _channels;
        const int64_t take = std::min(available, frames - done);
        std::memcpy(out + done * _channels, s.pending.data() + s.pendingAt,
                    static_cast<size_t>(take * _channels) * sizeof(int16_t));
        s.pendingAt += static_cast<size_t>(take * _channels);
        done += take;
    }
    _position += done;
    return done;
}

bool AacReader::seek(int64_t frame)
{
    if (!_state || frame < 0 || frame > _frames)
        return false;
    // AAC frames depend on the one before: start over and decode up to the frame, which is exact
    // and cheap for the short sounds that seek.
    if (frame < _position && !rewind())
        return false;
    std::vector<int16_t> skip(4096 * static_cast<size_t>(_channels));
    while (_position < frame) {
        const int64_t got = read(skip.data(), std::min<int64_t>(4096, frame - _position));
        if (got <= 0)
            return false;
    }
    return true;
}

} // namespace KiteAudio
