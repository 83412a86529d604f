/*
 * Checks how the screen density is read from the KITE_DPI setting and how the keep-screen-on wish
 * reaches SDL. The wish is tried before a window exists, while one opens and while it is open.
 * Both are state of the whole process, so the order of calls matters.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/AutoreleasePool.h"
#include "platform/Device.h"
#include "platform/linux/sdl/DeviceLinux.h"
#include "platform/linux/sdl/GLViewImpl.h"

using namespace kite;

namespace {

TEST(DeviceTest, DpiSettingTable)
{
    // Only a whole number from 1 to 10000 is taken; trailing text, a fraction or an overflowing
    // value gives 0.
    const struct
    {
        const char* text;
        int dpi;
    } cases[] = {{nullptr, 0}, {"", 0},    {"326", 326}, {"1", 1},    {"10000", 10000}, {"0", 0},
                 {"-5", 0},    {"abc", 0}, {"96dpi", 0}, {"96.5", 0}, {"10001", 0},     {"99999999999999999999", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(DeviceLinux::dpiFromSetting(c.text), c.dpi);
    }
}

TEST(DeviceTest, DpiComesFromTheSettingAndStays)
{
    setenv("KITE_DPI", "264", 1);
    EXPECT_EQ(Device::getDPI(), 264);
    // The first answer is kept, so the test needs getDPI() not to have been called earlier in the
    // process.
    setenv("KITE_DPI", "100", 1);
    EXPECT_EQ(Device::getDPI(), 264);
    unsetenv("KITE_DPI");
}

// SDL's offscreen video driver stands in for a display.
TEST(GlDeviceTest, KeepScreenOnReachesAWindowOpenedLater)
{
    // The final 0 leaves a driver already chosen in the environment alone.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Device::setKeepScreenOn(true);
    EXPECT_FALSE(DeviceLinux::isScreenSaverAllowed());
    Device::setKeepScreenOn(false);
    EXPECT_TRUE(DeviceLinux::isScreenSaverAllowed());
    Device::setKeepScreenOn(true);

    GLViewImpl* view = GLViewImpl::createWithRect("keep-on", Rect(0, 0, 32, 32));
    if (!view)
        GTEST_SKIP() << "no window: " << GLViewImpl::getLastCreateError();
    view->retain();
    EXPECT_FALSE(DeviceLinux::isScreenSaverAllowed());
    Device::setKeepScreenOn(false);
    EXPECT_TRUE(DeviceLinux::isScreenSaverAllowed());
    Device::setKeepScreenOn(true);
    EXPECT_FALSE(DeviceLinux::isScreenSaverAllowed());
    // end() drops the retain above; the pool drops the creation's.
    view->end();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
