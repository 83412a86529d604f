#pragma once

#include <string>

#include "editor/timeline/Frame.h"

namespace studio::timeline {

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
    // Whether the track had an owner when the frame was bound; the owner itself is read when the
    // frame is entered, as the track may have moved to another timeline since.
    bool _bound = false;
};

} // namespace studio::timeline
