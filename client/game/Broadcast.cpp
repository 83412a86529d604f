#include "game/Broadcast.h"

#include <new>

#include "2d/ActionComposite.h"
#include "2d/ActionInstant.h"
#include "2d/ActionProperty.h"
#include "base/Log.h"
#include "game/BroadcastProxy.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "ui/Helper.h"
#include "ui/Text.h"

using namespace kite;

namespace {
const char kClassName[] = "Broadcast";
const char kContentName[] = "broadcast_content";
const float kStartX = 640.0f;
const float kScrollSeconds = 5.0f;
const int kScrollTag = 0x42524f;
} // namespace

RuntimePanel Broadcast::classBroadcast = {
    kClassName, "gameUI/ui/broadcast.json", "broadcast_panel",          static_cast<int>(sizeof(Broadcast)),
    0xFFFF,     &Broadcast::create,         &BasePanel::classBasePanel, nullptr};

static PANEL_CLASSINIT s_initBroadcast(&Broadcast::classBroadcast);

BasePanel* Broadcast::create(const std::string& jsonFile, const std::string& scriptName)
{
    return ktCreate(new (std::nothrow) Broadcast(),
                    [&](Broadcast* panel) { return panel->init(jsonFile, scriptName); });
}

Broadcast::~Broadcast()
{
    if (_label)
        _label->release();
}

bool Broadcast::init(const std::string& jsonFile, const std::string& scriptName)
{
    if (!BasePanel::init(jsonFile, scriptName))
        return false;
    // Every later step needs the text: without it the bar cannot be made.
    _label = dynamic_cast<ui::Text*>(ui::Helper::seekWidgetByName(getRootLayout(), kContentName));
    if (!_label) {
        log("Broadcast: the layout \"%s\" has no text \"%s\"", jsonFile.c_str(), kContentName);
        return false;
    }
    // Held: the script is handed the text and may take it out of the layout.
    _label->retain();
    _label->setString("");
    getRootLayout()->setEnabled(false);
    getRootLayout()->setTouchEnabled(false);
    setPosition(Vec2(0.0f, 780.0f));
    return true;
}

void Broadcast::clear()
{
    BasePanel::clear();
    // The text goes with the root layout. A script may have taken it out: its scroll, which calls
    // back into this bar, must not outlive the bar.
    if (_label) {
        _label->stopActionByTag(kScrollTag);
        _label->release();
    }
    _label = nullptr;
}

bool Broadcast::open(Node* parent)
{
    if (!BasePanel::open(parent))
        return false;
    onShowBroadcast();
    return true;
}

void Broadcast::show()
{
    BasePanel::show();
    onShowBroadcast();
}

void Broadcast::hide()
{
    BasePanel::hide();
    _showing = false;
}

RuntimePanel* Broadcast::getRuntimePanel() const
{
    return &classBroadcast;
}

void Broadcast::onEnter()
{
    BasePanel::onEnter();
    scheduleUpdate();
    _showing = false;
}

void Broadcast::onExit()
{
    BasePanel::onExit();
    _showing = false;
    unscheduleUpdate();
}

void Broadcast::update(float dt)
{
    (void)dt;
    if (!_showing && hasQueued())
        onShowBroadcast();
}

bool Broadcast::hasQueued() const
{
    return _proxy && !_proxy->isBroadcastEmpty();
}

void Broadcast::onShowBroadcast()
{
    // Cleared: the text is gone with the layout.
    if (!_label)
        return;
    _showing = true;
    _label->setPositionX(kStartX);
    _label->setColor(Color3B::GREEN);
    // The script may close the bar ("close_broadcast"): it is kept until this call is over.
    retain();
    if (hasQueued()) {
        const BroadcastProxy::BroUtils* next = _proxy->popBroadcast();
        if (LuaEngine* engine = LuaEngine::peekInstance()) {
            LuaStack* stack = engine->getLuaStack();
            stack->pushObject(_label, "ktui.Text");
            stack->pushString(next->tag.c_str(), static_cast<int>(next->tag.size()));
            stack->pushString(next->data.data(), static_cast<int>(next->data.size()));
            stack->pushLong(static_cast<long>(next->len));
            stack->pushInt(next->code);
            engine->executeGlobalFunction("broadcast_panel_show_broad", 5);
        }
    }
    // A bar closed meanwhile has nothing left to scroll.
    if (_label)
        scroll();
    release();
}

void Broadcast::scroll()
{
    const int width = static_cast<int>(_label->getVirtualRendererSize().width);
    const float y = _label->getPositionY();
    auto* scroll = Sequence::create(MoveTo::create(kScrollSeconds, Vec2(static_cast<float>(-width), y)),
                                    CallFuncN::create([this](Node*) {
                                        _showing = false;
                                        if (getRootLayout())
                                            getRootLayout()->setEnabled(false);
                                    }),
                                    nullptr);
    scroll->setTag(kScrollTag);
    getRootLayout()->setEnabled(true);
    _label->runAction(scroll);
}
