/*
 * Keeps a frame clock whose phases a subclass fills in. play resets it, and update turns elapsed
 * seconds into frames and a percent of the phase length in _nextFrameIndex, then hands over to
 * updateHandler.
 */
#include "editor/armature/ProcessBase.h"

#include <cmath>

namespace studio {

ProcessBase::ProcessBase() = default;

ProcessBase::~ProcessBase() = default;

void ProcessBase::play(int durationTo, int durationTween, int loop, int easing)
{
    (void)durationTween;
    (void)loop;
    _isComplete = false;
    _isPause = false;
    _isPlaying = true;
    _currentFrame = 0.0f;
    _nextFrameIndex = durationTo;
    _easing = static_cast<kite::tweenfunc::TweenType>(easing);
}

void ProcessBase::pause()
{
    _isPause = true;
    _isPlaying = false;
}

void ProcessBase::resume()
{
    _isPause = false;
    _isPlaying = true;
}

void ProcessBase::stop()
{
    _isComplete = true;
    _isPlaying = false;
}

void ProcessBase::update(float dt)
{
    // A stall of more than a second is dropped, not caught up.
    if (_isComplete || _isPause || dt > 1.0f || _rawDuration < 1)
        return;
    if (_nextFrameIndex <= 0) {
        // A phase of length zero ends at once.
        _currentPercent = 1.0f;
        _currentFrame = 0.0f;
    } else {
        // The percent is taken before the wrap, so a value of 1 or more tells updateHandler that
        // the phase has ended: 9 frames plus 2 in a phase of 10 give 1.1, with 1 frame carried
        // over.
        _currentFrame += _processScale * (dt / _frameInterval);
        _currentPercent = _currentFrame / static_cast<float>(_nextFrameIndex);
        _currentFrame = std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex));
    }
    updateHandler();
}

void ProcessBase::gotoFrame(int frameIndex)
{
    // A jump skips the blend-in.
    if (_loopType == NoLoop)
        _loopType = Ended;
    else if (_loopType == ToLoopFront)
        _loopType = LoopFront;
    _currentFrameIndex = frameIndex;
    _nextFrameIndex = _durationTween;
}

int ProcessBase::getCurrentFrameIndex()
{
    // Percent 0.5 of 21 raw frames gives index 10.
    _currentFrameIndex = static_cast<int>(_currentPercent * static_cast<float>(_rawDuration - 1));
    return _currentFrameIndex;
}

} // namespace studio
