/*
 * Name lookups on an object group: properties go through the map's own find, objects through a
 * scan in stored order.
 */
#include "2d/TMXObjectGroup.h"

namespace kite {

Value TMXObjectGroup::getProperty(const std::string& propertyName) const
{
    auto it = _properties.find(propertyName);
    return it == _properties.end() ? Value() : it->second;
}

ValueMap TMXObjectGroup::getObject(const std::string& objectName) const
{
    for (const Value& object : _objects) {
        const ValueMap& map = object.asValueMap();
        auto name = map.find("name");
        // The type is tested before the text is read, so an object with a missing or non-string
        // name is passed over.
        if (name != map.end() && name->second.getType() == Value::Type::STRING && name->second.asString() == objectName)
            return map;
    }
    return ValueMap();
}

} // namespace kite
