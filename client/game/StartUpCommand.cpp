/*
 * Prepares the process for the game in one pass. The search paths are set before server.xml is
 * looked up by its bare name, and the table is read before the platform address is taken from it.
 * A failed read does not end execute(): the error text goes to the facade and the HTTP manager is
 * still configured.
 */
#include "game/StartUpCommand.h"

#include <cstdlib>
#include <ctime>

#include "lua.hpp"

#include "game/AppFacade.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "mvc/interfaces/INotification.h"
#include "net/NetManager.h"
#include "net/NetUrl.h"
#include "platform/FileUtils.h"

using namespace kite;

namespace {
const char kServerFile[] = "server.xml";
StartUpCommand::LuaLibrariesOpener s_luaLibrariesOpener = nullptr;
} // namespace

void StartUpCommand::setLuaLibrariesOpener(LuaLibrariesOpener opener)
{
    s_luaLibrariesOpener = opener;
}

void StartUpCommand::addSearchPaths()
{
    FileUtils* files = FileUtils::getInstance();
    std::string update = files->getWritablePath();
    // Without the separator "/data/files" would become "/data/filesupdate/"; an empty writable
    // path leaves the relative "update/".
    if (!update.empty() && update.back() != '/')
        update += '/';
    update += "update/";
    // Each goes to the front: patches under update/ shadow the shipped files of the same name.
    for (const std::string& path : {std::string("src/scripts"), std::string("res/"), std::string("src/"),
                                    update + "res/", update + "src/scripts/", update + "src/", update})
        files->addSearchPath(path, true);
}

std::string StartUpCommand::readServerTable()
{
    if (!FileUtils::getInstance()->isFileExist(kServerFile))
        return "server.xml is missing";
    if (!NetUrl::getInstance()->configServerInfo())
        return "server.xml cannot be read: it is empty, not XML or has no \"server\" element";
    return "";
}

void StartUpCommand::execute(const Mvc::Interfaces::INotification& notification)
{
    std::srand(static_cast<unsigned int>(std::time(nullptr)));
    addSearchPaths();

    LuaEngine* engine = LuaEngine::peekInstance();
    if (engine && s_luaLibrariesOpener) {
        lua_State* L = engine->getLuaStack()->luaState();
        // Whatever the opener leaves on the Lua stack is dropped again by restoring this top.
        const int top = lua_gettop(L);
        s_luaLibrariesOpener(L);
        lua_settop(L, top);
    }

    // An empty table would only fail later, far from its cause: the launch stops here instead.
    const std::string error = readServerTable();
    // The cast is unchecked, so the sender must pass an AppFacade pointer as the body. A
    // successful read stores the empty text.
    if (auto* facade = static_cast<AppFacade*>(const_cast<void*>(notification.getBody())))
        facade->setStartUpError(error);

    NetManager* http = NetManager::getInstance();
    http->setType(1);
    http->setUrl(NetUrl::getInstance()->getPlatInfo()._ip);
}
