/*
 * Checks the application facade: what it registers under its key "AppMvc", how notifications
 * travel from it to commands and mediators, how it tracks the current scene mediator, and what its
 * deletion releases. The fixture makes the facade before a test and deletes it afterwards, and the
 * key must be free on both sides. Watching mediators record what reaches them; a mediator taken
 * out with removeMediator is handed back to the test, which deletes it. The lifetime tests make
 * and delete their own facade, and the last test uses the broadcast queue with no facade at all.
 */
#include "client/mvc/MvcTestSupport.h"
#include "support/LogCapture.h"

#include <cstdlib>
#include <string>
#include <typeinfo>
#include <vector>

#include "audio/SimpleAudioEngine.h"
#include "audio/linux/AudioSession.h"
#include "audio/linux/OpenALContext.h"
#include "audio/linux/SimpleAudioEngineLinux.h"
#include "game/AlertMediator.h"
#include "game/AppFacade.h"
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
#include "mvc/core/Controller.h"
#include "mvc/core/Model.h"
#include "mvc/core/View.h"
#include "mvc/patterns/Notifier.h"
#include "net/ProtocolUtils.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"

namespace {

using Mvc::Interfaces::INotification;
using Mvc::Patterns::Facade;
using Mvc::test::drain;
using Mvc::test::Log;
using Mvc::test::TestMediator;

// The application facade, made fresh for each test and deleted after it.
class AppFacadeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // getInstance hands back a facade that already holds the key, so a leftover from another
        // test would be shared without notice.
        ASSERT_FALSE(Facade::hasCore(AppFacade::APP_FACADE_KEY));
        facade = AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
    }
    void TearDown() override
    {
        // Deleting the facade frees the key but not the mediators a test registered, so the tests
        // remove and delete those themselves.
        delete facade;
        EXPECT_FALSE(Facade::hasCore(AppFacade::APP_FACADE_KEY));
    }

    AppFacade* facade = nullptr;
};

// A scene mediator that notes what reaches it.
class NotedSceneMediator : public BaseSceneMediator
{
public:
    NotedSceneMediator(const std::string& name, Log* log) : BaseSceneMediator(name), log(log) {}
    // Notes the notification as "name:notification", then lets the base class handle it, so the
    // mediator still behaves as a scene mediator.
    void handleNotification(const INotification& notification) override
    {
        log->push_back(getMediatorName() + ":" + notification.getName());
        BaseSceneMediator::handleNotification(notification);
    }
    // Borrowed from the test and has to outlive the mediator.
    Log* log;
};

// Walks through everything registered while the facade is made. The whole lists of names are
// compared, or their number, so an extra registration fails as well as a missing one.
TEST_F(AppFacadeTest, RegistersItsProxiesCommandsAndMediators)
{
    EXPECT_EQ(AppFacade::getInstance("AppMvc"), facade);
    EXPECT_EQ(facade->getMultitonKey(), "AppMvc");

    EXPECT_EQ(drain(Mvc::Core::Model::getInstance("AppMvc")->listProxyNames()),
              (std::vector<std::string>{"broadcast_proxy", "net_data_proxy"}));
    // typeid of the returned reference gives the object's real class, so a subclass would not pass
    // either.
    EXPECT_EQ(typeid(facade->retrieveProxy("net_data_proxy")), typeid(NetDataProxy));
    EXPECT_EQ(typeid(facade->retrieveProxy("broadcast_proxy")), typeid(BroadcastProxy));

    struct Row
    {
        const char* constant;
        const char* name;
        // Type information lives until the program ends, so keeping a reference to it is fine.
        const std::type_info& type;
    };
    const Row commands[] = {
        {CAppConsts::START_UP, "start_up", typeid(StartUpCommand)},
        {CAppConsts::SHUTDOWN, "shut_down", typeid(ShutdownCommand)},
        {CAppConsts::LOAD_DATA, "load_data", typeid(LoadingDataCommand)},
        {CAppConsts::LOAD_DATA_COMPLETE, "load_data_complete", typeid(LoadDataCompleteCommand)},
        {CAppConsts::NET_SEND, "net_send", typeid(NetSendCommand)},
        {CAppConsts::NET_RECV, "net_recv", typeid(NetRecvCommand)},
        {CAppConsts::UI_OPERATOR, "ui_operator", typeid(UIOperatorCommand)},
        {CAppConsts::CHANGE_SCENE, "change_scene", typeid(TranslateSceneCommand)},
    };
    for (const Row& row : commands) {
        SCOPED_TRACE(row.name);
        // Fixes the text behind the constant, for anyone who sends the name as a plain string.
        EXPECT_STREQ(row.constant, row.name);
        // retrieveCommand returns a reference and so cannot report a missing command as null; the
        // test stops here instead.
        ASSERT_TRUE(facade->hasCommand(row.name));
        EXPECT_EQ(typeid(facade->retrieveCommand(row.name)), row.type);
        EXPECT_EQ(facade->retrieveCommand(row.name).getMultitonKey(), "AppMvc");
    }
    // One for each row above, and no others.
    EXPECT_EQ(drain(Mvc::Core::Controller::getInstance("AppMvc")->listNotificationNames()).size(), 8u);

    EXPECT_EQ(drain(Mvc::Core::View::getInstance("AppMvc")->listMediatorNames()),
              (std::vector<std::string>{"alert_mediator", "broadcast_mediator"}));
    EXPECT_EQ(typeid(facade->retrieveMediator("alert_mediator")), typeid(AlertMediator));
    // A cast to a reference throws std::bad_cast if another class is registered under the name.
    auto& broadcast = dynamic_cast<BroadcastMediator&>(facade->retrieveMediator("broadcast_mediator"));
    // The mediator found the facade's own proxy while the facade was being made.
    EXPECT_EQ(broadcast.getBroadcastProxy(), &facade->retrieveProxy("broadcast_proxy"));
    EXPECT_EQ(broadcast.getViewComponent(), nullptr);

    EXPECT_EQ(drain(facade->retrieveMediator("alert_mediator").listNotificationInterests()),
              (std::vector<std::string>{"show_alert"}));
    EXPECT_EQ(drain(broadcast.listNotificationInterests()),
              (std::vector<std::string>{"catch_broadcast", "show_broadcast", "hide_broadcast", "close_broadcast"}));

    // Every notification of the table can be sent with an empty body.
    for (const char* name :
         {CAppConsts::SHUTDOWN, CAppConsts::LOAD_DATA, CAppConsts::LOAD_DATA_COMPLETE, CAppConsts::NET_SEND,
          CAppConsts::NET_RECV, CAppConsts::UI_OPERATOR, CAppConsts::SHOW_ALERT, CAppConsts::CHANGE_SCENE,
          CAppConsts::SHOW_WAITING, CAppConsts::HIDE_WAITING, CAppConsts::CATCH_BROADCAST, CAppConsts::SHOW_BROADCAST,
          CAppConsts::HIDE_BROADCAST, CAppConsts::CLOSE_BROADCAST})
        facade->sendNotification(name, nullptr, "");
}

// startUp sends "start_up" with the facade itself as the body and takes the command away
// afterwards. The notification still reaches observers on a second call, so the watcher hears it
// twice.
TEST_F(AppFacadeTest, StartUpRunsOnce)
{
    Log log;
    auto* watcher = new TestMediator("watcher", {"start_up"}, &log);
    const void* body = nullptr;
    watcher->onHandle = [&body](const INotification& notification) { body = notification.getBody(); };
    facade->registerMediator(watcher);

    EXPECT_TRUE(facade->startUp(nullptr));
    // The null given to startUp is not what arrives as the body.
    EXPECT_EQ(body, static_cast<const void*>(facade));
    EXPECT_FALSE(facade->hasCommand("start_up"));
    // Sent again, but no command is left to run and nothing is removed.
    EXPECT_TRUE(facade->startUp(nullptr));
    EXPECT_EQ(log, (Log{"watcher:register", "watcher:start_up", "watcher:start_up"}));
    delete facade->removeMediator("watcher");
}

// The key is taken, but not by an AppFacade. getInstance throws instead of returning the wrong
// type, and the plain facade remains the test's to delete.
TEST_F(AppFacadeTest, KeyHoldingAPlainFacadeIsRefused)
{
    Facade* plain = new Facade("AppFacadeTest.plain");
    EXPECT_THROW(AppFacade::getInstance("AppFacadeTest.plain"), std::bad_cast);
    delete plain;
}

// The application's own core lives until exit: removing it is refused with the reason and changes
// nothing, and a notifier of its key still reaches the facade native code made. The core of any
// other key, an application facade's or a plain one's, is removed as before.
TEST_F(AppFacadeTest, TheApplicationsOwnCoreIsNotRemoved)
{
    const std::string key = AppFacade::APP_FACADE_KEY;
    // These addresses are compared after the removal, so a core torn down and made anew would show
    // up as a different one.
    Mvc::Interfaces::IModel* model = Mvc::Core::Model::getInstance(key);
    Mvc::Interfaces::IController* controller = Mvc::Core::Controller::getInstance(key);
    Mvc::Interfaces::IView* view = Mvc::Core::View::getInstance(key);
    Log log;
    facade->registerMediator(new TestMediator("watcher", {"probe"}, &log));
    {
        kite::test::LogCapture said;
        Facade::removeCore(key);
        EXPECT_TRUE(said.contains(
            "Facade::removeCore: the core \"AppMvc\" is the application's own and lives until the process ends"));
    }
    EXPECT_TRUE(Facade::hasCore(key));
    EXPECT_EQ(Mvc::Core::Model::getInstance(key), model);
    EXPECT_EQ(Mvc::Core::Controller::getInstance(key), controller);
    EXPECT_EQ(Mvc::Core::View::getInstance(key), view);
    // The notifier knows nothing but the key, so the watcher hears "probe" only if the key still
    // leads to the same facade.
    Mvc::Patterns::Notifier notifier;
    notifier.initializeNotifier(key);
    notifier.sendNotification("probe");
    EXPECT_EQ(log, (Log{"watcher:register", "watcher:probe"}));
    // getInstance throws when the key belongs to a facade of another class, hence the check for no
    // exception around the comparison.
    EXPECT_NO_THROW(EXPECT_EQ(AppFacade::getInstance(key), facade));
    delete facade->removeMediator("watcher");

    const std::string otherApp = "AppFacadeTest.other application";
    const std::string plain = "AppFacadeTest.plain";
    AppFacade* other = AppFacade::getInstance(otherApp);
    Facade* plainFacade = new Facade(plain);
    for (const std::string& removed : {otherApp, plain}) {
        SCOPED_TRACE(removed);
        // Frees the key but leaves the facade object alone; both are deleted below.
        Facade::removeCore(removed);
        EXPECT_FALSE(Facade::hasCore(removed));
    }
    delete other;
    delete plainFacade;
}

TEST_F(AppFacadeTest, SceneChangeBeforeAnySceneCarriesNoCurrentMediator)
{
    auto* watcher = new TestMediator("watcher", {"change_scene"});
    translateSceneParam seen;
    watcher->onHandle = [&seen](const INotification& notification) {
        // Copied in full, so the checks after the call do not depend on how long the sent object
        // lives.
        seen = *static_cast<const translateSceneParam*>(notification.getBody());
    };
    facade->registerMediator(watcher);
    // Its address alone matters; the value is not read.
    int userData = 0;
    seen.current = watcher; // overwritten by what is sent
    facade->translateSceneByMediator("MainMediator", "GameScene", &userData);
    EXPECT_EQ(seen.current, nullptr);
    EXPECT_EQ(seen.userData, &userData);
    EXPECT_EQ(seen.mediatorClass, "MainMediator");
    EXPECT_EQ(seen.sceneClass, "GameScene");

    // With a scene mediator registered, it is the one to replace.
    // The scene change removes and deletes it (then finds no class "B" to make).
    auto* scene = new BaseSceneMediator("scene_mediator");
    // The address is kept for comparison, because the mediator itself is gone once the change has
    // run.
    Mvc::Interfaces::IMediator* sceneAddress = scene;
    facade->registerMediator(scene);
    facade->translateSceneByMediator("A", "B");
    // Compared as an address and not followed: the mediator was deleted during the call above.
    EXPECT_EQ(seen.current, sceneAddress);
    // Leaving out the last argument sends a null userData, which also replaces the pointer seen in
    // the first change.
    EXPECT_EQ(seen.userData, nullptr);
    EXPECT_FALSE(facade->hasMediator("scene_mediator"));
    EXPECT_EQ(facade->getCurrentSceneMediator(), nullptr);
    delete facade->removeMediator("watcher");
}

// The current scene mediator is the one registered last. Removing another one leaves it, and
// removing or deleting the current one leaves null, not the one registered before it.
TEST_F(AppFacadeTest, CurrentSceneMediatorFollowsRegistrationAndEveryWayOut)
{
    EXPECT_EQ(facade->getCurrentSceneMediator(), nullptr);
    EXPECT_EQ(facade->getCurrentGameScene(), nullptr);

    auto* first = new BaseSceneMediator("first");
    auto* second = new BaseSceneMediator("second");
    facade->registerMediator(first);
    EXPECT_EQ(facade->getCurrentSceneMediator(), first);
    facade->registerMediator(second);
    EXPECT_EQ(facade->getCurrentSceneMediator(), second); // the last registered is current

    // Removing one that is not current leaves the current one.
    delete facade->removeMediator("first");
    EXPECT_EQ(facade->getCurrentSceneMediator(), second);
    // Removed through the facade: nothing is current any more.
    BaseSceneMediator* removed = dynamic_cast<BaseSceneMediator*>(facade->removeMediator("second"));
    EXPECT_EQ(removed, second);
    EXPECT_EQ(facade->getCurrentSceneMediator(), nullptr);
    EXPECT_EQ(facade->getCurrentGameScene(), nullptr);
    delete removed;

    // A scene mediator of another facade that goes away with it, never removed: deleting it
    // still clears the current scene mediator of "AppMvc".
    auto* other = new Facade("AppFacadeTest.other");
    auto* third = new BaseSceneMediator("third");
    other->registerMediator(third);
    // Registering with a different facade counts too: the current scene mediator is shared by the
    // facades, not kept for each key.
    EXPECT_EQ(facade->getCurrentSceneMediator(), third);
    delete other;
    delete third;
    EXPECT_EQ(facade->getCurrentSceneMediator(), nullptr);
}

// Both scene mediators are told, in the order they were registered, although just the second is
// current.
TEST_F(AppFacadeTest, WaitingReachesEverySceneMediator)
{
    Log log;
    auto* a = new NotedSceneMediator("a", &log);
    auto* b = new NotedSceneMediator("b", &log);
    facade->registerMediator(a);
    facade->registerMediator(b);
    EXPECT_EQ(drain(a->listNotificationInterests()), (std::vector<std::string>{"show_waiting", "hide_waiting"}));
    facade->sendNotification("show_waiting", nullptr, "");
    facade->sendNotification("hide_waiting", nullptr, "");
    // No "register" entries here, unlike a TestMediator's log: NotedSceneMediator notes what it
    // handles and nothing else.
    EXPECT_EQ(log, (Log{"a:show_waiting", "b:show_waiting", "a:hide_waiting", "b:hide_waiting"}));
    delete facade->removeMediator("a");
    delete facade->removeMediator("b");
}

// For this proxy setData is a way to send: the data goes straight out as the body of "net_recv"
// and is not stored, so getData stays null.
TEST_F(AppFacadeTest, NetDataProxyPassesBodiesOnAsReplies)
{
    Log log;
    auto* watcher = new TestMediator("watcher", {"net_recv"}, &log);
    const void* body = nullptr;
    watcher->onHandle = [&body](const INotification& notification) { body = notification.getBody(); };
    facade->registerMediator(watcher);

    Mvc::Interfaces::IProxy& proxy = facade->retrieveProxy("net_data_proxy");
    // Lives on the stack, so the proxy and its listeners may use it but must not delete it.
    ProtocolUtils reply("nobody", "5", 1);
    proxy.setData(&reply);
    // The same object and not a copy, already delivered when setData returns.
    EXPECT_EQ(body, &reply);
    EXPECT_EQ(proxy.getData(), nullptr);
    EXPECT_EQ(log, (Log{"watcher:register", "watcher:net_recv"}));
    delete facade->removeMediator("watcher");
}

TEST(AppFacadeLifetime, FacadeThatNeverStartedLeavesNothingBehind)
{
    // Deleting a facade whose "start_up" never ran frees that command as well (the sanitizer
    // build reports a leak otherwise), and the key is free again.
    for (int round = 0; round < 2; ++round) {
        AppFacade* facade = AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
        EXPECT_TRUE(facade->hasCommand("start_up"));
        delete facade;
        EXPECT_FALSE(Facade::hasCore(AppFacade::APP_FACADE_KEY));
    }
}

// Deleting the application facade also ends the shared audio engine and lets go of the sound
// device.
TEST(AppFacadeLifetime, DeletingTheFacadeEndsTheSound)
{
    KiteAudio::AudioSession::getInstance()->reset();
    kite::Director::getInstance();
    AppFacade* facade = AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
    // Using the engine brings it into being; the assertion below makes sure there is something to
    // end.
    KiteAudio::SimpleAudioEngine::getInstance()->setEffectsVolume(0.25f);
    ASSERT_NE(KiteAudio::SimpleAudioEngineLinux::peekSharedEngine(), nullptr);

    delete facade;
    // peekSharedEngine looks without creating, so it can report that the engine is gone.
    EXPECT_EQ(KiteAudio::SimpleAudioEngineLinux::peekSharedEngine(), nullptr);
    EXPECT_EQ(KiteAudio::OpenALContext::users(), 0) << "the sound device was released";
    KiteAudio::AudioSession::getInstance()->reset();
    kite::shutdownEngine();
}

// A facade still registered at exit is deleted by the instance maps after the audio statics have
// gone; ending the sound from there must not reach freed memory (shows under the address sanitizer).
TEST(AppFacadeLifetimeDeathTest, AFacadeLeftAtExitEndsTheSoundSafely)
{
    // In this style the child process starts the test program afresh and runs this test alone, so
    // it does not inherit the parent's threads or leftover state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::exit runs the destructors of static objects, which is the stage under test. Code 3
    // means that no engine existed, so the test cannot pass without sound to end; a crash during
    // exit does not give code 0 either.
    EXPECT_EXIT(
        {
            kite::Director::getInstance();
            AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
            KiteAudio::SimpleAudioEngine::getInstance()->setEffectsVolume(0.25f);
            std::exit(KiteAudio::SimpleAudioEngineLinux::peekSharedEngine() ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

// Messages leave in the order they came, each of them once, and an empty queue answers null. Empty
// messages are queued like the others.
TEST(BroadcastProxyTest, QueueComesOutInArrivalOrderOnce)
{
    BroadcastProxy proxy;
    EXPECT_EQ(proxy.getProxyName(), "broadcast_proxy");
    EXPECT_TRUE(proxy.isBroadcastEmpty());
    EXPECT_EQ(proxy.popBroadcast(), nullptr);

    // Zero bytes inside and at the end: the data must be copied by its length of 4, as reading it
    // as C text would stop after "a".
    const char withZeros[] = {'a', '\0', 'b', '\0'};
    proxy.catchBroadcast("/bc_match", withZeros, 4, 7);
    proxy.catchBroadcast("/bc_cup", "", 0, 0);
    proxy.catchBroadcast("/bc_vip_change", nullptr, 3, 1); // no bytes to copy: an empty message
    EXPECT_FALSE(proxy.isBroadcastEmpty());

    const BroadcastProxy::BroUtils* first = proxy.popBroadcast();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->tag, "/bc_match");
    // The length is given here for the same reason; without it the expected string would be just
    // "a".
    EXPECT_EQ(first->data, std::string(withZeros, 4));
    EXPECT_EQ(first->len, 4u);
    EXPECT_EQ(first->code, 7);

    const BroadcastProxy::BroUtils* second = proxy.popBroadcast();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->tag, "/bc_cup");
    // A message with no bytes still takes its place in the queue with its tag.
    EXPECT_EQ(second->len, 0u);
    const BroadcastProxy::BroUtils* third = proxy.popBroadcast();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->tag, "/bc_vip_change");
    EXPECT_EQ(third->data, "");
    // The caller said 3 but passed null, so the stored length follows the bytes copied and not the
    // argument.
    EXPECT_EQ(third->len, 0u);
    EXPECT_TRUE(proxy.isBroadcastEmpty());
    EXPECT_EQ(proxy.popBroadcast(), nullptr);
}

} // namespace
