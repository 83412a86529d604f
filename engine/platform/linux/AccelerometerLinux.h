#pragma once

#include <cstddef>
#include <deque>

#include "base/Acceleration.h"

namespace kite {

// A desktop has no motion sensor: scripts and tests feed samples here, and while enabled the
// director's scheduler delivers one per interval on the main thread as acceleration events.
class AccelerometerLinux
{
public:
    // Interface orientations for the axis correction; a desktop screen is portrait.
    enum Orientation
    {
        PORTRAIT = 1,
        PORTRAIT_UPSIDE_DOWN = 2,
        LANDSCAPE_RIGHT = 3,
        LANDSCAPE_LEFT = 4
    };

    static AccelerometerLinux* getInstance();

    void setAccelerometerEnabled(bool enabled);
    bool isAccelerometerEnabled() const { return _enabled; }
    void setAccelerometerInterval(float interval);
    float getAccelerometerInterval() const { return _interval; }
    void setOrientation(int orientation) { _orientation = orientation; }

    // Queued until the next tick; samples fed while disabled wait for enabling.
    void pushSample(double x, double y, double z, double timestamp);
    size_t pendingSamples() const { return _samples.size(); }
    // Drops queued samples and disables.
    void reset();

    // The sample as seen by the listeners under the given orientation.
    static void correctForOrientation(Acceleration& acc, int orientation);

private:
    AccelerometerLinux() = default;
    void tick(float dt);
    void schedule();

    std::deque<Acceleration> _samples;
    Acceleration _acceleration;
    float _interval = 0.02f;
    int _orientation = PORTRAIT;
    bool _enabled = false;
};

} // namespace kite
