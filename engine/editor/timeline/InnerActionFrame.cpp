/*
 * Starts or positions the nested timeline that the node runs under its own tag. onEnter keeps the
 * frame alive and blocks re-entry, then enterInner picks the range from the stored indices or a
 * named animation, cuts it to the time left in the outer timeline and plays it. The index setters
 * and the name setter exclude each other through _enterWithName, so that flag must be set before
 * them.
 */
#include "editor/timeline/InnerActionFrame.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>

#include "2d/Node.h"
#include "editor/timeline/ActionTimeline.h"
#include "editor/timeline/Timeline.h"

namespace studio::timeline {

const std::string InnerActionFrame::AnimationAllName = "-- ALL --";

InnerActionFrame* InnerActionFrame::create()
{
    auto* frame = new InnerActionFrame();
    frame->autorelease();
    return frame;
}

void InnerActionFrame::setStartFrameIndex(int frameIndex)
{
    if (_enterWithName)
        throw std::exception();
    _startFrameIndex = frameIndex;
}

void InnerActionFrame::setEndFrameIndex(int frameIndex)
{
    if (_enterWithName)
        throw std::exception();
    _endFrameIndex = frameIndex;
}

void InnerActionFrame::setAnimationName(const std::string& animationName)
{
    if (!_enterWithName)
        throw std::exception();
    _animationName = animationName;
}

void InnerActionFrame::onEnter(Frame* nextFrame, int currentFrameIndex)
{
    (void)nextFrame;
    (void)currentFrameIndex;
    // Moving the inner timeline enters its frames, which may move this frame's own timeline (a
    // node whose timeline drives itself, or two that drive each other): enter once at a time.
    if (!_node || _entering)
        return;
    // Its events may remove this frame from its track.
    retain();
    _entering = true;
    enterInner();
    _entering = false;
    release();
}

void InnerActionFrame::enterInner()
{
    // Looked up afresh at each entry; no action under the tag, or one that is not a timeline,
    // leaves nothing to play.
    auto* inner = dynamic_cast<ActionTimeline*>(_node->getActionByTag(_node->getTag()));
    if (!inner)
        return;
    if (_innerActionType == SingleFrame) {
        // A single frame has no range, so neither the name nor the clipping below matters.
        inner->gotoFrameAndPause(_singleFrameIndex);
        return;
    }
    int start = _startFrameIndex;
    int end = _endFrameIndex;
    // A name that the inner timeline does not know leaves the two stored indices in use.
    if (_enterWithName) {
        if (_animationName == AnimationAllName) {
            start = 0;
            end = inner->getDuration();
        } else if (inner->IsAnimationInfoExists(_animationName)) {
            const AnimationInfo info = inner->getAnimationInfo(_animationName);
            start = info.startIndex;
            end = info.endIndex;
        }
    }
    // The inner play may not outlast the outer timeline. In 64 bits: file values can be extreme.
    if (_timeline && _timeline->getActionTimeline()) {
        const int64_t duration = _timeline->getActionTimeline()->getDuration();
        const int64_t index = static_cast<int>(_frameIndex);
        // Outer duration 100, this frame at 80, inner range 10 to 50: 100 - 80 - 50 + 10 = -20, so
        // the end becomes 100 - 80 + 10 = 30, which leaves 20 frames on both sides.
        if (duration - index - end + start < 0) {
            const int64_t clipped = duration - index + start;
            end = static_cast<int>(
                std::clamp<int64_t>(clipped, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        }
    }
    if (_innerActionType == LoopAction)
        inner->gotoFrameAndPlay(start, end, true);
    else if (_innerActionType == NoLoopAction)
        inner->gotoFrameAndPlay(start, end, false);
}

Frame* InnerActionFrame::clone()
{
    InnerActionFrame* frame = InnerActionFrame::create();
    frame->setInnerActionType(_innerActionType);
    frame->setSingleFrameIndex(_singleFrameIndex);
    if (_enterWithName) {
        // The flag goes first: setAnimationName throws while it is off.
        frame->setEnterWithName(true);
        frame->setAnimationName(_animationName);
    } else {
        // A new frame has the flag off, so these setters accept the values.
        frame->setStartFrameIndex(_startFrameIndex);
        frame->setEndFrameIndex(_endFrameIndex);
    }
    frame->cloneProperty(this);
    return frame;
}

} // namespace studio::timeline
