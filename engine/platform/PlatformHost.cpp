/*
 * Holds one global host pointer and a factory. get() ignores what the factory returns and sees a
 * new host only once setHost() has stored it; until then later calls run the factory again.
 */
#include "platform/PlatformHost.h"

namespace kite {

namespace {
PlatformHost* s_host = nullptr;
PlatformHost* (*s_factory)() = nullptr;
} // namespace

PlatformHost* PlatformHost::get()
{
    if (!s_host && s_factory)
        s_factory();
    return s_host;
}

PlatformHost* PlatformHost::peek()
{
    return s_host;
}

Vec2 PlatformHost::toGL(const Vec2& point)
{
    PlatformHost* host = get();
    return host ? host->convertToGL(point) : Vec2::ZERO;
}

void PlatformHost::setHost(PlatformHost* host)
{
    s_host = host;
}

void PlatformHost::setFactory(PlatformHost* (*factory)())
{
    s_factory = factory;
}

} // namespace kite
