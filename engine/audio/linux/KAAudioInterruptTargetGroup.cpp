#include "audio/linux/KAAudioInterruptTargetGroup.h"

#include <new>

namespace KiteAudio {

KAAudioInterruptTargetGroup::KAAudioInterruptTargetGroup() : children_(32) {}

KAAudioInterruptTargetGroup* KAAudioInterruptTargetGroup::create()
{
    return kite::ktCreate(new (std::nothrow) KAAudioInterruptTargetGroup());
}

void KAAudioInterruptTargetGroup::addAudioInterruptTarget(KAAudioInterruptProtocol* target)
{
    if (!target)
        return;
    target->setMute(mute_);
    target->setEnabled(enabled_);
    children_.pushBack(target);
}

void KAAudioInterruptTargetGroup::removeAudioInterruptTarget(KAAudioInterruptProtocol* target)
{
    children_.eraseObject(target);
}

void KAAudioInterruptTargetGroup::setMute(bool muteValue)
{
    if (muteValue == mute_)
        return;
    mute_ = muteValue;
    for (KAAudioInterruptProtocol* child : children_)
        child->setMute(muteValue);
}

void KAAudioInterruptTargetGroup::setEnabled(bool enabledValue)
{
    if (enabledValue == enabled_)
        return;
    enabled_ = enabledValue;
    for (KAAudioInterruptProtocol* child : children_)
        child->setEnabled(enabledValue);
}

} // namespace KiteAudio
