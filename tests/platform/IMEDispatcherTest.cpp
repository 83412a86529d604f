/*
 * Checks which delegate receives IME input, who is asked before it changes hands, and who hears of
 * the keyboard. Probes write each callback to one shared log, so a comparison covers both the
 * calls and their order. They join the dispatcher when constructed and leave it when destroyed,
 * which is why the tests control the outcome through the lifetime and the declaration order of
 * their probes. Tests clear the log after their set-up steps to leave just the calls under test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/IMEDelegate.h"
#include "platform/IMEDispatcher.h"

using namespace kite;

namespace {

std::vector<std::string> g_log;

class Probe : public IMEDelegate
{
public:
    // The two flags are the answers this probe gives when asked to attach or detach; tests may
    // change them later.
    Probe(const std::string& name, bool canAttach, bool canDetach)
        : name(name), canAttach(canAttach), canDetach(canDetach)
    {
    }
    std::string name;
    bool canAttach;
    bool canDetach;

protected:
    bool canAttachWithIME() override
    {
        g_log.push_back(name + " canAttach");
        return canAttach;
    }
    bool canDetachWithIME() override
    {
        g_log.push_back(name + " canDetach");
        return canDetach;
    }
    void didAttachWithIME() override { g_log.push_back(name + " attached"); }
    void didDetachWithIME() override { g_log.push_back(name + " detached"); }
    void insertText(const char* text, size_t len) override
    {
        // The text is bounded by len, not by a terminator, so the log shows exactly what was
        // passed on.
        g_log.push_back(name + " text " + std::string(text, len));
    }
    void deleteBackward() override { g_log.push_back(name + " delete"); }
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override
    {
        g_log.push_back(name + " willShow " + std::to_string(static_cast<int>(info.duration)));
    }
};

class IMEDispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override { g_log.clear(); }
    IMEDispatcher* ime = IMEDispatcher::sharedDispatcher();
};

// Delegate A is attached and B then asks to take over; the flags say who agrees.
struct AttachCase
{
    const char* name;
    bool aCanDetach;
    bool bCanAttach;
    bool expected;
    std::vector<std::string> log; // after A is attached and the log cleared
};

TEST_F(IMEDispatcherTest, AttachOverAnAttachedDelegate)
{
    // A is asked first, and its refusal ends the matter before B is asked. A is detached only once
    // both have agreed, so a refusal by B leaves A attached.
    const AttachCase cases[] = {
        {"A will not let go", false, true, false, {"A canDetach"}},
        {"B will not take it", true, false, false, {"A canDetach", "B canAttach"}},
        {"both agree", true, true, true, {"A canDetach", "B canAttach", "A detached", "B attached"}},
    };
    for (const AttachCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both probes die at the end of the pass, so the next case starts with nothing attached.
        Probe a("A", true, c.aCanDetach);
        Probe b("B", c.bCanAttach, true);
        ASSERT_TRUE(a.attachWithIME());
        g_log.clear();
        EXPECT_EQ(b.attachWithIME(), c.expected);
        EXPECT_EQ(g_log, c.log);
        g_log.clear();
        // The length 1 cuts "xy" to "x", and the name in the log shows who holds the input now.
        ime->dispatchInsertText("xy", 1);
        EXPECT_EQ(g_log, std::vector<std::string>{(c.expected ? "B" : "A") + std::string(" text x")});
    }
}

TEST_F(IMEDispatcherTest, DetachOnlyTheAttachedDelegateThatAgrees)
{
    Probe a("A", true, false);
    Probe b("B", true, true);
    EXPECT_FALSE(b.detachWithIME()); // not attached
    ASSERT_TRUE(a.attachWithIME());
    EXPECT_FALSE(a.detachWithIME());
    a.canDetach = true;
    g_log.clear();
    EXPECT_TRUE(a.detachWithIME());
    EXPECT_EQ(g_log, (std::vector<std::string>{"A canDetach", "A detached"}));
    g_log.clear();
    ime->dispatchDeleteBackward();
    ime->dispatchInsertText("z", 1);
    EXPECT_TRUE(g_log.empty());
    EXPECT_FALSE(ime->attachDelegateWithIME(nullptr));
}

TEST_F(IMEDispatcherTest, TextReachesOnlyTheAttachedDelegate)
{
    Probe a("A", true, true);
    Probe b("B", true, true);
    ASSERT_TRUE(b.attachWithIME());
    g_log.clear();
    // Zero length and null text are both dropped before they reach the delegate.
    ime->dispatchInsertText("hello", 0);
    ime->dispatchInsertText(nullptr, 3);
    EXPECT_TRUE(g_log.empty());
    ime->dispatchInsertText("hello", 5);
    ime->dispatchDeleteBackward();
    EXPECT_EQ(g_log, (std::vector<std::string>{"B text hello", "B delete"}));
}

TEST_F(IMEDispatcherTest, KeyboardNotificationsGoNewestFirst)
{
    Probe a("A", true, true);
    Probe b("B", true, true);
    IMEKeyboardNotificationInfo info;
    info.duration = 2;
    // Neither probe is attached: keyboard notices go to all delegates, and B, constructed last,
    // comes first.
    ime->dispatchKeyboardWillShow(info);
    EXPECT_EQ(g_log, (std::vector<std::string>{"B willShow 2", "A willShow 2"}));
}

TEST_F(IMEDispatcherTest, DestroyedAttachedDelegateLeavesNothingAttached)
{
    // Held by pointer so that it can be destroyed while attached.
    auto a = std::make_unique<Probe>("A", true, true);
    ASSERT_TRUE(a->attachWithIME());
    a.reset();
    g_log.clear();
    ime->dispatchInsertText("x", 1);
    IMEKeyboardNotificationInfo info;
    ime->dispatchKeyboardWillShow(info);
    EXPECT_TRUE(g_log.empty());
    Probe b("B", true, true);
    g_log.clear();
    EXPECT_TRUE(b.attachWithIME()); // no stale delegate is asked to detach
    EXPECT_EQ(g_log, (std::vector<std::string>{"B canAttach", "B attached"}));
}

} // namespace
