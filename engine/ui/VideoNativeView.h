#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kite::experimental::ui {

// One decoded picture: width x height pixels, RGBA, rows from the top.
struct VideoFrame
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
};

// The platform's player behind a VideoPlayer widget: it opens, plays and places the video and
// reports playing (0), paused (1), stopped (2) and completed (3). Every call comes from the main
// thread; events leave only from update(), so they reach the widget that calls it and no other.
class VideoNativeView
{
public:
    using EventSink = std::function<void(int event)>;

    virtual ~VideoNativeView() = default;

    // The widget's place in the platform's top-left-origin view coordinates.
    virtual void setFrame(int left, int top, int width, int height) = 0;
    // Source 0: a file name for the search paths; 1: a URL. Replaces the player; the new one waits
    // for play().
    virtual void setURL(int source, const std::string& url) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void stop() = 0;
    virtual void seekTo(float sec) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setKeepRatioEnabled(bool enabled) = 0;
    virtual void setFullScreenEnabled(bool enabled) = 0;
    virtual bool isFullScreenEnabled() const = 0;
    // Points of the platform view per frame unit (the placement divides by it).
    virtual float contentScaleFactor() const { return 1.0f; }
    // Once a frame on the main thread: hands the pending events to the sink, and returns the
    // newest picture when it changed since the last call, else null.
    virtual const VideoFrame* update() = 0;
};

// Makes the native view of a new widget; the program picks the platform's (none: widgets play nothing).
using VideoNativeViewFactory = std::function<std::unique_ptr<VideoNativeView>(VideoNativeView::EventSink)>;
void setVideoNativeViewFactory(VideoNativeViewFactory factory);

} // namespace kite::experimental::ui
