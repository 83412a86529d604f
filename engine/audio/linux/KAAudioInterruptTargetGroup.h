#pragma once

#include "audio/linux/KAAudioInterruptProtocol.h"
#include "base/Vector.h"

namespace KiteAudio {

// Fans mute and enable out to a set of targets, which it retains.
class KAAudioInterruptTargetGroup : public KAAudioInterruptProtocol
{
public:
    static KAAudioInterruptTargetGroup* create();

    // Gives the target the group's mute and enabled values, then adds it.
    void addAudioInterruptTarget(KAAudioInterruptProtocol* target);
    void removeAudioInterruptTarget(KAAudioInterruptProtocol* target);
    const kite::Vector<KAAudioInterruptProtocol*>& targets() const { return _children; }

    bool mute() const override { return _mute; }
    // Changes pass to every target; an unchanged value does nothing.
    void setMute(bool muteValue) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabledValue) override;

private:
    KAAudioInterruptTargetGroup();

    kite::Vector<KAAudioInterruptProtocol*> _children;
    bool _enabled = true;
    bool _mute = false;
};

} // namespace KiteAudio
