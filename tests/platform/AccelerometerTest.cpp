/*
 * Feeds made-up samples to the AccelerometerLinux singleton and steps frames to see when and in
 * what form they reach a listener. Samples wait in a queue; once the device is enabled, frames
 * release them one per interval, and the listener appends them to `seen`. The singleton outlives a
 * test, so its state is reset both before and after.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/Acceleration.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "base/EventListenerAcceleration.h"
#include "platform/Device.h"
#include "platform/linux/AccelerometerLinux.h"
#include "support/SceneGraphProbes.h"

using namespace kite;

namespace {

class AccelerometerTest : public kite::test::SceneGraphTest
{
protected:
    void SetUp() override
    {
        AccelerometerLinux::getInstance()->reset();
        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        dispatcher->setEnabled(true);
        // Stores a copy, so `seen` does not depend on how long the event's object lives.
        listener = EventListenerAcceleration::create([this](Acceleration* acc, Event*) { seen.push_back(*acc); });
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
    }
    void TearDown() override
    {
        AccelerometerLinux::getInstance()->reset();
        kite::test::SceneGraphTest::TearDown();
    }
    // Sample i has x = 0.1 * i and timestamp i, which tells the delivered ones apart.
    void feed(int count)
    {
        for (int i = 0; i < count; ++i)
            AccelerometerLinux::getInstance()->pushSample(0.1 * i, 0, -1, i);
    }

    EventListenerAcceleration* listener = nullptr;
    std::vector<Acceleration> seen;
};

TEST_F(AccelerometerTest, OneSamplePerDefaultInterval)
{
    feed(3);
    step(0.05f);
    EXPECT_TRUE(seen.empty()); // nothing flows while disabled
    Device::setAccelerometerEnabled(true);
    step(0); // the first frame after enabling starts the clock
    step(0.015f);
    EXPECT_TRUE(seen.empty());
    // Frame times add up: 0.015 + 0.006 = 0.021 s completes the first interval.
    step(0.006f);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].timestamp, 0);
    step(0.021f);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_DOUBLE_EQ(seen[1].x, 0.1);
    EXPECT_EQ(AccelerometerLinux::getInstance()->pendingSamples(), 1u);
}

TEST_F(AccelerometerTest, IntervalIsHonouredAndDisablingStops)
{
    feed(5);
    Device::setAccelerometerInterval(0.5f);
    Device::setAccelerometerEnabled(true);
    step(0); // the first frame after enabling starts the clock
    // 0.9 s hold one full interval of 0.5 s; the next step brings 1.01 s and the second sample.
    for (int i = 0; i < 9; ++i)
        step(0.1f);
    EXPECT_EQ(seen.size(), 1u);
    step(0.11f);
    EXPECT_EQ(seen.size(), 2u);

    Device::setAccelerometerEnabled(false);
    step(2);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(listener->isRegistered());
    Device::setAccelerometerEnabled(true);
    step(0); // the first frame after enabling starts the clock
    step(0.51f);
    // The 2 s spent disabled are not made up for: one interval, one sample.
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(AccelerometerTest, AxesFollowTheOrientation)
{
    struct Case
    {
        int orientation;
        double x, y;
    };
    // For input (x, y) the results are 1: (x, y), 2: (-y, -x), 3: (-y, x), 4: (y, -x). An unknown
    // value such as 9 changes nothing.
    const Case cases[] = {{1, 0.1, 0.2}, {2, -0.2, -0.1}, {3, -0.2, 0.1}, {4, 0.2, -0.1}, {9, 0.1, 0.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        Acceleration acc;
        acc.x = 0.1;
        acc.y = 0.2;
        acc.z = -0.9;
        AccelerometerLinux::correctForOrientation(acc, c.orientation);
        EXPECT_DOUBLE_EQ(acc.x, c.x);
        EXPECT_DOUBLE_EQ(acc.y, c.y);
        EXPECT_DOUBLE_EQ(acc.z, -0.9);
    }

    AccelerometerLinux::getInstance()->setOrientation(AccelerometerLinux::LANDSCAPE_RIGHT);
    AccelerometerLinux::getInstance()->pushSample(0.1, 0.2, -0.9, 7);
    Device::setAccelerometerEnabled(true);
    step(0); // the first frame after enabling starts the clock
    step(0.03f);
    ASSERT_EQ(seen.size(), 1u);
    // The same turn as row 3, now applied between pushSample() and the listener.
    EXPECT_DOUBLE_EQ(seen[0].x, -0.2);
    EXPECT_DOUBLE_EQ(seen[0].y, 0.1);
    EXPECT_EQ(seen[0].timestamp, 7);
}

} // namespace
