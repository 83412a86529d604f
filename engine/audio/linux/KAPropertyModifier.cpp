/*
 * Drives one float property of a retained target along a curve from a start to an end value. A
 * caller passes its progress to modify, which asks the interpolator for the value and hands it to
 * the virtual setter; each subclass casts the target to its own class there. Nothing here keeps
 * time, so the property moves only when modify is called. At the end of the curve the target can
 * also be stopped, through a second virtual hook.
 */
#include "audio/linux/KAPropertyModifier.h"

#include <cmath>
#include <new>

#include "audio/linux/KALongAudioSource.h"
#include "audio/linux/KASoundEngine.h"
#include "audio/linux/KASoundSource.h"

namespace KiteAudio {

KAFloatInterpolator::KAFloatInterpolator(int type, float startValue, float endValue)
    : interpolationType(type), start(startValue), end(endValue)
{
}

float KAFloatInterpolator::interpolate(float t) const
{
    // Returning end itself avoids rounding and the exponential curves' small miss at t = 1. There
    // is no matching clamp below 0, so a negative t runs through the formulas.
    if (t >= 1.0f)
        return end;
    const float delta = end - start;
    switch (interpolationType) {
    case KA_INTERPOLATION_LINEAR:
        return start + delta * t;
    case KA_INTERPOLATION_S_CURVE:
        // Smoothstep: flat at both ends and steepest in the middle. From 0 to 1, t = 0.25 gives
        // 0.0625 * 2.5 = 0.15625.
        return start + delta * t * t * (3.0f - 2.0f * t);
    case KA_INTERPOLATION_EXPONENTIAL:
        if (end > start) {
            // The curve's own value at 0 lies a hair below start.
            if (t == 0.0f)
                return start;
            // Rising values start slowly and speed up: from 0 to 1, t = 0.5 gives 2^-5 - 0.001 =
            // 0.03025.
            return start + delta * (std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f);
        }
        // Falling values drop fast and then level out: from 1 to 0, t = 0.5 gives 1 - (1 -
        // 0.03125) = 0.03125. Equal start and end also come here and give start, as delta is 0.
        return start + delta * (1.0f - std::pow(2.0f, -10.0f * t));
    default:
        return 0.0f;
    }
}

KAPropertyModifier::KAPropertyModifier() : _interpolator(KA_INTERPOLATION_LINEAR, 0.0f, 0.0f) {}

KAPropertyModifier::~KAPropertyModifier()
{
    // Gives back the reference that init took on the target; until then the modifier keeps its
    // target alive.
    if (_target)
        _target->release();
}

KAPropertyModifier* KAPropertyModifier::create(kite::Ref* target, int interpolationType, float startVal, float endVal)
{
    return kite::ktCreate(new (std::nothrow) KAPropertyModifier(), [&](KAPropertyModifier* modifier) {
        return modifier->init(target, interpolationType, startVal, endVal);
    });
}

bool KAPropertyModifier::init(kite::Ref* target, int interpolationType, float startVal, float endVal)
{
    _startValue = startVal;
    _endValue = endVal;
    _interpolator = KAFloatInterpolator(interpolationType, startVal, endVal);
    _stopTargetWhenComplete = false;
    // Last: the old target may hold the only reference to this modifier.
    kite::ktRetainAssign(_target, target);
    return true;
}

void KAPropertyModifier::modify(float t)
{
    if (t < 1.0f) {
        _setTargetProperty(_interpolator.interpolate(t));
        return;
    }
    // The end value is written before the stop, so the target is left at the exact final value.
    // This holds for an unknown curve type too, although it gives 0 all the way up to there.
    _setTargetProperty(_endValue);
    if (_stopTargetWhenComplete)
        _stopTarget();
}

void KAPropertyModifier::setStartValue(float value)
{
    // Each bound is held twice, here and in the interpolator, and both must change together:
    // modify reads the interpolator's copy below 1 and _endValue at the end.
    _startValue = value;
    _interpolator.start = value;
}

void KAPropertyModifier::setEndValue(float value)
{
    _endValue = value;
    _interpolator.end = value;
}

void KAPropertyModifier::_setTargetProperty(float) {}

float KAPropertyModifier::_getTargetProperty()
{
    return 0.0f;
}

void KAPropertyModifier::_stopTarget() {}

// Each subclass's factory: a modifier of that property, or null without a target.
#define KA_MODIFIER_CREATE(Class, Target)                                                                              \
    Class* Class::create(Target* target, int interpolationType, float startVal, float endVal)                          \
    {                                                                                                                  \
        if (!target)                                                                                                   \
            return nullptr;                                                                                            \
        return kite::ktCreate(new (std::nothrow) Class(),                                                              \
                              [&](Class* m) { m->init(target, interpolationType, startVal, endVal); });                \
    }

// The typed target parameter of these factories is what makes the static_casts below valid, since
// _target itself is kept as a plain Ref.
KA_MODIFIER_CREATE(KASoundSourceFader, KASoundSource)
KA_MODIFIER_CREATE(KASoundSourcePanner, KASoundSource)
KA_MODIFIER_CREATE(KASoundSourcePitchBender, KASoundSource)
KA_MODIFIER_CREATE(KASoundEngineFader, KASoundEngine)
KA_MODIFIER_CREATE(KALongAudioSourceFader, KALongAudioSource)

#undef KA_MODIFIER_CREATE

void KASoundSourceFader::_setTargetProperty(float value)
{
    static_cast<KASoundSource*>(_target)->setGain(value);
}

float KASoundSourceFader::_getTargetProperty()
{
    return static_cast<KASoundSource*>(_target)->gain();
}

void KASoundSourceFader::_stopTarget()
{
    static_cast<KASoundSource*>(_target)->stop();
}

void KASoundSourcePanner::_setTargetProperty(float value)
{
    static_cast<KASoundSource*>(_target)->setPan(value);
}

float KASoundSourcePanner::_getTargetProperty()
{
    return static_cast<KASoundSource*>(_target)->pan();
}

void KASoundSourcePanner::_stopTarget()
{
    static_cast<KASoundSource*>(_target)->stop();
}

void KASoundSourcePitchBender::_setTargetProperty(float value)
{
    static_cast<KASoundSource*>(_target)->setPitch(value);
}

float KASoundSourcePitchBender::_getTargetProperty()
{
    return static_cast<KASoundSource*>(_target)->pitch();
}

void KASoundSourcePitchBender::_stopTarget()
{
    static_cast<KASoundSource*>(_target)->stop();
}

void KASoundEngineFader::_setTargetProperty(float value)
{
    // While the engine is muted this only stores the gain, so a fade goes on silently and its
    // latest value is heard after unmuting.
    static_cast<KASoundEngine*>(_target)->setMasterGain(value);
}

float KASoundEngineFader::_getTargetProperty()
{
    return static_cast<KASoundEngine*>(_target)->masterGain();
}

void KASoundEngineFader::_stopTarget()
{
    // Stops the sounds of every source group, as the master gain belongs to the whole engine.
    static_cast<KASoundEngine*>(_target)->stopAllSounds();
}

void KALongAudioSourceFader::_setTargetProperty(float value)
{
    static_cast<KALongAudioSource*>(_target)->setVolume(value);
}

float KALongAudioSourceFader::_getTargetProperty()
{
    return static_cast<KALongAudioSource*>(_target)->volume();
}

void KALongAudioSourceFader::_stopTarget()
{
    static_cast<KALongAudioSource*>(_target)->pause();
}

} // namespace KiteAudio
