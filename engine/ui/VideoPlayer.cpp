/*
 * Plays a video by passing commands to a platform view and drawing the pictures it returns through
 * a child sprite. A scheduled poll calls the view's update() once a frame; events come back
 * through the sink into onPlayEvent, and a new picture goes through showFrame into a texture that
 * placePicture scales and centres. The source, ratio and full-screen settings are also kept in the
 * widget, so they survive without a native view and can be copied to a clone. Without a factory
 * the widget still works as a node but shows no video.
 */
#include "ui/VideoPlayer.h"

#include <algorithm>
#include <new>

#include "2d/Sprite.h"
#include "base/Scheduler.h"
#include "renderer/Texture2D.h"
#include "runtime/Director.h"
#include "ui/Helper.h"

namespace kite::experimental::ui {

namespace {

// The function-local static is built on first use, so a factory can be set even while other
// globals are still being initialised.
VideoNativeViewFactory& nativeViewFactory()
{
    static VideoNativeViewFactory factory;
    return factory;
}

} // namespace

// Takes effect for widgets initialised afterwards; existing ones keep the view they were given in
// init().
void setVideoNativeViewFactory(VideoNativeViewFactory factory)
{
    nativeViewFactory() = std::move(factory);
}

VideoPlayer::VideoPlayer() = default;

VideoPlayer::~VideoPlayer()
{
    // The scheduled poll captures this and is keyed on the native pointer, so it must be removed
    // while that pointer can still be read; after the reset below, get() would return null.
    if (_native && _scheduler)
        _scheduler->unscheduleUpdate(_native.get());
    // The native view goes first: it joins its decoding thread and drops its events undelivered.
    _native.reset();
    if (_texture)
        _texture->release();
}

VideoPlayer* VideoPlayer::create()
{
    return ktCreate(new (std::nothrow) VideoPlayer(), [](VideoPlayer* made) { return made->init(); });
}

bool VideoPlayer::init()
{
    if (!Widget::init())
        return false;
    // An empty factory leaves _native null, which is why the methods below test it before each
    // use.
    if (nativeViewFactory())
        _native = nativeViewFactory()([this](int event) { onPlayEvent(event); });
    // Keyed on the native view, not the node: the video's pause must not stop its own events.
    if (_native && _scheduler)
        _scheduler->schedulePerFrame([this](float) { pollNative(); }, _native.get(), 0, false);
    return true;
}

void VideoPlayer::initRenderer()
{
    _picture = Sprite::create();
    // Hidden until showFrame has a valid picture to put in it.
    _picture->setVisible(false);
    addRenderer(_picture, -1, -1, "picture");
}

void VideoPlayer::setFileName(const std::string& videoPath)
{
    // The source is stored even without a native view, because the getters and
    // copySpecialProperties read it from here.
    _videoURL = videoPath;
    _videoSource = 0;
    if (_native)
        _native->setURL(_videoSource, _videoURL);
}

void VideoPlayer::setURL(const std::string& videoURL)
{
    _videoURL = videoURL;
    _videoSource = 1;
    if (_native)
        _native->setURL(_videoSource, _videoURL);
}

void VideoPlayer::play()
{
    // Without a source the command is dropped rather than remembered; pause, resume, stop and
    // seekTo follow the same rule.
    if (!_videoURL.empty() && _native)
        _native->play();
}

void VideoPlayer::pause()
{
    if (!_videoURL.empty() && _native)
        _native->pause();
}

void VideoPlayer::resume()
{
    if (!_videoURL.empty() && _native)
        _native->resume();
}

void VideoPlayer::stop()
{
    if (!_videoURL.empty() && _native)
        _native->stop();
}

void VideoPlayer::seekTo(float sec)
{
    if (!_videoURL.empty() && _native)
        _native->seekTo(sec);
}

void VideoPlayer::setKeepAspectRatioEnabled(bool enable)
{
    if (_keepAspectRatioEnabled == enable)
        return;
    _keepAspectRatioEnabled = enable;
    if (_native)
        _native->setKeepRatioEnabled(enable);
    placePicture();
}

void VideoPlayer::setFullScreenEnabled(bool enabled)
{
    _fullScreenEnabled = enabled;
    _fullScreenDirty = true;
    if (_native)
        _native->setFullScreenEnabled(enabled);
    placePicture();
}

bool VideoPlayer::isFullScreenEnabled() const
{
    // The native view is asked instead of _fullScreenEnabled, so the answer is the platform's
    // state and not merely the last request.
    return _native ? _native->isFullScreenEnabled() : false;
}

void VideoPlayer::setVisible(bool visible)
{
    Widget::setVisible(visible);
    if (!_videoURL.empty() && _native)
        _native->setVisible(visible);
}

void VideoPlayer::addEventListener(const VideoPlayerCallback& callback)
{
    _eventCallback = callback;
}

void VideoPlayer::onPlayEvent(int event)
{
    // Set before the listener runs, so isPlaying() called from inside it already matches the
    // event: true for 0 and false for 1, 2 and 3.
    _isPlaying = event == static_cast<int>(EventType::PLAYING);
    if (_eventCallback) {
        // The listener may drop the last reference to this widget.
        retain();
        _eventCallback(this, static_cast<EventType>(event));
        release();
    }
}

void VideoPlayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Widget::draw(renderer, transform, flags);
    // The native frame is sent only when the transform changed; on other draws the view keeps its
    // last place.
    if (!(flags & TRANSFORM_CHANGED_FLAG) || !_native)
        return;
    Rect frame;
    if (!kite::ui::Helper::convertBoxToWindowFrame(this, _native->contentScaleFactor(), &frame))
        return;
    // The casts drop the fraction, so an edge at 10.9 is sent as 10.
    _native->setFrame(static_cast<int>(frame.origin.x), static_cast<int>(frame.origin.y),
                      static_cast<int>(frame.size.width), static_cast<int>(frame.size.height));
    if (_fullScreenEnabled)
        placePicture(); // the window's corners moved in the widget's space
}

void VideoPlayer::pollNative()
{
    if (!_native)
        return;
    retain(); // a listener called from here may release the widget
    // The sink runs inside update(), so listeners are called before the returned picture is shown;
    // the retain above keeps _picture and _texture valid for showFrame even if one of them lets
    // the widget go.
    if (const VideoFrame* frame = _native->update())
        showFrame(*frame);
    release();
}

void VideoPlayer::showFrame(const VideoFrame& frame)
{
    // RGBA needs four bytes per pixel, so a 4 x 2 picture must hold exactly 32. A mismatch would
    // make the upload read past the buffer; widening to size_t before multiplying keeps large
    // sizes from overflowing int.
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.rgba.size() != static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4)
        return;
    // Pictures of an unchanged size are written into the existing texture, which spares an
    // allocation per frame.
    const bool sameSize =
        _texture && _texture->getPixelsWide() == frame.width && _texture->getPixelsHigh() == frame.height;
    if (sameSize) {
        _texture->updateWithData(frame.rgba.data(), 0, 0, frame.width, frame.height);
    } else {
        // The new texture is completed before the old one is released, so a failure here leaves
        // the previous picture on show.
        Texture2D* texture = new (std::nothrow) Texture2D();
        if (!texture ||
            !texture->initWithData(frame.rgba.data(), static_cast<ssize_t>(frame.rgba.size()),
                                   Texture2D::PixelFormat::RGBA8888, frame.width, frame.height,
                                   Size(static_cast<float>(frame.width), static_cast<float>(frame.height)))) {
            if (texture)
                texture->release();
            return;
        }
        if (_texture)
            _texture->release();
        // Takes over the reference that new created, which the destructor or the next size change
        // releases. It must be set before placePicture, which reads the picture's size from it.
        _texture = texture;
        _picture->setTexture(_texture);
        _picture->setTextureRect(Rect(0, 0, static_cast<float>(frame.width), static_cast<float>(frame.height)));
        // Only a new picture size moves the picture; size, ratio and window changes place it themselves.
        placePicture();
    }
    _picture->setVisible(true);
}

void VideoPlayer::onSizeChanged()
{
    Widget::onSizeChanged();
    placePicture();
}

// The picture fills the widget's rectangle, or the window when full screen; keeping its ratio it
// is centred at the largest size that fits, leaving bars.
void VideoPlayer::placePicture()
{
    // Size, ratio and full-screen changes can arrive before the first picture; showFrame calls
    // again once a texture exists.
    if (!_picture || !_texture)
        return;
    Rect area(0, 0, _contentSize.width, _contentSize.height);
    if (_fullScreenEnabled) {
        // The sprite lives in the widget's space, so the window's corners are converted into it.
        // For an unscaled widget at (100, 50) in an 800 x 600 window, they become (-100, -50) and
        // (700, 550), an area of 800 x 600 again.
        const Size win = Director::getInstance()->getWinSize();
        const Vec2 origin = convertToNodeSpace(Vec2(0, 0));
        const Vec2 corner = convertToNodeSpace(Vec2(win.width, win.height));
        area = Rect(origin.x, origin.y, corner.x - origin.x, corner.y - origin.y);
    }
    const float w = static_cast<float>(_texture->getPixelsWide());
    const float h = static_cast<float>(_texture->getPixelsHigh());
    // A 1920 x 1080 picture in a 480 x 320 area gives 0.25 and about 0.296. Keeping the ratio uses
    // 0.25 for both, so it is drawn at 480 x 270 with bars of 25 above and below; otherwise it is
    // stretched to fill.
    float scaleX = area.size.width / w;
    float scaleY = area.size.height / h;
    if (_keepAspectRatioEnabled)
        scaleX = scaleY = std::min(scaleX, scaleY);
    _picture->setAnchorPoint(Vec2(0.5f, 0.5f));
    _picture->setPosition(Vec2(area.origin.x + area.size.width / 2, area.origin.y + area.size.height / 2));
    _picture->setScale(scaleX, scaleY);
}

kite::ui::Widget* VideoPlayer::createCloneInstance()
{
    return VideoPlayer::create();
}

void VideoPlayer::copySpecialProperties(kite::ui::Widget* widget)
{
    // A model of another type has none of these fields, so nothing is copied from it.
    auto* model = dynamic_cast<VideoPlayer*>(widget);
    if (!model)
        return;
    // Opened stopped (below): not playing, whatever the model does.
    _isPlaying = false;
    _fullScreenEnabled = model->_fullScreenEnabled;
    _fullScreenDirty = model->_fullScreenDirty;
    _videoURL = model->_videoURL;
    _keepAspectRatioEnabled = model->_keepAspectRatioEnabled;
    _videoSource = model->_videoSource;
    _videoPlayerIndex = model->_videoPlayerIndex;
    _eventCallback = model->_eventCallback;
    // The clone has its own native view: it opens the copied source there, stopped.
    if (_native) {
        // The fields above were assigned directly, bypassing the setters, so the native view has
        // to be told separately.
        _native->setKeepRatioEnabled(_keepAspectRatioEnabled);
        if (_fullScreenEnabled)
            _native->setFullScreenEnabled(true);
        if (!_videoURL.empty())
            _native->setURL(_videoSource, _videoURL);
    }
}

} // namespace kite::experimental::ui
