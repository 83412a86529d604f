#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/VideoNativeView.h"
#include "ui/Widget.h"

namespace kite {
class Sprite;
class Texture2D;
} // namespace kite

namespace kite::experimental::ui {

// Shows a video (a file on the search paths or a URL) in the widget's rectangle, drawn by the
// engine from the frames of the platform's player, and reports its events to one listener.
class VideoPlayer : public kite::ui::Widget
{
public:
    enum class EventType
    {
        PLAYING = 0,
        PAUSED,
        STOPPED,
        COMPLETED
    };
    using VideoPlayerCallback = std::function<void(Ref*, EventType)>;

    static VideoPlayer* create();

    virtual void setFileName(const std::string& videoPath);
    virtual const std::string& getFileName() const { return _videoURL; }
    virtual void setURL(const std::string& videoURL);
    virtual const std::string& getURL() const { return _videoURL; }
    virtual void play();
    virtual void stop();
    virtual void seekTo(float sec);
    virtual bool isPlaying() const { return _isPlaying; }
    virtual void setKeepAspectRatioEnabled(bool enable);
    virtual bool isKeepAspectRatioEnabled() const { return _keepAspectRatioEnabled; }
    virtual void setFullScreenEnabled(bool enabled);
    virtual bool isFullScreenEnabled() const;
    virtual void addEventListener(const VideoPlayerCallback& callback);
    virtual void onPlayEvent(int event);

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void setVisible(bool visible) override;
    // The video's pause and resume (the node's scheduler keeps running).
    void pause() override;
    void resume() override;

    // The native view, for the tests of the placement; null without a platform player.
    VideoNativeView* nativeView() const { return _native.get(); }

protected:
    VideoPlayer();
    ~VideoPlayer() override;
    bool init() override;
    void initRenderer() override;
    kite::ui::Widget* createCloneInstance() override;
    void copySpecialProperties(kite::ui::Widget* model) override;
    void onSizeChanged() override;

private:
    // Once a frame: the native view's events and its newest picture.
    void pollNative();
    void showFrame(const VideoFrame& frame);
    void placePicture();

    bool _isPlaying = false;
    bool _fullScreenDirty = false;
    bool _fullScreenEnabled = false;
    bool _keepAspectRatioEnabled = false;
    std::string _videoURL;
    int _videoSource = 0;
    int _videoPlayerIndex = -1;
    VideoPlayerCallback _eventCallback;
    std::unique_ptr<VideoNativeView> _native;
    Sprite* _picture = nullptr;    // protected child, drawn with the current frame
    Texture2D* _texture = nullptr; // retained
};

} // namespace kite::experimental::ui
