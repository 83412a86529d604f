#pragma once

#include <vector>

#include "2d/TweenFunction.h"
#include "base/Ref.h"

namespace kite {
class Node;
}

namespace studio::timeline {

class Timeline;

// One key frame of a track: entering it sets its value on the node, and between it and the next
// key frame it tweens towards the next one's value.
class Frame : public kite::Ref
{
public:
    ~Frame() override;

    virtual void setFrameIndex(unsigned int frameIndex) { _frameIndex = frameIndex; }
    virtual unsigned int getFrameIndex() const { return _frameIndex; }
    virtual void setTimeline(Timeline* timeline) { _timeline = timeline; }
    virtual Timeline* getTimeline() const { return _timeline; }
    virtual void setNode(kite::Node* node);
    virtual kite::Node* getNode() const { return _node; }
    virtual void setTween(bool tween) { _tween = tween; }
    virtual bool isTween() const { return _tween; }
    virtual void setTweenType(kite::tweenfunc::TweenType tweenType) { _tweenType = tweenType; }
    virtual kite::tweenfunc::TweenType getTweenType() const { return _tweenType; }
    virtual void setEasingParams(const std::vector<float>& easingParams) { _easingParams = easingParams; }
    virtual const std::vector<float>& getEasingParams() const { return _easingParams; }
    virtual bool isEnterWhenPassed() const { return _enterWhenPassed; }

    virtual void onEnter(Frame* nextFrame, int currentFrameIndex) = 0;
    virtual void apply(float percent);
    virtual Frame* clone() = 0;
    virtual void onApply(float percent) { (void)percent; }
    virtual float tweenPercent(float percent);
    virtual void emitEvent();
    virtual void cloneProperty(Frame* source);

protected:
    Frame() = default;

    // Truncates toward zero; a value beyond int (an extreme easing or percent) is held at its
    // bound and NaN gives 0, where a plain conversion is undefined.
    static int truncateToInt(float value)
    {
        if (!(value == value))
            return 0;
        if (value >= 2147483520.0f)
            return 2147483520;
        if (value <= -2147483648.0f)
            return -2147483647 - 1;
        return static_cast<int>(value);
    }

    unsigned int _frameIndex = 0;
    bool _tween = true;
    bool _enterWhenPassed = false;
    kite::tweenfunc::TweenType _tweenType = kite::tweenfunc::Linear;
    std::vector<float> _easingParams;
    Timeline* _timeline = nullptr;
    // Retained, as by the track: a frame taken off its track may outlive the track's hold.
    kite::Node* _node = nullptr;
};

} // namespace studio::timeline
