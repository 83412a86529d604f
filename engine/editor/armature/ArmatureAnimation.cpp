/*
 * Plays an armature's movements by running one process for the movement as a whole and a tween for
 * each bone it moves. play selects the movement, sets the timing and starts the tweens; update
 * then advances the process before the tweens. updateHandler acts when the percent reaches 1, and
 * the loop type decides whether playback enters the movement, wraps or completes, which may start
 * the next entry of a play list. Events raised on the way are queued and delivered after the
 * tweens have moved, because a listener may change or remove the armature.
 */
#include "editor/armature/ArmatureAnimation.h"

#include <cmath>
#include <new>

#include "editor/armature/Armature.h"
#include "editor/armature/AnimationData.h"
#include "editor/armature/Bone.h"
#include "editor/armature/Tween.h"

namespace studio {

ArmatureAnimation* ArmatureAnimation::create(Armature* armature)
{
    auto* animation = new (std::nothrow) ArmatureAnimation();
    if (animation && animation->init(armature)) {
        animation->autorelease();
        return animation;
    }
    delete animation;
    return nullptr;
}

ArmatureAnimation::ArmatureAnimation() = default;

ArmatureAnimation::~ArmatureAnimation()
{
    // Queued frame events still hold references to their bones, which have to be given back.
    dropEvents();
    if (_movementData)
        _movementData->release();
    if (_animationData)
        _animationData->release();
    if (_userObject)
        _userObject->release();
}

// Empties both queues without calling a listener. A frame event owns the bone reference taken in
// frameEvent; a movement event owns none and is simply deleted.
void ArmatureAnimation::dropEvents()
{
    while (!_frameEventQueue.empty()) {
        FrameEvent* event = _frameEventQueue.front();
        if (event->bone)
            event->bone->release();
        delete event;
        _frameEventQueue.pop();
    }
    while (!_movementEventQueue.empty()) {
        delete _movementEventQueue.front();
        _movementEventQueue.pop();
    }
}

// Called from the armature's destructor. Without an armature, update and play return at once and
// setSpeedScale only stores its values. The queued events go too, since movement events carry the
// armature's pointer.
void ArmatureAnimation::forgetArmature()
{
    _armature = nullptr;
    _tweenList.clear();
    dropEvents();
}

bool ArmatureAnimation::init(Armature* armature)
{
    // Not retained: the armature holds this animation, and a reference back would keep both alive
    // for good.
    _armature = armature;
    _tweenList.clear();
    return true;
}

// Tweens are processes of their own, so pausing, resuming and stopping must reach them as well as
// this one.
void ArmatureAnimation::pause()
{
    for (Tween* tween : _tweenList)
        tween->pause();
    ProcessBase::pause();
}

void ArmatureAnimation::resume()
{
    for (Tween* tween : _tweenList)
        tween->resume();
    ProcessBase::resume();
}

void ArmatureAnimation::stop()
{
    for (Tween* tween : _tweenList)
        tween->stop();
    // A later resume finds no tweens to set going; play fills the list again.
    _tweenList.clear();
    ProcessBase::stop();
}

void ArmatureAnimation::setSpeedScale(float speedScale)
{
    if (speedScale == _speedScale)
        return;
    _speedScale = speedScale;
    // A speed of 2 and a movement scale of 0.5 give a process scale of 1. A child armature gets
    // this product as its own speed scale and multiplies it by the scale of its own movement.
    _processScale = _movementData ? _speedScale * _movementData->scale : _speedScale;
    if (!_armature)
        return;
    for (auto& entry : _armature->getBoneDic()) {
        Bone* bone = entry.second;
        bone->getTween()->setProcessScale(_processScale);
        if (bone->getChildArmature())
            bone->getChildArmature()->getAnimation()->setSpeedScale(_processScale);
    }
}

// A durationTo of -1 and a negative loop take the movement's own settings; a loop of 0 plays once
// and a positive one repeats. An unknown name leaves the current playback as it is.
void ArmatureAnimation::play(const std::string& animationName, int durationTo, int loop)
{
    if (!_animationData || !_armature)
        return;
    MovementData* movement = _animationData->getMovement(animationName);
    if (!movement)
        return;
    // The movement is held while it is the current one: a swap of the animation data, or a file
    // unloaded, may let go of everything else that holds it. The old one goes once its tweens have
    // their new tracks.
    kite::KtReleaseLast<MovementData> hold(_movementData, movement);
    _rawDuration = _movementData->duration;
    _movementId = animationName;
    _processScale = _speedScale * _movementData->scale;

    durationTo = durationTo == -1 ? _movementData->durationTo : durationTo;
    loop = loop < 0 ? (_movementData->loop ? 1 : 0) : loop;
    // Zero means that no separate length is set: a movement of 30 frames then runs over 30, while
    // a durationTween of 60 stretches it to 60.
    const int durationTween = _movementData->durationTween == 0 ? _rawDuration : _movementData->durationTween;
    const int easing = static_cast<int>(_movementData->easing);

    // A direct call ends a running play list; updateMovementList sets the flag again after its own
    // calls.
    _onMovementList = false;
    ProcessBase::play(durationTo, durationTween, loop, easing);

    if (_rawDuration == 0) {
        _loopType = OneFrame;
    } else {
        // Both types stand for the lead-in over durationTo. When that is done, updateHandler turns
        // them into LoopFront or Ended.
        _loopType = loop ? ToLoopFront : NoLoop;
        _durationTween = durationTween;
    }

    // Rebuilt from nothing, so tweens of bones that the new movement does not move are no longer
    // stepped.
    _tweenList.clear();
    for (auto& entry : _armature->getBoneDic()) {
        Bone* bone = entry.second;
        MovementBoneData* track = _movementData->getMovementBoneData(bone->getName());
        Tween* tween = bone->getTween();
        if (track && !track->frames.empty()) {
            _tweenList.pushBack(tween);
            track->duration = static_cast<float>(_movementData->duration);
            tween->play(track, durationTo, durationTween, loop, easing);
            tween->setProcessScale(_processScale);
            if (bone->getChildArmature())
                bone->getChildArmature()->getAnimation()->setSpeedScale(_processScale);
        } else if (!bone->isIgnoreMovementBoneData()) {
            // A bone the movement does not move is hidden.
            bone->changeDisplayWithIndex(-1, false);
            tween->stop();
        }
    }
    // Shows the new pose at once instead of a frame later. It also delivers queued events, so
    // listeners can run before play returns.
    _armature->update(0);
}

void ArmatureAnimation::playByIndex(int animationIndex, int durationTo, int loop)
{
    playWithIndex(animationIndex, durationTo, loop);
}

void ArmatureAnimation::playWithIndex(int animationIndex, int durationTo, int loop)
{
    if (!_animationData)
        return;
    const std::vector<std::string>& names = _animationData->movementNames;
    if (animationIndex < 0 || static_cast<size_t>(animationIndex) >= names.size())
        return;
    // A copy: a listener run by play may change the list.
    const std::string name = names[static_cast<size_t>(animationIndex)];
    play(name, durationTo, loop);
}

// Starts the first entry at once; the others follow from updateHandler as each movement completes,
// all with the same durationTo.
void ArmatureAnimation::playWithNames(const std::vector<std::string>& movementNames, int durationTo, bool loop)
{
    _movementList.clear();
    _movementListLoop = loop;
    _movementListDurationTo = durationTo;
    _onMovementList = true;
    _movementIndex = 0;
    _movementList = movementNames;
    updateMovementList();
}

void ArmatureAnimation::playWithIndexes(const std::vector<int>& movementIndexes, int durationTo, bool loop)
{
    _movementList.clear();
    _movementListLoop = loop;
    _movementListDurationTo = durationTo;
    _onMovementList = true;
    _movementIndex = 0;
    // Indexes become names now, so later changes to the animation data do not shift the list.
    // Those out of range are left out, and without animation data the list stays empty.
    if (_animationData) {
        const std::vector<std::string>& names = _animationData->movementNames;
        for (int index : movementIndexes)
            if (index >= 0 && static_cast<size_t>(index) < names.size())
                _movementList.push_back(names[static_cast<size_t>(index)]);
    }
    updateMovementList();
}

// Valid frames run from 0 to duration - 1; for others, or with no movement chosen, nothing
// changes.
void ArmatureAnimation::gotoAndPlay(int frameIndex)
{
    if (!_movementData || frameIndex < 0 || frameIndex >= _movementData->duration)
        return;
    // Put back at the end rather than cleared, because a listener may call this from within
    // update, where the flag is already set.
    const bool ignoreFrameEvent = _ignoreFrameEvent;
    _ignoreFrameEvent = true;
    _isPlaying = true;
    _isComplete = _isPause = false;

    ProcessBase::gotoFrame(frameIndex);
    // A movement of one frame has only frame 0: its percent is 0, not 0 / 0.
    const int lastFrame = _movementData->duration - 1;
    // Frame 5 of an 11-frame movement gives 5 / 10 = 0.5, so the last frame, 10, is exactly 1.
    _currentPercent = lastFrame > 0 ? static_cast<float>(_currentFrameIndex) / static_cast<float>(lastFrame) : 0.0f;
    _currentFrame = static_cast<float>(_nextFrameIndex) * _currentPercent;

    for (Tween* tween : _tweenList)
        tween->gotoAndPlay(frameIndex);
    if (_armature)
        _armature->update(0);
    _ignoreFrameEvent = ignoreFrameEvent;
}

// The pause must come second, since gotoAndPlay clears the paused state. An index out of range
// moves nothing but still pauses.
void ArmatureAnimation::gotoAndPause(int frameIndex)
{
    gotoAndPlay(frameIndex);
    pause();
}

ssize_t ArmatureAnimation::getMovementCount() const
{
    return _animationData ? static_cast<ssize_t>(_animationData->getMovementCount()) : 0;
}

std::string ArmatureAnimation::getCurrentMovementID() const
{
    return _isComplete ? std::string() : _movementId;
}

void ArmatureAnimation::setAnimationData(AnimationData* data)
{
    kite::ktRetainAssign(_animationData, data);
}

void ArmatureAnimation::setUserObject(kite::Ref* userObject)
{
    // The old user object may hold the only reference to this animation: it goes last.
    kite::ktRetainAssign(_userObject, userObject);
}

void ArmatureAnimation::frameEvent(Bone* bone, const std::string& frameEventName, int originFrameIndex,
                                   int currentFrameIndex)
{
    // Without a listener nothing is queued, so a listener set later does not receive old events.
    if (!_frameListener)
        return;
    auto* event = new FrameEvent();
    // Held while queued: a listener run before this event's delivery may remove the bone.
    if (bone)
        bone->retain();
    event->bone = bone;
    event->eventName = frameEventName;
    event->originFrameIndex = originFrameIndex;
    event->currentFrameIndex = currentFrameIndex;
    _frameEventQueue.push(event);
}

void ArmatureAnimation::movementEvent(Armature* armature, MovementEventType movementType, const std::string& movementID)
{
    if (!_movementListener)
        return;
    auto* event = new MovementEvent();
    // Not retained: update holds the armature during delivery, and forgetArmature drops the queue
    // when the armature goes.
    event->armature = armature;
    event->type = movementType;
    event->movementId = movementID;
    _movementEventQueue.push(event);
}

void ArmatureAnimation::update(float dt)
{
    if (!_armature)
        return;
    ProcessBase::update(dt);
    for (Tween* tween : _tweenList)
        tween->update(dt);

    if (_frameEventQueue.empty() && _movementEventQueue.empty())
        return;
    // A listener may remove the armature; it stays alive until the frame ends. It may also give
    // the armature another animation: this one lives on until its queues are delivered.
    _armature->retain();
    _armature->autorelease();
    retain();

    while (!_frameEventQueue.empty()) {
        FrameEvent* event = _frameEventQueue.front();
        // Taken off before the listener runs: a listener that calls play re-enters update, which
        // must not deliver the same event again.
        _frameEventQueue.pop();
        _ignoreFrameEvent = true;
        if (_frameListener)
            _frameListener(event->bone, event->eventName, event->originFrameIndex, event->currentFrameIndex);
        _ignoreFrameEvent = false;
        if (event->bone)
            event->bone->release();
        delete event;
    }
    // Comes after the frame events, so those queued in the same step are heard before the
    // movement's Start or Complete.
    while (!_movementEventQueue.empty()) {
        MovementEvent* event = _movementEventQueue.front();
        _movementEventQueue.pop();
        if (_movementListener)
            _movementListener(event->armature, event->type, event->movementId);
        delete event;
    }
    // May drop the last reference if a listener replaced this animation, so no member may be
    // touched after it.
    release();
}

// A percent of 1 or more marks the end of the current phase, which is first the lead-in and then
// the movement itself.
void ArmatureAnimation::updateHandler()
{
    if (_currentPercent < 1.0f)
        return;
    switch (_loopType) {
    case NoLoop: {
        _loopType = Ended;
        // Time past the end of the lead-in carries over into the movement. With _nextFrameIndex at
        // 10, a percent of 1.2 leaves 2 frames, and over a _durationTween of 40 that is 0.05. A
        // movement without length counts as finished.
        _currentFrame = (_currentPercent - 1.0f) * static_cast<float>(_nextFrameIndex);
        _currentPercent = _durationTween > 0 ? _currentFrame / static_cast<float>(_durationTween) : 1.0f;
        if (_currentPercent >= 1.0f)
            break;
        _nextFrameIndex = _durationTween;
        movementEvent(_armature, MovementEventType::Start, _movementId);
        break;
    }
    case Ended:
    case OneFrame: {
        _currentPercent = 1.0f;
        _isComplete = true;
        _isPlaying = false;
        movementEvent(_armature, MovementEventType::Complete, _movementId);
        // Runs after Complete is queued, because play changes _movementId and the event must name
        // the movement that ended.
        updateMovementList();
        break;
    }
    case ToLoopFront: {
        _loopType = LoopFront;
        _currentPercent = std::fmod(_currentPercent, 1.0f);
        _currentFrame = _nextFrameIndex == 0 ? 0.0f : std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex));
        // At least 1, because the default case takes a remainder by this value on later turns.
        _nextFrameIndex = _durationTween > 0 ? _durationTween : 1;
        movementEvent(_armature, MovementEventType::Start, _movementId);
        break;
    }
    default: {
        // Keeps what ran past the end, so the loop loses no time: frame 43 of 40 becomes frame 3.
        _currentFrame = std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex));
        movementEvent(_armature, MovementEventType::LoopComplete, _movementId);
        break;
    }
    }
}

// Starts the next entry with a loop of 0, so that it completes and updateHandler calls back here.
// A looping list wraps its index, from 2 back to 0 for three entries; a plain one ends after the
// last.
void ArmatureAnimation::updateMovementList()
{
    if (!_onMovementList)
        return;
    if (_movementListLoop) {
        if (_movementList.empty()) {
            _onMovementList = false;
            return;
        }
        if (_movementIndex >= _movementList.size())
            _movementIndex = 0;
        // Copied, and the index moved on, before play: a listener run inside it may replace the
        // list.
        const std::string name = _movementList[_movementIndex];
        _movementIndex = (_movementIndex + 1) % static_cast<unsigned int>(_movementList.size());
        play(name, _movementListDurationTo, 0);
        _onMovementList = true;
    } else if (_movementIndex < _movementList.size()) {
        const std::string name = _movementList[_movementIndex];
        ++_movementIndex;
        play(name, _movementListDurationTo, 0);
        _onMovementList = true;
    } else {
        _onMovementList = false;
    }
}

} // namespace studio
