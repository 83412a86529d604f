/*
 * Opens and closes the IME keyboard of a headless view and checks that SDL text input follows and
 * that delegates are told in order. The probe is never registered by hand: constructing it is
 * enough to receive the notifications, so it has to exist before the first state change.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/AutoreleasePool.h"
#include "platform/IMEDelegate.h"
#include "platform/linux/sdl/GLViewImpl.h"
#include "platform/linux/sdl/SDLInput.h"

using namespace kite;

namespace {

class KeyboardProbe : public IMEDelegate
{
public:
    std::vector<std::string> log;

protected:
    void keyboardWillShow(IMEKeyboardNotificationInfo&) override { log.push_back("willShow"); }
    void keyboardDidShow(IMEKeyboardNotificationInfo&) override { log.push_back("didShow"); }
    void keyboardWillHide(IMEKeyboardNotificationInfo&) override { log.push_back("willHide"); }
    void keyboardDidHide(IMEKeyboardNotificationInfo&) override { log.push_back("didHide"); }
};

TEST(GlIMEKeyboardTest, KeyboardStateSwitchesTextInputWithNotifications)
{
    SDLInput::reset();
    GLViewImpl* view = GLViewImpl::createHeadless("ime", 16, 16);
    ASSERT_NE(view, nullptr) << GLViewImpl::getLastCreateError();
    view->retain(); // end() gives up one reference, the pool the other
    KeyboardProbe probe;
    view->setIMEKeyboardState(true);
    EXPECT_TRUE(SDLInput::isTextInputActive());
    view->setIMEKeyboardState(true); // already open: nothing new
    view->setIMEKeyboardState(false);
    EXPECT_FALSE(SDLInput::isTextInputActive());
    EXPECT_EQ(probe.log, (std::vector<std::string>{"willShow", "didShow", "willHide", "didHide"}));
    view->end();
    // After end() the pool holds the last reference, so this destroys the view within the test.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
