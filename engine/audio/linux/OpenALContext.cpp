#include "audio/linux/OpenALContext.h"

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

} // namespace

bool OpenALContext::acquire()
{
    std::lock_guard<std::mutex> guard(s_lock);
    if (s_users > 0) {
        ++s_users;
        return true;
    }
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
