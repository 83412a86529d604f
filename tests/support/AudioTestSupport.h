#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <AL/alc.h>

namespace kite::test {

// The sound files made by tools/make_audio_fixtures.py.
std::string audioFixture(const std::string& name);

// Writes a 16- or 8-bit PCM WAV file of a sine tone (the same frequency in every channel).
void writeSineWav(const std::string& path, int rate, int channels, int bits, int64_t frames, double frequency);

// Waits (bounded) until the predicate holds, running the main thread's scheduler in between so
// that work handed to it gets done; false on time-out.
bool waitUntil(const std::function<bool()>& predicate, double seconds = 10.0);
// One main-thread update of the director's scheduler.
void runScheduler(float dt = 0.05f);

// While it lives, OpenAL opens a loopback device that renders 16-bit stereo at 44100 Hz into
// buffers the test reads, instead of the default device.
class LoopbackAudio
{
public:
    static constexpr int kRate = 44100;
    LoopbackAudio();
    ~LoopbackAudio();
    // The next frames of the mix, interleaved left and right; empty while no device is open.
    std::vector<int16_t> render(int frames);
};

// While it lives, no sound device can be opened.
class MissingAudioDevice
{
public:
    MissingAudioDevice();
    ~MissingAudioDevice();
};

// The frequency of a tone from its zero crossings; channel of a frame of `channels` samples.
// Crossings count through a band around zero, so the output's dither adds none.
double toneFrequency(const std::vector<int16_t>& samples, int channels, int channel, int rate);
// The largest magnitude among the samples.
int peakLevel(const std::vector<int16_t>& samples);
// OpenAL dithers 16-bit output: silence comes out within this level.
constexpr int kSilenceLevel = 2;
// A run of this many frames within the silence level is a gap: a tone passes zero far faster.
constexpr int kGapFrames = 16;

// Whether the channel has a gap, such as a source that ran dry leaves until it is refilled.
bool hasGap(const std::vector<int16_t>& samples, int channels, int channel);
// The frequency of a tone over its sounding runs only, so that gaps between them lower nothing;
// 0 when no run holds two rising edges.
double soundingToneFrequency(const std::vector<int16_t>& samples, int channels, int channel, int rate);

} // namespace kite::test
