/*
 * Looks up GL functions by name through EGL.
 */
#include "platform/GLProcAddress.h"

#include <EGL/egl.h>

namespace kite {

void* getGLProcAddress(const char* name)
{
    // Can be non-null even for a function the context doesn't support.
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

} // namespace kite
