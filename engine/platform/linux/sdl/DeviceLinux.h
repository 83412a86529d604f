#pragma once

namespace kite {

// What Device asks of SDL: display density and the screen saver.
class DeviceLinux
{
public:
    // A DPI setting's text: a whole number from 1 to 10,000, else 0 (unset or unreadable).
    static int dpiFromSetting(const char* value);
    // The first display's diagonal density, truncated; 0 while no video is up or the display does not say.
    static int queryDisplayDPI();
    // Also applies to a window opened later.
    static void setScreenSaverAllowed(bool allowed);
    // False while the screen is kept on.
    static bool isScreenSaverAllowed();
};

} // namespace kite
