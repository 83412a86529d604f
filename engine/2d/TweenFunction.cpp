/*
 * Evaluates easing curves that turn a normalised time into an eased progress, as plain functions
 * without shared state. tweenTo picks a curve by its type and hands the optional parameters to the
 * custom and elastic curves only; the curves can also be called directly. Many in-out curves
 * double the time to x and join two half-height pieces at x = 1, where both give 0.5. Times
 * outside 0..1 are not clamped, so the root and power helpers keep such inputs from turning into
 * NaN.
 */
#include "2d/TweenFunction.h"

#include <cmath>

namespace kite {
namespace tweenfunc {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
// Used both when tweenTo gets no parameters and when elastic in or out is handed a period of 0.
constexpr float kDefaultPeriod = 0.3f;
// Applies only to an explicit period of 0: without parameters, tweenTo passes 0.3 to the in-out
// curve as well.
constexpr float kInOutZeroPeriod = 0.45f;

// A square root that stays finite when the time runs slightly past the curve's ends, where
// 1 - t² turns negative.
float rootOf(double value)
{
    return static_cast<float>(std::sqrt(value > 0.0 ? value : 0.0));
}

// base^exponent; a negative base with a fractional exponent (time slightly before 0, or
// slightly after 1 for the mirrored branch) is mirrored so the curve stays finite and continuous.
float power(float base, float exponent)
{
    // powf gives NaN for a negative base only when the exponent is fractional, so whole exponents
    // keep their own sign: (-0.1)^2 stays 0.01, while (-0.1)^2.5 becomes -(0.1^2.5), about
    // -0.0032.
    if (base < 0.0f) {
        const float value = powf(base, exponent);
        return std::isnan(value) ? -powf(-base, exponent) : value;
    }
    return powf(base, exponent);
}

} // namespace

float tweenTo(float time, TweenType type, float* easingParams)
{
    switch (type) {
    case CUSTOM_EASING:
        return customEase(time, easingParams);
    case Linear:
        return time;
    case Sine_EaseIn:
        return sineEaseIn(time);
    case Sine_EaseOut:
        return sineEaseOut(time);
    case Sine_EaseInOut:
        return sineEaseInOut(time);
    case Quad_EaseIn:
        return quadraticIn(time);
    case Quad_EaseOut:
        return quadraticOut(time);
    case Quad_EaseInOut:
        return quadraticInOut(time);
    case Cubic_EaseIn:
        return cubicEaseIn(time);
    case Cubic_EaseOut:
        return cubicEaseOut(time);
    case Cubic_EaseInOut:
        return cubicEaseInOut(time);
    case Quart_EaseIn:
        return quartEaseIn(time);
    case Quart_EaseOut:
        return quartEaseOut(time);
    case Quart_EaseInOut:
        return quartEaseInOut(time);
    case Quint_EaseIn:
        return quintEaseIn(time);
    case Quint_EaseOut:
        return quintEaseOut(time);
    case Quint_EaseInOut:
        return quintEaseInOut(time);
    case Expo_EaseIn:
        return expoEaseIn(time);
    case Expo_EaseOut:
        return expoEaseOut(time);
    case Expo_EaseInOut:
        return expoEaseInOut(time);
    case Circ_EaseIn:
        return circEaseIn(time);
    case Circ_EaseOut:
        return circEaseOut(time);
    case Circ_EaseInOut:
        return circEaseInOut(time);
    case Elastic_EaseIn:
        return elasticEaseIn(time, easingParams ? easingParams[0] : kDefaultPeriod);
    case Elastic_EaseOut:
        return elasticEaseOut(time, easingParams ? easingParams[0] : kDefaultPeriod);
    case Elastic_EaseInOut:
        return elasticEaseInOut(time, easingParams ? easingParams[0] : kDefaultPeriod);
    case Back_EaseIn:
        return backEaseIn(time);
    case Back_EaseOut:
        return backEaseOut(time);
    case Back_EaseInOut:
        return backEaseInOut(time);
    case Bounce_EaseIn:
        return bounceEaseIn(time);
    case Bounce_EaseOut:
        return bounceEaseOut(time);
    case Bounce_EaseInOut:
        return bounceEaseInOut(time);
    default:
        return sineEaseInOut(time);
    }
}

// ---- sine ---------------------------------------------------------------------

float sineEaseIn(float time)
{
    // 1 - cos(t * pi/2): time 0.5 gives about 0.293, and sineEaseOut mirrors it with about 0.707.
    return -1.0f * cosf(time * kHalfPi) + 1.0f;
}

float sineEaseOut(float time)
{
    return sinf(time * kHalfPi);
}

float sineEaseInOut(float time)
{
    return -0.5f * (cosf(kPi * time) - 1.0f);
}

// ---- powers -------------------------------------------------------------------

float quadraticIn(float time)
{
    return time * time;
}

float quadraticOut(float time)
{
    // Equals 1 - (1 - t)², so time 0.5 gives 0.75.
    return -time * (time - 2.0f);
}

float quadraticInOut(float time)
{
    float x = time * 2.0f;
    if (x < 1.0f)
        return 0.5f * x * x;
    // Restarts x at 0 for the second half. Time 0.75 gives x = 0.5 and -0.5 * (0.5 * -1.5 - 1) =
    // 0.875.
    x -= 1.0f;
    return -0.5f * (x * (x - 2.0f) - 1.0f);
}

float cubicEaseIn(float time)
{
    return time * time * time;
}

float cubicEaseOut(float time)
{
    // Moves the time to -1..0, where an odd power is negative and climbs to 0; adding 1 makes it
    // end at 1. Time 0.5 gives -0.125 + 1 = 0.875.
    time -= 1.0f;
    return time * time * time + 1.0f;
}

float cubicEaseInOut(float time)
{
    float x = time * 2.0f;
    if (x < 1.0f)
        return 0.5f * x * x * x;
    // Maps the second half to -1..0, as in the ease-out form: time 0.75 gives x = -0.5 and 0.5 *
    // (-0.125 + 2) = 0.9375.
    x -= 2.0f;
    return 0.5f * (x * x * x + 2.0f);
}

float quartEaseIn(float time)
{
    return time * time * time * time;
}

float quartEaseOut(float time)
{
    time -= 1.0f;
    // An even power loses the sign of the shifted time, so it is subtracted from 1 here instead of
    // added: time 0.5 gives 1 - 0.0625 = 0.9375.
    return -(time * time * time * time - 1.0f);
}

float quartEaseInOut(float time)
{
    float x = time * 2.0f;
    if (x < 1.0f)
        return 0.5f * x * x * x * x;
    x -= 2.0f;
    return -0.5f * (x * x * x * x - 2.0f);
}

float quintEaseIn(float time)
{
    return time * time * time * time * time;
}

float quintEaseOut(float time)
{
    time -= 1.0f;
    return time * time * time * time * time + 1.0f;
}

float quintEaseInOut(float time)
{
    float x = time * 2.0f;
    if (x < 1.0f)
        return 0.5f * x * x * x * x * x;
    x -= 2.0f;
    return 0.5f * (x * x * x * x * x + 2.0f);
}

// ---- exponential --------------------------------------------------------------

float expoEaseIn(float time)
{
    // Time 0 needs its own case because the formula alone gives about -0.00002 there, not 0.
    return time == 0.0f ? 0.0f : powf(2.0f, 10.0f * (time - 1.0f)) - 0.001f;
}

float expoEaseOut(float time)
{
    // The power is still about 0.001 at time 1, so the exact end value is returned separately.
    return time == 1.0f ? 1.0f : -powf(2.0f, -10.0f * time) + 1.0f;
}

float expoEaseInOut(float time)
{
    const float x = time * 2.0f;
    if (x < 1.0f)
        return 0.5f * powf(2.0f, 10.0f * (x - 1.0f));
    return 0.5f * (-powf(2.0f, -10.0f * (x - 1.0f)) + 2.0f);
}

// ---- circular -----------------------------------------------------------------

float circEaseIn(float time)
{
    // 1 - sqrt(1 - t²): time 0.6 gives 1 - 0.8 = 0.2. Past time 1 the root is held at 0 and the
    // result stays 1.
    return -1.0f * (rootOf(1.0 - static_cast<double>(time * time)) - 1.0f);
}

float circEaseOut(float time)
{
    time -= 1.0f;
    const float value = 1.0f - time * time;
    return sqrtf(value > 0.0f ? value : 0.0f);
}

float circEaseInOut(float time)
{
    float x = time * 2.0f;
    if (x < 1.0f)
        return -0.5f * (rootOf(1.0 - static_cast<double>(x * x)) - 1.0f);
    x -= 2.0f;
    return 0.5f * (rootOf(1.0 - static_cast<double>(x * x)) + 1.0f);
}

// ---- elastic ------------------------------------------------------------------

float elasticEaseIn(float time, float period)
{
    // The decaying wave has not died out at its quiet end (about -0.0005 at time 0 with period
    // 0.3), so both ends are returned exactly.
    if (time == 0.0f || time == 1.0f)
        return time;
    if (period == 0.0f)
        period = kDefaultPeriod; // the curve divides by it
    // A quarter period of phase shift puts the sine at -1 when the shifted time is 0, so the curve
    // arrives at exactly 1. Changing s alone would make the end jump.
    const float s = period / 4.0f;
    time -= 1.0f;
    return -powf(2.0f, 10.0f * time) * sinf((time - s) * (kPi * 2.0f) / period);
}

float elasticEaseOut(float time, float period)
{
    if (time == 0.0f || time == 1.0f)
        return time;
    if (period == 0.0f)
        period = kDefaultPeriod; // the curve divides by it
    const float s = period / 4.0f;
    // Swings around 1 with a shrinking amplitude, so results above 1 are normal. With period 0.3
    // it first reaches 1 at time 0.075, where time equals s.
    return powf(2.0f, -10.0f * time) * sinf((time - s) * (kPi * 2.0f) / period) + 1.0f;
}

float elasticEaseInOut(float time, float period)
{
    if (time == 0.0f || time == 1.0f)
        return time;
    if (period == 0.0f)
        period = kInOutZeroPeriod;
    const float s = period / 4.0f;
    // u runs from -1 to 1. At u = 0 the sine is -1, so both branches give 0.5 and the halves meet.
    const float u = time * 2.0f - 1.0f;
    if (u < 0.0f)
        return -0.5f * powf(2.0f, 10.0f * u) * sinf((u - s) * (kPi * 2.0f) / period);
    return powf(2.0f, -10.0f * u) * sinf((u - s) * (kPi * 2.0f) / period) * 0.5f + 1.0f;
}

// ---- back ---------------------------------------------------------------------

float backEaseIn(float time)
{
    const float overshoot = 1.70158f;
    // Negative until the time reaches overshoot / (overshoot + 1), about 0.63: time 0.5 gives 0.25
    // * (1.35079 - 1.70158), about -0.088. Callers must accept values outside 0..1.
    return time * time * ((overshoot + 1.0f) * time - overshoot);
}

float backEaseOut(float time)
{
    const float overshoot = 1.70158f;
    time -= 1.0f;
    return time * time * ((overshoot + 1.0f) * time + overshoot) + 1.0f;
}

float backEaseInOut(float time)
{
    // Each half is scaled to half height, which would also halve the pull-back; the factor 1.525
    // enlarges it so that the dip stays near 0.1, as in backEaseIn.
    const float overshoot = 1.70158f * 1.525f;
    float x = time * 2.0f;
    if (x < 1.0f)
        return (x * x * ((overshoot + 1.0f) * x - overshoot)) / 2.0f;
    x -= 2.0f;
    return (x * x * ((overshoot + 1.0f) * x + overshoot)) / 2.0f + 1.0f;
}

// ---- bounce -------------------------------------------------------------------

float bounceTime(float time)
{
    // Four parabolas of equal steepness, each shifted to its own low point (0.75, 0.9375,
    // 0.984375) and meeting at 1 at the limits 4/11, 8/11 and 10/11. The steepness 7.5625 is
    // 2.75², so 7.5625 * (4/11)² = 1; changing one constant breaks the joints. Time 0.5 gives
    // 7.5625 * (-0.04545)² + 0.75 = 0.765625.
    const double t = time;
    if (t < 4.0 / 11.0)
        return 7.5625f * time * time;
    if (t < 8.0 / 11.0) {
        time -= 1.5f / 2.75f;
        return 7.5625f * time * time + 0.75f;
    }
    if (t < 10.0 / 11.0) {
        time -= 2.25f / 2.75f;
        return 7.5625f * time * time + 0.9375f;
    }
    time -= 2.625f / 2.75f;
    return 7.5625f * time * time + 0.984375f;
}

float bounceEaseIn(float time)
{
    // Runs the bounce backwards and upside down: time 0.5 gives 1 - 0.765625 = 0.234375.
    return 1.0f - bounceTime(1.0f - time);
}

float bounceEaseOut(float time)
{
    return bounceTime(time);
}

float bounceEaseInOut(float time)
{
    // The first half is a bounce-in squeezed into 0..0.5, the second a bounce-out in 0.5..1: time
    // 0.75 gives 0.765625 * 0.5 + 0.5 = 0.8828125.
    if (time < 0.5f)
        return (1.0f - bounceTime(1.0f - time * 2.0f)) * 0.5f;
    return bounceTime(time * 2.0f - 1.0f) * 0.5f + 0.5f;
}

// ---- Bezier and rate ----------------------------------------------------------

float customEase(float time, float* easingParams)
{
    if (!easingParams)
        return time;
    const float rest = 1.0f - time;
    // The time is used directly as the Bezier parameter; it is not solved from the x values. With
    // y values 0, 0, 1, 1, time 0.25 gives 0.140625 + 0.015625 = 0.15625.
    return easingParams[1] * rest * rest * rest + 3.0f * easingParams[3] * time * rest * rest +
           3.0f * easingParams[5] * time * time * rest + easingParams[7] * time * time * time;
}

float easeIn(float time, float rate)
{
    return power(time, rate);
}

float easeOut(float time, float rate)
{
    // The reciprocal exponent makes this the inverse of easeIn: with rate 2, time 0.25 gives 0.5.
    return power(time, 1.0f / rate);
}

float easeInOut(float time, float rate)
{
    const float x = time * 2.0f;
    if (x < 1.0f)
        return 0.5f * power(x, rate);
    // Mirrors the first half through the middle: time 0.75 with rate 2 gives 1 - 0.5 * 0.25 =
    // 0.875. Past time 1, 2 - x turns negative, which power handles.
    return 1.0f - 0.5f * power(2.0f - x, rate);
}

// Weights the values as customEase does, giving a at t = 0 and d at t = 1.
float bezieratFunction(float a, float b, float c, float d, float t)
{
    return powf(1.0f - t, 3.0f) * a + 3.0f * t * (1.0f - t) * (1.0f - t) * b + 3.0f * t * t * (1.0f - t) * c +
           powf(t, 3.0f) * d;
}

} // namespace tweenfunc
} // namespace kite
