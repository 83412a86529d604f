#include "game/BasePanel.h"

#include <new>

#include "lua/core/LuaEngine.h"

using namespace kite;

namespace {
const char kClassName[] = "BasePanel";
} // namespace

RuntimePanel BasePanel::classBasePanel = {
    kClassName, "", "", static_cast<int>(sizeof(BasePanel)), 0xFFFF, &BasePanel::create, nullptr, nullptr};

static PANEL_CLASSINIT s_initBasePanel(&BasePanel::classBasePanel);

BasePanel* BasePanel::create(const std::string& jsonFile, const std::string& scriptName)
{
    return ktCreate(new (std::nothrow) BasePanel(),
                    [&](BasePanel* panel) { return panel->initWithFile(jsonFile, scriptName); });
}

bool BasePanel::initWithFile(const std::string& jsonFile, const std::string& scriptName)
{
    if (!Node::init())
        return false;
    _jsonFile = jsonFile;
    _scriptName = scriptName;
    return true;
}

bool BasePanel::open(Node* parent)
{
    if (!parent || getParent())
        return false;
    setVisible(true);
    parent->addChild(this);
    if (!_scriptName.empty())
        if (LuaEngine* engine = LuaEngine::peekInstance())
            engine->executeGlobalFunction((_scriptName + "_open").c_str());
    return true;
}

void BasePanel::close()
{
    removeFromParentAndCleanup(true);
}

void BasePanel::show()
{
    setVisible(true);
}

void BasePanel::hide()
{
    setVisible(false);
}

void BasePanel::enable()
{
    _enabled = true;
}

void BasePanel::disable()
{
    _enabled = false;
}

RuntimePanel* BasePanel::getRuntimePanel() const
{
    return &classBasePanel;
}
