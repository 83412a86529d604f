#pragma once

#include <vector>

#include "2d/Action.h"
#include "2d/AnimationFrame.h"

namespace kite {

class Animation;
class EventCustom;
class Node;
class SpriteFrame;

// Plays a frame animation on a sprite, each frame for its share of the duration. Frames with
// user info raise "KTAnimationFrameDisplayedNotification" through the director's dispatcher
// with an AnimationFrame::DisplayedEventInfo. The target must be a Sprite.
class Animate : public ActionInterval
{
public:
    static Animate* create(Animation* animation);

    Animation* getAnimation() const { return _animation; }
    void setAnimation(Animation* animation);

    Animate* clone() const override;
    Animate* reverse() const override;
    void startWithTarget(Node* target) override;
    // Puts back the frame the sprite had at start when the animation asks for it.
    void stop() override;
    void update(float t) override;

protected:
    Animate() = default;
    ~Animate() override;
    bool initWithAnimation(Animation* animation);

    std::vector<float> _splitTimes; // the progress within one loop at which each frame starts
    int _nextFrame = 0;
    SpriteFrame* _origFrame = nullptr; // retained, only when the animation restores it
    unsigned int _executedLoops = 0;
    Animation* _animation = nullptr;             // retained
    EventCustom* _frameDisplayedEvent = nullptr; // owned, made on first use
    AnimationFrame::DisplayedEventInfo _frameDisplayedEventInfo{nullptr, nullptr};
};

} // namespace kite
