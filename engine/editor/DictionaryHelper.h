#pragma once

#include <rapidjson/document.h>

namespace studio {

// Accessors over the editor's JSON documents. Each checks the value's type and any array index,
// and gives the default (or the shared null value) for anything else: a missing or null member,
// a member of another type, an index outside the array, a root that is no object or array.
class DictionaryHelper
{
public:
    static DictionaryHelper* getInstance();
    // Kept for callers: the helper holds no state and is never freed.
    static void destroyInstance();

    // An integer member, or a number of integer range truncated toward zero.
    int getIntValue_json(const rapidjson::Value& root, const char* key, int def = 0) const;
    float getFloatValue_json(const rapidjson::Value& root, const char* key, float def = 0.0f) const;
    // True only for the literal true; any other present value is false.
    bool getBooleanValue_json(const rapidjson::Value& root, const char* key, bool def = false) const;
    const char* getStringValue_json(const rapidjson::Value& root, const char* key, const char* def = nullptr) const;
    int getArrayCount_json(const rapidjson::Value& root, const char* key, int def = 0) const;

    const rapidjson::Value& getSubDictionary_json(const rapidjson::Value& root, const char* key) const;
    const rapidjson::Value& getSubDictionary_json(const rapidjson::Value& root, const char* key, int index) const;
    const rapidjson::Value& getSubDictionary_json(const rapidjson::Value& root, int index) const;
    const rapidjson::Value& getDictionaryFromArray_json(const rapidjson::Value& root, const char* key, int index) const;
    float getFloatValueFromArray_json(const rapidjson::Value& root, const char* key, int index, float def = 0.0f) const;
    const char* getStringValueFromArray_json(const rapidjson::Value& root, const char* key, int index,
                                             const char* def = nullptr) const;

    bool checkObjectExist_json(const rapidjson::Value& root) const;
    // A member whose value is null still exists.
    bool checkObjectExist_json(const rapidjson::Value& root, const char* key) const;
    bool checkObjectExist_json(const rapidjson::Value& root, int index) const;

private:
    DictionaryHelper() = default;
};

} // namespace studio
