#include "audio/linux/OpenALContext.h"

#include <alsa/asoundlib.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "base/Log.h"

namespace KiteAudio {

namespace {

// The manager may start on a thread of its own while the main thread starts another engine.
std::mutex s_lock;
ALCdevice* s_device = nullptr;
ALCcontext* s_context = nullptr;
int s_users = 0;
bool s_reportedMissing = false;
OpenALContext::DeviceFactory s_factory;

// Read once, before ALSA can call alsaMessage: no look at the environment per message.
bool s_debugLogging = false;

// ALSA reports every step of a failed device search on stderr; with no sound card that is a screen
// of errors before our one line. They go to our log, and only when debug logging is asked for.
extern "C" void alsaMessage(const char* file, int line, const char* function, int error, const char* format, ...)
{
    if (!s_debugLogging)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    kite::log("audio: ALSA %s:%d (%s) %s%s%s", file ? file : "", line, function ? function : "", text,
              error ? ": " : "", error ? std::strerror(error < 0 ? -error : error) : "");
}

// Before OpenAL reads its settings (at its first call): OpenAL Soft writes its own errors to stderr
// unless its log level says otherwise, and offers no way to take them; it stays quiet unless debug
// logging is asked for or its level is set.
void quietSoundLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const char* level = std::getenv("KITE_LOG_LEVEL");
        s_debugLogging = level && std::strcmp(level, "debug") == 0;
        if (!s_debugLogging)
            setenv("ALSOFT_LOGLEVEL", "0", 0);
        snd_lib_error_set_handler(&alsaMessage);
    });
}

} // namespace

bool OpenALContext::acquire()
{
    std::lock_guard<std::mutex> guard(s_lock);
    if (s_users > 0) {
        ++s_users;
        return true;
    }
    quietSoundLibraries();
    ALCdevice* device = s_factory.open ? s_factory.open() : alcOpenDevice(nullptr);
    if (!device) {
        if (!s_reportedMissing) {
            s_reportedMissing = true;
            kite::log("audio: no sound device could be opened; sound stays off");
        }
        return false;
    }
    std::vector<ALCint> attributes = s_factory.contextAttributes;
    attributes.push_back(0);
    ALCcontext* context = alcCreateContext(device, attributes.size() > 1 ? attributes.data() : nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context)
            alcDestroyContext(context);
        alcCloseDevice(device);
        if (!s_reportedMissing) {
            s_reportedMissing = true;
            kite::log("audio: the sound device gave no context; sound stays off");
        }
        return false;
    }
    s_device = device;
    s_context = context;
    s_users = 1;
    return true;
}

void OpenALContext::release()
{
    std::lock_guard<std::mutex> guard(s_lock);
    if (s_users == 0 || --s_users > 0)
        return;
    if (alcGetCurrentContext() == s_context)
        alcMakeContextCurrent(nullptr);
    alcDestroyContext(s_context);
    alcCloseDevice(s_device);
    s_context = nullptr;
    s_device = nullptr;
}

ALCdevice* OpenALContext::device()
{
    std::lock_guard<std::mutex> guard(s_lock);
    return s_device;
}

ALCcontext* OpenALContext::context()
{
    std::lock_guard<std::mutex> guard(s_lock);
    return s_context;
}

int OpenALContext::users()
{
    std::lock_guard<std::mutex> guard(s_lock);
    return s_users;
}

void OpenALContext::setDeviceFactory(DeviceFactory factory)
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_factory = std::move(factory);
    s_reportedMissing = false; // another device: its absence is news again
}

} // namespace KiteAudio
