#pragma once

#include <string>

#include "base/Ref.h"

namespace studio {

namespace timeline {
class ActionTimelineData;
}

// The user object of a node loaded from an editor file: its action tag and custom property text.
class ObjectExtensionData : public kite::Ref
{
public:
    static ObjectExtensionData* create();

    ~ObjectExtensionData() override;

    virtual void setCustomProperty(const std::string& customProperty) { _customProperty = customProperty; }
    virtual std::string getCustomProperty() const { return _customProperty; }
    virtual void setActionTag(int actionTag);
    virtual int getActionTag() const;
    virtual bool init();

protected:
    ObjectExtensionData() = default;

    std::string _customProperty;
    timeline::ActionTimelineData* _timelineData = nullptr;
};

} // namespace studio
