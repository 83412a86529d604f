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
// comes, or dropped when it has passed. The clock is the played position of the sound while a
// sound track plays through a device that consumes it (OpenAL, libswresample), and the monotonic
// clock otherwise; it starts with the first picture and never runs backwards. A source that
// cannot be played is refused before it reports playing: one log line names it and the reason.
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

    // Whether the sound of the playing video is the clock (as of the last update).
    bool soundIsTheClock() const { return _soundClock; }
    // Seconds of the video shown now.
    double position() const;

private:
    enum class State
    {
        IDLE,
        OPENING, // play() was called; playing is reported with the first picture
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
    // The opening is over: playing, or refused with its reason.
    void opened();
    void refuse(const std::string& reason);
    // Moves the clock on, following the sound while its device consumes it.
    double advanceClock();
    // Whether the source plays when it returns.
    bool feedSound(double at);
    void takePictures(double at);

    EventSink _sink;
    Clock _clock;
    std::string _name; // as given, for the log
    std::string _path; // as libav opens it
    bool _local = true;
    State _state = State::IDLE;
    bool _pauseWhenOpen = false;
    std::shared_ptr<Shared> _shared;
    std::unique_ptr<Sound> _sound;
    double _base = 0;          // clock time of position 0 while playing
    double _pausedAt = 0;      // position while paused, or where the playing starts
    mutable double _floor = 0; // the position never goes below what was shown or read
    bool _soundClock = false;
    VideoFrame _current;
    bool _fresh = false;
    std::vector<int> _events;
    bool _visible = true;
    bool _keepRatio = false;
    bool _fullScreen = false;
};

} // namespace kite::experimental::ui
