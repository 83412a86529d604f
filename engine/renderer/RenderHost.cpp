#include "renderer/RenderHost.h"

namespace kite {

namespace {
RenderHost* s_renderHost = nullptr;
} // namespace

RenderHost* RenderHost::get()
{
    // Making the platform's host makes this one too: the runtime registers one object for both.
    if (!s_renderHost)
        PlatformHost::get();
    return s_renderHost;
}

RenderHost* RenderHost::peek()
{
    return s_renderHost;
}

void RenderHost::setRenderHost(RenderHost* host)
{
    s_renderHost = host;
    setHost(host);
}

} // namespace kite
