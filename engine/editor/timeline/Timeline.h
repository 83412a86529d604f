#pragma once

#include "base/Ref.h"
#include "base/Vector.h"
#include "editor/timeline/Frame.h"

namespace kite {
class Node;
}

namespace studio::timeline {

class ActionTimeline;

// The key frames of one property of one node, in ascending frame index.
class Timeline : public kite::Ref
{
public:
    static Timeline* create();

    ~Timeline() override;

    // Random access: finds the key frame around the index and applies it.
    virtual void gotoFrame(int frameIndex);
    // Sequential playback: enters every key frame reached since the last step.
    virtual void stepToFrame(int frameIndex);

    virtual const kite::Vector<Frame*>& getFrames() const { return _frames; }
    virtual void addFrame(Frame* frame);
    virtual void insertFrame(Frame* frame, int index);
    virtual void removeFrame(Frame* frame);

    virtual void setActionTag(int tag) { _actionTag = tag; }
    virtual int getActionTag() const { return _actionTag; }
    virtual void setNode(kite::Node* node);
    virtual kite::Node* getNode() const { return _node; }
    virtual void setActionTimeline(ActionTimeline* action) { _actionTimeline = action; }
    virtual ActionTimeline* getActionTimeline() const { return _actionTimeline; }

    virtual Timeline* clone();

protected:
    friend class ActionTimeline;

    Timeline() = default;

    // A loop's restart: as gotoFrame, and an event frame found there is entered again even though
    // it is still the current key frame.
    void gotoFrameNewPass(int frameIndex);
    virtual void apply(unsigned int frameIndex);
    virtual void binarySearchKeyFrame(unsigned int frameIndex, bool newPass = false);
    virtual void updateCurrentKeyFrame(unsigned int frameIndex);
    // Enters frame. False when its events changed this track's frames (the next step finds its
    // place afresh) or stopped the play (stopStep): the caller stops reading them.
    bool enterFrame(Frame* frame, Frame* next, int frameIndex);
    // Out of line, off the path of an ordinary entry: the end of the reading after an entry, and
    // where a step whose passed frame ended it leaves the track.
    [[gnu::cold, gnu::noinline]] void readingEnded(unsigned int versionBefore);
    [[gnu::cold, gnu::noinline]] void leavePassedFrame(Frame* from, Frame* to);
    // The frame being entered stopped the play. Counted with the changes to the frames, so that an
    // entry checks one count as before.
    void stopStep() { _stoppedAt = ++_framesVersion; }

    kite::Vector<Frame*> _frames;
    Frame* _currentKeyFrame = nullptr;
    unsigned int _currentKeyFrameIndex = 0;
    int _fromIndex = 0;
    int _toIndex = 0;
    int _betweenDuration = 0;
    // Counts the changes to _frames, and the stops of the play by their events.
    unsigned int _framesVersion = 0;
    // The count the last stop left.
    unsigned int _stoppedAt = 0;
    bool _findAfresh = false;
    int _actionTag = 0;
    ActionTimeline* _actionTimeline = nullptr;
    // Retained: a script may remove the node while the timeline plays on.
    kite::Node* _node = nullptr;
};

} // namespace studio::timeline
