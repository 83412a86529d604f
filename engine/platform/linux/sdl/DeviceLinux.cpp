#include "platform/linux/sdl/DeviceLinux.h"

#include <SDL.h>

#include <cerrno>
#include <cstdlib>

#include "platform/Device.h"

namespace kite {

int DeviceLinux::dpiFromSetting(const char* value)
{
    if (!value || !*value)
        return 0;
    errno = 0;
    char* end = nullptr;
    long dpi = std::strtol(value, &end, 10);
    if (errno != 0 || end == value || *end != '\0' || dpi < 1 || dpi > 10000)
        return 0;
    return static_cast<int>(dpi);
}

int DeviceLinux::queryDisplayDPI()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return 0;
    float diagonal = 0.0f;
    if (SDL_GetDisplayDPI(0, &diagonal, nullptr, nullptr) != 0 || !(diagonal >= 1.0f) || diagonal > 10000.0f)
        return 0;
    return static_cast<int>(diagonal);
}

void DeviceLinux::setScreenSaverAllowed(bool allowed)
{
    // SDL reads the hint when its video starts; the calls below act on video that is already up.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, allowed ? "1" : "0");
    if (allowed)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

bool DeviceLinux::isScreenSaverAllowed()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return SDL_GetHintBoolean(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, SDL_FALSE) == SDL_TRUE;
    return SDL_IsScreenSaverEnabled() == SDL_TRUE;
}

namespace {
// What a phone screen of scale 1 gives; used until a setting or a display answers.
constexpr int kDefaultDPI = 163;
int s_dpi = -1;
} // namespace

int Device::getDPI()
{
    if (s_dpi > 0)
        return s_dpi;
    int dpi = DeviceLinux::dpiFromSetting(std::getenv("KITE_DPI"));
    if (dpi <= 0)
        dpi = DeviceLinux::queryDisplayDPI();
    // Only a real answer is kept: a window may open after an early call.
    if (dpi <= 0)
        return kDefaultDPI;
    s_dpi = dpi;
    return s_dpi;
}

void Device::setKeepScreenOn(bool value)
{
    DeviceLinux::setScreenSaverAllowed(!value);
}

} // namespace kite
