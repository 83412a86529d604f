/*
 * Answers the login SDK's calls from a user fixed at construction. The constructor layers three
 * sources, the later ones winning: built-in defaults, the JSON file, then the environment. init
 * reports whether the file could be used, while login depends only on hasUser.
 */
#include "app/LocalLoginChannel.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <rapidjson/document.h>

namespace {

// root must be a JSON object. A missing member or one that is not a string leaves out as it was,
// which keeps the default label.
void takeString(const rapidjson::Value& root, const char* key, std::string& out)
{
    auto member = root.FindMember(key);
    if (member != root.MemberEnd() && member->value.IsString())
        out.assign(member->value.GetString(), member->value.GetStringLength());
}

// A variable that is set but empty still overwrites: an empty KITE_CHANNEL_TOKEN clears the file's
// token, and hasUser turns false.
void takeEnvironment(const char* name, std::string& out)
{
    if (const char* value = std::getenv(name))
        out = value;
}

} // namespace

LocalLoginChannel::LocalLoginChannel(const std::string& writableFolder)
{
    std::string path = writableFolder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += kFileName;
    std::ifstream in(path, std::ios::binary);
    // A missing file is no error, since the environment alone may name the user.
    if (in) {
        std::ostringstream text;
        text << in.rdbuf();
        rapidjson::Document document;
        document.Parse(text.str().c_str(), text.str().size());
        if (document.HasParseError() || !document.IsObject()) {
            // The file's content may hold the token: it is never quoted.
            _configError = path + " is not a JSON object";
        } else {
            takeString(document, "userId", _user.userId);
            takeString(document, "token", _user.token);
            takeString(document, "channel", _user.channelId);
            takeString(document, "label", _label);
        }
    }
    takeEnvironment("KITE_CHANNEL_USER_ID", _user.userId);
    takeEnvironment("KITE_CHANNEL_TOKEN", _user.token);
    takeEnvironment("KITE_CHANNEL_ID", _user.channelId);
    takeEnvironment("KITE_CHANNEL_LABEL", _label);
    // Must come after both sources, so that the fallback sees the final label. With neither a
    // channel nor a label configured, the channel is "local".
    if (_user.channelId.empty())
        _user.channelId = _label;
}

void LocalLoginChannel::init(LoginSdkCallback* callback)
{
    if (!callback)
        return;
    if (_configError.empty())
        callback->onSdkInitialised();
    else
        callback->onSdkInitFailed();
}

void LocalLoginChannel::login(const std::string& customInfo, LoginSdkCallback* delegate)
{
    (void)customInfo;
    if (!delegate)
        return;
    if (hasUser())
        delegate->onLoginSucceeded(_user);
    else
        delegate->onLoginFailed("no channel user is configured");
}

void LocalLoginChannel::logout(const std::string& customInfo, LoginSdkCallback* delegate)
{
    (void)customInfo;
    if (delegate)
        delegate->onLoggedOut();
}
