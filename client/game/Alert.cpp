#include "game/Alert.h"

#include <new>
#include <utility>

#include "game/UIOperatorUtils.h"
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

Alert::~Alert() = default;

void Alert::catchAlert(EALERTTYPE type, std::string text, std::function<void()> okCallback,
                       std::function<void()> cancelCallback, const char* okScript, const char* cancelScript)
{
    // The script may close the box: it is kept until the actions are stored.
    retain();
    // Before the new actions are stored: an answer given from inside runs the previous alert's.
    if (LuaEngine* engine = LuaEngine::peekInstance()) {
        LuaStack* stack = engine->getLuaStack();
        stack->pushInt(static_cast<int>(type));
        stack->pushString(text.c_str(), static_cast<int>(text.size()));
        engine->executeGlobalFunction("message_box_content", 2);
    }
    _okCallback = std::move(okCallback);
    _cancelCallback = std::move(cancelCallback);
    _okScript = okScript ? okScript : "";
    _cancelScript = cancelScript ? cancelScript : "";
    release();
}

void Alert::onOk()
{
    answer(_okCallback, _okScript);
}

void Alert::onClose()
{
    answer(_cancelCallback, _cancelScript);
}

void Alert::onCancell()
{
    onClose();
}

// By value: the callback may catch a new alert into this box, which replaces the stored ones.
void Alert::answer(std::function<void()> callback, std::string script)
{
    // The answer may close the box ("ui_operator" UIOP_CLOSE): it is kept until the answer is
    // over, and a box that left its parent meanwhile is closed already; the mediator "Alert"
    // may by then be another box's.
    retain();
    const bool attached = getParent() != nullptr;
    if (callback)
        callback();
    if (!script.empty())
        if (LuaEngine* engine = LuaEngine::peekInstance())
            engine->executeGlobalFunction(script.c_str());
    if (!attached || getParent())
        doClose();
    release();
}

void Alert::doClose()
{
    setVisible(false);
    UIOperatorUtils::doPanelOpCmdByMediator(UIOP_DISENABLE, classAlert.m_lpszClassName);
}

RuntimePanel* Alert::getRuntimePanel() const
{
    return &classAlert;
}
