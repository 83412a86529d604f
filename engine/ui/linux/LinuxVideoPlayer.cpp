#include "ui/linux/LinuxVideoPlayer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <AL/al.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "audio/linux/OpenALContext.h"
#include "base/Log.h"
#include "platform/FileUtils.h"

namespace kite::experimental::ui {

namespace {

// Pictures decoded ahead: a bound on memory, and enough to hide a slow frame.
constexpr size_t kQueuedFrames = 6;
// Sound is played at one format whatever the file's, so OpenAL mixes it without asking.
constexpr int kSoundRate = 44100;
constexpr int kSoundChannels = 2;
// Decoded sound waiting for the device, in frames: the decoder waits while there is more. Files
// interleave their sound and pictures within well under this.
constexpr size_t kSoundAhead = kSoundRate * 2;
constexpr int kSoundBuffers = 4;
constexpr size_t kSoundBufferFrames = kSoundRate / 20;
// A sound position that has not moved for this long while playing: the device consumes nothing.
constexpr double kSoundStall = 0.2;
// A picture due within a microsecond is due: clocks that add up frame times round.
constexpr double kDue = 1e-6;

double monotonicSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

} // namespace

struct LinuxVideoPlayer::Shared
{
    struct Picture
    {
        double pts = 0;
        std::vector<unsigned char> rgba;
    };

    std::mutex mutex;
    std::condition_variable wake;
    // A ring: nothing is allocated per picture once the buffers exist.
    Picture pictures[kQueuedFrames];
    size_t first = 0;
    size_t count = 0;
    std::vector<std::vector<unsigned char>> spare; // buffers the main thread gave back
    std::vector<int16_t> sound;                    // interleaved stereo; played from soundRead on
    size_t soundRead = 0;
    double soundTime = 0; // position of sound[soundRead]
    std::string failure;  // why the source cannot be played, once known
    bool ended = false;
    int width = 0;
    int height = 0;
    double lastEnd = 0;           // end of the last picture decoded: completion waits for it
    double seekTarget = -1;       // a seek the thread has still to make
    std::atomic<double> clock{0}; // the main thread's position, so the thread skips late pictures
    std::atomic<bool> quit{false};
    std::thread thread;

    Shared() { spare.reserve(kQueuedFrames + 2); }
    size_t soundFrames() const { return (sound.size() - soundRead) / kSoundChannels; }
    void dropSound(size_t frames)
    {
        frames = std::min(frames, soundFrames());
        soundRead += frames * kSoundChannels;
        soundTime += static_cast<double>(frames) / kSoundRate;
    }
    void clearPictures()
    {
        for (; count > 0; --count, first = (first + 1) % kQueuedFrames)
            spare.push_back(std::move(pictures[first].rgba));
    }
    void clearSound()
    {
        sound.clear();
        soundRead = 0;
    }

    // The decoding thread's body.
    void run(const std::string& path, double from, bool wantSound);
};

struct LinuxVideoPlayer::Sound
{
    struct Queued
    {
        double start = 0;
        size_t frames = 0;
    };

    ALuint source = 0;
    ALuint buffers[kSoundBuffers] = {};
    ALuint free[kSoundBuffers] = {};
    int freeCount = kSoundBuffers;
    Queued queued[kSoundBuffers]; // the source's queue, oldest first
    int queuedCount = 0;
    double lastSeen = -1; // the position at the last look, and when it last moved
    double movedAt = -1e9;

    Sound()
    {
        alGenSources(1, &source);
        alGenBuffers(kSoundBuffers, buffers);
        std::copy(buffers, buffers + kSoundBuffers, free);
    }
    ~Sound()
    {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        alDeleteSources(1, &source);
        alDeleteBuffers(kSoundBuffers, buffers);
    }
    bool playing() const
    {
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING && queuedCount > 0;
    }
    // The position of the frame the device plays now.
    double position() const
    {
        ALint offset = 0;
        alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
        size_t left = static_cast<size_t>(std::max(offset, 0));
        for (int i = 0; i < queuedCount; ++i) {
            if (left < queued[i].frames || i + 1 == queuedCount)
                return queued[i].start + static_cast<double>(std::min(left, queued[i].frames)) / kSoundRate;
            left -= queued[i].frames;
        }
        return 0;
    }
    void reset()
    {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        std::copy(buffers, buffers + kSoundBuffers, free);
        freeCount = kSoundBuffers;
        queuedCount = 0;
        lastSeen = -1;
        movedAt = -1e9;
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

// The stream's decoder, opened; null with the reason in why.
AVCodecContext* openCodec(AVFormatContext* format, int stream, std::string* why)
{
    const AVCodecParameters* params = format->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(params->codec_id);
    if (!codec) {
        *why = std::string("libav has no decoder for its ") + avcodec_get_name(params->codec_id) + " stream";
        return nullptr;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context) {
        *why = "out of memory";
        return nullptr;
    }
    int error = avcodec_parameters_to_context(context, params);
    if (error >= 0)
        error = avcodec_open2(context, codec, nullptr);
    if (error < 0) {
        *why = std::string("libav cannot open its ") + codec->name + " decoder (" + avError(error) + ")";
        avcodec_free_context(&context);
    }
    return context;
}

double seconds(int64_t ts, const AVStream* stream)
{
    if (ts == AV_NOPTS_VALUE)
        return 0;
    if (stream->start_time != AV_NOPTS_VALUE)
        ts -= stream->start_time;
    // One rounding only, so that a picture at 0.3 s is due at a clock reading 0.3.
    return static_cast<double>(ts * stream->time_base.num) / stream->time_base.den;
}

// The frame's time, or the given one when it has none (the last picture of some MPEG streams).
double seconds(const AVFrame* frame, const AVStream* stream, double otherwise)
{
    const int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    return ts == AV_NOPTS_VALUE ? otherwise : seconds(ts, stream);
}

} // namespace

void LinuxVideoPlayer::Shared::run(const std::string& path, double from, bool wantSound)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
    auto fail = [this](const std::string& why) {
        std::lock_guard<std::mutex> lock(mutex);
        failure = why;
    };
    Decoder d;
    d.format = avformat_alloc_context();
    if (!d.format)
        return fail("out of memory");
    d.format->interrupt_callback.callback = interrupted;
    d.format->interrupt_callback.opaque = &quit;
    int error = avformat_open_input(&d.format, path.c_str(), nullptr, nullptr);
    if (error < 0) // the context is freed on failure
        return fail("libav cannot open it (" + avError(error) + ")");
    error = avformat_find_stream_info(d.format, nullptr);
    if (error < 0)
        return fail("libav cannot read its streams (" + avError(error) + ")");
    d.videoStream = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (d.videoStream < 0)
        return fail("no video stream");
    std::string why;
    if (!(d.video = openCodec(d.format, d.videoStream, &why)))
        return fail(why);
    const int w = d.video->width;
    const int h = d.video->height;
    if (w < 1 || h < 1)
        return fail("no picture size");
    if (w > kMaxWidth || h > kMaxHeight)
        return fail("the picture is " + std::to_string(w) + " x " + std::to_string(h) + ", larger than " +
                    std::to_string(kMaxWidth) + " x " + std::to_string(kMaxHeight));
    const AVStream* videoStream = d.format->streams[d.videoStream];
    const AVRational rate = av_guess_frame_rate(d.format, const_cast<AVStream*>(videoStream), nullptr);
    if (wantSound) {
        // A sound track that cannot be decoded leaves the video silent, not unplayable.
        d.audioStream = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, d.videoStream, nullptr, 0);
        if (d.audioStream >= 0 && (d.audio = openCodec(d.format, d.audioStream, &why))) {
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
        return fail("out of memory");
    const double frameDuration = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0.1;
    {
        std::lock_guard<std::mutex> lock(mutex);
        width = w;
        height = h;
        lastEnd = from;
        soundTime = from;
        if (from > 0 && seekTarget < 0)
            seekTarget = from;
    }

    double skipBefore = -1;    // after a seek, pictures and sound before the target are dropped
    double nextPicture = from; // where a picture or sound without a time goes
    double nextSound = from;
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
        nextPicture = target;
        nextSound = target;
        std::lock_guard<std::mutex> lock(mutex);
        ended = false;
        return true;
    };

    auto pushPicture = [&](AVFrame* picture) {
        const double pts = seconds(picture, videoStream, nextPicture);
        const double duration =
            picture->pkt_duration > 0
                ? static_cast<double>(picture->pkt_duration * videoStream->time_base.num) / videoStream->time_base.den
                : frameDuration;
        nextPicture = pts + duration;
        if (skipBefore >= 0 && pts + duration <= skipBefore)
            return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            lastEnd = std::max(lastEnd, pts + duration);
        }
        // Already late: dropped before the costly conversion.
        if (pts + duration <= clock.load())
            return;
        if (picture->width != w || picture->height != h)
            return; // a stream that changes size midway is not followed
        // The scaler is made for the pictures' own format, which a damaged stream may leave unknown
        // until its first picture, or give as one the scaler cannot read (it would abort).
        const AVPixelFormat format = static_cast<AVPixelFormat>(picture->format);
        if (format == AV_PIX_FMT_NONE || !sws_isSupportedInput(format))
            return;
        d.scaler = sws_getCachedContext(d.scaler, w, h, format, w, h, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr,
                                        nullptr);
        if (!d.scaler)
            return;
        std::vector<unsigned char> rgba;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!spare.empty()) {
                rgba = std::move(spare.back());
                spare.pop_back();
            }
        }
        rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        uint8_t* planes[4] = {rgba.data(), nullptr, nullptr, nullptr};
        int strides[4] = {w * 4, 0, 0, 0};
        sws_scale(d.scaler, picture->data, picture->linesize, 0, h, planes, strides);
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return quit || seekTarget >= 0 || count < kQueuedFrames; });
        if (quit || seekTarget >= 0) {
            spare.push_back(std::move(rgba));
            return;
        }
        Picture& slot = pictures[(first + count) % kQueuedFrames];
        slot.pts = pts;
        slot.rgba = std::move(rgba);
        ++count;
    };

    std::vector<int16_t> converted; // reused: nothing is allocated per sound frame once it is grown
    auto pushSound = [&](AVFrame* samples) {
        const double pts = seconds(samples, d.format->streams[d.audioStream], nextSound);
        const int room = swr_get_out_samples(d.resampler, samples->nb_samples);
        if (room <= 0)
            return;
        converted.resize(static_cast<size_t>(room) * kSoundChannels);
        uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(converted.data())};
        const int got = swr_convert(d.resampler, planes, room, const_cast<const uint8_t**>(samples->extended_data),
                                    samples->nb_samples);
        if (got <= 0)
            return;
        nextSound = pts + static_cast<double>(got) / kSoundRate;
        size_t skip = 0;
        if (skipBefore >= 0 && pts < skipBefore)
            skip = std::min(static_cast<size_t>((skipBefore - pts) * kSoundRate), static_cast<size_t>(got));
        std::unique_lock<std::mutex> lock(mutex);
        // Enough sound waits; but until the first picture is out nothing holds the decoding back.
        wake.wait(lock, [&] { return quit || seekTarget >= 0 || soundFrames() < kSoundAhead || count == 0; });
        if (quit || seekTarget >= 0)
            return;
        if (soundRead > 0 && soundRead * 2 >= sound.size()) {
            sound.erase(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(soundRead));
            soundRead = 0;
        }
        if (soundFrames() == 0)
            soundTime = pts + static_cast<double>(skip) / kSoundRate;
        sound.insert(sound.end(), converted.begin() + static_cast<std::ptrdiff_t>(skip * kSoundChannels),
                     converted.begin() + static_cast<std::ptrdiff_t>(got) * kSoundChannels);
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
            if (seekTarget < 0)
                ended = true;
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
    _name = url;
    _local = source != 1;
    if (source == 1) {
        _path = url;
    } else {
        const std::string full = FileUtils::getInstance()->fullPathForFilename(url);
        // "file:" keeps a name that looks like a URL, or holds a colon, a local file.
        _path = full.empty() ? std::string() : "file:" + full;
        if (!full.empty())
            _name = full;
    }
}

void LinuxVideoPlayer::start(double from)
{
    halt();
    _shared = std::make_shared<Shared>();
    _shared->clock = from;
    // An injected clock is the tests' time: sound would run on the device's.
    const bool wantSound = !_clock && KiteAudio::OpenALContext::acquire();
    if (wantSound)
        _sound = std::make_unique<Sound>();
    std::shared_ptr<Shared> shared = _shared;
    const std::string path = _path;
    _shared->thread = std::thread([shared, path, from, wantSound] { shared->run(path, from, wantSound); });
    _pausedAt = from;
    _floor = from;
    _soundClock = false;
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
    _soundClock = false;
}

void LinuxVideoPlayer::play()
{
    if (_state == State::PLAYING || _state == State::OPENING)
        return;
    if (_state == State::PAUSED) {
        resume();
        return;
    }
    _pauseWhenOpen = false;
    if (_path.empty() || (_local && !FileUtils::getInstance()->isFileExist(_name))) {
        refuse("not found");
        return;
    }
    start(0);
    _state = State::OPENING;
}

void LinuxVideoPlayer::refuse(const std::string& reason)
{
    halt();
    kite::log("Video: %s: %s; it is not played", _name.c_str(), reason.c_str());
    _state = State::STOPPED;
    _events.push_back(2);
}

void LinuxVideoPlayer::opened()
{
    _state = State::PLAYING;
    _base = now() - _pausedAt;
    _floor = _pausedAt;
    _events.push_back(0);
    if (_pauseWhenOpen)
        pause();
}

void LinuxVideoPlayer::pause()
{
    if (_state == State::OPENING)
        _pauseWhenOpen = true;
    if (_state != State::PLAYING)
        return;
    _pausedAt = position();
    if (_sound)
        alSourcePause(_sound->source);
    _soundClock = false;
    _state = State::PAUSED;
    _events.push_back(1);
}

void LinuxVideoPlayer::resume()
{
    if (_state == State::OPENING)
        _pauseWhenOpen = false;
    if (_state != State::PAUSED)
        return;
    _base = now() - _pausedAt;
    _floor = _pausedAt;
    if (_sound && _sound->queuedCount > 0)
        alSourcePlay(_sound->source);
    _state = State::PLAYING;
    _events.push_back(0);
}

void LinuxVideoPlayer::stop()
{
    if (_state != State::PLAYING && _state != State::PAUSED && _state != State::OPENING)
        return;
    halt();
    _state = State::STOPPED;
    _events.push_back(2);
}

void LinuxVideoPlayer::seekTo(float sec)
{
    if (!_shared || !(sec >= 0))
        return;
    {
        std::lock_guard<std::mutex> lock(_shared->mutex);
        _shared->seekTarget = sec;
        _shared->clearPictures();
        _shared->clearSound();
        _shared->soundTime = sec;
        _shared->ended = false;
        _shared->lastEnd = sec;
        _shared->clock = sec;
    }
    _shared->wake.notify_all();
    if (_sound)
        _sound->reset();
    _soundClock = false;
    _base = now() - sec;
    _pausedAt = sec;
    _floor = sec; // a seek back is the one way the clock goes back
}

double LinuxVideoPlayer::position() const
{
    if (_state == State::PAUSED || _state == State::OPENING)
        return _pausedAt;
    const double at = _soundClock && _sound && _sound->playing() ? _sound->position() : now() - _base;
    // Read between frames, the monotonic clock runs ahead of the last frame's; a sound behind it
    // that takes the clock back at the next frame must not undo this reading.
    _floor = std::max(_floor, at);
    return _floor;
}

double LinuxVideoPlayer::advanceClock()
{
    const double time = now();
    double at = std::max(_floor, time - _base);
    _soundClock = false;
    if (_sound && feedSound(at)) {
        Sound& s = *_sound;
        const double played = s.position();
        if (played != s.lastSeen) {
            if (s.lastSeen >= 0)
                s.movedAt = time;
            s.lastSeen = played;
        }
        // Only a device seen consuming sound keeps the time; one that consumes nothing leaves it
        // to the monotonic clock, which carries on from the sound's last position.
        if (time - s.movedAt < kSoundStall) {
            _soundClock = true;
            _base = time - played;
            at = std::max(_floor, played);
        }
    }
    _floor = at;
    _shared->clock = at;
    return at;
}

// Refills the source's queue from the decoded sound, in step with the clock when it (re)starts.
// The caller wakes the decoding thread.
bool LinuxVideoPlayer::feedSound(double at)
{
    Sound& s = *_sound;
    ALint processed = 0;
    alGetSourcei(s.source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && s.queuedCount > 0; --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(s.source, 1, &buffer);
        std::copy(s.queued + 1, s.queued + s.queuedCount, s.queued);
        --s.queuedCount;
        s.free[s.freeCount++] = buffer;
    }
    const bool playing = s.playing();
    {
        std::lock_guard<std::mutex> lock(_shared->mutex);
        // Sound the clock has passed is not played: a (re)start begins where the clock is, and a
        // device that lags far behind does not hold the decoder up.
        const double late = at - (playing ? 0.25 : 0.0);
        if (_shared->soundTime < late)
            _shared->dropSound(static_cast<size_t>((late - _shared->soundTime) * kSoundRate));
        while (s.freeCount > 0) {
            const size_t frames = std::min(_shared->soundFrames(), kSoundBufferFrames);
            if (frames == 0 || (frames < kSoundBufferFrames && !_shared->ended))
                break;
            // OpenAL copies the samples; under the lock the decoder cannot move them meanwhile.
            const int16_t* samples = _shared->sound.data() + _shared->soundRead;
            const double start = _shared->soundTime;
            _shared->dropSound(frames);
            const ALuint buffer = s.free[--s.freeCount];
            alBufferData(buffer, AL_FORMAT_STEREO16, samples,
                         static_cast<ALsizei>(frames * kSoundChannels * sizeof(int16_t)), kSoundRate);
            alSourceQueueBuffers(s.source, 1, &buffer);
            s.queued[s.queuedCount++] = {start, frames};
        }
    }
    if (playing || s.queuedCount == 0)
        return playing;
    alSourcePlay(s.source);
    // Asked again: a source on a lost device stops at once.
    return s.playing();
}

// Shows the newest picture whose time has come; older ones due with it are dropped.
void LinuxVideoPlayer::takePictures(double at)
{
    Shared& sh = *_shared;
    while (sh.count > 0 && sh.pictures[sh.first].pts <= at + kDue) {
        Shared::Picture& picture = sh.pictures[sh.first];
        std::swap(_current.rgba, picture.rgba);
        if (picture.rgba.capacity() > 0)
            sh.spare.push_back(std::move(picture.rgba));
        _current.width = sh.width;
        _current.height = sh.height;
        sh.first = (sh.first + 1) % kQueuedFrames;
        --sh.count;
        _fresh = true;
    }
}

const VideoFrame* LinuxVideoPlayer::update()
{
    if (_state == State::OPENING && _shared) {
        std::string failure;
        bool ready = false;
        {
            std::lock_guard<std::mutex> lock(_shared->mutex);
            failure = _shared->failure;
            ready = _shared->count > 0;
            if (failure.empty() && !ready && _shared->ended)
                failure = "no picture could be decoded";
        }
        if (!failure.empty())
            refuse(failure);
        else if (ready)
            opened();
    }
    if (_state == State::PLAYING && _shared) {
        const double at = advanceClock();
        bool finished = false;
        {
            std::lock_guard<std::mutex> lock(_shared->mutex);
            takePictures(at);
            finished = _shared->ended && _shared->count == 0 && at + kDue >= _shared->lastEnd;
        }
        _shared->wake.notify_all();
        if (finished) {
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
