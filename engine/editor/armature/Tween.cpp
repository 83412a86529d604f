/*
 * Plays one bone's key-frame track. play chooses the starting pose, then the base clock calls
 * updateHandler, which ends phases, lets updateFrameData find the current pair of key frames, and
 * has tweenNodeTo write the pose into _tweenData, the bone's own data. setBetween prepares that
 * step: _from holds the start pose and _between the difference to the target. It also applies what
 * a key frame switches at once, such as display and z order.
 */
#include "editor/armature/Tween.h"

#include <cmath>
#include <new>

#include "editor/armature/Armature.h"
#include "editor/armature/ArmatureAnimation.h"
#include "editor/armature/Bone.h"
#include "editor/armature/DisplayManager.h"
#include "editor/armature/FrameData.h"
#include "editor/armature/MovementBoneData.h"
#include "editor/armature/ArmatureData.h"
#include "editor/armature/TransformHelp.h"

namespace studio {

namespace {

constexpr double kHalfPi = 1.5707963267948966;

bool combinedData(Bone* bone)
{
    Armature* armature = bone->getArmature();
    return armature && armature->getArmatureData() && armature->getArmatureData()->dataVersion >= CombinedDataVersion;
}

} // namespace

Tween* Tween::create(Bone* bone)
{
    auto* tween = new (std::nothrow) Tween();
    if (tween && tween->init(bone)) {
        tween->autorelease();
        return tween;
    }
    // After a failed init the destructor releases whichever of the two frames was allocated, which
    // is why it checks for null.
    delete tween;
    return nullptr;
}

Tween::Tween() = default;

Tween::~Tween()
{
    if (_movementBoneData)
        _movementBoneData->release();
    if (_from)
        _from->release();
    if (_between)
        _between->release();
}

bool Tween::init(Bone* bone)
{
    _from = new (std::nothrow) FrameData();
    _between = new (std::nothrow) FrameData();
    if (!_from || !_between)
        return false;
    _bone = bone;
    _tweenData = _bone->getTweenData();
    // A negative index means nothing is shown; play replaces it with the first key frame's.
    _tweenData->displayIndex = -1;
    Armature* armature = _bone->getArmature();
    _animation = armature ? armature->getAnimation() : nullptr;
    return true;
}

void Tween::play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop, int easing)
{
    // The base call resets the clock but ignores loop and durationTween, so both are handled
    // below.
    ProcessBase::play(durationTo, durationTween, loop, easing);
    _loopType = loop ? ToLoopFront : NoLoop;

    _totalDuration = 0;
    _betweenDuration = 0;
    _fromIndex = _toIndex = 0;

    // Compared before setMovementBoneData overwrites the old pointer.
    const bool otherTrack = movementBoneData != _movementBoneData;
    setMovementBoneData(movementBoneData);
    _rawDuration = static_cast<int>(_movementBoneData->duration);

    // The track must hold at least one key frame.
    FrameData* first = _movementBoneData->getFrameData(0);
    // With equal display indexes setBetween sees no change of visibility and blends from the
    // current pose instead of jumping to the target.
    _tweenData->displayIndex = first->displayIndex;

    if (combinedData(_bone)) {
        // The tween data is relative to the setup pose from here on.
        TransformHelp::nodeSub(*_tweenData, *_bone->getBoneData());
        // The subtraction leaves scales as differences: a current 1.5 with a setup scale of 1.5
        // becomes 0, and adding 1 makes it the neutral factor 1.
        _tweenData->scaleX += 1;
        _tweenData->scaleY += 1;
    }

    if (_rawDuration == 0) {
        _loopType = OneFrame;
        if (durationTo == 0)
            setBetween(first, first);
        else
            setBetween(_tweenData, first);
        _frameTweenEasing = kite::tweenfunc::Linear;
    } else if (_movementBoneData->frames.size() > 1) {
        _durationTween = static_cast<int>(static_cast<float>(durationTween) * _movementBoneData->scale);
        if (loop && _movementBoneData->delay != 0) {
            // A delayed loop blends into the pose it will have reached by then.
            const float percent = updateFrameData(1.0f - _movementBoneData->delay);
            // _between serves as scratch space for the pose at that point, and setBetween is about
            // to overwrite it, so the pose moves to a frame of its own. With delay 0.25 it is the
            // pose at 0.75 of the track.
            FrameData* target = new (std::nothrow) FrameData();
            if (target) {
                tweenNodeTo(percent, _between);
                target->copy(_between);
                setBetween(_tweenData, target);
                target->release();
            }
        } else if (!otherTrack || durationTo == 0) {
            setBetween(first, first);
        } else {
            setBetween(_tweenData, first);
        }
    }
    // Writes the starting pose now, so the bone does not wait for the next clock step.
    tweenNodeTo(0);
}

void Tween::setMovementBoneData(MovementBoneData* data)
{
    kite::ktRetainAssign(_movementBoneData, data);
}

void Tween::gotoAndPlay(int frameIndex)
{
    ProcessBase::gotoFrame(frameIndex);
    _totalDuration = 0;
    _betweenDuration = 0;
    // With both durations 0 the cached interval is empty, so the next updateFrameData searches
    // again from the first key frame.
    _fromIndex = _toIndex = 0;
    _isPlaying = true;
    _isComplete = _isPause = false;
    const int lastFrame = _rawDuration - 1;
    // The inverse of getCurrentFrameIndex: frame 10 of 21 raw frames gives 0.5, and with a
    // _durationTween of 40 the clock stands at 20.
    _currentPercent = lastFrame > 0 ? static_cast<float>(_currentFrameIndex) / static_cast<float>(lastFrame) : 0.0f;
    _currentFrame = static_cast<float>(_nextFrameIndex) * _currentPercent;
}

void Tween::gotoAndPause(int frameIndex)
{
    gotoAndPlay(frameIndex);
    pause();
}

void Tween::updateHandler()
{
    if (_currentPercent >= 1.0f) {
        switch (_loopType) {
        case OneFrame:
        case Ended:
            _currentPercent = 1.0f;
            _isComplete = true;
            _isPlaying = false;
            break;
        case NoLoop: {
            _loopType = Ended;
            if (_durationTween <= 0) {
                _currentPercent = 1.0f;
                _isComplete = true;
                _isPlaying = false;
                break;
            }
            // Time beyond the blend-in counts toward the track: percent 1.2 of a 10-frame blend is
            // 2 frames too many, or 0.05 of a 40-frame pass.
            _currentPercent =
                (_currentPercent - 1.0f) * static_cast<float>(_nextFrameIndex) / static_cast<float>(_durationTween);
            if (_currentPercent >= 1.0f) {
                _currentPercent = 1.0f;
                _isComplete = true;
                _isPlaying = false;
                break;
            }
            _nextFrameIndex = _durationTween;
            _currentFrame = _currentPercent * static_cast<float>(_nextFrameIndex);
            _totalDuration = _betweenDuration = 0;
            _fromIndex = _toIndex = 0;
            break;
        }
        case ToLoopFront: {
            _loopType = LoopFront;
            // At least 1, since the length is a divisor below and in update.
            _nextFrameIndex = _durationTween > 0 ? _durationTween : 1;
            if (_movementBoneData->delay != 0) {
                // Starts where play aimed the blend-in, so the pose does not jump: delay 0.25 with
                // 40 frames starts at frame 30.
                _currentFrame = (1.0f - _movementBoneData->delay) * static_cast<float>(_nextFrameIndex);
                _currentPercent = _currentFrame / static_cast<float>(_nextFrameIndex);
            } else {
                _currentPercent = 0.0f;
                _currentFrame = 0.0f;
            }
            _totalDuration = _betweenDuration = 0;
            _fromIndex = _toIndex = 0;
            break;
        }
        default:
            // The percent stays at 1 or more for this step, so without a delay updateFrameData
            // still sees the end of the track before the next pass.
            _currentFrame = std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex));
            break;
        }
    }

    float percent = _currentPercent;
    // The switch may have changed _loopType, so the step that ends a blend-in already reads the
    // track.
    if (_currentPercent < 1.0f && _loopType < 0) {
        // The blend-in eases out.
        _currentPercent = static_cast<float>(std::sin(static_cast<double>(_currentPercent) * kHalfPi));
        percent = _currentPercent;
    } else if (_loopType >= 0) {
        percent = updateFrameData(_currentPercent);
    }

    // With TWEEN_EASING_MAX the interpolation is skipped and _tweenData keeps its pose.
    if (_frameTweenEasing != kite::tweenfunc::TWEEN_EASING_MAX)
        tweenNodeTo(percent);
}

// Returns how far the clock is between two key frames, after easing. For 21 raw frames and keys at
// 0, 8 and 20, percent 0.5 is time 10; the pair is 8 and 20, and the result is 2/12 before easing.
float Tween::updateFrameData(float currentPercent)
{
    if (currentPercent > 1.0f && _movementBoneData->delay != 0)
        currentPercent = std::fmod(currentPercent, 1.0f);

    const float playedTime = static_cast<float>(_rawDuration - 1) * currentPercent;
    const auto& frames = _movementBoneData->frames;
    const int length = static_cast<int>(frames.size());

    // The pair found last stays valid while the time is inside its interval, so most of the work
    // is skipped and no event is raised twice for it.
    if (playedTime < static_cast<float>(_totalDuration) ||
        playedTime >= static_cast<float>(_totalDuration + _betweenDuration)) {
        FrameData* first = frames.at(0);
        FrameData* last = frames.at(length - 1);
        if (playedTime < static_cast<float>(first->frameIndex)) {
            setBetween(first, first);
            return _currentPercent;
        }
        if (playedTime >= static_cast<float>(last->frameIndex)) {
            // The first step past the last key frame still goes through the walk, so that its
            // event is raised; later steps hold its pose.
            if (_passLastFrame) {
                setBetween(last, last);
                return _currentPercent;
            }
            _passLastFrame = true;
        } else {
            _passLastFrame = false;
        }

        FrameData* keyFrame = nullptr;
        FrameData* nextFrame = nullptr;
        if (_toIndex < 0 || _toIndex >= length)
            _toIndex = 0;
        // Every key frame passed since the last search raises its event, in order. The walk stops after
        // one cycle of the track, so frame indexes out of order cannot keep it going.
        int steps = 0;
        do {
            _fromIndex = _toIndex;
            keyFrame = frames.at(_fromIndex);
            _totalDuration = keyFrame->frameIndex;
            _toIndex = _fromIndex + 1 >= length ? 0 : _fromIndex + 1;
            nextFrame = frames.at(_toIndex);
            if (!keyFrame->event.empty() && _animation && !_animation->isIgnoreFrameEvent())
                _animation->frameEvent(_bone, keyFrame->event, keyFrame->frameIndex, static_cast<int>(playedTime));
            // The last key frame needs its own exit, since the frame after it is the first one
            // again and the interval test cannot succeed there.
            if (playedTime == static_cast<float>(keyFrame->frameIndex) || (_passLastFrame && _fromIndex == length - 1))
                break;
        } while ((playedTime < static_cast<float>(keyFrame->frameIndex) ||
                  playedTime >= static_cast<float>(nextFrame->frameIndex)) &&
                 ++steps < length);

        _betweenDuration = nextFrame->frameIndex - keyFrame->frameIndex;
        _frameTweenEasing = keyFrame->easing;
        setBetween(keyFrame, nextFrame, false);
    }

    // Two key frames on the same index would divide by zero; the earlier one's pose is used.
    float percent = _betweenDuration == 0
                        ? 0.0f
                        : (playedTime - static_cast<float>(_totalDuration)) / static_cast<float>(_betweenDuration);

    // A key frame's own easing wins, and a linear one falls back to the easing given to play.
    const kite::tweenfunc::TweenType type = _frameTweenEasing != kite::tweenfunc::Linear ? _frameTweenEasing : _easing;
    if (type != kite::tweenfunc::Linear && type != kite::tweenfunc::TWEEN_EASING_MAX && !_passLastFrame)
        percent = kite::tweenfunc::tweenTo(percent, type, _from->easingParams);
    return percent;
}

// Sets up the pair that tweenNodeTo interpolates and applies the first frame's switches.
// Subtracting a frame from itself gives a zero difference, which keeps the pose still while the
// display appears or hides.
void Tween::setBetween(FrameData* from, FrameData* to, bool limit)
{
    if (from->displayIndex < 0 && to->displayIndex >= 0) {
        // Appear at the target pose.
        _from->copy(to);
        _between->subtract(to, to, limit);
    } else if (to->displayIndex < 0 && from->displayIndex >= 0) {
        // Hold the pose while hiding.
        _from->copy(from);
        _between->subtract(to, to, limit);
    } else {
        _from->copy(from);
        _between->subtract(from, to, limit);
    }
    if (!from->tweenFrame) {
        _tweenData->copy(from);
        // The copy may have brought in a false flag, which would freeze a later blend that starts
        // from _tweenData.
        _tweenData->tweenFrame = true;
    }
    arriveKeyFrame(from);
}

void Tween::arriveKeyFrame(FrameData* keyFrameData)
{
    if (!keyFrameData)
        return;
    DisplayManager* displayManager = _bone->getDisplayManager();
    // A forced display stays in place; z order, blend function and child movement are still
    // applied.
    if (!displayManager->isForceChangeDisplay())
        displayManager->changeDisplayWithIndex(keyFrameData->displayIndex, false);

    // Set before updateZOrder, because this is the bone's own tween data.
    _tweenData->zOrder = keyFrameData->zOrder;
    _bone->updateZOrder();
    _bone->setBlendFunc(keyFrameData->blendFunc);

    Armature* childArmature = _bone->getChildArmature();
    if (childArmature && !keyFrameData->movement.empty())
        childArmature->getAnimation()->play(keyFrameData->movement, -1, -1);
}

// Adds percent of the difference to the start pose: x 10 with a difference of 20 at 0.25 gives 15.
// Without a node the result goes to the bone's tween data.
FrameData* Tween::tweenNodeTo(float percent, FrameData* node)
{
    if (!node)
        node = _tweenData;
    // A key frame that does not tween holds its pose until the next one is reached.
    if (!_from->tweenFrame)
        percent = 0.0f;
    node->x = _from->x + percent * _between->x;
    node->y = _from->y + percent * _between->y;
    node->scaleX = _from->scaleX + percent * _between->scaleX;
    node->scaleY = _from->scaleY + percent * _between->scaleY;
    node->skewX = _from->skewX + percent * _between->skewX;
    node->skewY = _from->skewY + percent * _between->skewY;
    _bone->setTransformDirty(true);
    if (_between->hasColor)
        tweenColorTo(percent, node);
    return node;
}

void Tween::tweenColorTo(float percent, FrameData* node)
{
    // The cast drops the fraction: 255 with a difference of -255 at 0.5 gives 127.
    node->a = static_cast<int>(static_cast<float>(_from->a) + percent * static_cast<float>(_between->a));
    node->r = static_cast<int>(static_cast<float>(_from->r) + percent * static_cast<float>(_between->r));
    node->g = static_cast<int>(static_cast<float>(_from->g) + percent * static_cast<float>(_between->g));
    node->b = static_cast<int>(static_cast<float>(_from->b) + percent * static_cast<float>(_between->b));
    _bone->updateColor();
}

} // namespace studio
