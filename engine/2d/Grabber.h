#pragma once

#include "base/Ref.h"
#include "renderer/FrameBuffer.h"

namespace kite {

class Texture2D;

// A framebuffer that renders into a given texture, for capturing a node tree.
class Grabber : public Ref
{
public:
    Grabber();
    ~Grabber() override;

    // Attaches the texture as the colour target.
    void grab(Texture2D* texture);
    // Renders into the texture from here on, cleared to transparent black.
    void beforeRender(Texture2D* texture);
    // Back to the framebuffer that was current before.
    void afterRender(Texture2D* texture);

protected:
    FrameBuffer _frameBuffer;
};

} // namespace kite
