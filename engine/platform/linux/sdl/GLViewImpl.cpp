/*
 * Connects the engine's view interface to one GLSurface, windowed or offscreen. The factories
 * allocate an object and run an init that ends in initSurface(), which creates the surface and
 * takes the frame size from it. After that pollEvents() drains the SDL queue: a close goes to
 * requestClose(), focus and minimise changes to the Application, the rest to SDLInput. The surface
 * pointer is null before a successful init and after end(), so the methods that use it test it
 * first.
 */
#include "platform/linux/sdl/GLViewImpl.h"

#include <SDL.h>
#include <cstring>
#include <new>
#include <vector>

#include "platform/PlatformHost.h"
#include "platform/IMEDelegate.h"
#include "platform/IMEDispatcher.h"
#include "base/Log.h"
#include "platform/Application.h"
#include "platform/linux/DirectorCaller.h"
#include "platform/linux/egl/GLSurface.h"
#include "platform/linux/sdl/SDLInput.h"

namespace kite {

namespace {
// Written only by a failed initSurface() and kept through later successes, so it tells something
// only right after a failure.
std::string s_lastCreateError;
} // namespace

// Friend-free construction for the factories below.
struct GLViewImplAccess : GLViewImpl
{
    // The base constructor is protected, so a derived struct makes the object; nothrow turns a
    // failed allocation into a null pointer instead of an exception.
    static GLViewImpl* alloc() { return new (std::nothrow) GLViewImplAccess(); }
};

const std::string& GLViewImpl::getLastCreateError()
{
    return s_lastCreateError;
}

GLViewImpl::GLViewImpl() = default;

// Defined here because unique_ptr needs the complete GLSurface to delete it, and the header only
// declares that class.
GLViewImpl::~GLViewImpl() = default;

GLViewImpl* GLViewImpl::create(const std::string& viewName)
{
    return createWithRect(viewName, Rect(0, 0, 960, 640), 1.0f);
}

GLViewImpl* GLViewImpl::createWithRect(const std::string& viewName, Rect rect, float frameZoomFactor)
{
    return ktCreate(GLViewImplAccess::alloc(),
                    [&](GLViewImpl* v) { return v->initWithRect(viewName, rect, frameZoomFactor); });
}

GLViewImpl* GLViewImpl::createHeadless(const std::string& viewName, int width, int height)
{
    return ktCreate(GLViewImplAccess::alloc(), [&](GLViewImpl* v) { return v->initHeadless(viewName, width, height); });
}

bool GLViewImpl::getHeadlessSizeLimit(int& width, int& height)
{
    return GLSurface::headlessPbufferLimit(width, height);
}

bool GLViewImpl::initWithRect(const std::string& viewName, Rect rect, float frameZoomFactor)
{
    (void)frameZoomFactor;
    return initSurface(viewName, static_cast<int>(rect.size.width), static_cast<int>(rect.size.height), false);
}

bool GLViewImpl::initHeadless(const std::string& viewName, int width, int height)
{
    return initSurface(viewName, width, height, true);
}

bool GLViewImpl::initSurface(const std::string& name, int width, int height, bool headless)
{
    // The surface is always RGBA8888 with depth 24 and stencil 8: what the client asks at launch.
    _surface = std::make_unique<GLSurface>();
    if (!_surface->create(width, height, headless)) {
        s_lastCreateError = _surface->getLastError();
        log("GLViewImpl: cannot create a GL surface: %s", s_lastCreateError.c_str());
        _surface.reset();
        return false;
    }
    setViewName(name);
    // The size comes from the surface rather than the arguments, so the view follows what was
    // really created.
    _frameSize = Size(static_cast<float>(_surface->getWidth()), static_cast<float>(_surface->getHeight()));
    _designResolutionSize = _frameSize;
    return true;
}

void GLViewImpl::end()
{
    DirectorCaller::destroy();
    if (_surface) {
        _surface->destroy();
        _surface.reset();
    }
    // Must stay last: release() may free this object, so no member may be touched after it.
    release();
}

bool GLViewImpl::isOpenGLReady()
{
    return _surface && _surface->isCreated();
}

void GLViewImpl::swapBuffers()
{
    if (_surface)
        _surface->swapBuffers();
}

void GLViewImpl::makeContextCurrent()
{
    if (_surface)
        _surface->makeCurrent();
}

// No buffer size is passed: rgbaOut must have room for the whole frame at four bytes a pixel, so
// 960 by 640 needs 2,457,600 bytes. When the result is false it is left untouched.
bool GLViewImpl::readPixelsTopDown(unsigned char* rgbaOut) const
{
    if (!_surface || !rgbaOut)
        return false;
    std::vector<unsigned char> frame = _surface->readFrameTopDown();
    if (frame.empty())
        return false;
    std::memcpy(rgbaOut, frame.data(), frame.size());
    return true;
}

bool GLViewImpl::isHeadless() const
{
    return _surface && _surface->isHeadless();
}

void* GLViewImpl::getNativeWindow() const
{
    return _surface ? _surface->nativeWindow() : nullptr;
}

void GLViewImpl::setIMEKeyboardState(bool open)
{
    // Asking for the state already in force sends no notifications.
    if (open == SDLInput::isTextInputActive())
        return;
    IMEKeyboardNotificationInfo info;
    IMEDispatcher* ime = IMEDispatcher::sharedDispatcher();
    if (open) {
        ime->dispatchKeyboardWillShow(info);
        if (!isHeadless())
            SDL_StartTextInput();
        // The flag changes between the two notifications, so a delegate reads the old state during
        // the first and the new one during the second. A headless view changes it too, without
        // calling SDL.
        SDLInput::setTextInputActive(true);
        ime->dispatchKeyboardDidShow(info);
    } else {
        ime->dispatchKeyboardWillHide(info);
        if (!isHeadless())
            SDL_StopTextInput();
        SDLInput::setTextInputActive(false);
        ime->dispatchKeyboardDidHide(info);
    }
}

void GLViewImpl::setIMETextInputRect(const Rect& rectInPoints)
{
    const float left = rectInPoints.getMinX() * _scaleX + _viewPortRect.origin.x;
    // Points count up from the bottom and window pixels down from the top, so the rectangle's
    // upper edge becomes its origin: with frame height 640, scale 2, no viewport offset and a
    // maximum y of 120, top is 640 - 240 = 400.
    const float top = _frameSize.height - (rectInPoints.getMaxY() * _scaleY + _viewPortRect.origin.y);
    _textInputRect = Rect(left, top, rectInPoints.size.width * _scaleX, rectInPoints.size.height * _scaleY);
    if (isHeadless())
        return;
    SDL_Rect rect{static_cast<int>(_textInputRect.origin.x), static_cast<int>(_textInputRect.origin.y),
                  static_cast<int>(_textInputRect.size.width), static_cast<int>(_textInputRect.size.height)};
    SDL_SetTextInputRect(&rect);
}

void GLViewImpl::requestClose()
{
    if (_closeRequested)
        return;
    // Set before host->end() so that a nested or later request, such as the SDL_QUIT that follows
    // closing the last window, stops at the check above.
    _closeRequested = true;
    if (PlatformHost* host = PlatformHost::peek())
        host->end();
}

void GLViewImpl::pollEvents()
{
    if (!_surface || _surface->isHeadless())
        return;
    _surface->presentCompletedFrames();
    Application* app = Application::getInstance();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            requestClose();
            break;
        case SDL_WINDOWEVENT:
            // The surface may keep a hidden window of its own, and SDL only says quit when the last
            // window closes.
            if (event.window.event == SDL_WINDOWEVENT_CLOSE && _surface &&
                event.window.windowID == SDL_GetWindowID(static_cast<SDL_Window*>(_surface->nativeWindow()))) {
                requestClose();
                break;
            }
            // Without an Application the focus and minimise events are dropped, while input still
            // goes through.
            if (!app)
                break;
            switch (event.window.event) {
            case SDL_WINDOWEVENT_FOCUS_LOST:
                app->applicationWillResignActive();
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                app->applicationDidBecomeActive();
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                app->applicationDidEnterBackground();
                break;
            case SDL_WINDOWEVENT_RESTORED:
                app->applicationWillEnterForeground();
                break;
            default:
                break;
            }
            break;
        default:
            SDLInput::handleEvent(this, event);
            break;
        }
    }
}

} // namespace kite
