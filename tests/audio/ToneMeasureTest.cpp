#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "support/AudioTestSupport.h"

namespace {

constexpr int kRate = 44100;

// Interleaved stereo: a tone in the left channel where `sounding` says, dithered silence elsewhere.
std::vector<int16_t> toneWithGaps(double frequency, const std::vector<std::pair<double, double>>& sounding,
                                  double seconds)
{
    const size_t frames = static_cast<size_t>(seconds * kRate);
    std::vector<int16_t> samples(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        int16_t value = static_cast<int16_t>(static_cast<int>(i % 3) - 1); // within the silence level
        for (const auto& [from, to] : sounding) {
            if (t >= from && t < to)
                value = static_cast<int16_t>(std::lround(6000 * std::sin(2 * M_PI * frequency * t)));
        }
        samples[i * 2] = value;
    }
    return samples;
}

// The measure that leaves gaps out still tells a wrong tone from the right one, gaps or not.
TEST(ToneMeasureTest, SoundingToneLeavesGapsOutAndStillTellsTheTone)
{
    const struct
    {
        double frequency;
        std::vector<std::pair<double, double>> sounding;
        bool gap;
    } cases[] = {
        {440, {{0.0, 0.6}}, false},
        {440, {{0.05, 0.6}}, true},                          // silence before the sound starts
        {440, {{0.0, 0.1}, {0.17, 0.6}}, true},              // a source that ran dry for 70 ms
        {440, {{0.0, 0.1}, {0.12, 0.3}, {0.45, 0.5}}, true}, // three runs, the last short
        {400, {{0.0, 0.1}, {0.17, 0.6}}, true},              // a wrong tone, with or without a gap
        {480, {{0.0, 0.6}}, false},
        {480, {{0.0, 0.2}, {0.2004, 0.6}}, true}, // a gap of 18 frames
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.frequency)) + " Hz in " + std::to_string(c.sounding.size()) +
                     " runs");
        const std::vector<int16_t> samples = toneWithGaps(c.frequency, c.sounding, 0.6);
        EXPECT_EQ(kite::test::hasGap(samples, 2, 0), c.gap);
        EXPECT_NEAR(kite::test::soundingToneFrequency(samples, 2, 0, kRate), c.frequency, c.frequency * 0.005);
        if (!c.gap) {
            EXPECT_NEAR(kite::test::toneFrequency(samples, 2, 0, kRate), c.frequency, c.frequency * 0.005);
        }
    }
    // The whole-span measure counts a gap as sound: this is what the sounding measure is for.
    EXPECT_LT(kite::test::toneFrequency(toneWithGaps(440, {{0.0, 0.1}, {0.17, 0.6}}, 0.6), 2, 0, kRate), 400);
    EXPECT_EQ(kite::test::soundingToneFrequency(toneWithGaps(440, {}, 0.6), 2, 0, kRate), 0.0) << "silence";
}

} // namespace
