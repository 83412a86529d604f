#pragma once

#include "math/Vec2.h"

namespace kite {

class Event;
class GLView;
class Scheduler;
class Size;

// What the platform layer asks of the runtime that drives it: input goes out as events, the
// application loop drives frames and life. The director implements it and registers itself, so
// the platform never includes the runtime.
class PlatformHost
{
public:
    // The registered host, made on first use as the director always was; null only before the
    // runtime is linked in or while it cannot be made.
    static PlatformHost* get();
    // The registered host, never made.
    static PlatformHost* peek();

    // View coordinates to the GL world through the host; zero without one, as without a view.
    static Vec2 toGL(const Vec2& point);

    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void end() = 0;
    virtual void mainLoop() = 0;
    virtual GLView* getOpenGLView() = 0;
    virtual Scheduler* getScheduler() const = 0;
    // Hands an event to the dispatcher, when there is one.
    virtual void dispatchEvent(Event* event) = 0;
    virtual Vec2 convertToGL(const Vec2& point) = 0;
    virtual void onDesignResolutionChanged(const Size& designSize) = 0;

    // The runtime's registration: how to make the host on demand.
    static void setFactory(PlatformHost* (*factory)());

protected:
    PlatformHost() = default;
    ~PlatformHost() = default;

    // The host that lives now (null when it goes).
    static void setHost(PlatformHost* host);
};

} // namespace kite
