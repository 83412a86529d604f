#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "2d/TweenFunction.h"

using namespace kite;
using namespace kite::tweenfunc;

namespace {

// These times have exact binary forms, so a difference in a table comes from the curve's own
// arithmetic and not from a rounded input.
const float kTimes[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};

// One row of a table: the curve takes only the time, so functions with more arguments are wrapped
// in lambdas that fix the rest. The expected values pair with kTimes by index.
struct CurveCase
{
    const char* name;
    std::function<float(float)> curve;
    float expected[5]; // at 0, 0.25, 0.5, 0.75 and 1, worked out from the curve's formula
};

// Uses EXPECT, so one wrong value does not hide the others, and the message names the curve and
// the time. The tolerance of 2e-6 is about 17 float steps near 1, enough for rounding but far
// below the difference between two curves here.
void checkTable(const std::vector<CurveCase>& cases)
{
    for (const CurveCase& c : cases)
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(c.curve(kTimes[i]), c.expected[i], 2e-6f) << c.name << " at " << kTimes[i];
}

} // namespace

TEST(TweenFunctionTest, OneArgumentCurvesAtQuarterSteps)
{
    // Two rows show what to keep when a formula changes. expoEaseIn is 2^(10(t-1)) - 0.001, so 0.5
    // gives 0.03125 - 0.001 = 0.03025 and the end is 0.999, not 1. backEaseIn is t*t*(2.70158t -
    // 1.70158), so 0.5 gives 0.25 * -0.35079 = -0.0876975: it dips below zero before it rises.
    checkTable({
        {"sineEaseIn", sineEaseIn, {0.f, 0.0761204675f, 0.292893219f, 0.617316568f, 1.f}},
        {"sineEaseOut", sineEaseOut, {0.f, 0.382683432f, 0.707106781f, 0.923879533f, 1.f}},
        {"sineEaseInOut", sineEaseInOut, {0.f, 0.146446609f, 0.5f, 0.853553391f, 1.f}},
        {"quadraticIn", quadraticIn, {0.f, 0.0625f, 0.25f, 0.5625f, 1.f}},
        {"quadraticOut", quadraticOut, {0.f, 0.4375f, 0.75f, 0.9375f, 1.f}},
        {"quadraticInOut", quadraticInOut, {0.f, 0.125f, 0.5f, 0.875f, 1.f}},
        {"cubicEaseIn", cubicEaseIn, {0.f, 0.015625f, 0.125f, 0.421875f, 1.f}},
        {"cubicEaseOut", cubicEaseOut, {0.f, 0.578125f, 0.875f, 0.984375f, 1.f}},
        {"cubicEaseInOut", cubicEaseInOut, {0.f, 0.0625f, 0.5f, 0.9375f, 1.f}},
        {"quartEaseIn", quartEaseIn, {0.f, 0.00390625f, 0.0625f, 0.31640625f, 1.f}},
        {"quartEaseOut", quartEaseOut, {0.f, 0.68359375f, 0.9375f, 0.99609375f, 1.f}},
        {"quartEaseInOut", quartEaseInOut, {0.f, 0.03125f, 0.5f, 0.96875f, 1.f}},
        {"quintEaseIn", quintEaseIn, {0.f, 0.0009765625f, 0.03125f, 0.237304688f, 1.f}},
        {"quintEaseOut", quintEaseOut, {0.f, 0.762695312f, 0.96875f, 0.999023438f, 1.f}},
        {"quintEaseInOut", quintEaseInOut, {0.f, 0.015625f, 0.5f, 0.984375f, 1.f}},
        {"expoEaseIn", expoEaseIn, {0.f, 0.00452427173f, 0.03025f, 0.175776695f, 0.999f}},
        {"expoEaseOut", expoEaseOut, {0.f, 0.823223305f, 0.96875f, 0.994475728f, 1.f}},
        {"expoEaseInOut", expoEaseInOut, {0.00048828125f, 0.015625f, 0.5f, 0.984375f, 0.999511719f}},
        {"circEaseIn", circEaseIn, {0.f, 0.0317541634f, 0.133974596f, 0.338562172f, 1.f}},
        {"circEaseOut", circEaseOut, {0.f, 0.661437828f, 0.866025404f, 0.968245837f, 1.f}},
        {"circEaseInOut", circEaseInOut, {0.f, 0.0669872981f, 0.5f, 0.933012702f, 1.f}},
        {"backEaseIn", backEaseIn, {0.f, -0.0641365625f, -0.0876975f, 0.182590312f, 1.f}},
        {"backEaseOut", backEaseOut, {0.f, 0.817409688f, 1.0876975f, 1.06413656f, 1.f}},
        {"backEaseInOut", backEaseInOut, {0.f, -0.0996818375f, 0.5f, 1.09968184f, 1.f}},
        {"bounceTime", bounceTime, {0.f, 0.47265625f, 0.765625f, 0.97265625f, 1.f}},
        {"bounceEaseOut", bounceEaseOut, {0.f, 0.47265625f, 0.765625f, 0.97265625f, 1.f}},
        {"bounceEaseIn", bounceEaseIn, {0.f, 0.02734375f, 0.234375f, 0.52734375f, 1.f}},
        {"bounceEaseInOut", bounceEaseInOut, {0.f, 0.1171875f, 0.5f, 0.8828125f, 1.f}},
    });
}

TEST(TweenFunctionTest, ParameterisedCurvesAtQuarterSteps)
{
    // easeOut with rate r is t^(1/r), not the mirror image of easeIn: rate 2 at 0.25 gives 0.5,
    // where quadraticOut gives 0.4375. The Bezier row at 0.5 is (0 + 3*0.2 + 3*0.9 + 1) / 8 =
    // 0.5375.
    checkTable({
        {"elasticEaseIn 0.3",
         [](float t) { return elasticEaseIn(t, 0.3f); },
         {0.f, -0.00552427173f, -0.015625f, 0.0883883476f, 1.f}},
        {"elasticEaseOut 0.3",
         [](float t) { return elasticEaseOut(t, 0.3f); },
         {0.f, 0.911611652f, 1.015625f, 1.00552427f, 1.f}},
        {"elasticEaseInOut 0.3",
         [](float t) { return elasticEaseInOut(t, 0.3f); },
         {0.f, -0.0078125f, 0.5f, 1.0078125f, 1.f}},
        {"easeIn 2", [](float t) { return easeIn(t, 2.f); }, {0.f, 0.0625f, 0.25f, 0.5625f, 1.f}},
        {"easeOut 2", [](float t) { return easeOut(t, 2.f); }, {0.f, 0.5f, 0.707106781f, 0.866025404f, 1.f}},
        {"easeInOut 2", [](float t) { return easeInOut(t, 2.f); }, {0.f, 0.125f, 0.5f, 0.875f, 1.f}},
        {"easeIn 3", [](float t) { return easeIn(t, 3.f); }, {0.f, 0.015625f, 0.125f, 0.421875f, 1.f}},
        {"easeOut 3", [](float t) { return easeOut(t, 3.f); }, {0.f, 0.629960525f, 0.793700526f, 0.908560296f, 1.f}},
        {"easeInOut 3", [](float t) { return easeInOut(t, 3.f); }, {0.f, 0.0625f, 0.5f, 0.9375f, 1.f}},
        {"bezierat 0 0.2 0.9 1",
         [](float t) { return bezieratFunction(0.f, 0.2f, 0.9f, 1.f, t); },
         {0.f, 0.2265625f, 0.5375f, 0.8296875f, 1.f}},
        {"customEase",
         [](float t) {
             // Four points stored as x, y pairs. The y values 0.1, 0.3, 0.7 and 1.2 sit at the odd
             // indexes, so at 0.5 the result is (0.1 + 0.9 + 2.1 + 1.2) / 8 = 0.5375, and the
             // curve runs from 0.1 to 1.2 rather than from 0 to 1.
             float params[8] = {0.f, 0.1f, 0.3f, 0.3f, 0.6f, 0.7f, 1.f, 1.2f};
             return customEase(t, params);
         },
         {0.1f, 0.2859375f, 0.5375f, 0.8453125f, 1.2f}},
    });
}

TEST(TweenFunctionTest, EndValuesThatAreExact)
{
    EXPECT_EQ(expoEaseIn(0.f), 0.f);
    // 1 - 0.001 need not round to the same float as 0.999, so this end allows a few float steps
    // while its neighbours are compared exactly.
    EXPECT_FLOAT_EQ(expoEaseIn(1.f), 0.999f);
    EXPECT_EQ(expoEaseOut(1.f), 1.f);
    // The in-out form starts at 2^-11 and ends at 1 - 2^-11 instead of 0 and 1; both are exact in
    // a float.
    EXPECT_EQ(expoEaseInOut(0.f), 0.00048828125f);
    EXPECT_EQ(expoEaseInOut(1.f), 0.99951171875f);
    // Both ends must be exact whatever the period, zero and negative ones included, so that a
    // finished tween lands on its target without a leftover.
    for (float period : {0.3f, 0.45f, 1.f, 0.f, -0.2f}) {
        EXPECT_EQ(elasticEaseIn(0.f, period), 0.f) << period;
        EXPECT_EQ(elasticEaseIn(1.f, period), 1.f) << period;
        EXPECT_EQ(elasticEaseOut(0.f, period), 0.f) << period;
        EXPECT_EQ(elasticEaseOut(1.f, period), 1.f) << period;
        EXPECT_EQ(elasticEaseInOut(0.f, period), 0.f) << period;
        EXPECT_EQ(elasticEaseInOut(1.f, period), 1.f) << period;
    }
    EXPECT_EQ(backEaseInOut(0.5f), 0.5f);
    // Worked out: 0.04 * (2.70158 * 0.2 - 1.70158) = 0.04 * -1.161264 = -0.04645056.
    EXPECT_NEAR(backEaseIn(0.2f), -0.04645056f, 1e-6f);
    // 6/11 is the lowest point of the second arc, where the squared term vanishes and only the
    // offset 0.75 is left.
    EXPECT_EQ(bounceTime(6.f / 11.f), 0.75f);
    // Just below 4/11 the first branch still holds.
    const float belowFirst = std::nextafter(4.f / 11.f, 0.f);
    // 7.5625 * (4/11)^2 is 1, so the value here lies just under the first peak.
    EXPECT_FLOAT_EQ(bounceTime(belowFirst), 7.5625f * belowFirst * belowFirst);
}

TEST(TweenFunctionTest, ElasticPeriodOfZero)
{
    for (float t : {0.1f, 0.4f, 0.6f, 0.9f}) {
        // In-out swaps 0 for 0.45; in and out, which would divide by it, use the default 0.3.
        EXPECT_EQ(elasticEaseInOut(t, 0.f), elasticEaseInOut(t, 0.45f)) << t;
        EXPECT_EQ(elasticEaseIn(t, 0.f), elasticEaseIn(t, 0.3f)) << t;
        EXPECT_EQ(elasticEaseOut(t, 0.f), elasticEaseOut(t, 0.3f)) << t;
        float zero = 0.f;
        // A pointer to zero differs from a null pointer: the period is read and then replaced by
        // 0.3, as in the direct call.
        EXPECT_EQ(tweenTo(t, Elastic_EaseIn, &zero), elasticEaseIn(t, 0.3f)) << t;
    }
}

TEST(TweenFunctionTest, TweenToPicksTheCurveByNumber)
{
    // The index is the curve's number, so the order must follow TweenType; an entry inserted in
    // the middle shifts those after it. The elastic entries at 22 to 24 fix the period at 0.3,
    // which is what tweenTo uses when it gets no parameters.
    const std::function<float(float)> byNumber[31] = {
        [](float t) { return t; },
        sineEaseIn,
        sineEaseOut,
        sineEaseInOut,
        quadraticIn,
        quadraticOut,
        quadraticInOut,
        cubicEaseIn,
        cubicEaseOut,
        cubicEaseInOut,
        quartEaseIn,
        quartEaseOut,
        quartEaseInOut,
        quintEaseIn,
        quintEaseOut,
        quintEaseInOut,
        expoEaseIn,
        expoEaseOut,
        expoEaseInOut,
        circEaseIn,
        circEaseOut,
        circEaseInOut,
        [](float t) { return elasticEaseIn(t, 0.3f); },
        [](float t) { return elasticEaseOut(t, 0.3f); },
        [](float t) { return elasticEaseInOut(t, 0.3f); },
        backEaseIn,
        backEaseOut,
        backEaseInOut,
        bounceEaseIn,
        bounceEaseOut,
        bounceEaseInOut,
    };
    for (int type = 0; type <= 30; ++type)
        for (float t : {0.f, 0.3f, 0.5f, 0.8f, 1.f})
            EXPECT_EQ(tweenTo(t, static_cast<TweenType>(type), nullptr), byNumber[type](t)) << type << " at " << t;

    // Unknown numbers fall back to sine in-out.
    for (int type : {31, 10000, -2})
        EXPECT_EQ(tweenTo(0.3f, static_cast<TweenType>(type), nullptr), sineEaseInOut(0.3f)) << type;

    // The elastic period comes from the first parameter.
    float period = 0.6f;
    // A period other than the default makes an ignored parameter visible: 0.6 gives 1 + 1/8 =
    // 1.125 here, while 0.3 would give 0.875.
    EXPECT_EQ(tweenTo(0.3f, Elastic_EaseOut, &period), elasticEaseOut(0.3f, 0.6f));

    // The custom curve: the time itself without parameters; only the y values count.
    EXPECT_EQ(tweenTo(0.37f, CUSTOM_EASING, nullptr), 0.37f);
    float params[8] = {0.f, 0.f, 0.2f, 0.1f, 0.8f, 0.9f, 1.f, 1.f};
    // Same odd entries as params, with the x values at the even indexes replaced by wild ones.
    float movedX[8] = {5.f, 0.f, -3.f, 0.1f, 42.f, 0.9f, 7.f, 1.f};
    for (float t : {0.f, 0.2f, 0.5f, 0.9f, 1.f}) {
        EXPECT_EQ(tweenTo(t, CUSTOM_EASING, params), customEase(t, params));
        EXPECT_EQ(customEase(t, params), customEase(t, movedX)) << t;
    }
}

// Eases such as back and elastic hand other curves times slightly outside [0, 1].
TEST(TweenFunctionTest, EveryCurveIsFiniteAtAndJustPastItsEnds)
{
    // Fractional rates such as 2.5 and 0.4 matter here: pow of a negative base with such an
    // exponent is NaN. The circular curves have a similar limit, since the root of 1 - t*t has no
    // real value past 1.
    const std::vector<std::pair<const char*, std::function<float(float)>>> curves = {
        {"sineEaseIn", sineEaseIn},
        {"sineEaseOut", sineEaseOut},
        {"sineEaseInOut", sineEaseInOut},
        {"quadraticIn", quadraticIn},
        {"quadraticOut", quadraticOut},
        {"quadraticInOut", quadraticInOut},
        {"cubicEaseIn", cubicEaseIn},
        {"cubicEaseOut", cubicEaseOut},
        {"cubicEaseInOut", cubicEaseInOut},
        {"quartEaseIn", quartEaseIn},
        {"quartEaseOut", quartEaseOut},
        {"quartEaseInOut", quartEaseInOut},
        {"quintEaseIn", quintEaseIn},
        {"quintEaseOut", quintEaseOut},
        {"quintEaseInOut", quintEaseInOut},
        {"expoEaseIn", expoEaseIn},
        {"expoEaseOut", expoEaseOut},
        {"expoEaseInOut", expoEaseInOut},
        {"circEaseIn", circEaseIn},
        {"circEaseOut", circEaseOut},
        {"circEaseInOut", circEaseInOut},
        {"elasticEaseIn", [](float t) { return elasticEaseIn(t, 0.3f); }},
        {"elasticEaseOut", [](float t) { return elasticEaseOut(t, 0.3f); }},
        {"elasticEaseInOut", [](float t) { return elasticEaseInOut(t, 0.3f); }},
        {"elasticEaseIn period 0", [](float t) { return elasticEaseIn(t, 0.f); }},
        {"elasticEaseOut period 0", [](float t) { return elasticEaseOut(t, 0.f); }},
        {"backEaseIn", backEaseIn},
        {"backEaseOut", backEaseOut},
        {"backEaseInOut", backEaseInOut},
        {"bounceEaseIn", bounceEaseIn},
        {"bounceEaseOut", bounceEaseOut},
        {"bounceEaseInOut", bounceEaseInOut},
        {"easeIn 2.5", [](float t) { return easeIn(t, 2.5f); }},
        {"easeOut 2.5", [](float t) { return easeOut(t, 2.5f); }},
        {"easeInOut 2.5", [](float t) { return easeInOut(t, 2.5f); }},
        {"easeInOut 0.4", [](float t) { return easeInOut(t, 0.4f); }},
        {"bezierat", [](float t) { return bezieratFunction(0.f, 0.3f, 0.8f, 1.f, t); }},
    };
    for (const auto& [name, curve] : curves) {
        for (float t : {-0.05f, -1e-6f, 0.f, 1.f, 1.f + 1e-6f, 1.05f}) {
            const float value = curve(t);
            EXPECT_TRUE(std::isfinite(value)) << name << " at " << t << " gives " << value;
        }
        // Just outside, the value stays near the end value it continues from.
        EXPECT_NEAR(curve(-1e-6f), curve(0.f), 1e-2f) << name;
        // The tolerance is wide because some curves are very steep at an end: circEaseIn is
        // already about 0.0014 below 1 at a distance of 1e-6.
        EXPECT_NEAR(curve(1.f + 1e-6f), curve(1.f), 1e-2f) << name;
    }
    // Away from the ends the formulas apply unchanged, however far out.
    EXPECT_EQ(quadraticIn(-2.f), 4.f);
    // Past 1 the last arc simply goes on: (6/11)^2 * 7.5625 + 0.984375 = 3.234375. The expected
    // value repeats the float operations, which is what allows an exact comparison.
    EXPECT_EQ(bounceTime(1.5f), 7.5625f * (1.5f - 2.625f / 2.75f) * (1.5f - 2.625f / 2.75f) + 0.984375f);
}
