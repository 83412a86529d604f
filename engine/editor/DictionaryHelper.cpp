/*
 * Reads values out of rapidjson documents without tripping the library's type assertions. Nearly
 * all lookups go through memberOf and elementOf, which check type and range and answer with one
 * shared null value when there is nothing to give. Because that answer is itself a valid value,
 * lookups can be chained and a miss at an early step turns into the default at the last one. The
 * object has no state, so one instance serves all callers.
 */
#include "editor/DictionaryHelper.h"

#include <cmath>
#include <limits>

namespace studio {

namespace {

const rapidjson::Value& nullValue()
{
    static const rapidjson::Value value;
    return value;
}

// The member named key of an object root, or the shared null value.
const rapidjson::Value& memberOf(const rapidjson::Value& root, const char* key)
{
    // FindMember may only be called on an object; rapidjson asserts otherwise.
    if (!key || !root.IsObject())
        return nullValue();
    const auto found = root.FindMember(key);
    return found == root.MemberEnd() ? nullValue() : found->value;
}

const rapidjson::Value& elementOf(const rapidjson::Value& array, int index)
{
    // The sign is tested before the cast, which would turn -1 into 4294967295.
    if (!array.IsArray() || index < 0 || static_cast<rapidjson::SizeType>(index) >= array.Size())
        return nullValue();
    return array[static_cast<rapidjson::SizeType>(index)];
}

// Narrowing a double past float's range is undefined: such numbers become infinities.
float toFloat(const rapidjson::Value& value, float def)
{
    if (!value.IsNumber())
        return def;
    const double number = value.GetDouble();
    // For example 1e39 is above float's maximum of about 3.4e38 and becomes infinity, and -1e39
    // becomes negative infinity.
    if (std::fabs(number) > double(std::numeric_limits<float>::max()))
        return number > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(number);
}

} // namespace

DictionaryHelper* DictionaryHelper::getInstance()
{
    // The armature loader's thread may make the first use while the main thread does: a local
    // static is made once whoever comes first.
    static DictionaryHelper helper;
    return &helper;
}

void DictionaryHelper::destroyInstance()
{
    // The helper holds no state: it lives until the process ends, so no reader is left pointing at it.
}

int DictionaryHelper::getIntValue_json(const rapidjson::Value& root, const char* key, int def) const
{
    // Whole numbers in range return at once; the rest go through double, so 3.9 gives 3, -3.9
    // gives -3 and 2147483648 gives def.
    const rapidjson::Value& value = memberOf(root, key);
    if (value.IsInt())
        return value.GetInt();
    if (value.IsNumber()) {
        const double number = value.GetDouble();
        // Casting a double outside int's range is undefined.
        if (std::isfinite(number) && number > double(std::numeric_limits<int>::min()) - 1.0 &&
            number < double(std::numeric_limits<int>::max()) + 1.0)
            return static_cast<int>(number);
    }
    return def;
}

float DictionaryHelper::getFloatValue_json(const rapidjson::Value& root, const char* key, float def) const
{
    return toFloat(memberOf(root, key), def);
}

bool DictionaryHelper::getBooleanValue_json(const rapidjson::Value& root, const char* key, bool def) const
{
    const rapidjson::Value& value = memberOf(root, key);
    // A missing member and an explicit null look the same here, and both give def.
    return value.IsNull() ? def : value.IsTrue();
}

// The returned text belongs to the document: it must be copied if it is to be used after the
// document is changed or destroyed.
const char* DictionaryHelper::getStringValue_json(const rapidjson::Value& root, const char* key, const char* def) const
{
    const rapidjson::Value& value = memberOf(root, key);
    return value.IsString() ? value.GetString() : def;
}

// An empty array gives 0; def is for a member that is missing or not an array.
int DictionaryHelper::getArrayCount_json(const rapidjson::Value& root, const char* key, int def) const
{
    const rapidjson::Value& value = memberOf(root, key);
    return value.IsArray() ? static_cast<int>(value.Size()) : def;
}

// The reference points into the document or at the shared null value, so it must not be kept
// longer than the document.
const rapidjson::Value& DictionaryHelper::getSubDictionary_json(const rapidjson::Value& root, const char* key) const
{
    return memberOf(root, key);
}

// Two lookups in a row: a missing key gives the null value, which is no array, so elementOf gives
// null again whatever the index.
const rapidjson::Value& DictionaryHelper::getSubDictionary_json(const rapidjson::Value& root, const char* key,
                                                                int index) const
{
    return elementOf(memberOf(root, key), index);
}

// For a root that is itself an array.
const rapidjson::Value& DictionaryHelper::getSubDictionary_json(const rapidjson::Value& root, int index) const
{
    return elementOf(root, index);
}

// Gives the same result as the getSubDictionary_json overload that takes a key and an index.
const rapidjson::Value& DictionaryHelper::getDictionaryFromArray_json(const rapidjson::Value& root, const char* key,
                                                                      int index) const
{
    return elementOf(memberOf(root, key), index);
}

// Elements convert as float members do, including the change to infinity beyond float's range.
float DictionaryHelper::getFloatValueFromArray_json(const rapidjson::Value& root, const char* key, int index,
                                                    float def) const
{
    return toFloat(elementOf(memberOf(root, key), index), def);
}

const char* DictionaryHelper::getStringValueFromArray_json(const rapidjson::Value& root, const char* key, int index,
                                                           const char* def) const
{
    const rapidjson::Value& value = elementOf(memberOf(root, key), index);
    return value.IsString() ? value.GetString() : def;
}

// Tells whether an earlier lookup found something, since a miss comes back as null; a member
// stored as null counts as missing here.
bool DictionaryHelper::checkObjectExist_json(const rapidjson::Value& root) const
{
    return !root.IsNull();
}

// HasMember needs an object, so the root's type is tested first.
bool DictionaryHelper::checkObjectExist_json(const rapidjson::Value& root, const char* key) const
{
    return key && root.IsObject() && root.HasMember(key);
}

// Looks at the index alone, so an element whose value is null still exists.
bool DictionaryHelper::checkObjectExist_json(const rapidjson::Value& root, int index) const
{
    return root.IsArray() && index >= 0 && static_cast<rapidjson::SizeType>(index) < root.Size();
}

} // namespace studio
