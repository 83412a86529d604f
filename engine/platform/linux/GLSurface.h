#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kite {

// An OpenGL ES 2.0 context with its drawing surface: RGBA 8888 colour, 24-bit depth, 8-bit stencil.
// Windowed, it is an SDL window; headless, an EGL pbuffer or, where a pbuffer of the size cannot be
// had, a frame buffer object on a surfaceless context. Main thread only.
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

    bool isCreated() const;
    bool isHeadless() const;

    // Makes the context current and binds the surface's frame buffer.
    bool makeCurrent();
    // Presents the frame in a window; headless, flushes the commands.
    void swapBuffers();
    // New size in pixels. Headless, the contents are lost; a window's back buffer takes the new size at
    // the next swapBuffers. On failure the old surface stays.
    bool resize(int width, int height);

    // Frame size in pixels.
    int getWidth() const;
    int getHeight() const;

    // The frame buffer object that stands for the surface (0 when the surface is the default frame buffer).
    unsigned int getFramebuffer() const;

    // Reads the rectangle as GL gives it: RGBA, 4 bytes per pixel, the bottom row first.
    // Fails when the rectangle is not inside the frame.
    bool readPixels(int x, int y, int width, int height, unsigned char* rgbaOut);
    // The whole frame, RGBA, the top row first; empty on failure.
    std::vector<unsigned char> readFrameTopDown();

    // The SDL_Window of a windowed surface; null headless or before create.
    void* nativeWindow() const;

    const std::string& getLastError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace kite
