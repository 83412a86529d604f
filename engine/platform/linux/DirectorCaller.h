#pragma once

#include <cstdint>
#include <functional>
#include <utility>

namespace kite {

// The display link: fires the director's main loop on every interval-th slot of a 60 Hz
// monotonic clock. runLoop() drives it for the executable; step() drives one tick for tests.
class DirectorCaller
{
public:
    static constexpr int kSlotsPerSecond = 60;

    static DirectorCaller* getInstance();
    static void destroy();

    void startMainLoop();
    void stopMainLoop();
    void setAnimationInterval(double seconds);

    int getInterval() const { return _interval; }
    void setInterval(int interval) { _interval = interval; }
    bool isLinkActive() const { return _linkActive; }
    // How many links were made so far; each start replaces the previous one.
    uint64_t getLinkGeneration() const { return _linkGeneration; }

    // One display-link tick: make the context current and run the director's main loop.
    void doCaller();
    // Ticks on the slot clock until quit() or the director is gone; maxTicks < 0 means no limit.
    // A tick waits for the end of its interval; one that overran it is followed at once, and the
    // interval counts again from there (no wait for the next slot boundary, no burst of ticks to
    // catch up). Returns the number of ticks run.
    long runLoop(long maxTicks = -1);
    void quit() { _quit = true; }
    // Runs on every slot of runLoop, also while the link is stopped (signals, platform events).
    void setTickHook(std::function<void()> hook) { _tickHook = std::move(hook); }

    // The clock runLoop paces by, in nanoseconds, and how it waits for an absolute time on it; empty
    // functions give back CLOCK_MONOTONIC. Tests drive the pacing with a clock of their own.
    void setClock(std::function<int64_t()> now, std::function<void(int64_t)> sleepUntil);

    // Slots (1/60 s) to wait between ticks for an interval.
    static int slotsForInterval(double seconds);

private:
    DirectorCaller() = default;

    int _interval = 1;
    bool _linkActive = false;
    bool _quit = false;
    uint64_t _linkGeneration = 0;
    std::function<void()> _tickHook;
    std::function<int64_t()> _now;
    std::function<void(int64_t)> _sleepUntil;
};

} // namespace kite
