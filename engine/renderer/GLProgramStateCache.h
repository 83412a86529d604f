#pragma once

#include "base/Map.h"
#include "renderer/GLProgramState.h"

namespace kite {

class GLProgram;

// One shared program state per program, so that nodes drawing with a built-in program without
// values of their own share a state (and stay batchable). Main (GL) thread only.
class GLProgramStateCache
{
public:
    static GLProgramStateCache* getInstance();
    static void destroyInstance();

    // The program's shared state, made at the first request; null for a null program.
    GLProgramState* getGLProgramState(GLProgram* program);

private:
    GLProgramStateCache() = default;
    ~GLProgramStateCache() = default;

    Map<GLProgram*, GLProgramState*> _glProgramStates;

    friend class RenderHost;
};

} // namespace kite
