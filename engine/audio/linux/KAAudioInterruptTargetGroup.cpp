/*
 * Keeps a set of targets in step with one mute flag and one enabled flag: a target takes the
 * group's values on joining, and later changes are passed on to each child. A group is itself such
 * a target, so groups can nest.
 */
#include "audio/linux/KAAudioInterruptTargetGroup.h"

#include <new>

namespace KiteAudio {

KAAudioInterruptTargetGroup::KAAudioInterruptTargetGroup() : _children(32) {}

KAAudioInterruptTargetGroup* KAAudioInterruptTargetGroup::create()
{
    return kite::ktCreate(new (std::nothrow) KAAudioInterruptTargetGroup());
}

void KAAudioInterruptTargetGroup::addAudioInterruptTarget(KAAudioInterruptProtocol* target)
{
    if (!target)
        return;
    target->setMute(_mute);
    target->setEnabled(_enabled);
    _children.pushBack(target);
}

void KAAudioInterruptTargetGroup::removeAudioInterruptTarget(KAAudioInterruptProtocol* target)
{
    _children.eraseObject(target);
}

void KAAudioInterruptTargetGroup::setMute(bool muteValue)
{
    // A child changed directly stays different until the group's own value changes, since an equal
    // value returns here.
    if (muteValue == _mute)
        return;
    _mute = muteValue;
    for (KAAudioInterruptProtocol* child : _children)
        child->setMute(muteValue);
}

void KAAudioInterruptTargetGroup::setEnabled(bool enabledValue)
{
    if (enabledValue == _enabled)
        return;
    _enabled = enabledValue;
    for (KAAudioInterruptProtocol* child : _children)
        child->setEnabled(enabledValue);
}

} // namespace KiteAudio
