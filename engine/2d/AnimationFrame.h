#pragma once

#include "base/Clonable.h"
#include "base/Ref.h"
#include "base/Value.h"

namespace kite {

class Node;
class SpriteFrame;

// One step of a frame animation: an image, its length in delay units and optional free data.
class AnimationFrame : public Ref, public Clonable
{
public:
    // User data of "KTAnimationFrameDisplayedNotification": the sprite and the shown frame's
    // user info, valid only while the event is dispatched.
    struct DisplayedEventInfo
    {
        Node* target;
        const ValueMap* userInfo;
    };

    static AnimationFrame* create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    AnimationFrame() = default;
    ~AnimationFrame() override;

    AnimationFrame* clone() const override;

    bool initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    SpriteFrame* getSpriteFrame() const { return _spriteFrame; }
    void setSpriteFrame(SpriteFrame* frame);
    float getDelayUnits() const { return _delayUnits; }
    void setDelayUnits(float delayUnits) { _delayUnits = delayUnits; }
    const ValueMap& getUserInfo() const { return _userInfo; }
    ValueMap& getUserInfo() { return _userInfo; }
    void setUserInfo(const ValueMap& userInfo) { _userInfo = userInfo; }

private:
    SpriteFrame* _spriteFrame = nullptr;
    float _delayUnits = 0.0f;
    ValueMap _userInfo;
};

} // namespace kite
