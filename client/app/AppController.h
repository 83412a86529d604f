#pragma once

#include <memory>
#include <string>

#include "app/LoginSdk.h"
#include "app/LoginVerifier.h"
#include "lua/ChannelLoginCalls.h"

namespace kite {
class GLView;
} // namespace kite

class ProgressOverlay;
class RootViewController;

// The platform shell of the client: makes the GL view as the root view controller orients it,
// hands it to the director, wires the channel login SDK and launches the application; then turns
// platform signals (SIGUSR1: memory warning) into the application's life-cycle calls, and glues
// the scripts' login calls to the SDK and the game's login check: it serves them from launching
// until it goes.
class AppController : public LoginSdkCallback, public ChannelLoginCalls
{
public:
    static constexpr const char* SDK_PLAT_TYPE = "10";
    static const char* const SDK_LOGOUT_EVENT; // LauncherScene::SDK_LOGOUT_EVENT, which it raises
    static constexpr const char* PROGRESS_LABEL = "平台登录中";
    static constexpr const char* PROGRESS_DETAIL = "请耐心等候...";
    static constexpr const char* PROGRESS_IMAGE = "37d-Checkmark.png";

    // Where the login check is and what the client calls itself there: KITE_LOGIN_URL (scheme
    // and host) and KITE_LOGIN_PRODUCT_CODE, read at construction.
    struct LoginSettings
    {
        std::string baseUrl;
        std::string productCode;
    };

    struct LaunchOptions
    {
        int width = 960;
        int height = 640;
        bool headless = false;
    };

    // The controller of the process (set when launching starts), or null.
    static AppController* getInstance();

    explicit AppController(std::unique_ptr<LoginSdk> sdk);
    ~AppController() override;

    // Launch: channel info to the launcher, GL attributes, the view, the director, the SDK, then
    // Application::run. False (with getLaunchError) only when no view could be made.
    bool didFinishLaunching(const LaunchOptions& options);
    const std::string& getLaunchError() const { return _launchError; }

    // Life cycle, as the window and the process signals report it.
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillTerminate() {}
    // Raises "_memory_warning_event_" on the director's dispatcher.
    void applicationDidReceiveMemoryWarning();

    // SIGUSR1 asks for a memory warning; it is raised on the main thread at the next loop slot.
    static void installSignalHandlers();
    // Raises what the signals asked for since the last call; true when something was raised.
    bool pollSignals();

    // The scripts' login calls.
    static void SDKLogin();
    static void SDKNeedInfo(const std::string& id, int roleId, const std::string& roleName, int roleLevel, int zoneId,
                            const std::string& zoneName, int balance, int vip, const std::string& partyName);
    static void SDKLoginout();
    // The delayed part of SDKLogin.
    void delayLogin();

    // ChannelLoginCalls: the three above.
    void login() override;
    void needInfo(const std::string& id, int roleId, const std::string& roleName, int roleLevel, int zoneId,
                  const std::string& zoneName, int balance, int vip, const std::string& partyName) override;
    void logout() override;

    // LoginSdkCallback
    void onSdkInitialised() override;
    void onSdkInitFailed() override;
    void onLoginSucceeded(const LoginSdkUser& user) override;
    void onLoginFailed(const std::string& reason) override;
    void onLoggedOut() override;

    bool isInit() const { return _isInit; }
    bool isLogin() const { return _isLogin; }
    // What went to the launcher as "<platform>,<channel label>".
    const std::string& getPlatformInfo() const { return _platformInfo; }
    // The user id of the verified login in the launcher's login record, emptied by a logout.
    static const std::string& getLoginUserId();
    // Why the last login check refused, shown on the progress view; empty after an acceptance.
    const std::string& getLoginFailure() const { return _loginFailure; }
    ProgressOverlay* getProgressView() const { return _progressView; }
    RootViewController* getViewController() const { return _viewController.get(); }
    LoginSdk* getSdk() const { return _sdk.get(); }
    LoginSettings& loginSettings() { return _loginSettings; }

    // How long a refusal stays on the progress view before it goes.
    static constexpr float kFailureShownSeconds = 3.0f;

private:
    void showProgress();
    void dismissProgress();

    std::unique_ptr<LoginSdk> _sdk;
    std::unique_ptr<RootViewController> _viewController;
    LoginSettings _loginSettings;
    ProgressOverlay* _progressView = nullptr;
    bool _isInit = false;
    bool _isLogin = false;
    std::string _platformInfo;
    std::string _loginFailure;
    std::string _launchError;
    unsigned int _loginRequests = 0;
};
