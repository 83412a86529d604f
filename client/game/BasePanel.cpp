#include "game/BasePanel.h"

#include <new>

#include "2d/ChildChecks.h"
#include "editor/GUIReader.h"
#include "game/BaseMediator.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"
#include "ui/Widget.h"

using namespace kite;

namespace {

const char kClassName[] = "BasePanel";

// The text from the last "." on, ASCII lower-cased; empty without a ".".
std::string lowerExtension(const std::string& fileName)
{
    const std::string::size_type dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return std::string();
    std::string extension = fileName.substr(dot);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

} // namespace

RuntimePanel BasePanel::classBasePanel = {
    kClassName, "", "", static_cast<int>(sizeof(BasePanel)), 0xFFFF, &BasePanel::create, nullptr, nullptr};

static PANEL_CLASSINIT s_initBasePanel(&BasePanel::classBasePanel);

BasePanel* BasePanel::create(const std::string& jsonFile, const std::string& scriptName)
{
    return ktCreate(new (std::nothrow) BasePanel(),
                    [&](BasePanel* panel) { return panel->init(jsonFile, scriptName); });
}

BasePanel::~BasePanel()
{
    if (_rootLayout)
        _rootLayout->release();
    // A mediator that outlived its panel (its scene went without a close) would hand it out: it
    // goes with the panel.
    BaseMediator::viewComponentGone(static_cast<const void*>(this), true);
}

bool BasePanel::init(const std::string& jsonFile, const std::string& scriptName)
{
    if (jsonFile.empty())
        return false;
    if (!LayerColor::init())
        return false;
    studio::GUIReader* reader = studio::GUIReader::getInstance();
    ui::Widget* root = lowerExtension(jsonFile) == ".csb" ? reader->widgetFromBinaryFile(jsonFile.c_str())
                                                          : reader->widgetFromJsonFile(jsonFile.c_str());
    if (!root)
        return false;
    _rootLayout = root;
    // Held until the panel clears: a script can take the layout off the stage.
    _rootLayout->retain();
    _rootLayout->setVisible(false);
    setVisible(false);

    _scriptName = scriptName;
    if (!_scriptName.empty())
        if (LuaEngine* engine = LuaEngine::peekInstance())
            engine->executeScriptFile(("scripts/" + _scriptName).c_str());
    doCallInitScriptFunc();
    return true;
}

void BasePanel::clear()
{
    // The close function may close this panel again, which would leave the stage again.
    if (_clearing)
        return;
    _clearing = true;
    doCallCloseScriptFunc();
    _clearing = false;
    if (_rootLayout) {
        _rootLayout->removeFromParent();
        _rootLayout->release();
    }
    _rootLayout = nullptr;
}

bool BasePanel::open(Node* parent)
{
    if (getParent())
        return false;
    if (parent) {
        if (!mayOpenOn(parent))
            return false;
        parent->addChild(this);
        if (_rootLayout) {
            _rootLayout->setVisible(true);
            parent->addChild(_rootLayout);
        }
    }
    doCallOpenScriptFunc();
    return true;
}

bool BasePanel::mayOpenOn(const Node* parent) const
{
    // Both adds are asked before either is made, so a refused open changes nothing (a parent
    // inside the panel's own layout would take the panel but not the layout).
    return acceptsChild(parent, this, "BasePanel::open") &&
           (!_rootLayout || acceptsChild(parent, _rootLayout, "BasePanel::open"));
}

void BasePanel::close()
{
    if (_clearing)
        return;
    removeFromParent();
}

void BasePanel::show()
{
    if (_rootLayout)
        _rootLayout->setVisible(true);
}

void BasePanel::hide()
{
    if (_rootLayout)
        _rootLayout->setVisible(false);
}

void BasePanel::enable()
{
    if (_rootLayout)
        _rootLayout->setTouchEnabled(true);
}

void BasePanel::disable()
{
    if (_rootLayout)
        _rootLayout->setTouchEnabled(false);
}

RuntimePanel* BasePanel::getRuntimePanel() const
{
    return &classBasePanel;
}

void BasePanel::doAction(EACT, bool) {}

void BasePanel::onExit()
{
    LayerColor::onExit();
    clear();
    if (Director* director = Director::peekInstance())
        if (TextureCache* cache = director->getTextureCache())
            cache->removeUnusedTextures();
}

void BasePanel::doCallInitScriptFunc()
{
    callScript(_scriptName);
}

void BasePanel::doCallOpenScriptFunc()
{
    if (!_scriptName.empty())
        callScript(_scriptName + "_open");
}

void BasePanel::doCallCloseScriptFunc()
{
    if (!_scriptName.empty())
        callScript(_scriptName + "_close");
}

void BasePanel::callScript(const std::string& name)
{
    if (name.empty())
        return;
    LuaEngine* engine = LuaEngine::peekInstance();
    if (!engine)
        return;
    engine->getLuaStack()->pushObject(this, "BasePanel");
    engine->executeGlobalFunction(name.c_str(), 1);
}
