#pragma once

#include "platform/ApplicationProtocol.h"

namespace kite {

// Base of the one application object; the game's app delegate derives from it.
class Application : public ApplicationProtocol
{
public:
    Application();
    ~Application() override;

    static Application* getInstance();

    // Launches; starts the frame loop only when launching succeeds. Returns 0 in every case.
    int run();

    void setAnimationInterval(double interval) override;
    LanguageType getCurrentLanguage() override;
    const char* getCurrentLanguageCode() override;
    Platform getTargetPlatform() override;
    bool openURL(const std::string& url) override;
    void applicationScreenSizeChanged(int newWidth, int newHeight) override;

    // Maps a two-letter language code to its language; unknown codes are English.
    static LanguageType languageFromCode(const char* code);

    // Window-focus and minimise glue calls these; they forward to the director and the delegate.
    void applicationWillResignActive();
    void applicationDidBecomeActive();

protected:
    static Application* _sharedApplication;
};

} // namespace kite
