#pragma once

#include <map>
#include <string>
#include <vector>

namespace kite {

class Ref;
class LuaValue;

// Text-keyed dictionary, pushed to Lua in key order.
using LuaValueDict = std::map<std::string, LuaValue>;
// List pushed to Lua at indices 1, 2, 3 ...
using LuaValueArray = std::vector<LuaValue>;

enum LuaValueType
{
    LuaValueTypeInt = 0,
    LuaValueTypeFloat = 1,
    LuaValueTypeBoolean = 2,
    LuaValueTypeString = 3,
    LuaValueTypeDict = 4,
    LuaValueTypeArray = 5,
    LuaValueTypeObject = 6
};

// A tagged value for composite data bound for Lua. It owns its text, dictionary, array and
// object type name, and holds one reference on its object.
class LuaValue
{
public:
    static LuaValue intValue(int value);
    static LuaValue floatValue(float value);
    static LuaValue booleanValue(bool value);
    // A null text gives the empty text.
    static LuaValue stringValue(const char* value);
    static LuaValue stringValue(const std::string& value);
    static LuaValue dictValue(const LuaValueDict& dict);
    static LuaValue arrayValue(const LuaValueArray& array);
    // A null type name gives the empty name.
    static LuaValue ktobjectValue(Ref* object, const char* objectTypename);

    LuaValue() { _field.intValue = 0; }
    LuaValue(const LuaValue& other);
    LuaValue& operator=(const LuaValue& other);
    ~LuaValue();

    LuaValueType getType() const { return _type; }
    // The object's Lua class name; empty for the other types.
    const std::string& getObjectTypename() const;

    int intValue() const { return _field.intValue; }
    float floatValue() const { return _field.floatValue; }
    bool booleanValue() const { return _field.booleanValue; }
    const std::string& stringValue() const;
    const LuaValueDict& dictValue() const;
    const LuaValueArray& arrayValue() const;
    Ref* ktobjectValue() const { return _type == LuaValueTypeObject ? _field.ktobjectValue : nullptr; }

private:
    void copy(const LuaValue& other);
    void release();

    union Field
    {
        int intValue;
        float floatValue;
        bool booleanValue;
        std::string* stringValue;
        LuaValueDict* dictValue;
        LuaValueArray* arrayValue;
        Ref* ktobjectValue;
    };

    Field _field;
    LuaValueType _type = LuaValueTypeInt;
    std::string* _objectTypename = nullptr;
};

} // namespace kite
