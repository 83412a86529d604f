#pragma once

#include <string>

#include "editor/timeline/Frame.h"

namespace studio::timeline {

class ActionTimeline;

class EventFrame : public Frame
{
public:
    static EventFrame* create();

    void setEvent(const std::string& event) { _event = event; }
    const std::string& getEvent() const { return _event; }
    void setNode(kite::Node* node) override;
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    EventFrame();

    std::string _event;
    ActionTimeline* _action = nullptr; // the track's owner, cached when bound
};

} // namespace studio::timeline
