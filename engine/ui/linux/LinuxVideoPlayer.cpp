#include "ui/linux/LinuxVideoPlayer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <AL/al.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "audio/linux/OpenALContext.h"
#include "platform/FileUtils.h"

namespace kite::experimental::ui {

namespace {

// Pictures decoded ahead: a bound on memory, and enough to hide a slow frame.
constexpr size_t kQueuedFrames = 4;
// Sound is played at one format whatever the file's, so OpenAL mixes it without asking.
constexpr int kSoundRate = 44100;
constexpr int kSoundChannels = 2;
// Sound decoded ahead of the device, in frames; the decoder runs on while there is less.
constexpr size_t kSoundAhead = kSoundRate / 2;
constexpr int kSoundBuffers = 4;
constexpr size_t kSoundBufferFrames = kSoundRate / 20;

double monotonicSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

struct LinuxVideoPlayer::Shared
{
    struct Picture
    {
        double pts = 0;
        VideoFrame frame;
    };

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Picture> pictures;
    std::deque<int16_t> sound; // interleaved stereo samples
    bool hasSound = false;
    bool soundEnded = false;
    bool failed = false;
    bool ended = false;
    double frameDuration = 0.1;
    double seekTarget = -1; // a seek the thread has still to make
    std::atomic<bool> quit{false};
    std::thread thread;

    // The decoding thread's body.
    void run(const std::string& path, double from, bool wantSound);
};

struct LinuxVideoPlayer::Sound
{
    ALuint source = 0;
    ALuint buffers[kSoundBuffers] = {};
    std::vector<ALuint> free;
    int64_t playedFrames = 0;   // frames of the buffers OpenAL has finished
    std::deque<int64_t> queued; // frames of each buffer in the source's queue
    double start = 0;           // position of the first sound frame
    bool ended = false;         // the last sound has played: the monotonic clock takes over

    Sound()
    {
        alGenSources(1, &source);
        alGenBuffers(kSoundBuffers, buffers);
        free.assign(buffers, buffers + kSoundBuffers);
    }
    ~Sound()
    {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        alDeleteSources(1, &source);
        alDeleteBuffers(kSoundBuffers, buffers);
    }
    double position() const
    {
        ALint offset = 0;
        alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
        return start + static_cast<double>(playedFrames + offset) / kSoundRate;
    }
};

namespace {

// Lets a blocking open or read of a URL end when the player goes.
int interrupted(void* opaque)
{
    return static_cast<std::atomic<bool>*>(opaque)->load() ? 1 : 0;
}

struct Decoder
{
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int videoStream = -1;
    int audioStream = -1;

    ~Decoder()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&resampler);
        sws_freeContext(scaler);
        avcodec_free_context(&audio);
        avcodec_free_context(&video);
        avformat_close_input(&format);
    }
};

AVCodecContext* openCodec(AVFormatContext* format, int stream)
{
    const AVCodecParameters* params = format->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(params->codec_id);
    if (!codec)
        return nullptr;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context)
        return nullptr;
    if (avcodec_parameters_to_context(context, params) < 0 || avcodec_open2(context, codec, nullptr) < 0)
        avcodec_free_context(&context);
    return context;
}

double seconds(const AVFrame* frame, const AVStream* stream)
{
    int64_t ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE)
        ts = frame->pts;
    if (ts == AV_NOPTS_VALUE)
        return 0;
    if (stream->start_time != AV_NOPTS_VALUE)
        ts -= stream->start_time;
    // One rounding only, so that a picture at 0.3 s is due at a clock reading 0.3.
    return static_cast<double>(ts * stream->time_base.num) / stream->time_base.den;
}

} // namespace

void LinuxVideoPlayer::Shared::run(const std::string& path, double from, bool wantSound)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
    auto fail = [this] {
        std::lock_guard<std::mutex> lock(mutex);
        failed = true;
    };
    Decoder d;
    d.format = avformat_alloc_context();
    if (!d.format)
        return fail();
    d.format->interrupt_callback.callback = interrupted;
    d.format->interrupt_callback.opaque = &quit;
    if (avformat_open_input(&d.format, path.c_str(), nullptr, nullptr) < 0)
        return fail(); // the context is freed on failure
    if (avformat_find_stream_info(d.format, nullptr) < 0)
        return fail();
    d.videoStream = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (d.videoStream < 0 || !(d.video = openCodec(d.format, d.videoStream)))
        return fail();
    const int width = d.video->width;
    const int height = d.video->height;
    if (width < 1 || height < 1 || width > kMaxWidth || height > kMaxHeight)
        return fail();
    const AVStream* videoStream = d.format->streams[d.videoStream];
    const AVRational rate = av_guess_frame_rate(d.format, const_cast<AVStream*>(videoStream), nullptr);
    if (wantSound) {
        d.audioStream = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, d.videoStream, nullptr, 0);
        if (d.audioStream >= 0 && (d.audio = openCodec(d.format, d.audioStream))) {
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            if (d.audio->ch_layout.nb_channels < 1 ||
                swr_alloc_set_opts2(&d.resampler, &stereo, AV_SAMPLE_FMT_S16, kSoundRate, &d.audio->ch_layout,
                                    d.audio->sample_fmt, d.audio->sample_rate, 0, nullptr) < 0 ||
                swr_init(d.resampler) < 0) {
                swr_free(&d.resampler);
                avcodec_free_context(&d.audio);
            }
        }
        if (!d.audio)
            d.audioStream = -1;
    }
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (!d.packet || !d.frame)
        return fail();
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (rate.num > 0 && rate.den > 0)
            frameDuration = av_q2d(av_inv_q(rate));
        hasSound = d.audio != nullptr;
        if (from > 0 && seekTarget < 0)
            seekTarget = from;
    }

    double skipBefore = -1; // after a seek, pictures and sound before the target are dropped
    // True when a seek was made.
    auto takeSeek = [&] {
        double target;
        {
            std::lock_guard<std::mutex> lock(mutex);
            target = seekTarget;
            seekTarget = -1;
        }
        if (target < 0)
            return false;
        const int64_t ts = static_cast<int64_t>(target * AV_TIME_BASE);
        avformat_seek_file(d.format, -1, INT64_MIN, ts, ts, 0);
        avcodec_flush_buffers(d.video);
        if (d.audio)
            avcodec_flush_buffers(d.audio);
        skipBefore = target;
        std::lock_guard<std::mutex> lock(mutex);
        ended = false;
        soundEnded = false;
        return true;
    };

    auto pushPicture = [&](AVFrame* picture) {
        const double pts = seconds(picture, videoStream);
        if (skipBefore >= 0 && pts + frameDuration <= skipBefore)
            return;
        if (picture->width != width || picture->height != height)
            return; // a stream that changes size midway is not followed
        // The scaler is made for the pictures' own format, which a damaged stream may leave unknown
        // until its first picture, or give as one the scaler cannot read (it would abort).
        const AVPixelFormat format = static_cast<AVPixelFormat>(picture->format);
        if (format == AV_PIX_FMT_NONE || !sws_isSupportedInput(format))
            return;
        d.scaler = sws_getCachedContext(d.scaler, width, height, format, width, height, AV_PIX_FMT_RGBA, SWS_BILINEAR,
                                        nullptr, nullptr, nullptr);
        if (!d.scaler)
            return;
        Picture out;
        out.pts = pts;
        out.frame.width = width;
        out.frame.height = height;
        out.frame.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        uint8_t* planes[4] = {out.frame.rgba.data(), nullptr, nullptr, nullptr};
        int strides[4] = {width * 4, 0, 0, 0};
        sws_scale(d.scaler, picture->data, picture->linesize, 0, height, planes, strides);
        std::unique_lock<std::mutex> lock(mutex);
        // Waits for room, unless the sound runs low: then the oldest picture, late anyway, goes.
        wake.wait(lock, [&] {
            return quit || seekTarget >= 0 || pictures.size() < kQueuedFrames ||
                   (hasSound && !soundEnded && sound.size() < kSoundAhead * kSoundChannels);
        });
        if (quit || seekTarget >= 0)
            return;
        if (pictures.size() >= kQueuedFrames)
            pictures.pop_front();
        pictures.push_back(std::move(out));
    };

    auto pushSound = [&](AVFrame* samples) {
        const double pts = seconds(samples, d.format->streams[d.audioStream]);
        const int room = swr_get_out_samples(d.resampler, samples->nb_samples);
        if (room <= 0)
            return;
        std::vector<int16_t> out(static_cast<size_t>(room) * kSoundChannels);
        uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out.data())};
        const int got = swr_convert(d.resampler, planes, room, const_cast<const uint8_t**>(samples->extended_data),
                                    samples->nb_samples);
        if (got <= 0)
            return;
        size_t first = 0;
        if (skipBefore >= 0 && pts < skipBefore)
            first = std::min(static_cast<size_t>((skipBefore - pts) * kSoundRate), static_cast<size_t>(got));
        std::lock_guard<std::mutex> lock(mutex);
        if (quit || seekTarget >= 0)
            return;
        sound.insert(sound.end(), out.begin() + static_cast<std::ptrdiff_t>(first * kSoundChannels),
                     out.begin() + static_cast<std::ptrdiff_t>(got) * kSoundChannels);
    };

    // Sends one packet (null: the end) to its decoder and hands on what comes out.
    auto decode = [&](AVCodecContext* codec, const AVPacket* packet, bool isVideo) {
        if (avcodec_send_packet(codec, packet) < 0 && packet)
            return; // a damaged packet is skipped
        while (!quit && avcodec_receive_frame(codec, d.frame) == 0) {
            if (isVideo)
                pushPicture(d.frame);
            else
                pushSound(d.frame);
            av_frame_unref(d.frame);
        }
    };

    bool atEnd = false;
    while (!quit) {
        if (takeSeek())
            atEnd = false;
        if (atEnd) {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [&] { return quit || seekTarget >= 0; });
            atEnd = false;
            continue;
        }
        const int read = av_read_frame(d.format, d.packet);
        if (read < 0) {
            decode(d.video, nullptr, true);
            if (d.audio)
                decode(d.audio, nullptr, false);
            std::lock_guard<std::mutex> lock(mutex);
            if (seekTarget < 0) {
                ended = true;
                soundEnded = true;
            }
            atEnd = true;
            continue;
        }
        if (d.packet->stream_index == d.videoStream)
            decode(d.video, d.packet, true);
        else if (d.packet->stream_index == d.audioStream)
            decode(d.audio, d.packet, false);
        av_packet_unref(d.packet);
    }
}

void LinuxVideoPlayer::install()
{
    setVideoNativeViewFactory(
        [](VideoNativeView::EventSink sink) { return std::make_unique<LinuxVideoPlayer>(std::move(sink)); });
}

LinuxVideoPlayer::LinuxVideoPlayer(EventSink sink, Clock clock) : _sink(std::move(sink)), _clock(std::move(clock)) {}

LinuxVideoPlayer::~LinuxVideoPlayer()
{
    halt();
}

double LinuxVideoPlayer::now() const
{
    return _clock ? _clock() : monotonicSeconds();
}

void LinuxVideoPlayer::setFrame(int left, int top, int width, int height)
{
    // The engine draws the pictures in the widget's rectangle itself: no native view to move.
    (void)left;
    (void)top;
    (void)width;
    (void)height;
}

void LinuxVideoPlayer::setURL(int source, const std::string& url)
{
    halt();
    _state = State::IDLE;
    _current = VideoFrame();
    _fresh = false;
    if (source == 1) {
        _path = url;
    } else {
        const std::string full = FileUtils::getInstance()->fullPathForFilename(url);
        // "file:" keeps a name that looks like a URL, or holds a colon, a local file.
        _path = full.empty() ? std::string() : "file:" + full;
    }
}

void LinuxVideoPlayer::start(double from)
{
    halt();
    _shared = std::make_shared<Shared>();
    // An injected clock is the tests' time: sound would run on the device's.
    const bool wantSound = !_clock && KiteAudio::OpenALContext::acquire();
    if (wantSound) {
        _sound = std::make_unique<Sound>();
        _sound->start = from;
    }
    std::shared_ptr<Shared> shared = _shared;
    const std::string path = _path;
    _shared->thread = std::thread([shared, path, from, wantSound] { shared->run(path, from, wantSound); });
    _base = now() - from;
    _shownUntil = from;
}

void LinuxVideoPlayer::halt()
{
    if (_shared) {
        {
            std::lock_guard<std::mutex> lock(_shared->mutex);
            _shared->quit = true;
        }
        _shared->wake.notify_all();
        _shared->thread.join();
        _shared.reset();
    }
    if (_sound) {
        _sound.reset();
        KiteAudio::OpenALContext::release();
    }
}

void LinuxVideoPlayer::play()
{
    if (_state == State::PLAYING)
        return;
    if (_state == State::PAUSED) {
        resume();
        return;
    }
    if (_path.empty()) {
        _state = State::STOPPED;
        _events.push_back(2);
        return;
    }
    start(0);
    _state = State::PLAYING;
    _events.push_back(0);
}

void LinuxVideoPlayer::pause()
{
    if (_state != State::PLAYING)
        return;
    _pausedAt = position();
    if (_sound)
        alSourcePause(_sound->source);
    _state = State::PAUSED;
    _events.push_back(1);
}

void LinuxVideoPlayer::resume()
{
    if (_state != State::PAUSED)
        return;
    _base = now() - _pausedAt;
    if (_sound && !_sound->queued.empty())
        alSourcePlay(_sound->source);
    _state = State::PLAYING;
    _events.push_back(0);
}

void LinuxVideoPlayer::stop()
{
    if (_state != State::PLAYING && _state != State::PAUSED)
        return;
    halt();
    _state = State::STOPPED;
    _events.push_back(2);
}

void LinuxVideoPlayer::seekTo(float sec)
{
    if (!_shared || sec < 0)
        return;
    {
        std::lock_guard<std::mutex> lock(_shared->mutex);
        _shared->seekTarget = sec;
        _shared->pictures.clear();
        _shared->sound.clear();
        _shared->ended = false;
    }
    _shared->wake.notify_all();
    if (_sound) {
        alSourceStop(_sound->source);
        alSourcei(_sound->source, AL_BUFFER, 0);
        _sound->free.assign(_sound->buffers, _sound->buffers + kSoundBuffers);
        _sound->queued.clear();
        _sound->playedFrames = 0;
        _sound->start = sec;
        _sound->ended = false;
    }
    _base = now() - sec;
    _pausedAt = sec;
    _shownUntil = sec;
}

bool LinuxVideoPlayer::soundIsTheClock() const
{
    if (!_sound || _sound->ended || !_shared)
        return false;
    std::lock_guard<std::mutex> lock(_shared->mutex);
    return _shared->hasSound;
}

double LinuxVideoPlayer::position() const
{
    if (_state == State::PAUSED)
        return _pausedAt;
    if (soundIsTheClock())
        return _sound->position();
    return now() - _base;
}

// Refills the source's queue from the decoded sound and keeps it playing through a short gap.
void LinuxVideoPlayer::feedSound()
{
    Sound& s = *_sound;
    ALint processed = 0;
    alGetSourcei(s.source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0 && !s.queued.empty()) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(s.source, 1, &buffer);
        s.playedFrames += s.queued.front();
        s.queued.pop_front();
        s.free.push_back(buffer);
    }
    bool soundEnded = false;
    std::vector<int16_t> block;
    while (!s.free.empty()) {
        {
            std::lock_guard<std::mutex> lock(_shared->mutex);
            soundEnded = _shared->soundEnded;
            const size_t frames = std::min(_shared->sound.size() / kSoundChannels, kSoundBufferFrames);
            if (frames == 0 || (frames < kSoundBufferFrames && !soundEnded))
                break;
            block.assign(_shared->sound.begin(),
                         _shared->sound.begin() + static_cast<std::ptrdiff_t>(frames * kSoundChannels));
            _shared->sound.erase(_shared->sound.begin(),
                                 _shared->sound.begin() + static_cast<std::ptrdiff_t>(frames * kSoundChannels));
        }
        _shared->wake.notify_all();
        const ALuint buffer = s.free.back();
        s.free.pop_back();
        alBufferData(buffer, AL_FORMAT_STEREO16, block.data(), static_cast<ALsizei>(block.size() * sizeof(int16_t)),
                     kSoundRate);
        alSourceQueueBuffers(s.source, 1, &buffer);
        s.queued.push_back(static_cast<int64_t>(block.size() / kSoundChannels));
    }
    ALint state = 0;
    alGetSourcei(s.source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING && !s.queued.empty())
        alSourcePlay(s.source);
    if (s.queued.empty() && soundEnded && !s.ended) {
        // The sound is over: the monotonic clock carries on from where it ended.
        _base = now() - s.position();
        s.ended = true;
    }
}

const VideoFrame* LinuxVideoPlayer::update()
{
    if (_state == State::PLAYING && _shared) {
        if (_sound)
            feedSound();
        const double at = position();
        bool failed = false;
        bool finished = false;
        {
            std::lock_guard<std::mutex> lock(_shared->mutex);
            failed = _shared->failed;
            // A picture due within a microsecond is due: clocks that add up frame times round.
            while (!_shared->pictures.empty() && _shared->pictures.front().pts <= at + 1e-6) {
                _shownUntil = _shared->pictures.front().pts + _shared->frameDuration;
                _current = std::move(_shared->pictures.front().frame);
                _shared->pictures.pop_front();
                _fresh = true;
            }
            finished = _shared->ended && _shared->pictures.empty() && (!_sound || _sound->ended || !_shared->hasSound);
        }
        _shared->wake.notify_all();
        if (failed) {
            halt();
            _state = State::STOPPED;
            _events.push_back(2);
        } else if (finished && at + 1e-6 >= _shownUntil) {
            halt();
            _state = State::COMPLETED;
            _events.push_back(3);
        }
    }
    std::vector<int> events;
    events.swap(_events);
    for (int event : events)
        _sink(event);
    if (!_fresh)
        return nullptr;
    _fresh = false;
    return &_current;
}

} // namespace kite::experimental::ui
