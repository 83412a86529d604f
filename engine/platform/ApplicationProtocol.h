/*
 * Declares what platform code may ask of the application object: life-cycle callbacks, the frame
 * interval, language, platform and URL opening. A concrete application must supply everything
 * except the destructor and the GL attribute hook, which have bodies of their own.
 */
#pragma once

#include <string>

namespace kite {

enum class LanguageType
{
    ENGLISH = 0,
    CHINESE,
    FRENCH,
    ITALIAN,
    GERMAN,
    SPANISH,
    DUTCH,
    RUSSIAN,
    KOREAN,
    JAPANESE,
    HUNGARIAN,
    PORTUGUESE,
    ARABIC,
    NORWEGIAN,
    POLISH,
    TURKISH,
    UKRAINIAN,
    ROMANIAN,
    BULGARIAN
};

// What the platform glue asks of the one application object.
class ApplicationProtocol
{
public:
    enum class Platform
    {
        OS_IPHONE = 4,
        OS_IPAD = 5
    };

    virtual ~ApplicationProtocol();
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    virtual void setAnimationInterval(double interval) = 0;
    // The empty default lets an application without special context attributes leave this hook
    // out.
    virtual void initGLContextAttrs() {}
    virtual LanguageType getCurrentLanguage() = 0;
    virtual const char* getCurrentLanguageCode() = 0;
    virtual Platform getTargetPlatform() = 0;
    virtual bool openURL(const std::string& url) = 0;
    virtual void applicationScreenSizeChanged(int newWidth, int newHeight) = 0;
};

} // namespace kite
