#include "platform/linux/DirectorCaller.h"

#include <cerrno>
#include <ctime>
#include <new>

#include "platform/PlatformHost.h"
#include "platform/GLView.h"

namespace kite {

namespace {
DirectorCaller* s_caller = nullptr;
// Bumped by destroy(): a loop running on a caller that a tick destroyed must stop touching it.
uint64_t s_destroyed = 0;

int64_t nowNanos()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void sleepUntil(int64_t deadline)
{
    struct timespec ts;
    ts.tv_sec = deadline / 1000000000LL;
    ts.tv_nsec = deadline % 1000000000LL;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}
} // namespace

DirectorCaller* DirectorCaller::getInstance()
{
    if (!s_caller)
        s_caller = new (std::nothrow) DirectorCaller();
    return s_caller;
}

void DirectorCaller::destroy()
{
    if (s_caller) {
        s_caller->stopMainLoop();
        delete s_caller;
        s_caller = nullptr;
        ++s_destroyed;
    }
}

void DirectorCaller::startMainLoop()
{
    stopMainLoop();
    _linkActive = true;
    ++_linkGeneration;
}

void DirectorCaller::stopMainLoop()
{
    _linkActive = false;
}

int DirectorCaller::slotsForInterval(double seconds)
{
    return static_cast<int>(seconds * kSlotsPerSecond);
}

void DirectorCaller::setAnimationInterval(double seconds)
{
    stopMainLoop();
    _interval = slotsForInterval(seconds);
    startMainLoop();
}

void DirectorCaller::doCaller()
{
    PlatformHost* host = PlatformHost::peek();
    if (!host)
        return;
    if (GLView* view = host->getOpenGLView())
        view->makeContextCurrent();
    host->mainLoop();
}

void DirectorCaller::setClock(std::function<int64_t()> now, std::function<void(int64_t)> sleepUntil)
{
    _now = std::move(now);
    _sleepUntil = std::move(sleepUntil);
}

long DirectorCaller::runLoop(long maxTicks)
{
    _quit = false;
    const auto now = [this] { return _now ? _now() : nowNanos(); };
    const auto wait = [this](int64_t until) { _sleepUntil ? _sleepUntil(until) : sleepUntil(until); };
    const uint64_t life = s_destroyed;
    const int64_t slot = 1000000000LL / kSlotsPerSecond;
    int64_t next = now();
    long ticks = 0;
    while (!_quit && (maxTicks < 0 || ticks < maxTicks)) {
        if (!PlatformHost::peek())
            break;
        // An interval below one slot (never set in practice) still ticks every slot.
        int slots = _interval > 0 ? _interval : 1;
        next += slot * slots;
        if (_tickHook)
            _tickHook();
        if (s_destroyed != life)
            break;
        if (_linkActive) {
            doCaller();
            ++ticks;
            // The director's end (window closed) destroys this caller from inside the tick.
            if (s_destroyed != life)
                break;
        }
        const int64_t end = now();
        if (end >= next) {
            // The tick overran its interval: the next one starts now, and the interval counts from here
            // rather than from a schedule it has already missed.
            next = end;
        } else {
            wait(next);
        }
    }
    return ticks;
}

} // namespace kite
