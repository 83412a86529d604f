#include "renderer/RenderHost.h"

#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramStateCache.h"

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

RenderHost::~RenderHost()
{
    // Normally gone with the director's reset, in its GL context.
    if (_programCache)
        _programCache->release();
    delete _programStateCache;
}

void RenderHost::setRenderHost(RenderHost* host)
{
    s_renderHost = host;
    setHost(host);
}

} // namespace kite
