#pragma once

#include <string>

#include <rapidjson/document.h>

#include "2d/Component.h"
#include "base/ObjectFactory.h"
#include "base/Value.h"

namespace studio {

// A key/value store for a scene object. Values set here hide those of the attribute file, which
// hide the caller's defaults.
class ComAttribute : public kite::Component
{
public:
    ComAttribute();
    static ComAttribute* create();
    static kite::Ref* createInstance();

    bool init() override;
    // Takes a SerializeRecord; true when the attribute file parses.
    bool serialize(void* record) override;

    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setBool(const std::string& key, bool value);
    void setString(const std::string& key, const std::string& value);
    int getInt(const std::string& key, int def = 0) const;
    float getFloat(const std::string& key, float def = 0.0f) const;
    bool getBool(const std::string& key, bool def = false) const;
    std::string getString(const std::string& key, const std::string& def = "") const;

    // Replaces the attribute file's document; true when the file's text parses.
    bool parse(const std::string& jsonFile);

    static kite::ObjectFactory::TInfo Type;

protected:
    ~ComAttribute() override = default;

private:
    // The stored value of key, or null.
    const kite::Value* stored(const std::string& key) const;
    // Whether the attribute file has a member named key.
    bool inFile(const std::string& key) const;

    kite::ValueMap _dict;
    // A scene may carry hundreds of these, each with a small file: blocks of the parser's default
    // 64 KB would hold that much per component.
    rapidjson::MemoryPoolAllocator<> _pool;
    rapidjson::Document _doc;
};

} // namespace studio
