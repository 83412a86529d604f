/*
 * Maps between frame pixels and design points and turns platform touch batches into touch events.
 * setFrameSize comes first and setDesignResolutionSize after it; the scales and centred viewport
 * computed there are what the viewport, scissor and touch conversions use. Touches live in
 * file-level tables shared by all views: a platform id maps to a slot, the slot holds the Touch,
 * and a bit mask marks slots in use. A touch keeps its slot from begin until end or cancel, and
 * the Touch is released after that last event has been dispatched.
 */
#include "platform/GLView.h"

#include <GLES2/gl2.h>
#include <algorithm>
#include <cmath>
#include <map>

#include "platform/PlatformHost.h"
#include "platform/Touch.h"

namespace kite {

namespace {
// Slots double as bit positions in g_indexBitsUsed, so this must not exceed 32.
const int kMaxTouches = EventTouch::MAX_TOUCHES;
Touch* g_touches[kMaxTouches] = {};
uint32_t g_indexBitsUsed = 0;
// Platform id to slot. An id is present exactly while its bit is set and its g_touches entry is
// filled, so the three change together.
std::map<intptr_t, int> g_touchIdReorderMap;

// Claims the lowest free slot, so with slots 0 and 2 in use the next touch gets 1. Returns -1 when
// none is free.
int takeUnusedIndex()
{
    for (int i = 0; i < kMaxTouches; ++i) {
        if (!(g_indexBitsUsed & (1u << i))) {
            g_indexBitsUsed |= 1u << i;
            return i;
        }
    }
    return -1;
}

void dispatchTouches(EventTouch& event)
{
    if (PlatformHost* host = PlatformHost::get())
        host->dispatchEvent(&event);
}
} // namespace

// By default 5, 6 and 5 bits of red, green and blue, no alpha, 16 bits of depth and no stencil.
GLContextAttrs GLView::_glContextAttrs = {5, 6, 5, 0, 16, 0};

void GLView::setGLContextAttrs(GLContextAttrs& glContextAttrs)
{
    _glContextAttrs = glContextAttrs;
}

GLContextAttrs GLView::getGLContextAttrs()
{
    return _glContextAttrs;
}

GLView::GLView() : _scaleX(1.0f), _scaleY(1.0f), _resolutionPolicy(ResolutionPolicy::UNKNOWN) {}

GLView::~GLView() = default;

// Resets the design resolution to the frame, but the scales and viewport keep their former values
// until setDesignResolutionSize runs.
void GLView::setFrameSize(float width, float height)
{
    _frameSize = Size(width, height);
    _designResolutionSize = _frameSize;
}

// A zero side is ignored and the former resolution and policy stay in force.
void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy)
{
    if (width == 0.0f || height == 0.0f)
        return;
    _designResolutionSize = Size(width, height);
    _resolutionPolicy = policy;
    updateDesignResolutionSize();
}

void GLView::updateDesignResolutionSize()
{
    // Written as !(x > 0) so that NaN is refused along with zero and negative sizes, before any
    // division.
    if (!(_frameSize.width > 0) || !(_frameSize.height > 0) || !(_designResolutionSize.width > 0) ||
        !(_designResolutionSize.height > 0))
        return;

    // Example for the cases below: a 1920 x 1080 frame with a 960 x 640 design gives scales of 2
    // and 1.6875.
    _scaleX = _frameSize.width / _designResolutionSize.width;
    _scaleY = _frameSize.height / _designResolutionSize.height;

    switch (_resolutionPolicy) {
    case ResolutionPolicy::NO_BORDER:
        // The larger scale fills the frame and crops: with scale 2 the viewport is 1920 x 1280 at
        // (0, -100).
        _scaleX = _scaleY = std::max(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::SHOW_ALL:
        // The smaller scale shows the whole design and leaves bars: with 1.6875 the viewport is
        // 1620 x 1080 at (150, 0).
        _scaleX = _scaleY = std::min(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::FIXED_HEIGHT:
        _scaleX = _scaleY;
        // The design width follows the frame: 1920 / 1.6875 is 1137.8, rounded up to 1138 so that
        // no column stays uncovered.
        _designResolutionSize.width = std::ceil(_frameSize.width / _scaleX);
        break;
    case ResolutionPolicy::FIXED_WIDTH:
        _scaleY = _scaleX;
        _designResolutionSize.height = std::ceil(_frameSize.height / _scaleY);
        break;
    default:
        break;
    }

    float viewPortW = _designResolutionSize.width * _scaleX;
    float viewPortH = _designResolutionSize.height * _scaleY;
    // Centres the viewport; its origin is negative where the scaled design is larger than the
    // frame.
    _viewPortRect.setRect((_frameSize.width - viewPortW) / 2, (_frameSize.height - viewPortH) / 2, viewPortW,
                          viewPortH);

    if (PlatformHost* host = PlatformHost::peek())
        host->onDesignResolutionChanged(_designResolutionSize);
}

Size GLView::getVisibleSize() const
{
    // Cropping leaves just part of the design on screen: in the 1920 x 1080 example 960 x 540
    // points, starting at (0, 50).
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER)
        return Size(_frameSize.width / _scaleX, _frameSize.height / _scaleY);
    return _designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const
{
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER)
        return Vec2((_designResolutionSize.width - _frameSize.width / _scaleX) / 2,
                    (_designResolutionSize.height - _frameSize.height / _scaleY) / 2);
    return Vec2::ZERO;
}

Rect GLView::getVisibleRect() const
{
    Vec2 origin = getVisibleOrigin();
    Size size = getVisibleSize();
    return Rect(origin.x, origin.y, size.width, size.height);
}

void GLView::setViewPortInPoints(float x, float y, float w, float h)
{
    // Scales points to pixels and adds the viewport origin; the casts cut fractions toward zero.
    glViewport(static_cast<GLint>(x * _scaleX + _viewPortRect.origin.x),
               static_cast<GLint>(y * _scaleY + _viewPortRect.origin.y), static_cast<GLsizei>(w * _scaleX),
               static_cast<GLsizei>(h * _scaleY));
}

void GLView::setScissorInPoints(float x, float y, float w, float h)
{
    glScissor(static_cast<GLint>(x * _scaleX + _viewPortRect.origin.x),
              static_cast<GLint>(y * _scaleY + _viewPortRect.origin.y), static_cast<GLsizei>(w * _scaleX),
              static_cast<GLsizei>(h * _scaleY));
}

bool GLView::isScissorEnabled()
{
    return glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
}

Rect GLView::getScissorRect() const
{
    // Inverse of setScissorInPoints, read back from GL, so a context must be current. Truncation
    // there means the result can differ slightly from what was set.
    GLfloat params[4];
    glGetFloatv(GL_SCISSOR_BOX, params);
    float x = (params[0] - _viewPortRect.origin.x) / _scaleX;
    float y = (params[1] - _viewPortRect.origin.y) / _scaleY;
    float w = params[2] / _scaleX;
    float h = params[3] / _scaleY;
    return Rect(x, y, w, h);
}

void GLView::handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[])
{
    EventTouch event;
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        // A repeated begin for an id still down would otherwise take a second slot and lose the
        // first Touch.
        if (g_touchIdReorderMap.count(ids[i]))
            continue;
        const int slot = takeUnusedIndex();
        if (slot < 0)
            continue; // all slots taken: this touch is ignored for its whole life
        Touch* touch = new Touch();
        g_touches[slot] = touch;
        // Pixels to design points, with y still counted from the top: under SHOW_ALL above, pixel
        // x 960 becomes (960 - 150) / 1.6875 = 480.
        touch->setTouchInfo(slot, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY);
        g_touchIdReorderMap[ids[i]] = slot;
        touches.push_back(touch);
    }
    if (touches.empty())
        return;
    event.setTouches(touches);
    event.setEventCode(EventTouch::EventCode::BEGAN);
    dispatchTouches(event);
}

void GLView::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[])
{
    EventTouch event;
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        auto it = g_touchIdReorderMap.find(ids[i]);
        if (it == g_touchIdReorderMap.end())
            continue;
        Touch* touch = g_touches[it->second];
        if (!touch)
            continue; // only this touch: the rest of the batch is valid
        touch->setTouchInfo(it->second, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY);
        touches.push_back(touch);
    }
    if (touches.empty())
        return;
    event.setTouches(touches);
    event.setEventCode(EventTouch::EventCode::MOVED);
    dispatchTouches(event);
}

void GLView::handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[])
{
    handleTouchesOfEndOrCancel(EventTouch::EventCode::ENDED, num, ids, xs, ys);
}

void GLView::handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[])
{
    handleTouchesOfEndOrCancel(EventTouch::EventCode::CANCELLED, num, ids, xs, ys);
}

void GLView::handleTouchesOfEndOrCancel(EventTouch::EventCode eventCode, int num, intptr_t ids[], float xs[],
                                        float ys[])
{
    EventTouch event;
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        auto it = g_touchIdReorderMap.find(ids[i]);
        if (it == g_touchIdReorderMap.end())
            continue;
        // Copied out because the map entry is erased below while the slot number is still needed.
        const int slot = it->second;
        Touch* touch = g_touches[slot];
        // Skipping only this entry: touches freed earlier in the batch must still be delivered
        // and released.
        if (!touch)
            continue;
        touch->setTouchInfo(slot, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY);
        touches.push_back(touch);
        // The slot is freed before dispatch, so a listener calling getAllTouches during this event
        // no longer finds the touch; the local vector keeps it until the release below.
        g_touches[slot] = nullptr;
        g_indexBitsUsed &= ~(1u << slot);
        g_touchIdReorderMap.erase(it);
    }
    if (touches.empty())
        return;
    event.setTouches(touches);
    event.setEventCode(eventCode);
    dispatchTouches(event);
    for (Touch* touch : touches)
        touch->release();
}

std::vector<Touch*> GLView::getAllTouches() const
{
    std::vector<Touch*> all;
    for (int i = 0; i < kMaxTouches; ++i) {
        if (g_touches[i])
            all.push_back(g_touches[i]);
    }
    return all;
}

} // namespace kite
