#include "game/Alert.h"

#include <new>

#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"

using namespace kite;

namespace {
const char kClassName[] = "Alert";
} // namespace

RuntimePanel Alert::classAlert = {
    kClassName,     "ui/messagebox.json",       "message_box", static_cast<int>(sizeof(Alert)), 0xFFFF,
    &Alert::create, &BasePanel::classBasePanel, nullptr};

static PANEL_CLASSINIT s_initAlert(&Alert::classAlert);

BasePanel* Alert::create(const std::string& jsonFile, const std::string& scriptName)
{
    return ktCreate(new (std::nothrow) Alert(), [&](Alert* panel) { return panel->init(jsonFile, scriptName); });
}

void Alert::catchAlert(EALERTTYPE type, const std::string& text, const std::function<void()>& okCallback,
                       const std::function<void()>& cancelCallback, const std::string& okScript,
                       const std::string& cancelScript)
{
    _type = type;
    _text = text;
    if (okCallback)
        _okCallback = okCallback;
    if (cancelCallback)
        _cancelCallback = cancelCallback;
    _okScript = okScript;
    _cancelScript = cancelScript;
    if (LuaEngine* engine = LuaEngine::peekInstance()) {
        LuaStack* stack = engine->getLuaStack();
        stack->pushInt(static_cast<int>(type));
        stack->pushString(text.c_str(), static_cast<int>(text.size()));
        stack->executeGlobalFunction("message_box_content", 2);
    }
}

RuntimePanel* Alert::getRuntimePanel() const
{
    return &classAlert;
}
