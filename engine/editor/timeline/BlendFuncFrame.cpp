/*
 * Switches the node's blend function when the key frame is entered.
 */
#include "editor/timeline/BlendFuncFrame.h"

#include "2d/BlendProtocol.h"
#include "2d/Node.h"

namespace studio::timeline {

BlendFuncFrame* BlendFuncFrame::create()
{
    auto* frame = new BlendFuncFrame();
    frame->autorelease();
    return frame;
}

void BlendFuncFrame::onEnter(Frame* nextFrame, int currentFrameIndex)
{
    (void)nextFrame;
    (void)currentFrameIndex;
    // The cast gives null for a null node and for a node class without the blend interface; such a
    // frame does nothing.
    if (auto* blend = dynamic_cast<kite::BlendProtocol*>(_node))
        blend->setBlendFunc(_blendFunc);
}

Frame* BlendFuncFrame::clone()
{
    BlendFuncFrame* frame = BlendFuncFrame::create();
    frame->setBlendFunc(_blendFunc);
    frame->cloneProperty(this);
    return frame;
}

} // namespace studio::timeline
