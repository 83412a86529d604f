/*
 * Keeps one sprite frame alive for an animation step, beside the step's delay units and its own
 * copy of the user info.
 */
#include "2d/AnimationFrame.h"

#include <new>

#include "2d/SpriteFrame.h"

namespace kite {

AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo)
{
    return ktCreate(new (std::nothrow) AnimationFrame(),
                    [&](AnimationFrame* frame) { frame->initWithSpriteFrame(spriteFrame, delayUnits, userInfo); });
}

AnimationFrame::~AnimationFrame()
{
    if (_spriteFrame)
        _spriteFrame->release();
}

bool AnimationFrame::initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo)
{
    setSpriteFrame(spriteFrame);
    _delayUnits = delayUnits;
    _userInfo = userInfo;
    return true;
}

void AnimationFrame::setSpriteFrame(SpriteFrame* frame)
{
    ktRetainAssign(_spriteFrame, frame);
}

// The sprite frame is cloned as well rather than shared; a step that has none gives a copy that
// has none.
AnimationFrame* AnimationFrame::clone() const
{
    return ktCreate(new (std::nothrow) AnimationFrame(), [&](AnimationFrame* copy) {
        copy->initWithSpriteFrame(_spriteFrame ? _spriteFrame->clone() : nullptr, _delayUnits, _userInfo);
    });
}

} // namespace kite
