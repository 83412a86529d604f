#include "renderer/GLProgramStateCache.h"

#include <new>

#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/RenderHost.h"

namespace kite {

// The render host (the director) owns the cache: it goes with the director's reset and with the
// director.
GLProgramStateCache* GLProgramStateCache::getInstance()
{
    RenderHost* host = RenderHost::get();
    if (!host)
        return nullptr;
    if (!host->_programStateCache)
        host->_programStateCache = new (std::nothrow) GLProgramStateCache();
    return host->_programStateCache;
}

void GLProgramStateCache::destroyInstance()
{
    if (RenderHost* host = RenderHost::peek()) {
        delete host->_programStateCache;
        host->_programStateCache = nullptr;
    }
}

GLProgramState* GLProgramStateCache::getGLProgramState(GLProgram* program)
{
    if (!program)
        return nullptr;
    if (GLProgramState* state = _glProgramStates.at(program))
        return state;
    auto* state = new (std::nothrow) GLProgramState();
    if (!state || !state->init(program)) {
        delete state;
        return nullptr;
    }
    _glProgramStates.insert(program, state);
    state->release(); // the map keeps the only reference
    return state;
}

} // namespace kite
