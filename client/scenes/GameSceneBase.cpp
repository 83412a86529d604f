/*
 * Builds the layer tree that the game's scenes share and ties its time on stage to application
 * events, the facade and the script handler. init makes the background, the three layers and the
 * stage; onEnter and onExit add and remove the memory-warning listener and raise the two
 * application events. Network input goes either to the facade as a notification or to the script
 * through sendScriptEvent. A derived scene that overrides init, onEnter or onExit has to call the
 * version here as well.
 */
#include "scenes/GameSceneBase.h"

#include <initializer_list>
#include <string>

#include "2d/LayerColor.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/EventCustom.h"
#include "game/AppFacade.h"
#include "game/BaseMediator.h"
#include "game/BexaApp.h"
#include "game/CAppConsts.h"
#include "game/uiOperatorParam.h"
#include "lua/core/LuaEngine.h"
#include "net/ProtocolUtils.h"
#include "net/TransMsg.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"

using namespace kite;

namespace {
const char kClassName[] = "GameSceneBase";

// Joins the record's class name and the suffix: a GameScene that enters raises "GameSceneOnEnter".
// A record without a name leaves the bare suffix.
void raiseAppEvent(const RuntimeScene* record, const char* suffix)
{
    std::string name = record && record->m_lpszClassName ? record->m_lpszClassName : "";
    BexaApp::getInstance()->notifyAppEvent(name + suffix);
}
} // namespace

RuntimeScene GameSceneBase::classGameSceneBase = {kClassName, nullptr, nullptr, nullptr};

static GAME_SCENE_CLASSINIT s_initGameSceneBase(&GameSceneBase::classGameSceneBase);

GameSceneBase::~GameSceneBase()
{
    // A scene that went without a change through the facade (a script replacing it through the
    // director): its mediator, which stays its owner's, no longer hands it out.
    BaseMediator::viewComponentGone(static_cast<const void*>(static_cast<GameSceneView*>(this)), false);
    // Balances the retains made in init. After an init that stopped half-way, the members it did
    // not reach are still null and are skipped; the stage is absent because it was never retained.
    for (Node* held : {static_cast<Node*>(_background), static_cast<Node*>(_uiLayer), static_cast<Node*>(_tipLayer),
                       static_cast<Node*>(_guideLayer)})
        if (held)
            held->release();
}

void GameSceneBase::registeScriptFunctionHandler(int handler)
{
    // Setting the same id again must not release it, since it stays in use.
    if (_scriptHandler && _scriptHandler != handler)
        if (LuaEngine* engine = LuaEngine::peekInstance())
            engine->removeScriptHandler(_scriptHandler);
    _scriptHandler = handler;
}

void GameSceneBase::sendScriptEvent(const char* name, Ref* object)
{
    if (!name || !*name || !_scriptHandler)
        return;
    if (LuaEngine* engine = LuaEngine::peekInstance())
        engine->executeEvent(_scriptHandler, name, object, "TransMsg");
}

bool GameSceneBase::init()
{
    if (!Layer::init())
        return false;
    const Size& window = Director::getInstance()->getWinSize();
    _centre = Vec2(window.width * 0.5f, window.height * 0.5f);

    // The background and the layers are held: scripts reach them and may take them out, while
    // panels and the scene mediator still open onto them.
    _background = Sprite::create();
    if (!_background)
        return false;
    _background->retain();
    _background->setPosition(_centre);
    addChild(_background, 0);

    // The layers get z-orders 1, 2 and 3 over the background's 0, so the order of this array
    // decides what covers what: guide over tip over UI.
    LayerColor** layers[] = {&_uiLayer, &_tipLayer, &_guideLayer};
    int zOrder = 1;
    for (LayerColor** layer : layers) {
        *layer = LayerColor::create();
        if (!*layer)
            return false;
        (*layer)->retain();
        addChild(*layer, zOrder++);
    }

    _stage = Scene::create();
    if (!_stage)
        return false;
    _stage->addChild(this);
    return true;
}

void GameSceneBase::onEnter()
{
    Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        MEMORY_WARNING_EVENT, [this](EventCustom* event) { onMemoryWarning(event); });
    // Raised before Layer::onEnter, so listeners run while the layer itself has not entered yet.
    raiseAppEvent(getRuntimeScene(), "OnEnter");
    Layer::onEnter();
}

void GameSceneBase::onExit()
{
    Director* director = Director::getInstance();
    director->getEventDispatcher()->removeCustomEventListeners(MEMORY_WARNING_EVENT);

    AppFacade* facade = AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
    facade->sendNotification(CAppConsts::CLOSE_BROADCAST, nullptr, "");
    // Asked first because retrieveMediator returns a reference and cannot report a missing
    // mediator as null.
    if (facade->hasMediator("Alert")) {
        uiOperatorParam param;
        param.op = UIOP_CLOSE;
        param.mediator = &facade->retrieveMediator("Alert");
        param.layer = EUI_GUI;
        facade->sendNotification(CAppConsts::UI_OPERATOR, &param, "");
    }

    // Raised before Layer::onExit, the mirror of onEnter; the texture cleanup waits until the
    // layer has left.
    raiseAppEvent(getRuntimeScene(), "OnExit");
    Layer::onExit();
    if (director->getTextureCache())
        director->getTextureCache()->removeUnusedTextures();
}

RuntimeScene* GameSceneBase::getRuntimeScene() const
{
    return &classGameSceneBase;
}

void GameSceneBase::onMemoryWarning(EventCustom* event)
{
    (void)event;
}

void GameSceneBase::onNetBroadCast(const char* tag, const char* data, unsigned int length, unsigned char code)
{
    ProtocolUtils body(tag, data, length, code);
    AppFacade::getInstance(AppFacade::APP_FACADE_KEY)->sendNotification(CAppConsts::CATCH_BROADCAST, &body, "");
}

void GameSceneBase::onNetError(const char* tag, const char* data, unsigned int length, unsigned char code)
{
    (void)tag;
    (void)data;
    (void)length;
    (void)code;
}

void GameSceneBase::onNetEvent(const char* tag, const char* data, unsigned int length, unsigned char code)
{
    (void)code;
    // The null test has to come first: building a std::string from a null pointer is undefined.
    if (!tag || std::string(tag) != "net_event")
        return;
    TransMsg message(data, static_cast<int>(length));
    sendScriptEvent("NET_EVENT", &message);
}
