#pragma once

#include <functional>
#include <vector>

#include <AL/alc.h>

namespace KiteAudio {

// The process's one OpenAL device and context, shared by the sound engine, the music channels
// and the audio engine, so that their sources and buffers live in one context whichever of them
// made it current last. Acquire and release from any thread (they are serialised); OpenAL calls
// may then come from any thread.
class OpenALContext
{
public:
    // How the device is opened and which attributes its context gets. Tests open a loopback
    // device (to read what is played) or a device that does not exist.
    struct DeviceFactory
    {
        std::function<ALCdevice*()> open;
        std::vector<ALCint> contextAttributes; // without the closing 0
    };

    // Opens the device and makes a context current on the first call; later calls count. False
    // when there is no device or no context: the callers carry on silent. The first such
    // failure of the process is logged.
    static bool acquire();
    // Undoes one successful acquire; the last one destroys the context and closes the device.
    static void release();

    static ALCdevice* device();
    static ALCcontext* context();
    static int users();

    // An empty factory restores the default device. Takes effect at the next first acquire; a
    // missing device is logged again once.
    static void setDeviceFactory(DeviceFactory factory);
};

} // namespace KiteAudio
