#include "platform/Device.h"

#include "platform/linux/AccelerometerLinux.h"

// The screen's facts (density, screen saver) are defined with the window backend
// (linux/sdl/DeviceLinux.cpp), text with the font backend (linux/freetype/TextRasterizer.cpp).

namespace kite {

void Device::setAccelerometerEnabled(bool isEnabled)
{
    AccelerometerLinux::getInstance()->setAccelerometerEnabled(isEnabled);
}

void Device::setAccelerometerInterval(float interval)
{
    AccelerometerLinux::getInstance()->setAccelerometerInterval(interval);
}

} // namespace kite
