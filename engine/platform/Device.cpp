#include "platform/Device.h"

#include <cstdlib>

#include "platform/FontDefinition.h"
#include "platform/linux/AccelerometerLinux.h"
#include "platform/linux/DeviceLinux.h"
#include "platform/linux/TextRasterizer.h"

namespace kite {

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

void Device::setAccelerometerEnabled(bool isEnabled)
{
    AccelerometerLinux::getInstance()->setAccelerometerEnabled(isEnabled);
}

void Device::setAccelerometerInterval(float interval)
{
    AccelerometerLinux::getInstance()->setAccelerometerInterval(interval);
}

void Device::setKeepScreenOn(bool value)
{
    DeviceLinux::setScreenSaverAllowed(!value);
}

Data Device::getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align, int& width,
                                   int& height, bool& hasPremultipliedAlpha)
{
    TextRasterizer* rasterizer = TextRasterizer::getInstance();
    if (!rasterizer)
        return Data();
    return rasterizer->rasterize(text, textDefinition, static_cast<int>(align), width, height, hasPremultipliedAlpha);
}

} // namespace kite
