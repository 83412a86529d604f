#include "renderer/GLProgramStateCache.h"

#include <new>

#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"

namespace kite {

namespace {
GLProgramStateCache* s_sharedGLProgramStateCache = nullptr;
}

GLProgramStateCache* GLProgramStateCache::getInstance()
{
    if (!s_sharedGLProgramStateCache)
        s_sharedGLProgramStateCache = new (std::nothrow) GLProgramStateCache();
    return s_sharedGLProgramStateCache;
}

void GLProgramStateCache::destroyInstance()
{
    delete s_sharedGLProgramStateCache;
    s_sharedGLProgramStateCache = nullptr;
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
