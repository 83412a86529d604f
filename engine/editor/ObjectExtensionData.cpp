/*
 * Holds the action tag in a reference-counted timeline object instead of a field. That object must
 * exist before the tag is read or set, which create ensures by calling init.
 */
#include "editor/ObjectExtensionData.h"

#include "editor/timeline/ActionTimelineData.h"

namespace studio {

ObjectExtensionData* ObjectExtensionData::create()
{
    auto* data = new ObjectExtensionData();
    data->init();
    data->autorelease();
    return data;
}

ObjectExtensionData::~ObjectExtensionData()
{
    if (_timelineData)
        _timelineData->release();
}

bool ObjectExtensionData::init()
{
    if (!_timelineData) {
        _timelineData = timeline::ActionTimelineData::create(0);
        // Pairs with the release in the destructor; the null test keeps a second init from
        // replacing the object.
        _timelineData->retain();
    }
    return true;
}

void ObjectExtensionData::setActionTag(int actionTag)
{
    _timelineData->setActionTag(actionTag);
}

int ObjectExtensionData::getActionTag() const
{
    return _timelineData->getActionTag();
}

} // namespace studio
