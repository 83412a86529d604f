#include "2d/Grabber.h"

#include "base/Types.h"
#include "renderer/Texture2D.h"

namespace kite {

Grabber::Grabber() = default;

Grabber::~Grabber() = default;

void Grabber::grab(Texture2D* texture)
{
    // Drivers differ in what they accept; a bad attachment shows as an empty capture, not a failure.
    if (texture)
        texture->markDrawnInto();
    _frameBuffer.attachColorTexture(texture ? texture->getName() : 0);
}

void Grabber::beforeRender(Texture2D* texture)
{
    (void)texture;
    _frameBuffer.bind();
    FrameBuffer::clearBound(FrameBuffer::CLEAR_COLOR | FrameBuffer::CLEAR_DEPTH, Color4F(0, 0, 0, 0), 1.0f, 0);
}

void Grabber::afterRender(Texture2D* texture)
{
    (void)texture;
    _frameBuffer.restore();
}

} // namespace kite
