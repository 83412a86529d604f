#include "lua/RichTextInfo.h"

#include <new>

#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "lua/core/LuaValue.h"

namespace {

kite::LuaStack* luaStack()
{
    kite::LuaEngine* engine = kite::LuaEngine::peekInstance();
    return engine ? engine->getLuaStack() : nullptr;
}

} // namespace

RichTextInfo* RichTextInfo::create(int startHandler, int textHandler, int endHandler)
{
    RichTextInfo* info = new (std::nothrow) RichTextInfo();
    if (!info)
        return nullptr;
    info->retain();
    info->_startHandler = startHandler;
    info->_textHandler = textHandler;
    info->_endHandler = endHandler;
    return info;
}

RichTextInfo::~RichTextInfo()
{
    clear();
}

void RichTextInfo::clear()
{
    kite::LuaEngine* engine = kite::LuaEngine::peekInstance();
    for (int* handler : {&_startHandler, &_textHandler, &_endHandler}) {
        if (*handler != 0 && engine)
            engine->removeScriptHandler(*handler);
        *handler = 0;
    }
}

bool RichTextInfo::parseString(const std::string& markup)
{
    if (markup.empty())
        return false;
    _parser.init("UTF-8");
    _parser.setDelegator(this);
    return _parser.parse(markup.data(), markup.size());
}

void RichTextInfo::startElement(void*, const char* name, const char** atts)
{
    kite::LuaStack* stack = luaStack();
    if (_startHandler == 0 || !stack)
        return;
    kite::LuaValueDict attributes;
    for (const char** pair = atts; pair && pair[0]; pair += 2)
        attributes[pair[0]] = kite::LuaValue::stringValue(pair[1] ? pair[1] : "");
    stack->pushString(name);
    stack->pushLuaValueDict(attributes);
    stack->executeFunctionByHandler(_startHandler, 2);
}

void RichTextInfo::textHandler(void*, const char* s, int len)
{
    kite::LuaStack* stack = luaStack();
    if (_textHandler == 0 || !stack)
        return;
    stack->pushString(s, len);
    stack->executeFunctionByHandler(_textHandler, 1);
}

void RichTextInfo::endElement(void*, const char* name)
{
    kite::LuaStack* stack = luaStack();
    if (_endHandler == 0 || !stack)
        return;
    stack->pushString(name);
    stack->executeFunctionByHandler(_endHandler, 1);
}
