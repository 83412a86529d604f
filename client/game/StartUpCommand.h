#pragma once

#include <string>

#include "mvc/patterns/SimpleCommand.h"

struct lua_State;

// Runs once on "start_up" (the body is the application facade): seeds the random generator, puts
// the writable "update/" tree in front of the shipped files, opens the game's Lua libraries (with
// the opener the application sets), reads the server table and points the HTTP manager at the
// platform endpoint. A server.xml that is
// missing or cannot be read is recorded on the facade as its start-up error.
class StartUpCommand : public Mvc::Patterns::SimpleCommand
{
public:
    // Opens the game's Lua libraries on the engine's state; they are defined above this folder.
    using LuaLibrariesOpener = void (*)(lua_State* L);

    StartUpCommand() = default;

    // Null: start-up opens none.
    static void setLuaLibrariesOpener(LuaLibrariesOpener opener);

    void execute(const Mvc::Interfaces::INotification& notification) override;

    // The search paths added at the front, in the order they are added (so the last comes first).
    static void addSearchPaths();
    // Fills the server table from server.xml; empty when it could, otherwise why not.
    static std::string readServerTable();
};
