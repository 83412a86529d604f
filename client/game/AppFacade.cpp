#include "game/AppFacade.h"

#include <typeinfo>

#include "audio/SimpleAudioEngine.h"
#include "game/AlertMediator.h"
#include "game/BaseSceneMediator.h"
#include "game/BroadcastMediator.h"
#include "game/BroadcastProxy.h"
#include "game/CAppConsts.h"
#include "game/LoadDataCompleteCommand.h"
#include "game/LoadingDataCommand.h"
#include "game/NetDataProxy.h"
#include "game/NetRecvCommand.h"
#include "game/NetSendCommand.h"
#include "game/ShutdownCommand.h"
#include "game/StartUpCommand.h"
#include "game/TranslateSceneCommand.h"
#include "game/UIOperatorCommand.h"
#include "game/translateSceneParam.h"
#include "mvc/InstanceMaps.h"

AppFacade* AppFacade::getInstance(const std::string& key)
{
    Mvc::Interfaces::IFacade* facade = Mvc::mvc_facade_instance_map.find(key);
    if (!facade)
        return new AppFacade(key);
    return &dynamic_cast<AppFacade&>(*facade);
}

AppFacade::AppFacade(const std::string& key) : Facade(key)
{
    _currentSceneMediator = nullptr;
    // Native code reaches the application's facade by its key until exit.
    if (key == APP_FACADE_KEY)
        keepUntilExit();
    // The base constructor ran its own initialisers; this runs the overrides.
    initializeFacade();
}

AppFacade::~AppFacade()
{
    // The facade lives until exit: its end is the end of the sound too.
    KiteAudio::SimpleAudioEngine::end();
    // "start_up" is still here when startUp never ran.
    for (const char* name :
         {CAppConsts::START_UP, CAppConsts::NET_SEND, CAppConsts::NET_RECV, CAppConsts::UI_OPERATOR,
          CAppConsts::SHUTDOWN, CAppConsts::CHANGE_SCENE, CAppConsts::LOAD_DATA, CAppConsts::LOAD_DATA_COMPLETE})
        delete removeCommand(name);
    delete removeMediator(AlertMediator::ALERT_MEDIATOR);
    delete removeMediator(BroadcastMediator::BROADCAST_MEDIATOR);
    delete removeProxy(NetDataProxy::NET_DATA_PROXY);
    delete removeProxy(BroadcastProxy::BROADCAST_PROXY);
}

void AppFacade::initializeModel()
{
    Facade::initializeModel();
    registerProxy(new NetDataProxy(NetDataProxy::NET_DATA_PROXY, nullptr));
    registerProxy(new BroadcastProxy(BroadcastProxy::BROADCAST_PROXY, nullptr));
}

void AppFacade::initializeController()
{
    Facade::initializeController();
    // Before any mediator: each command's observer then runs first for its name.
    registerCommand(CAppConsts::START_UP, new StartUpCommand());
    registerCommand(CAppConsts::SHUTDOWN, new ShutdownCommand());
    registerCommand(CAppConsts::LOAD_DATA, new LoadingDataCommand());
    registerCommand(CAppConsts::LOAD_DATA_COMPLETE, new LoadDataCompleteCommand());
    registerCommand(CAppConsts::NET_SEND, new NetSendCommand());
    registerCommand(CAppConsts::NET_RECV, new NetRecvCommand());
    registerCommand(CAppConsts::UI_OPERATOR, new UIOperatorCommand());
    registerCommand(CAppConsts::CHANGE_SCENE, new TranslateSceneCommand());
}

void AppFacade::initializeView()
{
    Facade::initializeView();
    // The broadcast mediator looks its proxy up as it is made: the model comes first.
    registerMediator(new AlertMediator(AlertMediator::ALERT_MEDIATOR, nullptr));
    registerMediator(new BroadcastMediator(BroadcastMediator::BROADCAST_MEDIATOR, nullptr));
}

bool AppFacade::startUp(kite::Application* application)
{
    (void)application;
    sendNotification(CAppConsts::START_UP, static_cast<const void*>(this), "");
    delete removeCommand(CAppConsts::START_UP);
    return true;
}

void AppFacade::translateSceneByMediator(const std::string& mediatorClass, const std::string& sceneClass,
                                         void* userData)
{
    translateSceneParam param;
    param.current = _currentSceneMediator;
    param.userData = userData;
    param.mediatorClass = mediatorClass;
    param.sceneClass = sceneClass;
    sendNotification(CAppConsts::CHANGE_SCENE, &param, "");
}

void AppFacade::translateSceneThroughLoading(const std::string& mediatorClass, const std::string& sceneClass)
{
    auto* target = new translateSceneParam();
    target->mediatorClass = mediatorClass;
    target->sceneClass = sceneClass;
    translateSceneByMediator(LOADING_MEDIATOR_CLASS, LOADING_SCENE_CLASS, target);
    // The loading screen's mediator owns the record once it is registered and current with it.
    BaseSceneMediator* current = _currentSceneMediator;
    const RuntimeMediator* record = current ? current->getRuntimeMediator() : nullptr;
    const bool taken = record && record->m_lpszClassName &&
                       std::string(record->m_lpszClassName) == LOADING_MEDIATOR_CLASS &&
                       current->getUserData() == target;
    if (!taken)
        delete target;
}

GameSceneView* AppFacade::getCurrentGameScene() const
{
    return _currentSceneMediator ? _currentSceneMediator->getScene() : nullptr;
}
