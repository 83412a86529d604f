#include "platform/GLView.h"

#include <GLES2/gl2.h>
#include <algorithm>
#include <cmath>
#include <map>

#include "platform/PlatformHost.h"
#include "platform/Touch.h"

namespace kite {

namespace {
const int kMaxTouches = EventTouch::MAX_TOUCHES;
Touch* g_touches[kMaxTouches] = {};
uint32_t g_indexBitsUsed = 0;
std::map<intptr_t, int> g_touchIdReorderMap;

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

GLContextAttrs GLView::_glContextAttrs = {5, 6, 5, 0, 16, 0};

void GLView::setGLContextAttrs(GLContextAttrs& glContextAttrs)
{
    _glContextAttrs = glContextAttrs;
}

GLContextAttrs GLView::getGLContextAttrs()
{
    return _glContextAttrs;
}

GLView::GLView() : scaleX(1.0f), scaleY(1.0f), resolutionPolicy(ResolutionPolicy::UNKNOWN) {}

GLView::~GLView() = default;

void GLView::setFrameSize(float width, float height)
{
    frameSize = Size(width, height);
    designResolutionSize = frameSize;
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy)
{
    if (width == 0.0f || height == 0.0f)
        return;
    designResolutionSize = Size(width, height);
    resolutionPolicy = policy;
    updateDesignResolutionSize();
}

void GLView::updateDesignResolutionSize()
{
    if (!(frameSize.width > 0) || !(frameSize.height > 0) || !(designResolutionSize.width > 0) ||
        !(designResolutionSize.height > 0))
        return;

    scaleX = frameSize.width / designResolutionSize.width;
    scaleY = frameSize.height / designResolutionSize.height;

    switch (resolutionPolicy) {
    case ResolutionPolicy::NO_BORDER:
        scaleX = scaleY = std::max(scaleX, scaleY);
        break;
    case ResolutionPolicy::SHOW_ALL:
        scaleX = scaleY = std::min(scaleX, scaleY);
        break;
    case ResolutionPolicy::FIXED_HEIGHT:
        scaleX = scaleY;
        designResolutionSize.width = std::ceil(frameSize.width / scaleX);
        break;
    case ResolutionPolicy::FIXED_WIDTH:
        scaleY = scaleX;
        designResolutionSize.height = std::ceil(frameSize.height / scaleY);
        break;
    default:
        break;
    }

    float viewPortW = designResolutionSize.width * scaleX;
    float viewPortH = designResolutionSize.height * scaleY;
    viewPortRect.setRect((frameSize.width - viewPortW) / 2, (frameSize.height - viewPortH) / 2, viewPortW, viewPortH);

    if (PlatformHost* host = PlatformHost::peek())
        host->onDesignResolutionChanged(designResolutionSize);
}

Size GLView::getVisibleSize() const
{
    if (resolutionPolicy == ResolutionPolicy::NO_BORDER)
        return Size(frameSize.width / scaleX, frameSize.height / scaleY);
    return designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const
{
    if (resolutionPolicy == ResolutionPolicy::NO_BORDER)
        return Vec2((designResolutionSize.width - frameSize.width / scaleX) / 2,
                    (designResolutionSize.height - frameSize.height / scaleY) / 2);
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
    glViewport(static_cast<GLint>(x * scaleX + viewPortRect.origin.x),
               static_cast<GLint>(y * scaleY + viewPortRect.origin.y), static_cast<GLsizei>(w * scaleX),
               static_cast<GLsizei>(h * scaleY));
}

void GLView::setScissorInPoints(float x, float y, float w, float h)
{
    glScissor(static_cast<GLint>(x * scaleX + viewPortRect.origin.x),
              static_cast<GLint>(y * scaleY + viewPortRect.origin.y), static_cast<GLsizei>(w * scaleX),
              static_cast<GLsizei>(h * scaleY));
}

bool GLView::isScissorEnabled()
{
    return glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
}

Rect GLView::getScissorRect() const
{
    GLfloat params[4];
    glGetFloatv(GL_SCISSOR_BOX, params);
    float x = (params[0] - viewPortRect.origin.x) / scaleX;
    float y = (params[1] - viewPortRect.origin.y) / scaleY;
    float w = params[2] / scaleX;
    float h = params[3] / scaleY;
    return Rect(x, y, w, h);
}

void GLView::handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[])
{
    EventTouch event;
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        if (g_touchIdReorderMap.count(ids[i]))
            continue;
        const int slot = takeUnusedIndex();
        if (slot < 0)
            continue; // all slots taken: this touch is ignored for its whole life
        Touch* touch = new Touch();
        g_touches[slot] = touch;
        touch->setTouchInfo(slot, (xs[i] - viewPortRect.origin.x) / scaleX, (ys[i] - viewPortRect.origin.y) / scaleY);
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
        touch->setTouchInfo(it->second, (xs[i] - viewPortRect.origin.x) / scaleX,
                            (ys[i] - viewPortRect.origin.y) / scaleY);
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
        const int slot = it->second;
        Touch* touch = g_touches[slot];
        // Skipping only this entry: touches freed earlier in the batch must still be delivered
        // and released.
        if (!touch)
            continue;
        touch->setTouchInfo(slot, (xs[i] - viewPortRect.origin.x) / scaleX, (ys[i] - viewPortRect.origin.y) / scaleY);
        touches.push_back(touch);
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
