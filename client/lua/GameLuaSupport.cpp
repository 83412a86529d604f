#include "lua/GameLuaSupport.h"

#include <stdexcept>
#include <string>

#include "lua.hpp"

#include "net/GameSession.h"
#include "net/TransMsg.h"

namespace gamelua {

namespace {

// A game message never carries more than a frame's payload; a longer count is a script's mistake
// that would read past whatever block the pointer names.
void checkCount(const char* member, int count)
{
    if (count < 0 || count > GameSession::kMaxPayload)
        throw std::length_error(std::string(member) + ": count " + std::to_string(count) + " is outside 0 to " +
                                std::to_string(GameSession::kMaxPayload));
}

} // namespace

TransMsg* newTransMsg(const void* data, int length)
{
    if (data && length > 0)
        checkCount("TransMsg", length);
    return new TransMsg(data, length);
}

void writeData(TransMsg& message, const void* data, int count)
{
    checkCount("writeData", count);
    message.writeData(data, count);
}

int withinText(lua_State* L, int index, int size)
{
    const size_t length = textLength(L, index);
    return size > 0 && static_cast<size_t>(size) > length ? static_cast<int>(length) : size;
}

unsigned long textLength(lua_State* L, int index)
{
    return lua_isstring(L, index) ? static_cast<unsigned long>(lua_objlen(L, index)) : 0;
}

} // namespace gamelua
