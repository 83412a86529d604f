#include "editor/timeline/ActionTimeline.h"

#include <algorithm>
#include <limits>

#include "2d/Node.h"
#include "editor/ObjectExtensionData.h"

namespace studio::timeline {

void foreachNodeDescendant(kite::Node* parent, const std::function<void(kite::Node*)>& callback)
{
    callback(parent);
    for (kite::Node* child : parent->getChildren())
        foreachNodeDescendant(child, callback);
}

ActionTimeline* ActionTimeline::create()
{
    auto* action = new ActionTimeline();
    if (action->init()) {
        action->autorelease();
        return action;
    }
    delete action;
    return nullptr;
}

ActionTimeline::~ActionTimeline()
{
    // A track kept elsewhere must not point back at this action (its event frames read it there).
    for (Timeline* timeline : _timelineList)
        timeline->setActionTimeline(nullptr);
}

bool ActionTimeline::init()
{
    return true;
}

void ActionTimeline::play(std::string animationName, bool loop)
{
    auto found = _animationInfos.find(animationName);
    if (found == _animationInfos.end())
        return;
    gotoFrameAndPlay(found->second.startIndex, found->second.endIndex, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex)
{
    gotoFrameAndPlay(startIndex, true);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex, bool loop)
{
    gotoFrameAndPlay(startIndex, _duration, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, bool loop)
{
    gotoFrameAndPlay(startIndex, endIndex, startIndex, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop)
{
    _startFrame = startIndex;
    _endFrame = endIndex;
    _currentFrame = currentFrameIndex;
    _loop = loop;
    _time = _currentFrame * _frameInternal;
    ++_playJumps;
    resume();
    gotoFrame(_currentFrame);
}

void ActionTimeline::gotoFrameAndPause(int startIndex)
{
    _startFrame = _currentFrame = startIndex;
    _time = _currentFrame * _frameInternal;
    ++_playJumps;
    pause();
    gotoFrame(_currentFrame);
}

void ActionTimeline::pause()
{
    _playing = false;
}

void ActionTimeline::resume()
{
    _playing = true;
}

void ActionTimeline::setCurrentFrame(int frameIndex)
{
    if (frameIndex >= _startFrame && frameIndex <= _endFrame) {
        _currentFrame = frameIndex;
        _time = _currentFrame * _frameInternal;
        ++_playJumps;
    }
}

ActionTimeline* ActionTimeline::clone() const
{
    ActionTimeline* action = ActionTimeline::create();
    action->setDuration(_duration);
    action->setTimeSpeed(_timeSpeed);
    for (const auto& group : _timelineMap)
        for (Timeline* timeline : group.second)
            action->addTimeline(timeline->clone());
    for (const auto& info : _animationInfos)
        action->addAnimationInfo(info.second);
    return action;
}

void ActionTimeline::step(float delta)
{
    if (!_playing || _timelineMap.empty() || _duration == 0)
        return;

    _time += static_cast<float>(delta * _timeSpeed);
    const float endTime = _endFrame * _frameInternal;
    // Just under the end's time the division can still reach the end frame: that is the end too,
    // so a step that lands there ends the pass as one that jumps past it does.
    const double frames = _time / _frameInternal;
    if (_time < endTime && frames < _endFrame) {
        // A negative speed runs the time down without end; the frame stops at int's bound.
        _currentFrame =
            frames > std::numeric_limits<int>::min() ? static_cast<int>(frames) : std::numeric_limits<int>::min();
        stepToFrame(_currentFrame);
        return;
    }
    reachEnd(endTime);
}

void ActionTimeline::reachEnd(float endTime)
{
    // Its callbacks may let this timeline go.
    retain();
    if (!playFramesBeforeEnd()) {
        release();
        return;
    }
    if (_lastFrameListener)
        _lastFrameListener();
    _playing = _loop;
    if (_loop) {
        // An event frame that is still current at the start belongs to the new pass as well.
        _newPass = _startFrame < _endFrame;
        gotoFrameAndPlay(_startFrame, _endFrame, true);
    } else {
        // Ends on the end frame itself, so the last pose is entered (float rounding of the time
        // would stop one frame short for most ends).
        _time = endTime;
        _currentFrame = _endFrame;
        stepToFrame(_currentFrame);
    }
    release();
}

bool ActionTimeline::playFramesBeforeEnd()
{
    // The frames a step passes over before the end are played as a shorter step would have played
    // them, before the end is reported: their events fire once per pass. In a loop the end frame
    // itself is the next pass's start and is not played.
    if (static_cast<long long>(_currentFrame) >= static_cast<long long>(_endFrame) - 1)
        return true;
    const unsigned int jumps = _playJumps;
    const unsigned int run = getRun();
    _currentFrame = _endFrame - 1;
    stepToFrame(_currentFrame);
    // An event that moved, paused or stopped the play has its way, as after a shorter step.
    return _playing && jumps == _playJumps && run == getRun();
}

void ActionTimeline::startWithTarget(kite::Node* target)
{
    Action::startWithTarget(target);
    setTag(target->getTag());
    foreachNodeDescendant(target, [this](kite::Node* child) {
        auto* data = dynamic_cast<ObjectExtensionData*>(child->getUserObject());
        if (!data)
            return;
        auto group = _timelineMap.find(data->getActionTag());
        if (group == _timelineMap.end())
            return;
        for (Timeline* timeline : group->second)
            timeline->setNode(child);
    });
}

void ActionTimeline::addTimeline(Timeline* timeline)
{
    const int tag = timeline->getActionTag();
    kite::Vector<Timeline*>& group = _timelineMap[tag];
    if (group.contains(timeline))
        return;
    _timelineList.pushBack(timeline);
    group.pushBack(timeline);
    timeline->setActionTimeline(this);
}

void ActionTimeline::removeTimeline(Timeline* timeline)
{
    auto group = _timelineMap.find(timeline->getActionTag());
    if (group == _timelineMap.end() || !group->second.contains(timeline))
        return;
    timeline->retain();
    group->second.eraseObject(timeline);
    const ssize_t index = _timelineList.getIndex(timeline);
    _timelineList.eraseObject(timeline);
    // Walks under way skip the removed track and keep their place.
    for (TrackWalk* walk = _walks; walk; walk = walk->outer) {
        if (index < walk->end) {
            --walk->end;
            if (index <= walk->index)
                --walk->index;
        }
    }
    timeline->setActionTimeline(nullptr);
    // The track may be the one being moved: it stays alive until the walks are over.
    if (_walks)
        _removedWhileWalking.pushBack(timeline);
    timeline->release();
}

void ActionTimeline::addAnimationInfo(const AnimationInfo& animationInfo)
{
    _animationInfos.emplace(animationInfo.name, animationInfo);
}

void ActionTimeline::removeAnimationInfo(std::string animationName)
{
    _animationInfos.erase(animationName);
}

bool ActionTimeline::IsAnimationInfoExists(const std::string& animationName)
{
    return _animationInfos.find(animationName) != _animationInfos.end();
}

AnimationInfo ActionTimeline::getAnimationInfo(const std::string& animationName)
{
    auto found = _animationInfos.find(animationName);
    return found == _animationInfos.end() ? AnimationInfo() : found->second;
}

void ActionTimeline::gotoFrame(int frameIndex)
{
    // Only the walk of the restart itself is a new pass, not a jump its events make.
    const bool newPass = _newPass;
    _newPass = false;
    if (!_target)
        return;
    walkTracks(newPass ? &Timeline::gotoFrameNewPass : &Timeline::gotoFrame, frameIndex);
}

void ActionTimeline::stepToFrame(int frameIndex)
{
    walkTracks(&Timeline::stepToFrame, frameIndex);
}

void ActionTimeline::walkTracks(void (Timeline::*move)(int), int frameIndex)
{
    // A frame event may remove tracks, add some or let this timeline go: the tracks present now
    // are moved in order, less those removed meanwhile, which removeTimeline keeps alive until the
    // walks are over.
    retain();
    TrackWalk walk;
    walk.end = _timelineList.size();
    walk.outer = _walks;
    _walks = &walk;
    for (walk.index = 0; walk.index < walk.end; ++walk.index)
        (_timelineList.at(walk.index)->*move)(frameIndex);
    _walks = walk.outer;
    if (!_walks)
        _removedWhileWalking.clear();
    release();
}

void ActionTimeline::emitFrameEvent(Frame* frame)
{
    if (!_frameEventListener)
        return;
    // Outside a walk nothing holds this timeline through the listener, and there is no walk to end.
    if (!_walks) {
        _frameEventListener(frame);
        return;
    }
    const bool playing = _playing;
    const unsigned int run = getRun();
    // Read first: the listener may take the frame off its track and let it go.
    Timeline* const track = frame->getTimeline();
    _frameEventListener(frame);
    // A listener that stopped the play, took this timeline off its node or paused it ends the
    // walks here, as a shorter step would have ended: no later track moves, and the frame's own
    // track, when this timeline still holds it, reads no further. A jump alone leaves them be.
    if ((playing && !_playing) || run != getRun()) {
        for (TrackWalk* walk = _walks; walk; walk = walk->outer)
            walk->end = std::min(walk->end, walk->index + 1);
        if (track && (_timelineList.contains(track) || _removedWhileWalking.contains(track)))
            track->stopStep();
    }
}

} // namespace studio::timeline
