#pragma once

namespace kite {

// The address of a GL entry point of the current context's driver, or null. The surface backend
// defines it (EGL on Linux), so the renderer resolves extensions without knowing the backend.
void* getGLProcAddress(const char* name);

} // namespace kite
