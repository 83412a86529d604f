/*
 * Makes autoreleased holders of a node's action tag: a caller that wants to keep one must retain
 * it.
 */
#include "editor/timeline/ActionTimelineData.h"

namespace studio::timeline {

ActionTimelineData* ActionTimelineData::create(int actionTag)
{
    auto* data = new ActionTimelineData();
    data->init(actionTag);
    data->autorelease();
    return data;
}

bool ActionTimelineData::init(int actionTag)
{
    _actionTag = actionTag;
    return true;
}

} // namespace studio::timeline
