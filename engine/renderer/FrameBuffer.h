#pragma once

#include <cstdint>

namespace kite {

struct Color4F;

// A GL frame buffer object that draws into a texture, with an optional depth (or depth and stencil)
// render buffer. Its GL objects are made at the first attachment and deleted with it. Main (GL) thread
// only.
class FrameBuffer
{
public:
    // Depth attachment formats, as GL numbers them.
    static constexpr uint32_t DEPTH_COMPONENT16 = 0x81A5;
    static constexpr uint32_t DEPTH24_STENCIL8 = 0x88F0;
    // The buffers to clear, as GL's bits.
    static constexpr uint32_t CLEAR_COLOR = 0x4000;
    static constexpr uint32_t CLEAR_DEPTH = 0x0100;
    static constexpr uint32_t CLEAR_STENCIL = 0x0400;
    // What checkStatus answers for a frame buffer that can be drawn into.
    static constexpr uint32_t COMPLETE = 0x8CD5;

    FrameBuffer() = default;
    ~FrameBuffer();
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;
    // Takes the GL objects and the binding to restore; other is left with none.
    FrameBuffer(FrameBuffer&& other) noexcept;

    // The texture (0: none) becomes the colour target. The frame buffer binding stays as it was.
    void attachColorTexture(uint32_t texture);
    // A render buffer of that format and size becomes the depth target, and the stencil target too for
    // DEPTH24_STENCIL8. The frame and render buffer bindings stay as they were.
    void attachDepthStencil(uint32_t format, int width, int height);
    // GL's completeness status; COMPLETE when it can be drawn into.
    uint32_t checkStatus();

    // Draws into this frame buffer from here on, remembering the one bound before...
    void bind();
    // ...which this binds again.
    void restore();

    uint32_t getName() const { return _frameBuffer; }

    // RGBA rows, bottom first, of whatever frame buffer is bound.
    static void readBoundPixels(int x, int y, int width, int height, unsigned char* rgbaOut);
    // Clears those buffers of whatever frame buffer is bound to GL's clear values...
    static void clearBound(uint32_t buffers);
    // ...or to the values given, leaving GL's clear values as they were.
    static void clearBound(uint32_t buffers, const Color4F& color, float depth, int stencil);

private:
    void create();

    uint32_t _frameBuffer = 0;
    uint32_t _depthStencil = 0;
    uint32_t _previous = 0;
};

} // namespace kite
