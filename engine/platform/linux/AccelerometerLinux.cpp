/*
 * Replays queued acceleration samples as events at a fixed interval. Samples enter at the back of
 * a deque; while enabled, a scheduler timer calls tick(), which takes the front one, turns its
 * axes for the orientation and dispatches it through PlatformHost. Switching the sensor on or off,
 * or changing the interval while it is on, goes through schedule(), which rebuilds the timer.
 */
#include "platform/linux/AccelerometerLinux.h"

#include "platform/PlatformHost.h"
#include "base/EventAcceleration.h"
#include "base/Log.h"
#include "base/Scheduler.h"
#include "base/Timer.h"

namespace kite {

namespace {
const char* const kTickKey = "kite_accelerometer";
}

AccelerometerLinux* AccelerometerLinux::getInstance()
{
    static AccelerometerLinux instance;
    return &instance;
}

void AccelerometerLinux::schedule()
{
    Scheduler* scheduler = PlatformHost::get()->getScheduler();
    // Dropping the old timer first leaves at most one under this key; when disabled, this is the
    // whole job.
    scheduler->unschedule(kTickKey, this);
    if (_enabled)
        scheduler->schedule([this](float dt) { tick(dt); }, this, _interval, SCHEDULER_REPEAT_FOREVER, 0, false,
                            kTickKey);
}

void AccelerometerLinux::setAccelerometerEnabled(bool enabled)
{
    _enabled = enabled;
    schedule();
}

void AccelerometerLinux::setAccelerometerInterval(float interval)
{
    _interval = interval;
    if (_enabled)
        schedule();
}

void AccelerometerLinux::pushSample(double x, double y, double z, double timestamp)
{
    Acceleration sample;
    sample.x = x;
    sample.y = y;
    sample.z = z;
    sample.timestamp = timestamp;
    _samples.push_back(sample);
}

void AccelerometerLinux::reset()
{
    _samples.clear();
    if (PlatformHost* host = PlatformHost::peek())
        host->getScheduler()->unschedule(kTickKey, this);
    _enabled = false;
    _interval = 0.02f;
    _orientation = PORTRAIT;
}

void AccelerometerLinux::correctForOrientation(Acceleration& acc, int orientation)
{
    // Copies, because the first assignment in a case overwrites acc.x: LANDSCAPE_RIGHT turns (1,
    // 2) into (-2, 1).
    const double x0 = acc.x;
    const double y0 = acc.y;
    switch (orientation) {
    case PORTRAIT:
        break;
    case PORTRAIT_UPSIDE_DOWN:
        acc.x = -y0;
        acc.y = -x0;
        break;
    case LANDSCAPE_RIGHT:
        acc.x = -y0;
        acc.y = x0;
        break;
    case LANDSCAPE_LEFT:
        acc.x = y0;
        acc.y = -x0;
        break;
    default:
        log("unknow orientation");
        break;
    }
}

void AccelerometerLinux::tick(float dt)
{
    (void)dt;
    // One sample goes out per tick and an empty queue sends no event, so three queued samples take
    // three ticks.
    if (_samples.empty())
        return;
    _acceleration = _samples.front();
    _samples.pop_front();
    correctForOrientation(_acceleration, _orientation);
    EventAcceleration event(_acceleration);
    if (PlatformHost* host = PlatformHost::get())
        host->dispatchEvent(&event);
}

} // namespace kite
