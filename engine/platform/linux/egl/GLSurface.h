#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kite {

// An OpenGL ES 2.0 context with its drawing surface: RGBA 8888 colour, 24-bit depth, 8-bit stencil.
// Windowed, it is an SDL window; headless, an EGL pbuffer or, where a pbuffer of the size cannot be
// had, a frame buffer object on a surfaceless context. Main thread only (a window presents from a thread
// of its own).
class GLSurface
{
public:
    GLSurface();
    ~GLSurface();
    GLSurface(const GLSurface&) = delete;
    GLSurface& operator=(const GLSurface&) = delete;

    // Makes the context and the surface (width × height pixels) and leaves the context current.
    // The first call also keeps memory the process frees in the process (glibc's malloc thresholds), so the
    // software rasteriser's per-frame buffers are not faulted in again every frame.
    // A surface already made is destroyed first. On failure nothing is left behind and
    // getLastError() tells why.
    bool create(int width, int height, bool headless);
    void destroy();

    // The largest headless frame the driver offers as a pbuffer; false when it offers none. A larger
    // frame is a frame buffer object up to the GL limits, which a software rasteriser may take
    // gigabytes for and never finish drawing.
    static bool headlessPbufferLimit(int& width, int& height);

    bool isCreated() const;
    bool isHeadless() const;

    // Makes the context current and binds the surface's frame buffer.
    bool makeCurrent();
    // Ends the frame. Headless, flushes the commands. In a window the frame is drawn into one of three
    // frame buffer objects; a present thread puts it on the window once GL has completed it, while the
    // caller goes on with the next frame. It returns once the frame before is complete and handed to the
    // window, so the caller is never more than one frame ahead of it. After the call the frame buffer
    // holds no frame the caller may rely on, as a swapped back buffer.
    void swapBuffers();
    // Hands the ended frames GL has completed to the window, without waiting. A loop that draws nothing
    // calls it, or the last frames would not be seen until the next one.
    void presentCompletedFrames();
    // Puts every ended frame on the window and returns once it is there. Resize and destroy do it first.
    // False when the present failed (getLastError()).
    bool finishPresent();
    // New size in pixels. The contents are lost. On failure the old surface stays.
    bool resize(int width, int height);

    // Frame size in pixels.
    int getWidth() const;
    int getHeight() const;

    // The frame buffer object the frame is drawn into (0 when it is the default frame buffer). A window's
    // changes at every swapBuffers.
    unsigned int getFramebuffer() const;

    // Reads the rectangle of the frame being drawn as GL gives it: RGBA, 4 bytes per pixel, the bottom row first.
    // Fails when the rectangle is not inside the frame.
    bool readPixels(int x, int y, int width, int height, unsigned char* rgbaOut);
    // The whole frame, RGBA, the top row first; empty on failure.
    std::vector<unsigned char> readFrameTopDown();

    // What the last present put on the window, RGBA, the top row first; empty headless or on failure.
    std::vector<unsigned char> readPresentedTopDown();

    // The SDL_Window of a windowed surface; null headless or before create.
    void* nativeWindow() const;

    const std::string& getLastError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace kite
