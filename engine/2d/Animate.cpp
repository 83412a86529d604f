/*
 * Turns the progress of an interval action into frame changes on a sprite. Initialisation converts
 * the animation's delay units into split times, startWithTarget saves the frame to restore and
 * rewinds, and update walks the frames whose split time has passed. The place in that walk,
 * _nextFrame and _executedLoops, lasts from one update to the next, so startWithTarget has to run
 * before a replay. Listeners called from update may change the animation or the action, which is
 * why marks are compared after a dispatch.
 */
#include "2d/Animate.h"

#include <cmath>
#include <new>

#include "2d/Animation.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "base/EventCustom.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"

namespace kite {

Animate* Animate::create(Animation* animation)
{
    return ktCreate(new (std::nothrow) Animate(),
                    [&](Animate* animate) { return animate->initWithAnimation(animation); });
}

// The action lasts all loops together, while the split times are fractions of a single loop. Units
// 1, 2, 1 at 0.5 seconds per unit give a loop of 2 seconds and splits 0, 0.25 and 0.75.
bool Animate::initWithAnimation(Animation* animation)
{
    if (!animation)
        return false;
    const float singleDuration = animation->getDuration();
    if (!initWithDuration(singleDuration * static_cast<float>(animation->getLoops())))
        return false;
    _nextFrame = 0;
    setAnimation(animation);
    _origFrame = nullptr;
    _executedLoops = 0;

    const Vector<AnimationFrame*>& frames = animation->getFrames();
    _splitTimes.clear();
    _splitTimes.reserve(static_cast<size_t>(frames.size()));
    const float totalUnits = animation->getTotalDelayUnits();
    // Without length every frame starts at once.
    const bool timeless = singleDuration == 0.0f || totalUnits == 0.0f;
    const float secondsPerUnit = timeless ? 0.0f : singleDuration / totalUnits;
    float accumUnitsOfTime = 0.0f;
    for (AnimationFrame* frame : frames) {
        _splitTimes.push_back(timeless ? 0.0f : (accumUnitsOfTime * secondsPerUnit) / singleDuration);
        accumUnitsOfTime += frame->getDelayUnits();
    }
    return true;
}

Animate::~Animate()
{
    if (_animation)
        _animation->release();
    if (_origFrame)
        _origFrame->release();
    delete _frameDisplayedEvent;
}

void Animate::setAnimation(Animation* animation)
{
    ktRetainAssign(_animation, animation);
}

Animate* Animate::clone() const
{
    return create(_animation->clone());
}

// Frames are cloned with their delay units, so each keeps its own length in the new order; a null
// entry ends the copy.
Animate* Animate::reverse() const
{
    const Vector<AnimationFrame*>& frames = _animation->getFrames();
    Vector<AnimationFrame*> reversed(frames.size());
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        AnimationFrame* frame = *it;
        if (!frame)
            break;
        reversed.pushBack(frame->clone());
    }
    Animation* animation = Animation::create(reversed, _animation->getDelayPerUnit(), _animation->getLoops());
    animation->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return create(animation);
}

void Animate::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    auto* sprite = static_cast<Sprite*>(target);
    // A second start drops the frame saved by the first, so that reference is not leaked.
    if (_origFrame) {
        _origFrame->release();
        _origFrame = nullptr;
    }
    if (_animation->getRestoreOriginalFrame()) {
        _origFrame = sprite->getSpriteFrame();
        if (_origFrame)
            _origFrame->retain();
    }
    _nextFrame = 0;
    _executedLoops = 0;
}

void Animate::stop()
{
    if (_animation->getRestoreOriginalFrame() && _target && _origFrame)
        static_cast<Sprite*>(_target)->setSpriteFrame(_origFrame);
    ActionInterval::stop();
}

void Animate::update(float t)
{
    if (t < 1.0f) {
        // With 3 loops, progress 0.5 becomes 1.5: loop 1 begins, the frames rewind and 0.5 is left
        // as t. Progress 1 skips this, so the last step shows whatever frames remain.
        t *= static_cast<float>(_animation->getLoops());
        // A new loop starts the frames over.
        const auto loopNumber = static_cast<unsigned int>(t);
        if (loopNumber > _executedLoops) {
            _nextFrame = 0;
            ++_executedLoops;
        }
        t = fmodf(t, 1.0f);
    }

    const Vector<AnimationFrame*>& frames = _animation->getFrames();
    const auto numberOfFrames = static_cast<int>(frames.size());
    const auto numberOfSplits = static_cast<int>(_splitTimes.size());
    auto* sprite = static_cast<Sprite*>(_target);
    // One long step may pass several frames: they are set in turn, and those with user info raise
    // their events. Both lists bound the index, because setAnimation can bring in more frames than
    // there are split times.
    for (int i = _nextFrame; i < numberOfFrames && i < numberOfSplits; ++i) {
        if (_splitTimes[static_cast<size_t>(i)] > t)
            break;
        AnimationFrame* frame = frames.at(i);
        sprite->setSpriteFrame(frame->getSpriteFrame());
        _nextFrame = i + 1;
        const ValueMap& userInfo = frame->getUserInfo();
        if (!userInfo.empty()) {
            // Read before the dispatch, as a listener may change both.
            const unsigned list = _animation->_framesMark;
            const unsigned run = getRun();
            if (!_frameDisplayedEvent)
                _frameDisplayedEvent = new EventCustom("KTAnimationFrameDisplayedNotification");
            _frameDisplayedEventInfo.target = _target;
            _frameDisplayedEventInfo.userInfo = &userInfo;
            _frameDisplayedEvent->setUserData(&_frameDisplayedEventInfo);
            Director::getInstance()->getEventDispatcher()->dispatchEvent(_frameDisplayedEvent);
            // A listener that swapped the animation (no two animations share a mark), replaced its
            // frames or stopped this action ends the step here: the list read above may be gone.
            // The next step goes on from the frame after this one.
            if (_animation->_framesMark != list || getRun() != run)
                return;
        }
    }
}

} // namespace kite
