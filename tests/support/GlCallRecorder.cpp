/*
 * Puts a counting layer between the program and OpenGL ES, so that a test can see which GL
 * functions were called, with which arguments, how many texture bytes were handed over and how
 * long the calls took. Two macro tables expand into an index enum, a name list and one forwarding
 * function per row. Each forwarder makes a CallScope, which reports to the current GlCallRecorder,
 * and then calls the real function with the same arguments, whether or not anyone records. The
 * wrapped eglGetProcAddress gives the extension forwarders their real pointers and can also
 * pretend that a function does not exist.
 */
#include "support/GlCallRecorder.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

// Core functions: the linker routes every call of the program's own code to __wrap_<name> (see
// cmake/GlCallRecorder.cmake, which reads the X lines below). Columns: return type, name, parameters,
// arguments, then the three arguments that are recorded.
#define KITE_GL_CORE(X)                                                                                                \
    X(void, glActiveTexture, (GLenum texture), (texture), texture, 0, 0)                                               \
    X(void, glAttachShader, (GLuint program, GLuint shader), (program, shader), program, shader, 0)                    \
    X(void, glBindAttribLocation, (GLuint program, GLuint index, const GLchar* name), (program, index, name), program, \
      index, 0)                                                                                                        \
    X(void, glBindBuffer, (GLenum target, GLuint buffer), (target, buffer), target, buffer, 0)                         \
    X(void, glBindTexture, (GLenum target, GLuint texture), (target, texture), target, texture, 0)                     \
    X(void, glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor), sfactor, dfactor, 0)                    \
    X(void, glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage),                            \
      (target, size, data, usage), target, size, data != nullptr)                                                      \
    X(void, glBufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data),                      \
      (target, offset, size, data), target, offset, size)                                                              \
    X(void, glClear, (GLbitfield mask), (mask), mask, 0, 0)                                                            \
    X(void, glClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a), 0, 0, 0)                         \
    X(void, glClearDepthf, (GLfloat d), (d), 0, 0, 0)                                                                  \
    X(void, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a), r, g, b)                  \
    X(void, glCompileShader, (GLuint shader), (shader), shader, 0, 0)                                                  \
    X(void, glCompressedTexImage2D,                                                                                    \
      (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLint border,                 \
       GLsizei imageSize, const void* data),                                                                           \
      (target, level, internalformat, width, height, border, imageSize, data), level, internalformat, imageSize)       \
    X(GLuint, glCreateProgram, (void), (), 0, 0, 0)                                                                    \
    X(GLuint, glCreateShader, (GLenum type), (type), type, 0, 0)                                                       \
    X(void, glCullFace, (GLenum mode), (mode), mode, 0, 0)                                                             \
    X(void, glDeleteBuffers, (GLsizei n, const GLuint* buffers), (n, buffers), n, 0, 0)                                \
    X(void, glDeleteProgram, (GLuint program), (program), program, 0, 0)                                               \
    X(void, glDeleteShader, (GLuint shader), (shader), shader, 0, 0)                                                   \
    X(void, glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures), n, n > 0 ? textures[0] : 0, 0)       \
    X(void, glDepthFunc, (GLenum func), (func), func, 0, 0)                                                            \
    X(void, glDepthMask, (GLboolean flag), (flag), flag, 0, 0)                                                         \
    X(void, glDisable, (GLenum cap), (cap), cap, 0, 0)                                                                 \
    X(void, glDisableVertexAttribArray, (GLuint index), (index), index, 0, 0)                                          \
    X(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count), mode, first, count)         \
    X(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices),                            \
      (mode, count, type, indices), mode, count, static_cast<long long>(reinterpret_cast<uintptr_t>(indices)))         \
    X(void, glEnable, (GLenum cap), (cap), cap, 0, 0)                                                                  \
    X(void, glEnableVertexAttribArray, (GLuint index), (index), index, 0, 0)                                           \
    X(void, glGenBuffers, (GLsizei n, GLuint * buffers), (n, buffers), n, 0, 0)                                        \
    X(void, glGenTextures, (GLsizei n, GLuint * textures), (n, textures), n, 0, 0)                                     \
    X(void, glGenerateMipmap, (GLenum target), (target), target, 0, 0)                                                 \
    X(void, glGetActiveAttrib,                                                                                         \
      (GLuint program, GLuint index, GLsizei bufSize, GLsizei * length, GLint * size, GLenum * type, GLchar * name),   \
      (program, index, bufSize, length, size, type, name), program, index, 0)                                          \
    X(void, glGetActiveUniform,                                                                                        \
      (GLuint program, GLuint index, GLsizei bufSize, GLsizei * length, GLint * size, GLenum * type, GLchar * name),   \
      (program, index, bufSize, length, size, type, name), program, index, 0)                                          \
    X(GLint, glGetAttribLocation, (GLuint program, const GLchar* name), (program, name), program, 0, 0)                \
    X(void, glGetBooleanv, (GLenum pname, GLboolean * data), (pname, data), pname, 0, 0)                               \
    X(GLenum, glGetError, (void), (), 0, 0, 0)                                                                         \
    X(void, glGetIntegerv, (GLenum pname, GLint * data), (pname, data), pname, 0, 0)                                   \
    X(void, glGetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei * length, GLchar * infoLog),                \
      (program, bufSize, length, infoLog), program, 0, 0)                                                              \
    X(void, glGetProgramiv, (GLuint program, GLenum pname, GLint * params), (program, pname, params), program, pname,  \
      0)                                                                                                               \
    X(void, glGetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei * length, GLchar * infoLog),                  \
      (shader, bufSize, length, infoLog), shader, 0, 0)                                                                \
    X(void, glGetShaderiv, (GLuint shader, GLenum pname, GLint * params), (shader, pname, params), shader, pname, 0)   \
    X(GLint, glGetUniformLocation, (GLuint program, const GLchar* name), (program, name), program, 0, 0)               \
    X(GLboolean, glIsBuffer, (GLuint buffer), (buffer), buffer, 0, 0)                                                  \
    X(GLboolean, glIsEnabled, (GLenum cap), (cap), cap, 0, 0)                                                          \
    X(void, glLinkProgram, (GLuint program), (program), program, 0, 0)                                                 \
    X(void, glPixelStorei, (GLenum pname, GLint param), (pname, param), pname, param, 0)                               \
    X(void, glShaderSource, (GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length),          \
      (shader, count, string, length), shader, count, 0)                                                               \
    X(void, glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask), func, ref, mask)                  \
    X(void, glStencilMask, (GLuint mask), (mask), mask, 0, 0)                                                          \
    X(void, glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass), fail, zfail, zpass)          \
    X(void, glTexImage2D,                                                                                              \
      (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format,   \
       GLenum type, const void* pixels),                                                                               \
      (target, level, internalformat, width, height, border, format, type, pixels), level, width, type)                \
    X(void, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param), target, pname, param) \
    X(void, glTexSubImage2D,                                                                                           \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format,         \
       GLenum type, const void* pixels),                                                                               \
      (target, level, xoffset, yoffset, width, height, format, type, pixels), xoffset, yoffset, width)                 \
    X(void, glUniform1f, (GLint location, GLfloat v0), (location, v0), location, 0, 0)                                 \
    X(void, glUniform1fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value), location,   \
      count, 0)                                                                                                        \
    X(void, glUniform1i, (GLint location, GLint v0), (location, v0), location, v0, 0)                                  \
    X(void, glUniform2f, (GLint location, GLfloat v0, GLfloat v1), (location, v0, v1), location, 0, 0)                 \
    X(void, glUniform2iv, (GLint location, GLsizei count, const GLint* value), (location, count, value), location,     \
      count, 0)                                                                                                        \
    X(void, glUniform3f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2), (location, v0, v1, v2), location, 0, 0) \
    X(void, glUniform3fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value), location,   \
      count, 0)                                                                                                        \
    X(void, glUniform3iv, (GLint location, GLsizei count, const GLint* value), (location, count, value), location,     \
      count, 0)                                                                                                        \
    X(void, glUniform4f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3), (location, v0, v1, v2, v3), \
      location, 0, 0)                                                                                                  \
    X(void, glUniform4fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value), location,   \
      count, 0)                                                                                                        \
    X(void, glUniform4iv, (GLint location, GLsizei count, const GLint* value), (location, count, value), location,     \
      count, 0)                                                                                                        \
    X(void, glUniformMatrix2fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value),            \
      (location, count, transpose, value), location, count, 0)                                                         \
    X(void, glUniformMatrix3fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value),            \
      (location, count, transpose, value), location, count, 0)                                                         \
    X(void, glUniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value),            \
      (location, count, transpose, value), location, count, 0)                                                         \
    X(void, glUseProgram, (GLuint program), (program), program, 0, 0)                                                  \
    X(void, glVertexAttribPointer,                                                                                     \
      (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer),              \
      (index, size, type, normalized, stride, pointer), index, size,                                                   \
      static_cast<long long>(reinterpret_cast<uintptr_t>(pointer)))                                                    \
    X(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height), x, y, width)

// Extension functions: the engine resolves them through eglGetProcAddress, which hands out these
// counting trampolines instead.
#define KITE_GL_EXTENSIONS(E)                                                                                          \
    E(void, glGenVertexArraysOES, (GLsizei n, GLuint * arrays), (n, arrays), n, 0, 0)                                  \
    E(void, glBindVertexArrayOES, (GLuint array), (array), array, 0, 0)                                                \
    E(void, glDeleteVertexArraysOES, (GLsizei n, const GLuint* arrays), (n, arrays), n, 0, 0)                          \
    E(void*, glMapBufferOES, (GLenum target, GLenum access), (target, access), target, access, 0)                      \
    E(GLboolean, glUnmapBufferOES, (GLenum target), (target), target, 0, 0)                                            \
    E(void, glDiscardFramebufferEXT, (GLenum target, GLsizei numAttachments, const GLenum* attachments),               \
      (target, numAttachments, attachments), target, numAttachments, 0)

namespace {

// Indices into kNames and into a recorder's counts and times. They follow the order of the table
// rows: fn_glActiveTexture is 0, fn_glAttachShader is 1, and the extensions come after the last
// core function. kFunctionCount stands behind them all, so it equals the number of rows and grows
// when one is added.
enum Function
{
#define KITE_AS_ENUM(ret, name, params, args, a0, a1, a2) fn_##name,
    // Both tables feed one enum, so a single index is enough to name a core or an extension
    // function. A function listed twice would not compile, as its enumerator would be defined
    // twice.
    KITE_GL_CORE(KITE_AS_ENUM) KITE_GL_EXTENSIONS(KITE_AS_ENUM)
#undef KITE_AS_ENUM
        kFunctionCount
};

// Must expand the same tables in the same order as the enum, so that kNames[fn_glClear] is
// "glClear". In another order, count(), secondsIn() and callsTo() would answer for the wrong
// function.
const char* const kNames[kFunctionCount] = {
#define KITE_AS_NAME(ret, name, params, args, a0, a1, a2) #name,
    KITE_GL_CORE(KITE_AS_NAME) KITE_GL_EXTENSIONS(KITE_AS_NAME)
#undef KITE_AS_NAME
};

// The recorder that gets the calls, or null. There is one at a time: a newer recorder takes the
// place of an older one, and the older one does not get it back when the newer ends.
kite::test::GlCallRecorder* s_active = nullptr;
// Calls of other threads (a window's present thread) are not the recorder's: it is not locked.
std::thread::id s_activeThread;

// s_activeThread keeps its value after a recorder has gone, so the thread id counts only together
// with a non-null s_active.
bool recording()
{
    return s_active && std::this_thread::get_id() == s_activeThread;
}

// Names that __wrap_eglGetProcAddress reports as missing. The list belongs to no recorder: it
// works without one and lasts until it is cleared. As a local static it is made on first use, so
// it does not depend on the order in which other statics are set up.
std::vector<std::string>& hiddenProcs()
{
    static std::vector<std::string> names;
    return names;
}

size_t bytesPerPixel(GLenum format, GLenum type)
{
    // The packed types hold a whole pixel in 16 bits whatever the format, so they have to be
    // checked before it: GL_RGBA takes 2 bytes with GL_UNSIGNED_SHORT_4_4_4_4, but 4 with
    // GL_UNSIGNED_BYTE. For the other types the switch counts one byte per component.
    if (type == GL_UNSIGNED_SHORT_5_6_5 || type == GL_UNSIGNED_SHORT_4_4_4_4 || type == GL_UNSIGNED_SHORT_5_5_5_1)
        return 2;
    switch (format) {
    case GL_RGBA:
        return 4;
    case GL_RGB:
        return 3;
    case GL_LUMINANCE_ALPHA:
        return 2;
    // Single-component formats such as GL_ALPHA and GL_LUMINANCE end here, along with any format
    // not listed above.
    default:
        return 1;
    }
}

// The pixel bytes a call hands GL: nothing for most calls, the image for the texture uploads. Called with
// the call's own arguments; the two uncompressed uploads take the same parameter types, the size at
// different places.
struct UploadedBytes
{
    // The fn_ index of the call, needed because the argument types alone cannot tell glTexImage2D
    // from glTexSubImage2D.
    int function;

    // Takes every argument list that the two overloads below do not match exactly, the empty one
    // included. For an exact match the compiler prefers the plain function to the template. The
    // parameter types in the tables therefore matter: an upload row with a slightly different type
    // would land here and count 0 bytes.
    template <typename... Args> size_t operator()(Args...) const { return 0; }
    // For glTexImage2D, p3 to p5 are width, height and border; for glTexSubImage2D they are
    // yoffset, width and height.
    size_t operator()(GLenum, GLint, GLint, GLint p3, GLsizei p4, GLsizei p5, GLenum format, GLenum type,
                      const void* pixels) const;
    // Matches glCompressedTexImage2D, where the caller states the size, so nothing has to be
    // worked out from the dimensions.
    size_t operator()(GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei imageSize, const void* data) const
    {
        return data && imageSize > 0 ? static_cast<size_t>(imageSize) : 0;
    }
};

size_t UploadedBytes::operator()(GLenum, GLint, GLint, GLint p3, GLsizei p4, GLsizei p5, GLenum format, GLenum type,
                                 const void* pixels) const
{
    // A null pointer makes glTexImage2D reserve storage without handing over pixels, so nothing
    // was uploaded.
    if (!pixels)
        return 0;
    // For a 64 x 32 image in GL_RGBA and GL_UNSIGNED_BYTE, glTexImage2D has p3 = 64 and p4 = 32,
    // while glTexSubImage2D has p4 = 64 and p5 = 32. Both give 64 * 32 * 4 = 8192 bytes.
    const bool whole = function == fn_glTexImage2D;
    // Kept as long long so that the product of two large dimensions does not overflow an int.
    const long long width = whole ? p3 : p4;
    const long long height = whole ? p4 : p5;
    // A zero or negative dimension counts as 0 instead of turning into a huge size_t. Row padding
    // is not included: a row of three GL_RGB pixels in bytes counts as 9, even where the unpack
    // alignment stretches it to 12.
    return width > 0 && height > 0 ? static_cast<size_t>(width * height) * bytesPerPixel(format, type) : 0;
}

// Counts one call and, for a recorder that times calls, measures the wall time until the real function
// returns.
class CallScope
{
public:
    // Runs before the real function, so the count, the arguments and the bytes are those the
    // caller passed, whether or not GL then accepts the call.
    CallScope(Function function, long long a0, long long a1, long long a2, size_t bytes = 0)
    {
        if (!recording())
            return;
        s_active->note(function, a0, a1, a2);
        s_active->noteUpload(bytes);
        // Without timing, recorder stays null, and the destructor then leaves the clock alone.
        if (s_active->timesCalls()) {
            recorder = s_active;
            timed = function;
            // Read last, so that the time spent in note(), which may have to grow the log, is not
            // charged to GL.
            start = std::chrono::steady_clock::now();
        }
    }
    // The forwarders return the real function's result directly, so this runs once that function
    // has come back. The time is what the caller spent inside the call; work that GL has only
    // queued by then is not in it.
    ~CallScope()
    {
        // Reports to the recorder remembered at the start and not to s_active, so both ends of a
        // measurement belong to the same recorder, which must outlive the call.
        if (recorder)
            recorder->addTimeInGl(timed,
                                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // A copy would add the same call's time a second time when it is destroyed.
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    kite::test::GlCallRecorder* recorder = nullptr;
    // kFunctionCount stands for no function. It is never used as an index, because the destructor
    // acts only when recorder is set, and timed is set along with it.
    Function timed = kFunctionCount;
    std::chrono::steady_clock::time_point start;
};

// The real extension entry points behind the trampolines.
#define KITE_AS_POINTER(ret, name, params, args, a0, a1, a2) ret(GL_APIENTRY* real_##name) params = nullptr;
// Null until the program looks the function up. The trampolines are private to this source file
// and their addresses leave it only through __wrap_eglGetProcAddress, which fills in the pointer
// first, so a trampoline cannot be reached with a null one. Each lookup overwrites the pointer,
// for all contexts.
KITE_GL_EXTENSIONS(KITE_AS_POINTER)
#undef KITE_AS_POINTER

#define KITE_AS_TRAMPOLINE(ret, name, params, args, a0, a1, a2)                                                        \
    ret GL_APIENTRY trampoline_##name params                                                                           \
    {                                                                                                                  \
        CallScope scope(fn_##name, static_cast<long long>(a0), static_cast<long long>(a1), static_cast<long long>(a2), \
                        UploadedBytes{fn_##name} args);                                                                \
        return real_##name args;                                                                                       \
    }
KITE_GL_EXTENSIONS(KITE_AS_TRAMPOLINE)
#undef KITE_AS_TRAMPOLINE

} // namespace

extern "C" {

// __wrap_ and __real_ are the names the linker's wrap option works with: a call to glClear goes to
// __wrap_glClear, and __real_glClear is the library's own function. The linker compares plain
// symbol names, so these need C linkage; a mangled C++ name would not match.
#define KITE_AS_WRAPPER(ret, name, params, args, a0, a1, a2)                                                           \
    ret GL_APIENTRY __real_##name params;                                                                              \
    ret GL_APIENTRY __wrap_##name params                                                                               \
    {                                                                                                                  \
        CallScope scope(fn_##name, static_cast<long long>(a0), static_cast<long long>(a1), static_cast<long long>(a2), \
                        UploadedBytes{fn_##name} args);                                                                \
        return __real_##name args;                                                                                     \
    }
// args brings its own parentheses. For glClear, "UploadedBytes{fn_glClear} args" therefore becomes
// a call with (mask), and the last line becomes __real_glClear(mask). The casts let enums, sizes
// and flags share the three long long slots of a log entry.
KITE_GL_CORE(KITE_AS_WRAPPER)
#undef KITE_AS_WRAPPER

__eglMustCastToProperFunctionPointerType __real_eglGetProcAddress(const char* procname);

// Gives the program a trampoline for each function in the extension table, the real pointer for
// any other, and null for a hidden name. This happens whether or not a recorder lives, so pointers
// fetched before a recorder is made are still counted by it.
__eglMustCastToProperFunctionPointerType __wrap_eglGetProcAddress(const char* procname)
{
    // Checked before the real lookup, so a test can run the engine as if the driver lacked the
    // function. Names must match in full, and pointers handed out earlier keep working.
    if (procname && std::find(hiddenProcs().begin(), hiddenProcs().end(), procname) != hiddenProcs().end())
        return nullptr;
    __eglMustCastToProperFunctionPointerType real = __real_eglGetProcAddress(procname);
    // A function the driver does not know must stay null for the caller. Handing out its
    // trampoline would claim support and then call a null pointer.
    if (!procname || !real)
        return real;
// Each row becomes one string comparison that returns on a match. The generic pointer is cast back
// to the function's own type before it is stored, as it has to be called with its real signature.
#define KITE_AS_LOOKUP(ret, name, params, args, a0, a1, a2)                                                            \
    if (std::strcmp(procname, #name) == 0) {                                                                           \
        real_##name = reinterpret_cast<decltype(real_##name)>(real);                                                   \
        return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(&trampoline_##name);                         \
    }
    // A name that matches no row falls through to the return below, so its calls are neither
    // counted nor timed.
    KITE_GL_EXTENSIONS(KITE_AS_LOOKUP)
#undef KITE_AS_LOOKUP
    return real;
}

EGLBoolean __real_eglInitialize(EGLDisplay display, EGLint* major, EGLint* minor);

// Mesa unloads its driver when the last display is terminated, and LeakSanitizer can then no longer
// name the driver's own allocations at exit: the tests keep every loaded driver for the process, so
// tests/support/lsan.supp can name them.
EGLBoolean __wrap_eglInitialize(EGLDisplay display, EGLint* major, EGLint* minor)
{
    // Has to come first: the driver is loaded during initialization, and the walk below sees only
    // libraries that are already in the process.
    const EGLBoolean made = __real_eglInitialize(display, major, minor);
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            // Mesa's drivers are recognised by the dri folder in their path. RTLD_NOLOAD loads
            // nothing new and only finds the library already there; RTLD_NODELETE marks it as
            // staying until the process ends. The mark does not depend on the handle, which is why
            // that is not kept. Doing this again for a later display changes nothing.
            if (info->dlpi_name && std::strstr(info->dlpi_name, "/dri/"))
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            // Any other value would end the walk at this library.
            return 0;
        },
        nullptr);
    return made;
}

} // extern "C"

namespace kite::test {

// Starts recording at once, on the calling thread only, so it has to be made on the thread whose
// GL calls are to be counted. counts and times get one slot per table row, which lets note() and
// addTimeInGl() index them without a check.
GlCallRecorder::GlCallRecorder(bool keep, bool timeCalls)
    : keepLog(keep), timeCalls(timeCalls), counts(kFunctionCount, 0), times(kFunctionCount, 0)
{
    // A recorder that is still alive keeps the numbers it has but receives no more calls.
    s_active = this;
    s_activeThread = std::this_thread::get_id();
}

GlCallRecorder::~GlCallRecorder()
{
    // Clears only its own registration. If A is made, then B, and A ends first, B goes on
    // recording.
    if (s_active == this)
        s_active = nullptr;
}

// Works on later lookups only, so it has to be called before the engine fetches its extension
// pointers. Adding a name twice does no harm, as clearing removes all entries.
void GlCallRecorder::hideProcAddress(const std::string& name)
{
    hiddenProcs().push_back(name);
}

// Hidden names outlive the recorder, so a test that hid one needs this at its end; otherwise the
// tests after it in the same process miss the function too.
void GlCallRecorder::showAllProcAddresses()
{
    hiddenProcs().clear();
}

// Called for every recorded call, mostly with 0; only the texture uploads add to the sum.
void GlCallRecorder::noteUpload(size_t bytes)
{
    uploaded += bytes;
}

// The counters are kept in every mode, the log only on request, as it grows by one entry per call
// until clear().
void GlCallRecorder::note(int function, long long a0, long long a1, long long a2)
{
    ++totalCalls;
    ++counts[static_cast<size_t>(function)];
    if (keepLog)
        log.push_back(GlCall{kNames[function], {a0, a1, a2}});
}

// Compares the name with each table row. A name that is not in the tables gives 0, just like a
// function that was not called, so a misspelt name goes unnoticed.
size_t GlCallRecorder::count(const std::string& name) const
{
    for (int i = 0; i < kFunctionCount; ++i) {
        if (name == kNames[i])
            return counts[static_cast<size_t>(i)];
    }
    return 0;
}

// Adds to the total and to the function's own share: 0.002 s in glDrawArrays and 0.001 s in
// glClear make 0.003 s in all, with each part still readable through secondsIn().
void GlCallRecorder::addTimeInGl(int function, double seconds)
{
    timeInGl += seconds;
    times[static_cast<size_t>(function)] += seconds;
}

// Also 0 for a recorder made without timing, since CallScope then reports no times.
double GlCallRecorder::secondsIn(const std::string& name) const
{
    for (int i = 0; i < kFunctionCount; ++i) {
        if (name == kNames[i])
            return times[static_cast<size_t>(i)];
    }
    return 0;
}

// Copies the matching entries in the order of the calls, so the result stays valid after clear().
// Without the log it is empty even when count() is not.
std::vector<GlCall> GlCallRecorder::callsTo(const std::string& name) const
{
    std::vector<GlCall> matching;
    for (const GlCall& call : log) {
        if (name == call.name)
            matching.push_back(call);
    }
    return matching;
}

// Begins a new measurement with the same recorder; its modes, its thread and the hidden names stay
// as they are.
void GlCallRecorder::clear()
{
    totalCalls = 0;
    uploaded = 0;
    timeInGl = 0;
    // Zeroes the slots but keeps their number, which the unchecked indexing in note() and
    // addTimeInGl() relies on; emptying the vectors would break the next call.
    times.assign(times.size(), 0);
    counts.assign(counts.size(), 0);
    log.clear();
}

} // namespace kite::test
