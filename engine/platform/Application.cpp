/*
 * Registers the one application object, launches the game and hands the frame loop to
 * DirectorCaller. It also answers the platform's questions: the language comes from the
 * environment, and URLs go to the desktop's opener as a child process. Focus changes are passed on
 * to PlatformHost as pause and resume.
 */
#include "platform/Application.h"

#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

#include "base/AutoreleasePool.h"
#include "platform/PlatformHost.h"
#include "base/ScriptEngineManager.h"
#include "platform/linux/DirectorCaller.h"

extern char** environ;

namespace kite {

Application* Application::_sharedApplication = nullptr;

ApplicationProtocol::~ApplicationProtocol()
{
    // A base destructor runs after those of the derived classes, so the script engine and the
    // pools are still there while the game's delegate is torn down.
    ScriptEngineManager::destroyInstance();
    PoolManager::destroyInstance();
}

Application::Application()
{
    _sharedApplication = this;
}

Application::~Application()
{
    _sharedApplication = nullptr;
}

Application* Application::getInstance()
{
    return _sharedApplication;
}

int Application::run()
{
    if (applicationDidFinishLaunching())
        DirectorCaller::getInstance()->startMainLoop();
    return 0;
}

void Application::setAnimationInterval(double interval)
{
    DirectorCaller::getInstance()->setAnimationInterval(interval);
}

const char* Application::getCurrentLanguageCode()
{
    // The buffer is shared by all calls and overwritten by each, so a caller that wants to keep a
    // code must copy it.
    static char code[3] = {0};
    const char* vars[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    const char* value = nullptr;
    // The first variable that is set and not empty wins: LANGUAGE=de with LANG=fr_FR.UTF-8 gives
    // "de".
    for (const char* var : vars) {
        const char* v = std::getenv(var);
        if (v && *v) {
            value = v;
            break;
        }
    }
    // "C" and "POSIX" name no language; they mean the default, English.
    if (!value || std::strcmp(value, "C") == 0 || std::strncmp(value, "C.", 2) == 0 ||
        std::strcmp(value, "POSIX") == 0) {
        value = "en";
    }
    size_t n = 0;
    // Stops at a separator or after two characters, which leaves the third byte for the
    // terminator: "pt_BR.UTF-8" gives "pt".
    while (n < 2 && value[n] && value[n] != '_' && value[n] != '.' && value[n] != '@' && value[n] != ':' &&
           value[n] != '-') {
        code[n] = value[n];
        ++n;
    }
    code[n] = '\0';
    return code;
}

LanguageType Application::languageFromCode(const char* code)
{
    static const struct
    {
        const char* code;
        LanguageType language;
    } table[] = {{"zh", LanguageType::CHINESE},  {"en", LanguageType::ENGLISH},   {"fr", LanguageType::FRENCH},
                 {"it", LanguageType::ITALIAN},  {"de", LanguageType::GERMAN},    {"es", LanguageType::SPANISH},
                 {"nl", LanguageType::DUTCH},    {"ru", LanguageType::RUSSIAN},   {"ko", LanguageType::KOREAN},
                 {"ja", LanguageType::JAPANESE}, {"hu", LanguageType::HUNGARIAN}, {"pt", LanguageType::PORTUGUESE},
                 {"ar", LanguageType::ARABIC},   {"nb", LanguageType::NORWEGIAN}, {"pl", LanguageType::POLISH},
                 {"tr", LanguageType::TURKISH},  {"uk", LanguageType::UKRAINIAN}, {"ro", LanguageType::ROMANIAN},
                 {"bg", LanguageType::BULGARIAN}};
    if (!code)
        return LanguageType::ENGLISH;
    // The match is exact and case-sensitive: "de" gives GERMAN, while "DE" matches no entry and
    // ends as ENGLISH.
    for (const auto& entry : table)
        if (std::strcmp(code, entry.code) == 0)
            return entry.language;
    return LanguageType::ENGLISH;
}

LanguageType Application::getCurrentLanguage()
{
    return languageFromCode(getCurrentLanguageCode());
}

// A desktop has no pad idiom to report.
ApplicationProtocol::Platform Application::getTargetPlatform()
{
    return Platform::OS_IPHONE;
}

bool Application::openURL(const std::string& url)
{
    if (url.empty())
        return false;
    // The URL is one argument to the desktop's opener, never parsed by a shell.
    pid_t pid;
    char* const argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    // The opener is looked up in PATH and inherits this process's environment. Failure comes back
    // as a nonzero error number, not through errno.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    // Blocks the caller until the opener exits, and reaps the child so that no zombie process
    // remains.
    if (waitpid(pid, &status, 0) < 0)
        return false;
    // An opener killed by a signal counts as a failure, just like a nonzero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Application::applicationScreenSizeChanged(int newWidth, int newHeight)
{
    (void)newWidth;
    (void)newHeight;
}

void Application::applicationWillResignActive()
{
    // Without a host there is nothing to pause, and the event is dropped.
    if (PlatformHost* host = PlatformHost::peek())
        host->pause();
}

void Application::applicationDidBecomeActive()
{
    if (PlatformHost* host = PlatformHost::peek())
        host->resume();
}

} // namespace kite
