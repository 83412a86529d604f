/*
 * Parses a DPI setting, asks SDL for the DPI of display 0, and switches or reports the screen
 * saver. Both DPI methods return 0 when they have no usable value.
 */
#include "platform/linux/DeviceLinux.h"

#include <SDL.h>

#include <cerrno>
#include <cstdlib>

namespace kite {

int DeviceLinux::dpiFromSetting(const char* value)
{
    if (!value || !*value)
        return 0;
    errno = 0;
    char* end = nullptr;
    long dpi = std::strtol(value, &end, 10);
    // The whole text must be one number from 1 to 10000: "96" gives 96, while "96dpi", "0" and an
    // overflowing number give 0.
    if (errno != 0 || end == value || *end != '\0' || dpi < 1 || dpi > 10000)
        return 0;
    return static_cast<int>(dpi);
}

int DeviceLinux::queryDisplayDPI()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return 0;
    float diagonal = 0.0f;
    // The negated comparison also refuses NaN, which a plain "less than 1" test would let through.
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

} // namespace kite
