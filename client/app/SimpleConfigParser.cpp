/*
 * Reads single booleans out of a JSON file's "init_cfg" object. Both public readers go through
 * readSetting, which writes its result only on full success, so the value the caller put there
 * beforehand is the fallback.
 */
#include "app/SimpleConfigParser.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "base/Log.h"
#include "platform/FileUtils.h"

using namespace kite;

SimpleConfigParser* SimpleConfigParser::getInstance()
{
    // The static's initialiser runs once, even if several threads make the first call together.
    static SimpleConfigParser* instance = [] {
        auto* made = new SimpleConfigParser();
        made->readConfig("");
        return made;
    }();
    return instance;
}

namespace {

// Sets `value` from the boolean "init_cfg".`name` of the file; anything else leaves it.
void readSetting(const std::string& fullPath, const char* name, bool& value)
{
    const std::string text = FileUtils::getInstance()->getStringFromFile(fullPath);
    if (text.empty())
        return;
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    if (document.HasParseError()) {
        log("read json file %s failed because of %s", fullPath.c_str(),
            rapidjson::GetParseError_En(document.GetParseError()));
        return;
    }
    if (!document.IsObject())
        return;
    auto settings = document.FindMember("init_cfg");
    if (settings == document.MemberEnd() || !settings->value.IsObject())
        return;
    auto setting = settings->value.FindMember(name);
    // A number or a string such as "true" is not converted; it counts as no setting.
    if (setting != settings->value.MemberEnd() && setting->value.IsBool())
        value = setting->value.GetBool();
}

} // namespace

void SimpleConfigParser::readConfig(const std::string& path)
{
    const std::string fullPath = path.empty() ? FileUtils::getInstance()->fullPathForFilename("config.json") : path;
    // On failure a repeated read keeps the last value read, not the default.
    readSetting(fullPath, "isLandscape", _landscape);
}

bool SimpleConfigParser::allowsPlainHttpUpdates(const std::string& path)
{
    // Starting from false makes every failed read a refusal.
    bool allowed = false;
    readSetting(path, "allowPlainHttpUpdates", allowed);
    return allowed;
}
