#pragma once

#include <string>

#include "editor/timeline/Frame.h"

namespace studio::timeline {

enum InnerActionType : int
{
    LoopAction,
    NoLoopAction,
    SingleFrame
};

// Plays a range of the nested timeline that the node runs under its own tag.
class InnerActionFrame : public Frame
{
public:
    static const std::string AnimationAllName;

    static InnerActionFrame* create();

    void setInnerActionType(InnerActionType type) { _innerActionType = type; }
    InnerActionType getInnerActionType() const { return _innerActionType; }
    // Throw std::exception when the frame enters by name.
    void setStartFrameIndex(int frameIndex);
    int getStartFrameIndex() const { return _startFrameIndex; }
    void setEndFrameIndex(int frameIndex);
    int getEndFrameIndex() const { return _endFrameIndex; }
    void setSingleFrameIndex(int frameIndex) { _singleFrameIndex = frameIndex; }
    int getSingleFrameIndex() const { return _singleFrameIndex; }
    // Throws std::exception when the frame does not enter by name.
    void setAnimationName(const std::string& animationName);
    void setEnterWithName(bool enterWithName) { _enterWithName = enterWithName; }

    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    InnerActionFrame() = default;

    void enterInner();

    InnerActionType _innerActionType = SingleFrame;
    int _startFrameIndex = 0;
    int _endFrameIndex = 0;
    int _singleFrameIndex = 0;
    std::string _animationName;
    bool _enterWithName = false;
    bool _entering = false; // inside onEnter: the inner timeline may lead back to this frame
};

} // namespace studio::timeline
