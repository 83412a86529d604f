#include "app/SimpleConfigParser.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "base/Log.h"
#include "platform/FileUtils.h"

using namespace kite;

SimpleConfigParser* SimpleConfigParser::getInstance()
{
    static SimpleConfigParser* instance = [] {
        auto* made = new SimpleConfigParser();
        made->readConfig("");
        return made;
    }();
    return instance;
}

void SimpleConfigParser::readConfig(const std::string& path)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = path.empty() ? files->fullPathForFilename("config.json") : path;
    const std::string text = files->getStringFromFile(fullPath);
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
    auto landscape = settings->value.FindMember("isLandscape");
    if (landscape != settings->value.MemberEnd() && landscape->value.IsBool())
        _landscape = landscape->value.GetBool();
}
