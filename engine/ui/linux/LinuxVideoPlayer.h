#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/VideoNativeView.h"

namespace kite::experimental::ui {

// The Linux player behind VideoPlayer widgets: libavformat opens the file (through the search
// paths) or URL and libavcodec decodes it on a thread of its own; libswscale turns the pictures
// into RGBA, which reach the main thread through a bounded queue and are shown when their time
// comes. Sound, when the video has some and a sound device exists, plays through OpenAL
// (libswresample) and is the clock; otherwise the monotonic clock is. A source that cannot be
// opened or decoded, or whose pictures are larger than kMaxWidth x kMaxHeight, reports stopped.
class LinuxVideoPlayer : public VideoNativeView
{
public:
    static constexpr int kMaxWidth = 4096;
    static constexpr int kMaxHeight = 4096;

    // Seconds from any start; tests step it.
    using Clock = std::function<double()>;

    // Makes every new VideoPlayer widget play through this player.
    static void install();

    explicit LinuxVideoPlayer(EventSink sink, Clock clock = {});
    ~LinuxVideoPlayer() override;

    void setFrame(int left, int top, int width, int height) override;
    void setURL(int source, const std::string& url) override;
    void play() override;
    void pause() override;
    void resume() override;
    void stop() override;
    void seekTo(float sec) override;
    void setVisible(bool visible) override { _visible = visible; }
    void setKeepRatioEnabled(bool enabled) override { _keepRatio = enabled; }
    void setFullScreenEnabled(bool enabled) override { _fullScreen = enabled; }
    bool isFullScreenEnabled() const override { return _fullScreen; }
    const VideoFrame* update() override;

    // Whether the sound of the playing video is the clock.
    bool soundIsTheClock() const;
    // Seconds of the video shown now.
    double position() const;

private:
    enum class State
    {
        IDLE,
        PLAYING,
        PAUSED,
        STOPPED,
        COMPLETED
    };
    struct Shared;
    struct Sound;

    double now() const;
    void start(double from);
    // Joins the decoding thread and drops its pictures and sound.
    void halt();
    void feedSound();

    EventSink _sink;
    Clock _clock;
    std::string _path;
    State _state = State::IDLE;
    std::shared_ptr<Shared> _shared;
    std::unique_ptr<Sound> _sound;
    double _base = 0;       // clock time of position 0 while playing
    double _pausedAt = 0;   // position while paused
    double _shownUntil = 0; // end of the last picture taken: completion waits for it
    VideoFrame _current;
    bool _fresh = false;
    std::vector<int> _events;
    bool _visible = true;
    bool _keepRatio = false;
    bool _fullScreen = false;
};

} // namespace kite::experimental::ui
