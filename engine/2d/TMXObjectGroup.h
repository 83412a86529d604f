#pragma once

#include <string>

#include "base/Ref.h"
#include "base/Value.h"
#include "math/Vec2.h"

namespace kite {

// A named group of map objects (rectangles, polygons, polylines), each a value map.
class TMXObjectGroup : public Ref
{
public:
    TMXObjectGroup() = default;
    ~TMXObjectGroup() override = default;

    const std::string& getGroupName() const { return _groupName; }
    void setGroupName(const std::string& groupName) { _groupName = groupName; }

    // The group's value of the property, a null value when it has none.
    Value getProperty(const std::string& propertyName) const;
    // A copy of the first object named objectName; empty when none is.
    ValueMap getObject(const std::string& objectName) const;

    const Vec2& getPositionOffset() const { return _positionOffset; }
    void setPositionOffset(const Vec2& offset) { _positionOffset = offset; }

    const ValueMap& getProperties() const { return _properties; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

    const ValueVector& getObjects() const { return _objects; }
    ValueVector& getObjects() { return _objects; }
    void setObjects(const ValueVector& objects) { _objects = objects; }

protected:
    std::string _groupName;
    Vec2 _positionOffset;
    ValueMap _properties;
    ValueVector _objects;
};

} // namespace kite
