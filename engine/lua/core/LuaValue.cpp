/*
 * Builds, copies and destroys tagged values whose text, dictionary, array or object sits behind a
 * pointer in a union. The type tag decides which union member is live, so a text, dictionary or
 * array tag is set only once its payload exists. The factories start from a default int 0 and fill
 * it in. Copy construction and assignment share copy, and assignment and destruction share
 * release. Text and containers are duplicated by a copy, while an object is shared and gains one
 * reference.
 */
#include "lua/core/LuaValue.h"

#include <new>

#include "base/Ref.h"

namespace kite {

namespace {
// The getters return references, so a value of another type needs these long-lived empties to
// refer to.
const std::string kEmptyText;
const LuaValueDict kEmptyDict;
const LuaValueArray kEmptyArray;
} // namespace

LuaValue LuaValue::intValue(int value)
{
    LuaValue result;
    result._field.intValue = value;
    return result;
}

LuaValue LuaValue::floatValue(float value)
{
    LuaValue result;
    result._type = LuaValueTypeFloat;
    result._field.floatValue = value;
    return result;
}

LuaValue LuaValue::booleanValue(bool value)
{
    LuaValue result;
    result._type = LuaValueTypeBoolean;
    result._field.booleanValue = value;
    return result;
}

LuaValue LuaValue::stringValue(const char* value)
{
    return stringValue(std::string(value ? value : ""));
}

LuaValue LuaValue::stringValue(const std::string& value)
{
    LuaValue result;
    // A failed allocation gives null here and the tag stays int, so neither the text getter nor
    // release follows the pointer.
    result._field.stringValue = new (std::nothrow) std::string(value);
    if (result._field.stringValue)
        result._type = LuaValueTypeString;
    return result;
}

LuaValue LuaValue::dictValue(const LuaValueDict& dict)
{
    LuaValue result;
    // Copying the map runs the copy constructor on its values, so nested containers are duplicated
    // and nested objects retained once more.
    result._field.dictValue = new (std::nothrow) LuaValueDict(dict);
    if (result._field.dictValue)
        result._type = LuaValueTypeDict;
    return result;
}

LuaValue LuaValue::arrayValue(const LuaValueArray& array)
{
    LuaValue result;
    result._field.arrayValue = new (std::nothrow) LuaValueArray(array);
    if (result._field.arrayValue)
        result._type = LuaValueTypeArray;
    return result;
}

LuaValue LuaValue::ktobjectValue(Ref* object, const char* objectTypename)
{
    LuaValue result;
    result._type = LuaValueTypeObject;
    result._field.ktobjectValue = object;
    // release gives this reference back. A null object keeps the object tag and is skipped there
    // as well.
    if (object)
        object->retain();
    result._objectTypename = new (std::nothrow) std::string(objectTypename ? objectTypename : "");
    return result;
}

LuaValue::LuaValue(const LuaValue& other) : LuaValue()
{
    // The default constructor has run first, so copy finds a null type name and no payload it
    // could leak.
    copy(other);
}

LuaValue& LuaValue::operator=(const LuaValue& other)
{
    if (this != &other) {
        // copy overwrites the union without freeing it, so the old payload has to go first. The
        // self check keeps this from destroying the source.
        release();
        copy(other);
    }
    return *this;
}

LuaValue::~LuaValue()
{
    release();
}

const std::string& LuaValue::getObjectTypename() const
{
    return _objectTypename ? *_objectTypename : kEmptyText;
}

const std::string& LuaValue::stringValue() const
{
    return _type == LuaValueTypeString ? *_field.stringValue : kEmptyText;
}

const LuaValueDict& LuaValue::dictValue() const
{
    return _type == LuaValueTypeDict ? *_field.dictValue : kEmptyDict;
}

const LuaValueArray& LuaValue::arrayValue() const
{
    return _type == LuaValueTypeArray ? *_field.arrayValue : kEmptyArray;
}

void LuaValue::copy(const LuaValue& other)
{
    // An allocation that fails leaves the int 0 rather than a value without its payload.
    _type = LuaValueTypeInt;
    _field.intValue = 0;
    switch (other._type) {
    case LuaValueTypeInt:
    case LuaValueTypeFloat:
    case LuaValueTypeBoolean:
        // Scalars own nothing, so the whole union can be taken over as it is.
        _field = other._field;
        _type = other._type;
        break;
    case LuaValueTypeString:
        _field.stringValue = new (std::nothrow) std::string(*other._field.stringValue);
        if (_field.stringValue)
            _type = LuaValueTypeString;
        break;
    case LuaValueTypeDict:
        _field.dictValue = new (std::nothrow) LuaValueDict(*other._field.dictValue);
        if (_field.dictValue)
            _type = LuaValueTypeDict;
        break;
    case LuaValueTypeArray:
        _field.arrayValue = new (std::nothrow) LuaValueArray(*other._field.arrayValue);
        if (_field.arrayValue)
            _type = LuaValueTypeArray;
        break;
    case LuaValueTypeObject:
        _type = LuaValueTypeObject;
        _field.ktobjectValue = other._field.ktobjectValue;
        if (_field.ktobjectValue)
            _field.ktobjectValue->retain();
        _objectTypename = new (std::nothrow) std::string(other.getObjectTypename());
        break;
    }
}

void LuaValue::release()
{
    switch (_type) {
    case LuaValueTypeString:
        delete _field.stringValue;
        break;
    case LuaValueTypeDict:
        delete _field.dictValue;
        break;
    case LuaValueTypeArray:
        delete _field.arrayValue;
        break;
    case LuaValueTypeObject:
        if (_field.ktobjectValue)
            _field.ktobjectValue->release();
        break;
    default:
        break;
    }
    // Null for the types other than object, where delete does nothing.
    delete _objectTypename;
    _objectTypename = nullptr;
    // Back to int 0, which owns nothing, so a second release has nothing left to free.
    _type = LuaValueTypeInt;
    _field.intValue = 0;
}

} // namespace kite
