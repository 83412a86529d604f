#pragma once

#include "2d/TweenFunction.h"
#include "base/Ref.h"

namespace studio {

// Phases of a movement's clock; the negative ones blend in or hold a single frame.
enum LoopType
{
    OneFrame = -4,
    NoLoop = -3,
    ToLoopFront = -2,
    LoopFront = 0,
    LoopBack = 1,
    Ended = 2,
};

// The frame clock shared by an armature's movement player and its bones' key-frame players: elapsed
// seconds become a fractional frame and a percent of the current phase. Frames are 1/60 s whatever the
// director's rate.
class ProcessBase : public kite::Ref
{
public:
    ProcessBase();
    ~ProcessBase() override;

    virtual void play(int durationTo, int durationTween, int loop, int easing);
    virtual void pause();
    virtual void resume();
    virtual void stop();
    virtual void update(float dt);
    virtual int getCurrentFrameIndex();
    virtual void setProcessScale(float processScale) { _processScale = processScale; }
    virtual float getProcessScale() const { return _processScale; }
    virtual void setIsPause(bool pause) { _isPause = pause; }
    virtual bool isPause() const { return _isPause; }
    virtual void setIsComplete(bool complete) { _isComplete = complete; }
    virtual bool isComplete() const { return _isComplete; }
    virtual void setIsPlaying(bool playing) { _isPlaying = playing; }
    virtual bool isPlaying() const { return _isPlaying; }
    virtual float getCurrentPercent() const { return _currentPercent; }
    virtual int getRawDuration() const { return _rawDuration; }

protected:
    virtual void gotoFrame(int frameIndex);
    // Runs after every clock step; the subclasses end phases here.
    virtual void updateHandler() {}

    float _processScale = 1.0f;
    bool _isPause = true;
    bool _isComplete = true;
    bool _isPlaying = false;
    float _currentPercent = 0.0f;
    int _rawDuration = 0;
    LoopType _loopType = LoopBack;
    kite::tweenfunc::TweenType _easing = kite::tweenfunc::Linear;
    float _frameInterval = 1.0f / 60.0f;
    int _durationTween = 0;
    float _currentFrame = 0.0f;
    int _currentFrameIndex = 0;
    int _nextFrameIndex = 0;
};

} // namespace studio
