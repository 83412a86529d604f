#include "lua/bind/editor/CustomGUIReader.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "base/ObjectFactory.h"
#include "editor/GUIReader.h"
#include "lua/bind/LuaManualSupport.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"

using namespace kite;

namespace studio {

CustomGUIReader* CustomGUIReader::create(const std::string& className, int createFunction, int propertyFunction)
{
    auto* reader = new CustomGUIReader();
    reader->init(className, createFunction, propertyFunction);
    return reader;
}

CustomGUIReader::~CustomGUIReader()
{
    // A registered reader lives for the run; this is reached only when a script releases one more
    // time than it retained, and the functions still go back.
    LuaEngine* engine = LuaEngine::peekInstance();
    if (engine && _createFunction)
        engine->removeScriptHandler(_createFunction);
    if (engine && _propertyFunction)
        engine->removeScriptHandler(_propertyFunction);
    _createFunction = 0;
    _propertyFunction = 0;
}

void CustomGUIReader::init(const std::string& className, int createFunction, int propertyFunction)
{
    _className = className;
    _createFunction = createFunction;
    _propertyFunction = propertyFunction;

    // The class registry and the layout reader keep calling this reader and nothing unregisters
    // it, so they hold a reference of their own: a script releasing its reader leaves them a live one.
    retain();
    // The registry keeps the first type of a name; the layout reader takes the latest reader.
    ObjectFactory::TInfo type;
    type._className = className;
    type._creatorFunction = [this]() { return createInstance(); };
    ObjectFactory::getInstance()->registerType(type);
    GUIReader::getInstance()->registerCustomWidget(
        className, this, static_cast<GUIReader::SEL_ParseEvent>(&CustomGUIReader::setCustomProps));
}

Ref* CustomGUIReader::createInstance()
{
    LuaStack* stack = lua_manual::engineStack();
    if (!stack)
        return nullptr;
    Ref* object = nullptr;
    stack->executeFunction(_createFunction, 0, 1, [&object](lua_State* L, int) {
        object = lua_manual::objectAt<Ref>(L, lua_gettop(L));
        lua_pop(L, 1);
    });
    return object;
}

void CustomGUIReader::setCustomProps(const std::string& classType, Ref* widget, const rapidjson::Value& options)
{
    LuaStack* stack = lua_manual::engineStack();
    if (!_propertyFunction || !stack)
        return;
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    options.Accept(writer);
    stack->pushString(classType.c_str(), static_cast<int>(classType.size()));
    stack->pushObject(widget, "kt.Ref");
    stack->pushString(text.GetString(), static_cast<int>(text.GetSize()));
    stack->executeFunctionByHandler(_propertyFunction, 3);
}

} // namespace studio
