#include "platform/linux/egl/GLSurface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <malloc.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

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
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// eglTerminate tears down everything made on a display, whoever made it, so surfaces that share a
// display keep it initialised until the last one lets go.
struct DisplayUse
{
    EGLDisplay display;
    int users;
};

std::vector<DisplayUse>& displayUses()
{
    static std::vector<DisplayUse> uses;
    return uses;
}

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
            if (--it->users == 0) {
                eglTerminate(display);
                uses.erase(it);
            }
            return;
        }
    }
}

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
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return EGL_NO_DISPLAY;
    return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

// Prefers a configuration with exactly 8 bits per colour channel.
bool chooseConfig(EGLDisplay display, const EGLint* attributes, EGLConfig& out)
{
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, nullptr, 0, &count) || count <= 0)
        return false;
    std::vector<EGLConfig> configs(static_cast<size_t>(count));
    if (!eglChooseConfig(display, attributes, configs.data(), count, &count) || count <= 0)
        return false;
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
    out = configs[0];
    return true;
}

// The largest pbuffer the configuration promises; 0 where it says nothing.
void pbufferLimit(EGLDisplay display, EGLConfig config, EGLint& width, EGLint& height)
{
    width = 0;
    height = 0;
    eglGetConfigAttrib(display, config, EGL_MAX_PBUFFER_WIDTH, &width);
    eglGetConfigAttrib(display, config, EGL_MAX_PBUFFER_HEIGHT, &height);
}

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
constexpr int kTrimThreshold = 2 * kMmapThreshold;

void keepFrameMemoryMapped()
{
    static const bool once = [] {
        mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
        mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
        return true;
    }();
    (void)once;
}

} // namespace

struct GLSurface::Impl
{
    // What the frame is drawn into: the EGL surface, or the frame buffer object and its attachments.
    struct Target
    {
        EGLSurface surface = EGL_NO_SURFACE;
        GLuint framebuffer = 0;
        GLuint colour = 0;
        GLuint depthStencil = 0;
        GLuint depth = 0;
        GLuint stencil = 0;
        // False when the depth and stencil buffers are another target's.
        bool ownsDepth = true;
    };

    bool created = false;
    bool headless = true;
    int width = 0;
    int height = 0;
    std::string lastError;

    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLContext context = EGL_NO_CONTEXT;
    bool pbufferCapable = false;
    bool surfacelessCapable = false;
    Target target;

    bool sdlVideo = false;
    SDL_Window* window = nullptr;
    SDL_GLContext windowContext = nullptr;

    // A window's swap waits until the software rasteriser has finished the frame and leaves it with nothing
    // queued; the next frame's work then starts from an idle rasteriser. So the engine draws into frame
    // buffer objects, and a present thread with a context of its own copies each frame to the window and
    // swaps once a timestamp query tells GL has completed it, while the main thread goes on. Without the
    // queries or a second context, the window is drawn directly.
    // Three frame buffers: one on its way to the window, one GL is completing, one being drawn.
    static constexpr int kFrames = 3;
    struct Presenter;
    std::unique_ptr<Presenter> presenter;
    Target frames[kFrames];
    GLuint frameDone[kFrames] = {};
    int drawing = 0;
    SDL_Window* mainDrawable = nullptr;
    // Ended frames not yet known to be complete, oldest first (main thread only).
    std::deque<int> flushed;
    PFNGLGENQUERIESEXTPROC genQueries = nullptr;
    PFNGLDELETEQUERIESEXTPROC deleteQueries = nullptr;
    PFNGLQUERYCOUNTEREXTPROC queryCounter = nullptr;
    PFNGLGETQUERYOBJECTUIVEXTPROC getQueryObject = nullptr;

    bool createHeadless(int w, int h);
    bool tryHeadlessDisplay(EGLDisplay candidate, int w, int h, std::string& error);
    bool buildTarget(int w, int h, Target& out, std::string& error);
    // With shareDepthOf, the frame buffer uses that target's depth and stencil buffers.
    bool buildFramebuffer(int w, int h, Target& out, std::string& error, const Target* shareDepthOf = nullptr);
    void deleteTargetObjects(Target& t);
    void destroyHeadless();

    bool createWindowed(int w, int h);
    void destroyWindowed();
    bool bindMainContext();
    bool startPresenter();
    void stopPresenter();
    bool isFrameComplete(int index, bool wait);
    void handOverCompleted(bool waitForOldest);
    int takeFreeFrame();
    bool finishPresent();
    bool takePresentError();

    bool isCurrent() const;
    bool bindTarget(const Target& t);
    bool checkWithinGlLimits(int w, int h, std::string& error) const;
};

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

bool GLSurface::Impl::tryHeadlessDisplay(EGLDisplay candidate, int w, int h, std::string& error)
{
    if (!acquireDisplay(candidate, error))
        return false;
    display = candidate;
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        error = eglFailure("eglBindAPI(EGL_OPENGL_ES_API)");
        releaseDisplay(display);
        display = EGL_NO_DISPLAY;
        return false;
    }

    surfacelessCapable = hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
    pbufferCapable = chooseConfig(display, kPbufferConfigAttributes, config);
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
    error.clear();
    if (pbufferCapable) {
        EGLint maxWidth = 0;
        EGLint maxHeight = 0;
        pbufferLimit(display, config, maxWidth, maxHeight);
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
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                if (checkWithinGlLimits(w, h, error))
                    return true;
                eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
                eglDestroySurface(display, surface);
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

bool GLSurface::Impl::buildFramebuffer(int w, int h, Target& out, std::string& error, const Target* shareDepthOf)
{
    if (!checkWithinGlLimits(w, h, error))
        return false;
    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    if (w > maxTexture || h > maxTexture) {
        error = sizeText(w, h) + " is beyond the texture limit of " + std::to_string(maxTexture);
        return false;
    }

    drainGlErrors();
    GLint previousTexture = 0;
    GLint previousRenderbuffer = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);

    Target t;
    glGenFramebuffers(1, &t.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);

    glGenTextures(1, &t.colour);
    glBindTexture(GL_TEXTURE_2D, t.colour);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.colour, 0);

    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (shareDepthOf) {
        t.ownsDepth = false;
        t.depthStencil = shareDepthOf->depthStencil;
        t.depth = shareDepthOf->depth;
        t.stencil = shareDepthOf->stencil;
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  t.depthStencil ? t.depthStencil : t.depth);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  t.depthStencil ? t.depthStencil : t.stencil);
    } else if (hasExtension(extensions, "GL_OES_packed_depth_stencil")) {
        glGenRenderbuffers(1, &t.depthStencil);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depthStencil);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depthStencil);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depthStencil);
    } else {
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
        if (name && t.ownsDepth)
            glDeleteRenderbuffers(1, &name);
    }
    t.framebuffer = t.colour = t.depthStencil = t.depth = t.stencil = 0;
    t.ownsDepth = true;
}

void GLSurface::Impl::destroyHeadless()
{
    if (context != EGL_NO_CONTEXT) {
        // Another surface may be current; it is current again afterwards.
        const EGLContext previousContext = eglGetCurrentContext();
        const EGLDisplay previousDisplay = eglGetCurrentDisplay();
        const EGLSurface previousDraw = eglGetCurrentSurface(EGL_DRAW);
        const EGLSurface previousRead = eglGetCurrentSurface(EGL_READ);
        const bool wasOurs = previousContext == context;

        if (target.framebuffer != 0) {
            if (wasOurs || eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
                deleteTargetObjects(target);
        }
        if (eglGetCurrentContext() == context)
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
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
    sdlVideo = true;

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
    SDL_GL_GetDrawableSize(window, &width, &height);
    std::string error;
    if (!checkWithinGlLimits(width, height, error)) {
        lastError = "window of " + error;
        destroyWindowed();
        return false;
    }
    if (!startPresenter()) {
        stopPresenter();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    return true;
}

struct GLSurface::Impl::Presenter
{
    struct Job
    {
        int frame = -1;
        GLuint texture = 0;
        int width = 0;
        int height = 0;
        // Set: read the window back into it instead.
        std::vector<unsigned char>* readInto = nullptr;
    };

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GLuint program = 0;
    GLuint quad = 0;
    GLuint copied = 0;
    PFNGLGENQUERIESEXTPROC genQueries = nullptr;
    PFNGLDELETEQUERIESEXTPROC deleteQueries = nullptr;
    PFNGLQUERYCOUNTEREXTPROC queryCounter = nullptr;
    PFNGLGETQUERYOBJECTUIVEXTPROC getQueryObject = nullptr;

    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable progress;
    // The job at the front is the one being done.
    std::deque<Job> jobs;
    // Handed over and not yet copied to the window: the main thread must not draw into it.
    bool inUse[kFrames] = {};
    bool started = false;
    bool ready = false;
    bool stop = false;
    std::string error;

    void run();
    bool build();
    std::string present(const Job& job);
    std::string read(const Job& job);

    // On X11 the finished frame is read into shared memory and put on the window by the X server: no
    // drawing, so nothing waits behind the frames the main thread has handed to the rasteriser since.
    Display* display = nullptr;
    ::Window xWindow = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo segment = {};
    GLuint readFramebuffer = 0;
    bool setUpSharedMemory();
    bool makeImage(int width, int height);
    void dropImage();
    std::string putImage(const Job& job);
    std::string readWindow(const Job& job);
};

bool GLSurface::Impl::Presenter::setUpSharedMemory()
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!hasExtension(extensions, "GL_EXT_read_format_bgra") ||
        !hasExtension(extensions, "GL_ANGLE_pack_reverse_row_order"))
        return false;
    Display* x = info.info.x11.display;
    XWindowAttributes attributes;
    if (!XShmQueryExtension(x) || !XGetWindowAttributes(x, info.info.x11.window, &attributes))
        return false;
    // 32 bits a pixel, blue first in memory: what GL reads as BGRA.
    Visual* v = attributes.visual;
    if (attributes.depth < 24 || v->red_mask != 0xff0000 || v->green_mask != 0xff00 || v->blue_mask != 0xff)
        return false;
    display = x;
    xWindow = info.info.x11.window;
    visual = v;
    depth = attributes.depth;
    gc = XCreateGC(display, xWindow, 0, nullptr);
    glGenFramebuffers(1, &readFramebuffer);
    return gc != nullptr && readFramebuffer != 0;
}

namespace {
bool s_attachFailed = false;

int noteAttachFailure(Display*, XErrorEvent*)
{
    s_attachFailed = true;
    return 0;
}
} // namespace

bool GLSurface::Impl::Presenter::makeImage(int width, int height)
{
    if (image && image->width == width && image->height == height)
        return true;
    dropImage();
    image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &segment,
                            static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image)
        return false;
    if (image->bits_per_pixel != 32 || image->bytes_per_line != width * 4) {
        XDestroyImage(image);
        image = nullptr;
        return false;
    }
    segment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
    if (segment.shmid < 0) {
        XDestroyImage(image);
        image = nullptr;
        return false;
    }
    segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    segment.readOnly = False;
    // A server on another machine refuses the segment with an X error, which would otherwise end the process.
    bool attached = false;
    if (segment.shmaddr != reinterpret_cast<char*>(-1)) {
        XSync(display, False);
        s_attachFailed = false;
        XErrorHandler previous = XSetErrorHandler(noteAttachFailure);
        attached = XShmAttach(display, &segment);
        XSync(display, False);
        XSetErrorHandler(previous);
        attached = attached && !s_attachFailed;
    }
    // Gone with the last detach, even if the process dies.
    shmctl(segment.shmid, IPC_RMID, nullptr);
    if (!attached) {
        if (segment.shmaddr != reinterpret_cast<char*>(-1))
            shmdt(segment.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        image = nullptr;
        segment = {};
        return false;
    }
    return true;
}

void GLSurface::Impl::Presenter::dropImage()
{
    if (!image)
        return;
    XShmDetach(display, &segment);
    XSync(display, False);
    shmdt(segment.shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    image = nullptr;
    segment = {};
}

std::string GLSurface::Impl::Presenter::putImage(const Job& job)
{
    drainGlErrors();
    glBindFramebuffer(GL_FRAMEBUFFER, readFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, job.texture, 0);
    // X wants the top row first.
    glPixelStorei(GL_PACK_REVERSE_ROW_ORDER_ANGLE, GL_TRUE);
    glReadPixels(0, 0, job.width, job.height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, image->data);
    glPixelStorei(GL_PACK_REVERSE_ROW_ORDER_ANGLE, GL_FALSE);
    const GLenum error = glGetError();
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (error != GL_NO_ERROR) {
        char text[64];
        std::snprintf(text, sizeof text, "reading a frame failed (GL error 0x%04X)", error);
        return text;
    }
    XShmPutImage(display, xWindow, gc, image, 0, 0, 0, 0, static_cast<unsigned>(job.width),
                 static_cast<unsigned>(job.height), False);
    // The image is written again by the next present.
    XSync(display, False);
    return {};
}

std::string GLSurface::Impl::Presenter::readWindow(const Job& job)
{
    XImage* shown = XGetImage(display, xWindow, 0, 0, static_cast<unsigned>(job.width),
                              static_cast<unsigned>(job.height), AllPlanes, ZPixmap);
    if (!shown)
        return "the window cannot be read back";
    // Bottom row first, RGBA, as GL reads; the window has no alpha.
    std::vector<unsigned char>& out = *job.readInto;
    out.resize(static_cast<size_t>(job.width) * job.height * 4);
    for (int y = 0; y < job.height; ++y) {
        unsigned char* row = &out[static_cast<size_t>(job.height - 1 - y) * job.width * 4];
        for (int x = 0; x < job.width; ++x) {
            const unsigned long pixel = XGetPixel(shown, x, y);
            row[x * 4] = static_cast<unsigned char>(pixel >> 16);
            row[x * 4 + 1] = static_cast<unsigned char>(pixel >> 8);
            row[x * 4 + 2] = static_cast<unsigned char>(pixel);
            row[x * 4 + 3] = 255;
        }
    }
    XDestroyImage(shown);
    return {};
}

void GLSurface::Impl::Presenter::run()
{
    const bool ok = SDL_GL_MakeCurrent(window, context) == 0 && build();
    if (ok && !setUpSharedMemory()) {
        if (gc)
            XFreeGC(display, gc);
        gc = nullptr;
        display = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        started = true;
        ready = ok;
        if (!ok)
            error = std::string("the present thread cannot draw: ") + SDL_GetError();
    }
    progress.notify_all();
    while (ok) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this] { return stop || !jobs.empty(); });
            // Everything handed over reaches the window before the thread ends.
            if (jobs.empty())
                break;
            job = jobs.front();
        }
        // Without a shared memory image of the size (a server on another machine), the window is drawn.
        if (display && !job.readInto && !makeImage(job.width, job.height)) {
            XFreeGC(display, gc);
            gc = nullptr;
            display = nullptr;
        }
        std::string failure;
        if (display)
            failure = job.readInto ? readWindow(job) : putImage(job);
        else
            failure = job.readInto ? read(job) : present(job);
        {
            std::lock_guard<std::mutex> lock(mutex);
            jobs.pop_front();
            if (job.frame >= 0)
                inUse[job.frame] = false;
            if (!failure.empty())
                error = failure;
        }
        progress.notify_all();
    }
    if (display) {
        dropImage();
        XFreeGC(display, gc);
    }
    if (readFramebuffer)
        glDeleteFramebuffers(1, &readFramebuffer);
    if (copied)
        deleteQueries(1, &copied);
    if (quad)
        glDeleteBuffers(1, &quad);
    if (program)
        glDeleteProgram(program);
    SDL_GL_MakeCurrent(window, nullptr);
}

// The program that copies a frame's texture to the whole window, pixel for pixel.
bool GLSurface::Impl::Presenter::build()
{
    static const char* const kVertex = "attribute vec2 a_position;\n"
                                       "varying vec2 v_texCoord;\n"
                                       "void main() {\n"
                                       "    v_texCoord = a_position * 0.5 + 0.5;\n"
                                       "    gl_Position = vec4(a_position, 0.0, 1.0);\n"
                                       "}\n";
    static const char* const kFragment = "precision highp float;\n"
                                         "varying vec2 v_texCoord;\n"
                                         "uniform sampler2D u_frame;\n"
                                         "void main() {\n"
                                         "    gl_FragColor = texture2D(u_frame, v_texCoord);\n"
                                         "}\n";
    const auto compile = [](GLenum type, const char* source) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            glDeleteShader(shader);
            return 0u;
        }
        return shader;
    };
    const GLuint vertex = compile(GL_VERTEX_SHADER, kVertex);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragment);
    if (vertex && fragment) {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glBindAttribLocation(program, 0, "a_position");
        glLinkProgram(program);
    }
    if (vertex)
        glDeleteShader(vertex);
    if (fragment)
        glDeleteShader(fragment);
    GLint linked = 0;
    if (program)
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
        return false;

    static const GLfloat kCorners[] = {-1.f, -1.f, 1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
    glGenBuffers(1, &quad);
    glBindBuffer(GL_ARRAY_BUFFER, quad);
    glBufferData(GL_ARRAY_BUFFER, sizeof kCorners, kCorners, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "u_frame"), 0);
    glActiveTexture(GL_TEXTURE0);
    // A copy: nothing of the frame may be blended, dithered or clipped away.
    glDisable(GL_DITHER);
    glDisable(GL_BLEND);
    genQueries(1, &copied);
    return glGetError() == GL_NO_ERROR && copied != 0;
}

std::string GLSurface::Impl::Presenter::present(const Job& job)
{
    drainGlErrors();
    glViewport(0, 0, job.width, job.height);
    // Bound again each time: another context's changes to the texture are seen at the next bind.
    glBindTexture(GL_TEXTURE_2D, job.texture);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    const GLenum error = glGetError();
    glBindTexture(GL_TEXTURE_2D, 0);
    queryCounter(copied, GL_TIMESTAMP_EXT);
    SDL_GL_SwapWindow(window);
    // The main thread draws into the texture again once it is released. Not glFinish: that would also
    // wait for the frames the main thread has handed to GL since.
    GLuint completed = 0;
    getQueryObject(copied, GL_QUERY_RESULT_EXT, &completed);
    if (error == GL_NO_ERROR)
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "presenting a frame failed (GL error 0x%04X)", error);
    return text;
}

std::string GLSurface::Impl::Presenter::read(const Job& job)
{
    std::vector<unsigned char>& out = *job.readInto;
    out.resize(static_cast<size_t>(job.width) * job.height * 4);
    drainGlErrors();
    glReadPixels(0, 0, job.width, job.height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    if (glGetError() == GL_NO_ERROR)
        return {};
    out.clear();
    return "glReadPixels of the window failed";
}

bool GLSurface::Impl::bindMainContext()
{
    if (SDL_GL_MakeCurrent(mainDrawable ? mainDrawable : window, windowContext) != 0) {
        lastError = std::string("SDL_GL_MakeCurrent failed: ") + SDL_GetError();
        return false;
    }
    return true;
}

bool GLSurface::Impl::startPresenter()
{
    // A software rasteriser's swap waits on the calling thread for the frame and copies it to the X server;
    // a GPU's swap does neither, so there the window keeps drawing directly.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer ||
        (!strstr(renderer, "llvmpipe") && !strstr(renderer, "softpipe") && !strstr(renderer, "Software Rasterizer")))
        return false;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!hasExtension(extensions, "GL_EXT_disjoint_timer_query"))
        return false;
    genQueries = reinterpret_cast<PFNGLGENQUERIESEXTPROC>(SDL_GL_GetProcAddress("glGenQueriesEXT"));
    deleteQueries = reinterpret_cast<PFNGLDELETEQUERIESEXTPROC>(SDL_GL_GetProcAddress("glDeleteQueriesEXT"));
    queryCounter = reinterpret_cast<PFNGLQUERYCOUNTEREXTPROC>(SDL_GL_GetProcAddress("glQueryCounterEXT"));
    getQueryObject = reinterpret_cast<PFNGLGETQUERYOBJECTUIVEXTPROC>(SDL_GL_GetProcAddress("glGetQueryObjectuivEXT"));
    if (!genQueries || !deleteQueries || !queryCounter || !getQueryObject)
        return false;

    // The frames share one depth and stencil buffer: only the frame being drawn uses it, and a frame is
    // drawn after the one before it, as into a window's one back buffer.
    std::string error;
    for (int i = 0; i < kFrames; ++i) {
        if (!buildFramebuffer(width, height, frames[i], error, i > 0 ? &frames[0] : nullptr))
            return false;
    }
    drainGlErrors();
    genQueries(kFrames, frameDone);
    if (glGetError() != GL_NO_ERROR || frameDone[kFrames - 1] == 0)
        return false;

    presenter = std::make_unique<Presenter>();
    presenter->window = window;
    presenter->genQueries = genQueries;
    presenter->deleteQueries = deleteQueries;
    presenter->queryCounter = queryCounter;
    presenter->getQueryObject = getQueryObject;
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    presenter->context = SDL_GL_CreateContext(window);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    // EGL lets a surface be current on one thread only, so the main context, which only ever draws into
    // the frame buffer objects, is current with a hidden window of its own.
    mainDrawable = SDL_CreateWindow(kWindowTitle, 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    // The present context was made current by its creation; the present thread takes it.
    if (!mainDrawable || !presenter->context || !bindMainContext())
        return false;
    try {
        presenter->thread = std::thread([p = presenter.get()] { p->run(); });
    } catch (const std::system_error&) {
        // No thread to be had: the caller undoes the start and the window draws directly.
        return false;
    }
    {
        std::unique_lock<std::mutex> lock(presenter->mutex);
        presenter->progress.wait(lock, [this] { return presenter->started; });
        if (!presenter->ready)
            return false;
    }
    drawing = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, frames[drawing].framebuffer);
    return true;
}

// Also undoes a start that failed half way. Leaves the main context current.
void GLSurface::Impl::stopPresenter()
{
    if (presenter) {
        if (presenter->thread.joinable()) {
            {
                std::lock_guard<std::mutex> lock(presenter->mutex);
                presenter->stop = true;
            }
            presenter->wake.notify_all();
            presenter->thread.join();
        }
        if (presenter->context) {
            bindMainContext();
            SDL_GL_DeleteContext(presenter->context);
        }
        presenter.reset();
    }
    if (windowContext && bindMainContext()) {
        // The sharing frames first: the first owns the depth and stencil buffers.
        for (int i = kFrames - 1; i >= 0; --i)
            deleteTargetObjects(frames[i]);
        if (deleteQueries && frameDone[0])
            deleteQueries(kFrames, frameDone);
    }
    for (GLuint& query : frameDone)
        query = 0;
    flushed.clear();
    drawing = 0;
    if (mainDrawable) {
        SDL_Window* hidden = mainDrawable;
        mainDrawable = nullptr;
        if (windowContext)
            bindMainContext();
        SDL_DestroyWindow(hidden);
    }
}

// The main context is current.
bool GLSurface::Impl::isFrameComplete(int index, bool wait)
{
    GLuint value = 0;
    getQueryObject(frameDone[index], wait ? GL_QUERY_RESULT_EXT : GL_QUERY_RESULT_AVAILABLE_EXT, &value);
    return wait || value != 0;
}

// Hands the frames GL has completed to the present thread, in order.
void GLSurface::Impl::handOverCompleted(bool waitForOldest)
{
    while (!flushed.empty()) {
        const int index = flushed.front();
        if (!isFrameComplete(index, waitForOldest))
            break;
        waitForOldest = false;
        flushed.pop_front();
        {
            std::lock_guard<std::mutex> lock(presenter->mutex);
            presenter->inUse[index] = true;
            presenter->jobs.push_back({index, frames[index].colour, width, height, nullptr});
        }
        presenter->wake.notify_one();
    }
}

// A frame buffer neither waiting for GL nor for the present thread. When there is none, waits for the
// present thread to release one or, with none handed over, for GL to complete the oldest frame.
int GLSurface::Impl::takeFreeFrame()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(presenter->mutex);
            bool handedOver = false;
            for (int i = 0; i < kFrames; ++i) {
                handedOver = handedOver || presenter->inUse[i];
                if (!presenter->inUse[i] && std::find(flushed.begin(), flushed.end(), i) == flushed.end())
                    return i;
            }
            if (handedOver) {
                presenter->progress.wait(lock);
                continue;
            }
        }
        handOverCompleted(true);
    }
}

// Everything ended reaches the window; returns when the present thread is idle.
bool GLSurface::Impl::finishPresent()
{
    if (!presenter)
        return true;
    while (!flushed.empty())
        handOverCompleted(true);
    {
        std::unique_lock<std::mutex> lock(presenter->mutex);
        presenter->progress.wait(lock, [this] { return presenter->jobs.empty(); });
    }
    return !takePresentError();
}

// The present thread's failures are told by getLastError. True when there was one.
bool GLSurface::Impl::takePresentError()
{
    std::lock_guard<std::mutex> lock(presenter->mutex);
    if (presenter->error.empty())
        return false;
    lastError = presenter->error;
    presenter->error.clear();
    return true;
}

void GLSurface::Impl::destroyWindowed()
{
    // The last frame drawn still reaches the window.
    if (presenter && presenter->ready && bindMainContext())
        finishPresent();
    stopPresenter();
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

bool GLSurface::Impl::isCurrent() const
{
    if (headless)
        return context != EGL_NO_CONTEXT && eglGetCurrentContext() == context;
    return windowContext && SDL_GL_GetCurrentContext() == windowContext;
}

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

bool GLSurface::headlessPbufferLimit(int& width, int& height)
{
    const EGLDisplay display = surfacelessDisplay();
    std::string error;
    if (display == EGL_NO_DISPLAY || !acquireDisplay(display, error))
        return false;
    EGLConfig config = nullptr;
    EGLint maxWidth = 0;
    EGLint maxHeight = 0;
    if (chooseConfig(display, kPbufferConfigAttributes, config))
        pbufferLimit(display, config, maxWidth, maxHeight);
    releaseDisplay(display);
    if (maxWidth <= 0 || maxHeight <= 0)
        return false;
    width = maxWidth;
    height = maxHeight;
    return true;
}

bool GLSurface::create(int width, int height, bool headless)
{
    destroy();
    _impl->lastError.clear();
    _impl->headless = headless;
    if (width <= 0 || height <= 0) {
        _impl->lastError = "invalid surface size " + sizeText(width, height);
        return false;
    }
    keepFrameMemoryMapped();
    const bool ok = headless ? _impl->createHeadless(width, height) : _impl->createWindowed(width, height);
    _impl->created = ok;
    return ok;
}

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

bool GLSurface::makeCurrent()
{
    if (!_impl->created) {
        _impl->lastError = "no surface";
        return false;
    }
    if (_impl->headless)
        return _impl->bindTarget(_impl->target);
    if (!_impl->bindMainContext())
        return false;
    glBindFramebuffer(GL_FRAMEBUFFER, getFramebuffer());
    return true;
}

void GLSurface::swapBuffers()
{
    if (!_impl->created)
        return;
    if (_impl->headless) {
        if (_impl->isCurrent())
            glFlush();
        return;
    }
    Impl& d = *_impl;
    if (!d.presenter) {
        SDL_GL_SwapWindow(d.window);
        return;
    }
    if (!d.isCurrent() && !makeCurrent())
        return;
    d.queryCounter(d.frameDone[d.drawing], GL_TIMESTAMP_EXT);
    glFlush();
    d.flushed.push_back(d.drawing);
    d.handOverCompleted(false);
    // The frame before this one is complete and on its way to the window before the next is drawn: a
    // loop further ahead queues frames behind the rasteriser, then waits for all of them at once, and the
    // window shows them in bursts.
    while (d.flushed.size() > 1)
        d.handOverCompleted(true);
    d.drawing = d.takeFreeFrame();
    glBindFramebuffer(GL_FRAMEBUFFER, d.frames[d.drawing].framebuffer);
    d.takePresentError();
}

void GLSurface::presentCompletedFrames()
{
    Impl& d = *_impl;
    if (d.created && !d.headless && d.presenter && !d.flushed.empty() && (d.isCurrent() || makeCurrent()))
        d.handOverCompleted(false);
}

bool GLSurface::finishPresent()
{
    Impl& d = *_impl;
    if (!d.created || d.headless || !d.presenter)
        return true;
    if (!d.isCurrent() && !makeCurrent())
        return false;
    return d.finishPresent();
}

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
        Impl& d = *_impl;
        if (d.presenter && (!(d.isCurrent() || makeCurrent()) || !d.finishPresent()))
            return false;
        SDL_SetWindowSize(d.window, width, height);
        int w = 0;
        int h = 0;
        SDL_GL_GetDrawableSize(d.window, &w, &h);
        if (d.presenter && (w != d.width || h != d.height)) {
            // All frames are made at the new size before the old ones go.
            Impl::Target fresh[Impl::kFrames];
            std::string error;
            for (int i = 0; i < Impl::kFrames; ++i) {
                if (!d.buildFramebuffer(w, h, fresh[i], error, i > 0 ? &fresh[0] : nullptr)) {
                    // The sharing ones first: the first owns the depth and stencil buffers.
                    for (int k = Impl::kFrames - 1; k >= 0; --k)
                        d.deleteTargetObjects(fresh[k]);
                    glBindFramebuffer(GL_FRAMEBUFFER, d.frames[d.drawing].framebuffer);
                    d.lastError = "cannot resize the window's frame to " + sizeText(w, h) + ": " + error;
                    return false;
                }
            }
            for (int i = Impl::kFrames - 1; i >= 0; --i) {
                d.deleteTargetObjects(d.frames[i]);
                d.frames[i] = fresh[i];
            }
            glBindFramebuffer(GL_FRAMEBUFFER, d.frames[d.drawing].framebuffer);
        }
        d.width = w;
        d.height = h;
        if (w != width || h != height) {
            d.lastError = "the window is " + sizeText(w, h) + " instead of " + sizeText(width, height);
            return false;
        }
        return true;
    }

    // The new frame is built before the old one goes, so a failure leaves the old one working.
    Impl::Target fresh;
    std::string error;
    if (!_impl->buildTarget(width, height, fresh, error)) {
        _impl->lastError = "cannot resize to " + sizeText(width, height) + ": " + error;
        _impl->bindTarget(_impl->target);
        return false;
    }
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

unsigned int GLSurface::getFramebuffer() const
{
    if (_impl->headless)
        return _impl->target.framebuffer;
    return _impl->presenter ? _impl->frames[_impl->drawing].framebuffer : 0;
}

bool GLSurface::readPixels(int x, int y, int width, int height, unsigned char* rgbaOut)
{
    if (!_impl->created) {
        _impl->lastError = "no surface";
        return false;
    }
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
    const size_t rowBytes = static_cast<size_t>(_impl->width) * 4;
    const size_t rows = static_cast<size_t>(_impl->height);
    std::vector<unsigned char> bottomUp(rowBytes * rows);
    if (!readPixels(0, 0, _impl->width, _impl->height, bottomUp.data()))
        return {};
    std::vector<unsigned char> topDown(bottomUp.size());
    for (size_t row = 0; row < rows; ++row)
        std::memcpy(&topDown[row * rowBytes], &bottomUp[(rows - 1 - row) * rowBytes], rowBytes);
    return topDown;
}

std::vector<unsigned char> GLSurface::readPresentedTopDown()
{
    Impl& d = *_impl;
    if (!d.created || d.headless) {
        d.lastError = d.created ? "a headless surface presents nothing" : "no surface";
        return {};
    }
    const size_t rowBytes = static_cast<size_t>(d.width) * 4;
    const size_t rows = static_cast<size_t>(d.height);
    std::vector<unsigned char> bottomUp;
    if (d.presenter) {
        // Behind the frames already handed over, on the context that draws the window.
        Impl::Presenter& p = *d.presenter;
        std::unique_lock<std::mutex> lock(p.mutex);
        p.jobs.push_back({-1, 0, d.width, d.height, &bottomUp});
        p.wake.notify_one();
        p.progress.wait(lock, [&p] { return p.jobs.empty(); });
        if (!p.error.empty()) {
            d.lastError = p.error;
            p.error.clear();
            return {};
        }
    } else {
        if (!d.isCurrent() && !makeCurrent())
            return {};
        bottomUp.resize(rowBytes * rows);
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        drainGlErrors();
        glReadPixels(0, 0, d.width, d.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        const GLenum error = glGetError();
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
        if (error != GL_NO_ERROR) {
            d.lastError = "glReadPixels of the window failed";
            return {};
        }
    }
    if (bottomUp.size() != rowBytes * rows)
        return {};
    std::vector<unsigned char> topDown(bottomUp.size());
    for (size_t row = 0; row < rows; ++row)
        std::memcpy(&topDown[row * rowBytes], &bottomUp[(rows - 1 - row) * rowBytes], rowBytes);
    return topDown;
}

void* GLSurface::nativeWindow() const
{
    return _impl->window;
}

const std::string& GLSurface::getLastError() const
{
    return _impl->lastError;
}

} // namespace kite
