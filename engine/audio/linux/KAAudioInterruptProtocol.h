#pragma once

#include "base/Ref.h"

namespace KiteAudio {

// What can be muted and switched off as a whole when the application's audio is interrupted:
// the sound engine, its sources, the music channels, the manager and groups of these.
class KAAudioInterruptProtocol : public kite::Ref
{
public:
    virtual bool mute() const = 0;
    virtual void setMute(bool muteValue) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabledValue) = 0;
};

} // namespace KiteAudio
