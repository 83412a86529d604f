#pragma once

#include <memory>
#include <string>

#include "platform/GLView.h"

namespace kite {

class GLSurface;

// The Linux GL view: an SDL2 window with an ES 2.0 context, or a headless EGL surface.
// Window focus and minimise reach the application as resign/become active and background/foreground;
// closing the window ends the director.
class GLViewImpl : public GLView
{
public:
    static GLViewImpl* create(const std::string& viewName);
    static GLViewImpl* createWithRect(const std::string& viewName, Rect rect, float frameZoomFactor = 1.0f);
    // No window and no display: drawing goes to an offscreen surface that can be read back.
    static GLViewImpl* createHeadless(const std::string& viewName, int width, int height);
    // The largest headless frame the driver offers without falling back to a frame buffer object;
    // false when it names none.
    static bool getHeadlessSizeLimit(int& width, int& height);
    // Why the last create failed (no GL context, bad size...).
    static const std::string& getLastCreateError();

    bool initWithRect(const std::string& viewName, Rect rect, float frameZoomFactor);
    bool initHeadless(const std::string& viewName, int width, int height);

    void end() override;
    bool isOpenGLReady() override;
    void swapBuffers() override;
    void setIMEKeyboardState(bool open) override;
    void setIMETextInputRect(const Rect& rectInPoints) override;
    // The last text-input rectangle in window pixels, origin top left, as SDL takes it.
    const Rect& getIMETextInputRect() const { return _textInputRect; }
    bool windowShouldClose() override { return _closeRequested; }
    void pollEvents() override;
    void makeContextCurrent() override;
    bool readPixelsTopDown(unsigned char* rgbaOut) const override;

    bool isHeadless() const;
    void* getNativeWindow() const;

    ~GLViewImpl() override;

protected:
    GLViewImpl();

    bool initSurface(const std::string& viewName, int width, int height, bool headless);
    // The window was closed: the host ends, once.
    void requestClose();

    std::unique_ptr<GLSurface> _surface;
    bool _closeRequested = false;
    Rect _textInputRect;
};

} // namespace kite
