#pragma once

#include <functional>
#include <map>
#include <string>

#include "2d/Action.h"
#include "base/Vector.h"
#include "editor/AnimationInfo.h"
#include "editor/timeline/Frame.h"
#include "editor/timeline/Timeline.h"

namespace kite {
class Node;
}

namespace studio::timeline {

// Calls the callback on the node and then on every descendant, parents first.
void foreachNodeDescendant(kite::Node* parent, const std::function<void(kite::Node*)>& callback);

// Plays the tracks of an editor node tree, counting time in frames of 1/60 s. It never finishes
// by itself: it runs until stopped.
class ActionTimeline : public kite::Action
{
public:
    static ActionTimeline* create();

    ~ActionTimeline() override;

    ActionTimeline* clone() const override;
    ActionTimeline* reverse() const override { return nullptr; }
    bool isDone() const override { return false; }
    void startWithTarget(kite::Node* target) override;
    void step(float delta) override;

    virtual void play(std::string animationName, bool loop);
    virtual bool init();
    virtual void gotoFrameAndPlay(int startIndex);
    virtual void gotoFrameAndPlay(int startIndex, bool loop);
    virtual void gotoFrameAndPlay(int startIndex, int endIndex, bool loop);
    virtual void gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop);
    virtual void gotoFrameAndPause(int startIndex);
    virtual void pause();
    virtual void resume();
    virtual bool isPlaying() const { return _playing; }
    virtual void setTimeSpeed(float speed) { _timeSpeed = speed; }
    virtual float getTimeSpeed() const { return _timeSpeed; }
    virtual void setDuration(int duration) { _duration = duration; }
    virtual int getDuration() const { return _duration; }
    virtual int getStartFrame() const { return _startFrame; }
    virtual int getEndFrame() const { return _endFrame; }
    virtual void setCurrentFrame(int frameIndex);
    virtual int getCurrentFrame() const { return _currentFrame; }
    virtual void addTimeline(Timeline* timeline);
    virtual void removeTimeline(Timeline* timeline);
    virtual const kite::Vector<Timeline*>& getTimelines() const { return _timelineList; }
    virtual void addAnimationInfo(const AnimationInfo& animationInfo);
    virtual void removeAnimationInfo(std::string animationName);
    virtual bool IsAnimationInfoExists(const std::string& animationName);
    // An unknown name gives an empty info.
    virtual AnimationInfo getAnimationInfo(const std::string& animationName);
    virtual void gotoFrame(int frameIndex);
    virtual void stepToFrame(int frameIndex);
    virtual void emitFrameEvent(Frame* frame);

    void setFrameEventCallFunc(std::function<void(Frame*)> listener) { _frameEventListener = std::move(listener); }
    void clearFrameEventCallFunc() { _frameEventListener = nullptr; }
    void setLastFrameCallFunc(std::function<void()> listener) { _lastFrameListener = std::move(listener); }
    void clearLastFrameCallFunc() { _lastFrameListener = nullptr; }

protected:
    ActionTimeline() = default;

    // A walk over the track list under way; removals adjust it.
    struct TrackWalk
    {
        ssize_t index = 0;
        ssize_t end = 0;
        TrackWalk* outer = nullptr;
    };

    void walkTracks(void (Timeline::*move)(int), int frameIndex);
    // The end of the range: plays the frames the last step passed over, reports the end, and
    // restarts a loop or stays on the end frame.
    void reachEnd(float endTime);
    // False when the events of those frames took the play elsewhere.
    bool playFramesBeforeEnd();

    std::map<int, kite::Vector<Timeline*>> _timelineMap;
    kite::Vector<Timeline*> _timelineList;
    int _duration = 0;
    double _time = 0;
    float _timeSpeed = 1.0f;
    float _frameInternal = 1.0f / 60.0f;
    bool _playing = false;
    int _currentFrame = 0;
    int _startFrame = 0;
    int _endFrame = 0;
    bool _loop = false;
    // Counts the jumps of the play (a new range, a pause on a frame, a new current frame).
    unsigned int _playJumps = 0;
    // Set by a loop's restart for the walk to its start frame, which clears it.
    bool _newPass = false;
    std::function<void(Frame*)> _frameEventListener;
    std::function<void()> _lastFrameListener;
    std::map<std::string, AnimationInfo> _animationInfos;
    TrackWalk* _walks = nullptr;
    // Tracks removed while a walk is under way, held until the last walk ends.
    kite::Vector<Timeline*> _removedWhileWalking;
};

} // namespace studio::timeline
