/*
 * Provides an OpenGL ES 2.0 frame, either off screen through EGL or in an SDL window. create()
 * takes one of the two paths, and the headless flag it stores steers the later calls, including
 * destroy(). The headless path tries a surfaceless display and then the default one, and
 * buildTarget() makes the frame as a pbuffer or, failing that, a frame buffer object. Displays are
 * counted across surfaces so that one surface's end does not shut down another's. Failures leave a
 * text in lastError, and GL work needs the surface's context current.
 */
#include "platform/linux/GLSurface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <SDL.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace kite {

namespace {

const char* eglErrorName(EGLint error)
{
    switch (error) {
    case EGL_SUCCESS:
        return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED:
        return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS:
        return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC:
        return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE:
        return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG:
        return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT:
        return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE:
        return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY:
        return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH:
        return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP:
        return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW:
        return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER:
        return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE:
        return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST:
        return "EGL_CONTEXT_LOST";
    default:
        return "unknown EGL error";
    }
}

// eglGetError also resets the error, so call this straight after the failing EGL call and before
// any clean-up, or the text names the wrong error.
std::string eglFailure(const char* what)
{
    char text[128];
    EGLint error = eglGetError();
    std::snprintf(text, sizeof text, "%s failed (%s, 0x%04X)", what, eglErrorName(error), static_cast<unsigned>(error));
    return text;
}

std::string sizeText(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// Matches whole words in a space-separated list: "GL_OES_depth24" is not found in
// "GL_OES_depth24_x", where a bare strstr would succeed. A null list has no extensions. The name
// must not be empty, because the search moves on by its length.
bool hasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    const size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
        const bool startsWord = p == list || p[-1] == ' ';
        const bool endsWord = p[length] == ' ' || p[length] == '\0';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

// Stale errors would be blamed on the next call we check.
void drainGlErrors()
{
    // The bound ends the loop even if glGetError keeps reporting an error, as it may without a
    // working context.
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// eglTerminate tears down everything made on a display, whoever made it, so surfaces that share a
// display keep it initialised until the last one lets go.
struct DisplayUse
{
    EGLDisplay display;
    // Surfaces holding the display. An entry is erased when this reaches 0, so stored entries have
    // at least one.
    int users;
};

std::vector<DisplayUse>& displayUses()
{
    static std::vector<DisplayUse> uses;
    return uses;
}

// Initialises the display for its first user and only counts the later ones. Each success must be
// paired with one releaseDisplay; a failure adds no entry and must not be released.
bool acquireDisplay(EGLDisplay display, std::string& error)
{
    for (DisplayUse& use : displayUses()) {
        if (use.display == display) {
            ++use.users;
            return true;
        }
    }
    EGLint major = 0;
    EGLint minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        error = eglFailure("eglInitialize");
        return false;
    }
    displayUses().push_back({display, 1});
    return true;
}

void releaseDisplay(EGLDisplay display)
{
    std::vector<DisplayUse>& uses = displayUses();
    for (auto it = uses.begin(); it != uses.end(); ++it) {
        if (it->display == display) {
            // With two surfaces on a display, the first release takes the count from 2 to 1 and
            // leaves EGL running; the second terminates it.
            if (--it->users == 0) {
                eglTerminate(display);
                uses.erase(it);
            }
            return;
        }
    }
}

// Gives Mesa's display that needs no window system, or EGL_NO_DISPLAY when the loader lacks an
// extension or the entry point. The caller then goes on to the default display.
EGLDisplay surfacelessDisplay()
{
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!clientExtensions) {
        eglGetError(); // clears EGL_BAD_DISPLAY from a loader without client extensions
        return EGL_NO_DISPLAY;
    }
    if (!hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless") ||
        !hasExtension(clientExtensions, "EGL_EXT_platform_base"))
        return EGL_NO_DISPLAY;
    // An extension function is not certain to be exported by the library, so its address is asked
    // for at run time.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return EGL_NO_DISPLAY;
    return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

// Prefers a configuration with exactly 8 bits per colour channel.
bool chooseConfig(EGLDisplay display, const EGLint* attributes, EGLConfig& out)
{
    // The first call passes no array and only counts the matches, which sizes the array for the
    // second.
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, nullptr, 0, &count) || count <= 0)
        return false;
    std::vector<EGLConfig> configs(static_cast<size_t>(count));
    if (!eglChooseConfig(display, attributes, configs.data(), count, &count) || count <= 0)
        return false;
    // EGL treats the requested colour sizes as minimums and sorts deeper formats first, so a
    // 10-bit configuration can stand ahead of the 8-bit one wanted here.
    for (EGLint i = 0; i < count; ++i) {
        EGLint r = 0, g = 0, b = 0, a = 0;
        eglGetConfigAttrib(display, configs[i], EGL_RED_SIZE, &r);
        eglGetConfigAttrib(display, configs[i], EGL_GREEN_SIZE, &g);
        eglGetConfigAttrib(display, configs[i], EGL_BLUE_SIZE, &b);
        eglGetConfigAttrib(display, configs[i], EGL_ALPHA_SIZE, &a);
        if (r == 8 && g == 8 && b == 8 && a == 8) {
            out = configs[i];
            return true;
        }
    }
    // No exact match: EGL's own first choice is taken, so success does not promise 8 bits per
    // channel.
    out = configs[0];
    return true;
}

// Pairs of attribute and value, closed by EGL_NONE. The sizes are lower bounds, so a configuration
// with more depth bits also matches.
const EGLint kPbufferConfigAttributes[] = {EGL_RED_SIZE,
                                           8,
                                           EGL_GREEN_SIZE,
                                           8,
                                           EGL_BLUE_SIZE,
                                           8,
                                           EGL_ALPHA_SIZE,
                                           8,
                                           EGL_DEPTH_SIZE,
                                           24,
                                           EGL_STENCIL_SIZE,
                                           8,
                                           EGL_RENDERABLE_TYPE,
                                           EGL_OPENGL_ES2_BIT,
                                           EGL_SURFACE_TYPE,
                                           EGL_PBUFFER_BIT,
                                           EGL_NONE};

// A context that only ever draws into its own frame buffer object needs no buffers of its own.
const EGLint kSurfacelessConfigAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, EGL_DONT_CARE,
                                               EGL_NONE};

const EGLint kContextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};

const char* kWindowTitle = "Kite";

// The software rasteriser allocates and frees megabytes of binning and vertex memory every frame. With
// glibc's starting thresholds that memory goes back to the system at the end of a frame and every page of
// it faults in again during the next one: about 15 ms of a 10,000-quad frame on a virtual machine. These are
// the largest values glibc's own adaptive thresholds reach, set from the start.
constexpr int kMmapThreshold = 32 * 1024 * 1024;
// Twice 32 MiB, so up to 64 MiB of free memory at the top of the heap stays with the process.
constexpr int kTrimThreshold = 2 * kMmapThreshold;

void keepFrameMemoryMapped()
{
    // The initialiser of a function-local static runs once per process, however many surfaces are
    // created. The settings hold for the whole process, not just for GL.
    static const bool once = [] {
        mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
        mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
        return true;
    }();
    (void)once;
}

} // namespace

// State of both kinds of surface. A headless one uses the EGL fields and target, a windowed one
// the SDL fields; the unused half keeps its empty values, which the destroy methods skip over.
struct GLSurface::Impl
{
    // What the frame is drawn into: the EGL surface, or the frame buffer object and its attachments.
    struct Target
    {
        EGLSurface surface = EGL_NO_SURFACE;
        // 0 when the frame is the pbuffer itself; otherwise surface is EGL_NO_SURFACE and this
        // object is the frame.
        GLuint framebuffer = 0;
        GLuint colour = 0;
        // Holds depth and stencil together where the driver has the packed format; otherwise this
        // stays 0 and the next two are used.
        GLuint depthStencil = 0;
        GLuint depth = 0;
        GLuint stencil = 0;
    };

    bool created = false;
    // Selects the clean-up path as well. It starts as true, so destroying a surface that was never
    // created runs the headless path over empty fields.
    bool headless = true;
    // Size of the frame in pixels. For a window this is the drawable size that SDL reports, which
    // can differ from the size asked for.
    int width = 0;
    int height = 0;
    std::string lastError;

    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLContext context = EGL_NO_CONTEXT;
    // Tells which kinds of target the chosen config allows. buildTarget reads both flags again on
    // a resize.
    bool pbufferCapable = false;
    bool surfacelessCapable = false;
    Target target;

    // Set while this surface holds a use of SDL's video subsystem, so that it gives back exactly
    // the one it took.
    bool sdlVideo = false;
    SDL_Window* window = nullptr;
    SDL_GLContext windowContext = nullptr;

    bool createHeadless(int w, int h);
    bool tryHeadlessDisplay(EGLDisplay candidate, int w, int h, std::string& error);
    bool buildTarget(int w, int h, Target& out, std::string& error);
    bool buildFramebuffer(int w, int h, Target& out, std::string& error);
    void deleteTargetObjects(Target& t);
    void destroyHeadless();

    bool createWindowed(int w, int h);
    void destroyWindowed();

    bool isCurrent() const;
    bool bindTarget(const Target& t);
    bool checkWithinGlLimits(int w, int h, std::string& error) const;
};

// Tries up to two displays and collects the reason for each failure, so the final message explains
// both attempts.
bool GLSurface::Impl::createHeadless(int w, int h)
{
    std::string errors;
    std::string error;
    const EGLDisplay surfaceless = surfacelessDisplay();
    if (surfaceless != EGL_NO_DISPLAY) {
        if (tryHeadlessDisplay(surfaceless, w, h, error))
            return true;
        errors = "surfaceless display: " + error;
    }
    // When both queries return the same display, it is not tried a second time.
    const EGLDisplay fallback = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (fallback == EGL_NO_DISPLAY) {
        errors += (errors.empty() ? "" : "; ") + std::string("no default EGL display");
    } else if (fallback != surfaceless) {
        if (tryHeadlessDisplay(fallback, w, h, error))
            return true;
        errors += (errors.empty() ? "" : "; ") + std::string("default display: ") + error;
    }
    lastError = "cannot make a headless OpenGL ES 2.0 context of " + sizeText(w, h) + ": " + errors;
    return false;
}

// On failure it undoes its own steps and resets display and context, so that the next candidate,
// or destroyHeadless, does not meet a released display.
bool GLSurface::Impl::tryHeadlessDisplay(EGLDisplay candidate, int w, int h, std::string& error)
{
    if (!acquireDisplay(candidate, error))
        return false;
    display = candidate;
    // The bound API decides what kind of context eglCreateContext makes, so this has to come
    // first.
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        error = eglFailure("eglBindAPI(EGL_OPENGL_ES_API)");
        releaseDisplay(display);
        display = EGL_NO_DISPLAY;
        return false;
    }

    surfacelessCapable = hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
    pbufferCapable = chooseConfig(display, kPbufferConfigAttributes, config);
    // A pbuffer configuration is preferred. The looser one is accepted only with surfaceless
    // contexts, because the frame must then be a frame buffer object.
    if (!pbufferCapable && !(surfacelessCapable && chooseConfig(display, kSurfacelessConfigAttributes, config))) {
        error = "no RGBA8888 configuration with depth 24 and stencil 8 for pbuffers, and no surfaceless contexts";
        releaseDisplay(display);
        display = EGL_NO_DISPLAY;
        return false;
    }

    context = eglCreateContext(display, config, EGL_NO_CONTEXT, kContextAttributes);
    if (context == EGL_NO_CONTEXT) {
        error = eglFailure("eglCreateContext(ES 2.0)");
        releaseDisplay(display);
        display = EGL_NO_DISPLAY;
        return false;
    }

    if (!buildTarget(w, h, target, error)) {
        // The context may still be current after a failed build, and EGL puts off destroying a
        // context while it is current.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
        context = EGL_NO_CONTEXT;
        releaseDisplay(display);
        display = EGL_NO_DISPLAY;
        return false;
    }
    width = w;
    height = h;
    return true;
}

// Leaves the context current on the new target. A pbuffer keeps frame buffer 0 the frame, as a window
// has it; past the pbuffer limit the frame is a frame buffer object on a surfaceless context.
bool GLSurface::Impl::buildTarget(int w, int h, Target& out, std::string& error)
{
    // Starts empty because the reasons below are joined with "; ": a failed pbuffer does not end
    // the attempt, and its text is kept in case the frame buffer object fails too.
    error.clear();
    if (pbufferCapable) {
        EGLint maxWidth = 0;
        EGLint maxHeight = 0;
        eglGetConfigAttrib(display, config, EGL_MAX_PBUFFER_WIDTH, &maxWidth);
        eglGetConfigAttrib(display, config, EGL_MAX_PBUFFER_HEIGHT, &maxHeight);
        // Mesa accepts any pbuffer size and allocates on first use, so the limit is checked here.
        if (w <= maxWidth && h <= maxHeight) {
            const EGLint attributes[] = {EGL_WIDTH, w, EGL_HEIGHT, h, EGL_NONE};
            EGLSurface surface = eglCreatePbufferSurface(display, config, attributes);
            if (surface == EGL_NO_SURFACE) {
                error = eglFailure("eglCreatePbufferSurface");
            } else if (!eglMakeCurrent(display, surface, surface, context)) {
                error = eglFailure("eglMakeCurrent");
                eglDestroySurface(display, surface);
            } else {
                out = Target();
                out.surface = surface;
                // On a resize the same context may still have the old frame buffer object bound,
                // which would take the drawing meant for the pbuffer.
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                if (checkWithinGlLimits(w, h, error))
                    return true;
                eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
                eglDestroySurface(display, surface);
                // Leaves no handle to the destroyed surface in out. Control then falls through to
                // the frame buffer object.
                out = Target();
            }
        } else {
            error = sizeText(w, h) + " is beyond the pbuffer limit of " + sizeText(maxWidth, maxHeight);
        }
    }
    if (!surfacelessCapable) {
        if (error.empty())
            error = "no pbuffer configuration and no surfaceless contexts";
        return false;
    }
    // Makes the context current with no surface at all, which EGL_KHR_surfaceless_context permits.
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        error += (error.empty() ? "" : "; ") + eglFailure("eglMakeCurrent without a surface");
        return false;
    }
    std::string fboError;
    if (buildFramebuffer(w, h, out, fboError))
        return true;
    error += (error.empty() ? "" : "; ") + fboError;
    return false;
}

// Compares the size with the smaller of the viewport and renderbuffer limits: with a viewport
// limit of 16384 and a renderbuffer limit of 8192, a width of 10000 is refused. The limits come
// from the current context, so one must be current.
bool GLSurface::Impl::checkWithinGlLimits(int w, int h, std::string& error) const
{
    GLint viewport[2] = {0, 0};
    GLint renderbuffer = 0;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    const GLint maxWidth = std::min(viewport[0], renderbuffer);
    const GLint maxHeight = std::min(viewport[1], renderbuffer);
    if (w > maxWidth || h > maxHeight) {
        error = sizeText(w, h) + " is beyond the GL limit of " + sizeText(maxWidth, maxHeight);
        return false;
    }
    return true;
}

// Builds a colour texture with depth and stencil storage and leaves the new frame buffer bound on
// success. out is written only then; on failure the partly built objects are deleted.
bool GLSurface::Impl::buildFramebuffer(int w, int h, Target& out, std::string& error)
{
    if (!checkWithinGlLimits(w, h, error))
        return false;
    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    if (w > maxTexture || h > maxTexture) {
        error = sizeText(w, h) + " is beyond the texture limit of " + std::to_string(maxTexture);
        return false;
    }

    // The single glGetError check after the set-up must see errors from these calls alone.
    drainGlErrors();
    // A resize can happen in the middle of the program's own GL work, so the texture and
    // renderbuffer bindings are put back afterwards.
    GLint previousTexture = 0;
    GLint previousRenderbuffer = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);

    Target t;
    glGenFramebuffers(1, &t.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);

    glGenTextures(1, &t.colour);
    glBindTexture(GL_TEXTURE_2D, t.colour);
    // The default minifying filter expects mipmaps, and ES 2.0 wants clamped edges for sizes that
    // are not powers of two; without these settings the texture could be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The null pointer allocates storage without filling it, so the pixels are undefined until the
    // first clear or draw.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.colour, 0);

    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (hasExtension(extensions, "GL_OES_packed_depth_stencil")) {
        glGenRenderbuffers(1, &t.depthStencil);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depthStencil);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, w, h);
        // One renderbuffer serves both attachment points, as ES 2.0 has no combined depth-stencil
        // attachment.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depthStencil);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depthStencil);
    } else {
        // 16-bit depth is the one depth format that core ES 2.0 guarantees; 24 bits need the
        // extension.
        const GLenum depthFormat =
            hasExtension(extensions, "GL_OES_depth24") ? GL_DEPTH_COMPONENT24_OES : GL_DEPTH_COMPONENT16;
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
        glGenRenderbuffers(1, &t.stencil);
        glBindRenderbuffer(GL_RENDERBUFFER, t.stencil);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.stencil);
    }

    // Both results are read before the bindings are restored, so they describe the set-up alone.
    // The status can be incomplete even when no call raised an error.
    const GLenum glError = glGetError();
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer));
    if (glError != GL_NO_ERROR || status != GL_FRAMEBUFFER_COMPLETE) {
        char text[128];
        std::snprintf(text, sizeof text, "frame buffer of %dx%d not made (GL error 0x%04X, status 0x%04X)", w, h,
                      glError, status);
        error = text;
        deleteTargetObjects(t);
        return false;
    }
    out = t;
    return true;
}

// Needs the context current.
void GLSurface::Impl::deleteTargetObjects(Target& t)
{
    // If the object to be deleted is bound, the binding moves to 0 first; another bound frame
    // buffer stays as it is.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    if (t.framebuffer != 0 && static_cast<GLuint>(bound) == t.framebuffer)
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (t.framebuffer)
        glDeleteFramebuffers(1, &t.framebuffer);
    if (t.colour)
        glDeleteTextures(1, &t.colour);
    GLuint renderbuffers[3] = {t.depthStencil, t.depth, t.stencil};
    for (GLuint& name : renderbuffers) {
        if (name)
            glDeleteRenderbuffers(1, &name);
    }
    // Cleared names make a second call do nothing. The surface field is not touched, since EGL
    // owns that part.
    t.framebuffer = t.colour = t.depthStencil = t.depth = t.stencil = 0;
}

// Frees the GL objects, then the surface and the context, and lets go of the display last, because
// the earlier steps still need it. It copes with a surface that was never built.
void GLSurface::Impl::destroyHeadless()
{
    if (context != EGL_NO_CONTEXT) {
        // Another surface may be current; it is current again afterwards.
        const EGLContext previousContext = eglGetCurrentContext();
        const EGLDisplay previousDisplay = eglGetCurrentDisplay();
        const EGLSurface previousDraw = eglGetCurrentSurface(EGL_DRAW);
        const EGLSurface previousRead = eglGetCurrentSurface(EGL_READ);
        const bool wasOurs = previousContext == context;

        // GL deletes names in the current context, so ours is made current if it is not. A pbuffer
        // target has no GL objects and skips this.
        if (target.framebuffer != 0) {
            if (wasOurs || eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
                deleteTargetObjects(target);
        }
        // Nothing of ours may be current below, or EGL would delay destroying it.
        if (eglGetCurrentContext() == context)
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        // Reached with another context when ours was borrowed for the deletion. If ours was
        // current from the start, no context is current afterwards.
        if (!wasOurs && previousContext != EGL_NO_CONTEXT && eglGetCurrentContext() != previousContext)
            eglMakeCurrent(previousDisplay, previousDraw, previousRead, previousContext);

        if (target.surface != EGL_NO_SURFACE)
            eglDestroySurface(display, target.surface);
        eglDestroyContext(display, context);
    }
    target = Target();
    context = EGL_NO_CONTEXT;
    if (display != EGL_NO_DISPLAY)
        releaseDisplay(display);
    display = EGL_NO_DISPLAY;
    config = nullptr;
    pbufferCapable = surfacelessCapable = false;
}

bool GLSurface::Impl::createWindowed(int w, int h)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        lastError = std::string("cannot start SDL video: ") + SDL_GetError();
        return false;
    }
    // Recorded before the next step can fail, so that destroyWindowed gives the subsystem back on
    // each later error path.
    sdlVideo = true;

    // These attributes are global to SDL and are read when the window and context are made, so
    // leftovers are cleared and the new values set before SDL_CreateWindow.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_OPENGL);
    if (!window) {
        // SDL_GetError is read before the clean-up, whose own SDL calls could replace the message.
        lastError = "cannot open a " + sizeText(w, h) + " window: " + SDL_GetError();
        destroyWindowed();
        return false;
    }
    windowContext = SDL_GL_CreateContext(window);
    if (!windowContext) {
        lastError = std::string("cannot make an OpenGL ES 2.0 context for the window: ") + SDL_GetError();
        destroyWindowed();
        return false;
    }
    if (SDL_GL_MakeCurrent(window, windowContext) != 0) {
        lastError = std::string("cannot make the window's context current: ") + SDL_GetError();
        destroyWindowed();
        return false;
    }
    // The limit check below and the later rectangle checks use the real drawable size, not the w
    // and h requested.
    SDL_GL_GetDrawableSize(window, &width, &height);
    std::string error;
    if (!checkWithinGlLimits(width, height, error)) {
        lastError = "window of " + error;
        destroyWindowed();
        return false;
    }
    return true;
}

// Takes things down in the reverse order of creation: context, window, subsystem. Each step is
// guarded, so it also cleans up after a createWindowed that stopped half-way.
void GLSurface::Impl::destroyWindowed()
{
    if (windowContext)
        SDL_GL_DeleteContext(windowContext);
    windowContext = nullptr;
    if (window)
        SDL_DestroyWindow(window);
    window = nullptr;
    if (sdlVideo)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    sdlVideo = false;
}

// The two kinds of context come from different libraries, so each is compared with what its own
// library reports as current.
bool GLSurface::Impl::isCurrent() const
{
    if (headless)
        return context != EGL_NO_CONTEXT && eglGetCurrentContext() == context;
    return windowContext && SDL_GL_GetCurrentContext() == windowContext;
}

// Serves both kinds of target: a pbuffer goes with frame buffer 0, and a frame buffer object goes
// with EGL_NO_SURFACE.
bool GLSurface::Impl::bindTarget(const Target& t)
{
    if (!eglMakeCurrent(display, t.surface, t.surface, context)) {
        lastError = eglFailure("eglMakeCurrent");
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    return true;
}

GLSurface::GLSurface() : _impl(new Impl) {}

GLSurface::~GLSurface()
{
    destroy();
}

bool GLSurface::create(int width, int height, bool headless)
{
    // Runs before the headless flag changes, because destroy() uses the old flag to pick the
    // clean-up. A failed create therefore leaves no surface, not the previous one.
    destroy();
    _impl->lastError.clear();
    _impl->headless = headless;
    if (width <= 0 || height <= 0) {
        _impl->lastError = "invalid surface size " + sizeText(width, height);
        return false;
    }
    // Placed before the context is made, so that the rasteriser's first large allocations already
    // fall under these limits.
    keepFrameMemoryMapped();
    const bool ok = headless ? _impl->createHeadless(width, height) : _impl->createWindowed(width, height);
    _impl->created = ok;
    return ok;
}

// Can be called repeatedly, as the handles are reset once freed. lastError stays, so the reason
// for a failure can still be read.
void GLSurface::destroy()
{
    if (_impl->headless)
        _impl->destroyHeadless();
    else
        _impl->destroyWindowed();
    _impl->created = false;
    _impl->width = _impl->height = 0;
}

bool GLSurface::isCreated() const
{
    return _impl->created;
}

bool GLSurface::isHeadless() const
{
    return _impl->headless;
}

// Also binds the frame, so drawing that follows lands in this surface even if another frame buffer
// was left bound.
bool GLSurface::makeCurrent()
{
    if (!_impl->created) {
        _impl->lastError = "no surface";
        return false;
    }
    if (_impl->headless)
        return _impl->bindTarget(_impl->target);
    if (SDL_GL_MakeCurrent(_impl->window, _impl->windowContext) != 0) {
        _impl->lastError = std::string("SDL_GL_MakeCurrent failed: ") + SDL_GetError();
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

void GLSurface::swapBuffers()
{
    if (!_impl->created)
        return;
    if (_impl->headless) {
        // There is nothing to swap off screen. glFlush acts on whichever context is current, so it
        // is skipped when that is not ours.
        if (_impl->isCurrent())
            glFlush();
        return;
    }
    SDL_GL_SwapWindow(_impl->window);
}

// Returns at once for an unchanged size. A headless surface gets a new, unfilled frame, so the old
// picture is lost and must be drawn again.
bool GLSurface::resize(int width, int height)
{
    if (!_impl->created) {
        _impl->lastError = "no surface";
        return false;
    }
    if (width <= 0 || height <= 0) {
        _impl->lastError = "invalid surface size " + sizeText(width, height);
        return false;
    }
    if (width == _impl->width && height == _impl->height)
        return true;

    if (!_impl->headless) {
        // That driver's GL surface keeps the size it was made with, whatever the window's size.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && std::strcmp(driver, "offscreen") == 0) {
            _impl->lastError = "the offscreen video driver cannot resize a window's GL surface";
            return false;
        }
        SDL_SetWindowSize(_impl->window, width, height);
        int w = 0;
        int h = 0;
        SDL_GL_GetDrawableSize(_impl->window, &w, &h);
        // Stored before the comparison, so the getters and readPixels follow the window's actual
        // size even when the call returns false.
        _impl->width = w;
        _impl->height = h;
        if (w != width || h != height) {
            _impl->lastError = "the window is " + sizeText(w, h) + " instead of " + sizeText(width, height);
            return false;
        }
        return true;
    }

    // The new frame is built before the old one goes, so a failure leaves the old one working.
    Impl::Target fresh;
    std::string error;
    if (!_impl->buildTarget(width, height, fresh, error)) {
        _impl->lastError = "cannot resize to " + sizeText(width, height) + ": " + error;
        // The failed build may have left no context or no surface current, so the old frame is
        // bound again.
        _impl->bindTarget(_impl->target);
        return false;
    }
    // The new target is current by now, so the old frame buffer object can be deleted in the
    // shared context and the old pbuffer is no longer in use.
    Impl::Target old = _impl->target;
    if (old.framebuffer != 0)
        _impl->deleteTargetObjects(old);
    if (old.surface != EGL_NO_SURFACE)
        eglDestroySurface(_impl->display, old.surface);
    _impl->target = fresh;
    _impl->width = width;
    _impl->height = height;
    return _impl->bindTarget(_impl->target);
}

int GLSurface::getWidth() const
{
    return _impl->width;
}

int GLSurface::getHeight() const
{
    return _impl->height;
}

// Code that binds its own frame buffer must come back to this one, as the headless frame is not 0
// when it is a frame buffer object.
unsigned int GLSurface::getFramebuffer() const
{
    return _impl->headless ? _impl->target.framebuffer : 0;
}

// Copies RGBA rows from the bottom up, as GL stores them. rgbaOut must hold width x height x 4
// bytes, and (0, 0) is the lower left corner. The surface's context is current after a successful
// read.
bool GLSurface::readPixels(int x, int y, int width, int height, unsigned char* rgbaOut)
{
    if (!_impl->created) {
        _impl->lastError = "no surface";
        return false;
    }
    // Subtracting avoids the overflow that x + width could cause. In a frame 100 wide, x = 90 with
    // width 20 is refused because 90 > 80.
    if (!rgbaOut || x < 0 || y < 0 || width <= 0 || height <= 0 || x > _impl->width - width ||
        y > _impl->height - height) {
        _impl->lastError = "rectangle (" + std::to_string(x) + ", " + std::to_string(y) + ", " +
                           sizeText(width, height) + ") is not inside the " + sizeText(_impl->width, _impl->height) +
                           " frame";
        return false;
    }
    if (!_impl->isCurrent() && !makeCurrent())
        return false;

    // Reads the frame whatever frame buffer the caller has bound, and gives the binding back.
    const GLuint frame = getFramebuffer();
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    if (static_cast<GLuint>(bound) != frame)
        glBindFramebuffer(GL_FRAMEBUFFER, frame);
    drainGlErrors();
    // Rows of 4-byte pixels are tightly packed under any pack alignment.
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgbaOut);
    // Read before the binding is restored, so an error here belongs to the read.
    const GLenum error = glGetError();
    if (static_cast<GLuint>(bound) != frame)
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    if (error != GL_NO_ERROR) {
        char text[64];
        std::snprintf(text, sizeof text, "glReadPixels failed (GL error 0x%04X)", error);
        _impl->lastError = text;
        return false;
    }
    return true;
}

std::vector<unsigned char> GLSurface::readFrameTopDown()
{
    if (!_impl->created) {
        _impl->lastError = "no surface";
        return {};
    }
    // Widened to size_t before multiplying, so large frames do not overflow int.
    const size_t rowBytes = static_cast<size_t>(_impl->width) * 4;
    const size_t rows = static_cast<size_t>(_impl->height);
    std::vector<unsigned char> bottomUp(rowBytes * rows);
    if (!readPixels(0, 0, _impl->width, _impl->height, bottomUp.data()))
        return {};
    std::vector<unsigned char> topDown(bottomUp.size());
    // GL's row 0 is the bottom one, so the order is reversed: with 3 rows, output row 0 comes from
    // row 2 and row 1 stays in place.
    for (size_t row = 0; row < rows; ++row)
        std::memcpy(&topDown[row * rowBytes], &bottomUp[(rows - 1 - row) * rowBytes], rowBytes);
    return topDown;
}

// Null for a headless surface or when no window exists. The surface keeps ownership, and destroy()
// ends the window's life.
void* GLSurface::nativeWindow() const
{
    return _impl->window;
}

// Only create() clears this text, so after a later success it can still hold an older failure;
// check the return value first.
const std::string& GLSurface::getLastError() const
{
    return _impl->lastError;
}

} // namespace kite
