#pragma once

#include "base/Ref.h"

namespace studio::timeline {

// The action tag by which a timeline's tracks find a node.
class ActionTimelineData : public kite::Ref
{
public:
    static ActionTimelineData* create(int actionTag);

    virtual void setActionTag(int actionTag) { _actionTag = actionTag; }
    virtual int getActionTag() const { return _actionTag; }
    virtual bool init(int actionTag);

protected:
    ActionTimelineData() = default;

    int _actionTag = 0;
};

} // namespace studio::timeline
