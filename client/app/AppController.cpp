/*
 * Starts the engine on a new GL view and then carries messages between the scripts, the channel
 * SDK and the launcher. Launching registers the controller in a process-wide pointer, which the
 * static login calls go through, and installs a tick hook that turns a signal flag into a memory
 * warning event. A script's login request waits in the scheduler, goes to the SDK once that is
 * initialised, and comes back through the SDK callbacks; a user the SDK accepts counts as logged
 * in after LoginVerifier accepts them too. The destructor takes back the hook, the scheduled calls
 * and the registrations, since they hold raw pointers to the controller.
 */
#include "app/AppController.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "app/ProgressOverlay.h"
#include "app/RootViewController.h"
#include "app/SimpleConfigParser.h"
#include "base/Log.h"
#include "base/Scheduler.h"
#include "platform/Application.h"
#include "platform/GLView.h"
#include "platform/linux/DirectorCaller.h"
#include "platform/linux/sdl/GLViewImpl.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "runtime/EventDispatcher.h"
#include "scenes/GameSceneBase.h"
#include "scenes/LauncherScene.h"
#include "ui/linux/LinuxVideoPlayer.h"

using namespace kite;

namespace {

AppController* gs_appCtrl = nullptr;
// The handler writes this flag and pollSignals clears it. It is a flag and not a count, so three
// signals between two polls raise one warning.
volatile std::sig_atomic_t s_memoryWarningAsked = 0;

// Dispatching an event may allocate or run scripts, which is not allowed inside a signal handler,
// so the work is left to pollSignals.
extern "C" void onMemoryWarningSignal(int)
{
    s_memoryWarningAsked = 1;
}

// An unset variable gives an empty string, because a std::string must not be built from a null
// pointer.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

void raiseLogoutEvent(int code)
{
    Director* director = Director::peekInstance();
    if (director && director->getEventDispatcher())
        director->getEventDispatcher()->dispatchCustomEvent(LauncherScene::SDK_LOGOUT_EVENT,
                                                            LauncherScene::encodeLogoutCode(code));
}

} // namespace

const char* const AppController::SDK_LOGOUT_EVENT = LauncherScene::SDK_LOGOUT_EVENT;

AppController* AppController::getInstance()
{
    return gs_appCtrl;
}

const std::string& AppController::getLoginUserId()
{
    return LauncherScene::_loginInfo.userId;
}

AppController::AppController(std::unique_ptr<LoginSdk> sdk) : _sdk(std::move(sdk))
{
    _loginSettings.baseUrl = environment("KITE_LOGIN_URL");
    _loginSettings.productCode = environment("KITE_LOGIN_PRODUCT_CODE");
}

AppController::~AppController()
{
    dismissProgress();
    // Pending delayLogin and dismissLoginFailure callbacks hold this object's address and would
    // run on a destroyed controller if they stayed scheduled.
    if (Director* director = Director::peekInstance())
        director->getScheduler()->unscheduleAllForTarget(this);
    DirectorCaller::getInstance()->setTickHook(nullptr);
    // The pointer is cleared only if it is still this controller, so destroying an older one does
    // not unregister a newer one. The login calls below follow the same rule.
    if (gs_appCtrl == this)
        gs_appCtrl = nullptr;
    if (ChannelLoginCalls::installed() == this)
        ChannelLoginCalls::install(nullptr);
}

bool AppController::didFinishLaunching(const LaunchOptions& options)
{
    gs_appCtrl = this;
    ChannelLoginCalls::install(this);
    _launchError.clear();

    // With a channel label of "demo" this gives "10,demo"; without an SDK it gives "10,".
    _platformInfo = std::string(SDK_PLAT_TYPE) + "," + (_sdk ? _sdk->channelLabel() : std::string());
    LauncherScene::initSDKPlatformInfo(_platformInfo);

    // The context attributes must be set before the view is made below, because a GL context takes
    // them at creation.
    Application* application = Application::getInstance();
    if (application)
        application->initGLContextAttrs();

    _viewController = std::make_unique<RootViewController>(SimpleConfigParser::getInstance()->isLanscape());
    int width = options.width;
    int height = options.height;
    _viewController->orientWindowSize(width, height);
    GLViewImpl* view = options.headless ? GLViewImpl::createHeadless("Kite", width, height)
                                        : GLViewImpl::createWithRect("Kite", Rect(0, 0, width, height));
    // After a failure the controller stays registered, and the destructor undoes that as usual.
    if (!view) {
        _launchError = "no GL context could be made: " + GLViewImpl::getLastCreateError();
        return false;
    }
    startEngine(view);
    kite::experimental::ui::LinuxVideoPlayer::install();

    installSignalHandlers();
    DirectorCaller::getInstance()->setTickHook([this] { pollSignals(); });

    if (_sdk)
        _sdk->init(this);
    // Comes after the view, the tick hook and the SDK are set up. True tells the caller that a
    // view was made, not that the entry script succeeded; AppDelegate::hasLaunched is asked for
    // that.
    if (application)
        application->run();
    return true;
}

void AppController::applicationWillResignActive()
{
    Director::getInstance()->pause();
}

void AppController::applicationDidBecomeActive()
{
    Director::getInstance()->resume();
}

void AppController::applicationDidEnterBackground()
{
    if (Application* application = Application::getInstance())
        application->applicationDidEnterBackground();
}

void AppController::applicationWillEnterForeground()
{
    if (Application* application = Application::getInstance())
        application->applicationWillEnterForeground();
}

void AppController::applicationDidReceiveMemoryWarning()
{
    Director* director = Director::peekInstance();
    if (director && director->getEventDispatcher())
        director->getEventDispatcher()->dispatchCustomEvent(GameSceneBase::MEMORY_WARNING_EVENT);
}

void AppController::installSignalHandlers()
{
    struct sigaction action = {};
    action.sa_handler = &onMemoryWarningSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets an interrupted system call such as a read resume where it can, instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);
}

bool AppController::pollSignals()
{
    if (!s_memoryWarningAsked)
        return false;
    // Cleared before the event is raised, so a signal that arrives during the dispatch is kept for
    // the next poll.
    s_memoryWarningAsked = 0;
    applicationDidReceiveMemoryWarning();
    return true;
}

void AppController::SDKLogin()
{
    AppController* controller = gs_appCtrl;
    Director* director = Director::peekInstance();
    if (!controller || !director)
        return;
    // Each call is its own delayed request.
    const std::string key = "delayLogin" + std::to_string(++controller->_loginRequests);
    // Runs once, after one second. The numbered key keeps requests apart: two quick calls become
    // delayLogin1 and delayLogin2, and both reach delayLogin.
    director->getScheduler()->schedule([controller](float) { controller->delayLogin(); }, controller, 0, 0, 1.0f, false,
                                       key);
}

void AppController::delayLogin()
{
    // A request that comes due before the SDK is initialised is dropped, not queued, so the
    // scripts have to ask again.
    if (!_isInit) {
        log("waiting init gaming");
        return;
    }
    if (_sdk)
        _sdk->login("", this);
}

void AppController::SDKNeedInfo(const std::string& id, int roleId, const std::string& roleName, int roleLevel,
                                int zoneId, const std::string& zoneName, int balance, int vip,
                                const std::string& partyName)
{
    AppController* controller = gs_appCtrl;
    if (!controller || !controller->_sdk)
        return;
    rapidjson::StringBuffer text;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(text);
    writer.StartObject();
    // Numbers are written as JSON strings too: a roleLevel of 12 becomes "12". The length is
    // passed along, so a value is not cut at an embedded zero byte.
    auto field = [&writer](const char* key, const std::string& value) {
        writer.Key(key);
        writer.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
    };
    field("_id", id);
    field("roleId", std::to_string(roleId));
    field("roleName", roleName);
    field("roleLevel", std::to_string(roleLevel));
    field("zoneId", std::to_string(zoneId));
    field("zoneName", zoneName);
    field("balance", std::to_string(balance));
    field("vip", std::to_string(vip));
    field("partyName", partyName);
    writer.EndObject();
    controller->_sdk->setExtendedRoleData(std::string(text.GetString(), text.GetSize()));
}

void AppController::SDKLoginout()
{
    AppController* controller = gs_appCtrl;
    // Before a login has passed the check there is nothing to log out of, and the call does
    // nothing.
    if (controller && controller->_isLogin && controller->_sdk)
        controller->_sdk->logout("", controller);
}

void AppController::onSdkInitialised()
{
    _isInit = true;
}

void AppController::onSdkInitFailed()
{
    _isInit = false;
    log("init failed");
}

void AppController::onLoginSucceeded(const LoginSdkUser& user)
{
    // The token is a secret: it goes into the request body only, never into a log line.
    log("login success-------%s", user.userId.c_str());
    log("requestURL:%s", LoginVerifier::requestUrl(_loginSettings.baseUrl).c_str());
    showProgress();
    // The verdict is the return value, so the main flow waits here until the check is over.
    const LoginVerdict verdict = LoginVerifier::verify(_loginSettings.baseUrl, user, _loginSettings.productCode);
    if (verdict.accepted) {
        _loginFailure.clear();
        dismissProgress();
        _isLogin = true;
        LauncherScene::_loginInfo.userId = user.userId;
        return;
    }
    // Still logged out; the player sees why for a moment.
    _loginFailure = verdict.reason;
    log("login check failed: %s", verdict.reason.c_str());
    // The overlay is null when showProgress found no director or could not create one.
    if (_progressView)
        _progressView->show(PROGRESS_LABEL, verdict.reason, "");
    // The fixed key lets showProgress cancel this timer. Without a director there is no scheduler
    // to time the message, so the overlay goes at once.
    if (Director* director = Director::peekInstance())
        director->getScheduler()->schedule([this](float) { dismissProgress(); }, this, 0, 0, kFailureShownSeconds,
                                           false, "dismissLoginFailure");
    else
        dismissProgress();
}

void AppController::onLoginFailed(const std::string& reason)
{
    (void)reason;
    log("login fail");
    raiseLogoutEvent(LauncherScene::SDK_LOGOUT_LOGIN_FAILED);
}

void AppController::onLoggedOut()
{
    log("logout......");
    // Emptied before the event, so a listener that asks getLoginUserId no longer sees the old
    // user.
    LauncherScene::_loginInfo.userId.clear();
    raiseLogoutEvent(LauncherScene::SDK_LOGOUT_BY_CHANNEL);
}

void AppController::showProgress()
{
    Director* director = Director::peekInstance();
    if (!director)
        return;
    // A refusal at 0 s would dismiss the overlay at 3 s; if a new login starts at 2 s, that old
    // timer would take down its progress after one second.
    director->getScheduler()->unschedule("dismissLoginFailure", this);
    if (!_progressView) {
        _progressView = ProgressOverlay::create();
        if (!_progressView)
            return;
        // The raw pointer owns this one reference, which dismissProgress releases.
        _progressView->retain();
    }
    _progressView->show(PROGRESS_LABEL, PROGRESS_DETAIL, PROGRESS_IMAGE);
}

void AppController::dismissProgress()
{
    // Makes repeated calls harmless: the timer, an accepted login and the destructor may each call
    // this, and the reference is released once.
    if (!_progressView)
        return;
    _progressView->dismiss();
    _progressView->release();
    _progressView = nullptr;
}

// These overrides go through the static calls, so they act on the registered controller, which
// need not be this object.
void AppController::login()
{
    AppController::SDKLogin();
}

void AppController::needInfo(const std::string& id, int roleId, const std::string& roleName, int roleLevel, int zoneId,
                             const std::string& zoneName, int balance, int vip, const std::string& partyName)
{
    AppController::SDKNeedInfo(id, roleId, roleName, roleLevel, zoneId, zoneName, balance, vip, partyName);
}

void AppController::logout()
{
    AppController::SDKLoginout();
}
