#pragma once

#include "base/Ref.h"

namespace KiteAudio {

class KASoundSource;
class KASoundEngine;
class KALongAudioSource;

constexpr int KA_INTERPOLATION_LINEAR = 0;
constexpr int KA_INTERPOLATION_S_CURVE = 1;
constexpr int KA_INTERPOLATION_EXPONENTIAL = 2;

// A curve from start to end over t in [0, 1].
class KAFloatInterpolator
{
public:
    KAFloatInterpolator(int interpolationType, float start, float end);
    // end for t >= 1; 0 for an unknown type.
    float interpolate(float t) const;

    int interpolationType;
    float start;
    float end;
};

// Moves a property of a target along a curve; the caller drives modify with its own clock
// (fades of gain, pan, pitch or volume). The base class binds no property: it reads 0 and
// writes nothing. The subclasses below bind one property each and take only their kind of target.
class KAPropertyModifier : public kite::Ref
{
public:
    static KAPropertyModifier* create(kite::Ref* target, int interpolationType, float startVal, float endVal);
    ~KAPropertyModifier() override;

    // Below 1 sets the interpolated value; at or above 1 sets the end value and, when asked,
    // stops the target.
    void modify(float t);

    float startValue() const { return _startValue; }
    void setStartValue(float value);
    float endValue() const { return _endValue; }
    void setEndValue(float value);
    int interpolationType() const { return _interpolator.interpolationType; }
    void setInterpolationType(int type) { _interpolator.interpolationType = type; }
    bool stopTargetWhenComplete() const { return _stopTargetWhenComplete; }
    void setStopTargetWhenComplete(bool stop) { _stopTargetWhenComplete = stop; }
    kite::Ref* target() const { return _target; }

protected:
    KAPropertyModifier();
    bool init(kite::Ref* target, int interpolationType, float startVal, float endVal);
    virtual void _setTargetProperty(float value);
    virtual float _getTargetProperty();
    virtual void _stopTarget();

    kite::Ref* _target = nullptr;

private:
    float _startValue = 0.0f;
    float _endValue = 0.0f;
    KAFloatInterpolator _interpolator;
    bool _stopTargetWhenComplete = false;
};

// The gain of a sound source.
class KASoundSourceFader : public KAPropertyModifier
{
public:
    static KASoundSourceFader* create(KASoundSource* target, int interpolationType, float startVal, float endVal);

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

// The pan of a sound source.
class KASoundSourcePanner : public KAPropertyModifier
{
public:
    static KASoundSourcePanner* create(KASoundSource* target, int interpolationType, float startVal, float endVal);

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

// The pitch of a sound source.
class KASoundSourcePitchBender : public KAPropertyModifier
{
public:
    static KASoundSourcePitchBender* create(KASoundSource* target, int interpolationType, float startVal, float endVal);

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

// The master gain of a sound engine; stopping stops all its sounds.
class KASoundEngineFader : public KAPropertyModifier
{
public:
    static KASoundEngineFader* create(KASoundEngine* target, int interpolationType, float startVal, float endVal);

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

// The volume of a music channel; stopping pauses it.
class KALongAudioSourceFader : public KAPropertyModifier
{
public:
    static KALongAudioSourceFader* create(KALongAudioSource* target, int interpolationType, float startVal,
                                          float endVal);

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

} // namespace KiteAudio
