#include "editor/timeline/Timeline.h"

#include "2d/Node.h"

namespace studio::timeline {

Timeline* Timeline::create()
{
    auto* timeline = new Timeline();
    timeline->autorelease();
    return timeline;
}

Timeline::~Timeline()
{
    // A frame a script holds on must not point back at this track.
    for (Frame* frame : _frames)
        if (frame->getTimeline() == this)
            frame->setTimeline(nullptr);
    if (_node)
        _node->release();
}

void Timeline::gotoFrame(int frameIndex)
{
    if (_frames.empty())
        return;
    binarySearchKeyFrame(static_cast<unsigned int>(frameIndex));
    apply(static_cast<unsigned int>(frameIndex));
}

void Timeline::gotoFrameNewPass(int frameIndex)
{
    if (_frames.empty())
        return;
    binarySearchKeyFrame(static_cast<unsigned int>(frameIndex), true);
    apply(static_cast<unsigned int>(frameIndex));
}

void Timeline::stepToFrame(int frameIndex)
{
    if (_frames.empty())
        return;
    updateCurrentKeyFrame(static_cast<unsigned int>(frameIndex));
    apply(static_cast<unsigned int>(frameIndex));
}

void Timeline::addFrame(Frame* frame)
{
    _frames.pushBack(frame);
    ++_framesVersion;
    frame->setTimeline(this);
}

void Timeline::insertFrame(Frame* frame, int index)
{
    _frames.insert(index, frame);
    ++_framesVersion;
    frame->setTimeline(this);
}

void Timeline::removeFrame(Frame* frame)
{
    frame->retain(); // keep it alive past its removal from the list
    _frames.eraseObject(frame);
    ++_framesVersion;
    frame->setTimeline(nullptr);
    if (_currentKeyFrame == frame)
        _currentKeyFrame = nullptr;
    frame->release();
}

void Timeline::setNode(kite::Node* node)
{
    // The track lets go of its old node last: the frames still hold it until then, and the node
    // may hold the only reference to this track.
    for (Frame* frame : _frames)
        frame->setNode(node);
    kite::ktRetainAssign(_node, node);
}

Timeline* Timeline::clone()
{
    Timeline* timeline = Timeline::create();
    timeline->_actionTag = _actionTag;
    for (Frame* frame : _frames)
        timeline->addFrame(frame->clone());
    return timeline;
}

void Timeline::apply(unsigned int frameIndex)
{
    if (!_currentKeyFrame)
        return;
    const float percent = _betweenDuration == 0
                              ? 0.0f
                              : static_cast<float>(static_cast<int>(frameIndex - _currentKeyFrameIndex)) /
                                    static_cast<float>(_betweenDuration);
    _currentKeyFrame->apply(percent);
}

void Timeline::binarySearchKeyFrame(unsigned int frameIndex, bool newPass)
{
    _findAfresh = false;
    Frame* from = nullptr;
    Frame* to = nullptr;
    bool needEnter = false;
    const int count = static_cast<int>(_frames.size());
    Frame* first = _frames.at(0);
    Frame* last = _frames.at(count - 1);

    if (frameIndex < first->getFrameIndex()) {
        needEnter = _currentKeyFrameIndex >= first->getFrameIndex();
        from = to = first;
        _fromIndex = _toIndex = 0;
        _currentKeyFrameIndex = 0;
        _betweenDuration = static_cast<int>(first->getFrameIndex());
    } else if (frameIndex >= last->getFrameIndex()) {
        from = to = last;
        _fromIndex = count - 1;
        _toIndex = 0;
        _currentKeyFrameIndex = last->getFrameIndex();
        _betweenDuration = 0;
    } else {
        int target = -1;
        int low = 0;
        int high = count - 1;
        while (low <= high) {
            const int mid = (low + high) / 2;
            if (mid + 1 < count && frameIndex >= _frames.at(mid)->getFrameIndex() &&
                frameIndex < _frames.at(mid + 1)->getFrameIndex()) {
                target = mid;
                break;
            }
            if (_frames.at(mid)->getFrameIndex() > frameIndex)
                high = mid - 1;
            else
                low = mid + 1;
        }
        // Unsorted frames can leave the search without a span; the first frame stands in.
        if (target < 0)
            target = 0;
        _fromIndex = target;
        _toIndex = count > 1 ? target + 1 : target;
        from = _frames.at(_fromIndex);
        to = _frames.at(_toIndex);
        if (target == 0 && _currentKeyFrameIndex < first->getFrameIndex())
            needEnter = true;
        _currentKeyFrameIndex = from->getFrameIndex();
        _betweenDuration = static_cast<int>(to->getFrameIndex() - from->getFrameIndex());
    }

    if (needEnter || _currentKeyFrame != from || (newPass && from->isEnterWhenPassed())) {
        _currentKeyFrame = from;
        enterFrame(from, to, static_cast<int>(frameIndex));
    }
}

bool Timeline::enterFrame(Frame* frame, Frame* next, int frameIndex)
{
    // A frame whose onEnter reaches a script (an event, an inner timeline's events) stays alive
    // through it on its own.
    const unsigned int version = _framesVersion;
    frame->onEnter(next, frameIndex);
    if (version == _framesVersion)
        return true;
    readingEnded(version);
    return false;
}

void Timeline::readingEnded(unsigned int versionBefore)
{
    // A stop and nothing else leaves the frames as they were: the track goes on from here.
    if (_framesVersion != _stoppedAt || _framesVersion - versionBefore != 1)
        _findAfresh = true;
}

void Timeline::leavePassedFrame(Frame* from, Frame* to)
{
    if (_findAfresh) {
        // Its events changed the frames: this step ends on it, if it stayed.
        _currentKeyFrame = _frames.contains(from) ? from : nullptr;
        _betweenDuration = 0;
        return;
    }
    // Its events stopped the play: the track stands on it as a step ending there leaves it, unless
    // they moved the track elsewhere.
    if (_frames.at(_fromIndex) == from && _currentKeyFrameIndex == from->getFrameIndex()) {
        _currentKeyFrame = from;
        _betweenDuration =
            from == _frames.at(_frames.size() - 1) ? 0 : static_cast<int>(to->getFrameIndex() - from->getFrameIndex());
    }
}

void Timeline::updateCurrentKeyFrame(unsigned int frameIndex)
{
    if (_findAfresh) {
        binarySearchKeyFrame(frameIndex);
        return;
    }
    if (frameIndex >= _currentKeyFrameIndex &&
        frameIndex < _currentKeyFrameIndex + static_cast<unsigned int>(_betweenDuration))
        return;

    Frame* from = nullptr;
    Frame* to = nullptr;
    const int count = static_cast<int>(_frames.size());
    Frame* first = _frames.at(0);
    Frame* last = _frames.at(count - 1);

    if (frameIndex < first->getFrameIndex()) {
        from = to = first;
        _currentKeyFrameIndex = 0;
        _betweenDuration = static_cast<int>(first->getFrameIndex());
    } else {
        if (frameIndex >= last->getFrameIndex()) {
            if (_currentKeyFrameIndex >= last->getFrameIndex())
                return;
            frameIndex = last->getFrameIndex();
        }
        // At most one lap over the frames: unsorted frames must not loop for ever.
        for (int guard = 0; guard <= count; ++guard) {
            _fromIndex = _toIndex;
            from = _frames.at(_fromIndex);
            _currentKeyFrameIndex = from->getFrameIndex();
            _toIndex = _fromIndex + 1;
            if (_toIndex >= count)
                _toIndex = 0;
            to = _frames.at(_toIndex);
            if (frameIndex == from->getFrameIndex())
                break;
            if (frameIndex > from->getFrameIndex() && frameIndex < to->getFrameIndex())
                break;
            if (from->isEnterWhenPassed() && !enterFrame(from, to, static_cast<int>(from->getFrameIndex()))) {
                leavePassedFrame(from, to);
                return;
            }
        }
        if (from == last)
            to = from;
        _betweenDuration = static_cast<int>(to->getFrameIndex() - from->getFrameIndex());
    }

    _currentKeyFrame = from;
    enterFrame(from, to, static_cast<int>(frameIndex));
}

} // namespace studio::timeline
