#pragma once

#include <string>

#include "2d/AnimationFrame.h"
#include "base/Clonable.h"
#include "base/Ref.h"
#include "base/Vector.h"

namespace kite {

class SpriteFrame;
class Texture2D;
class Rect;

// A sequence of weighted frames: each step lasts its delay units times the delay per unit.
class Animation : public Ref, public Clonable
{
public:
    static Animation* create();
    static Animation* createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay = 0.0f,
                                             unsigned int loops = 1);
    static Animation* create(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops = 1);

    Animation() = default;
    ~Animation() override = default;

    Animation* clone() const override;

    bool init();
    bool initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay = 0.0f, unsigned int loops = 1);
    bool initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops);

    void addSpriteFrame(SpriteFrame* frame);
    void addSpriteFrameWithFile(const std::string& filename);
    void addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect);

    float getDuration() const { return _totalDelayUnits * _delayPerUnit; }
    unsigned int getLoops() const { return _loops; }
    void setLoops(unsigned int loops) { _loops = loops; }
    bool getRestoreOriginalFrame() const { return _restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restore) { _restoreOriginalFrame = restore; }
    const Vector<AnimationFrame*>& getFrames() const { return _frames; }
    void setFrames(const Vector<AnimationFrame*>& frames);
    float getDelayPerUnit() const { return _delayPerUnit; }
    void setDelayPerUnit(float delayPerUnit) { _delayPerUnit = delayPerUnit; }
    float getTotalDelayUnits() const { return _totalDelayUnits; }

private:
    friend class Animate;
    // A new mark whenever the frame list is replaced, drawn from one count for every animation: a
    // player that ran a listener tells by it that its list was replaced, or its animation swapped
    // for another, even one made at the freed one's address.
    static unsigned nextFramesMark();

    float _totalDelayUnits = 0.0f;
    float _delayPerUnit = 0.0f;
    Vector<AnimationFrame*> _frames;
    bool _restoreOriginalFrame = false;
    unsigned int _loops = 0;
    unsigned _framesMark = nextFramesMark();
};

} // namespace kite
