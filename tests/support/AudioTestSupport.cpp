/*
 * Lets audio tests run without a sound card and measure what was played. It writes sine WAV files,
 * swaps the OpenAL device for a loopback or a missing one during the lifetime of a guard object,
 * and finds peaks, gaps and tone frequencies in interleaved 16-bit samples. Both frequency
 * functions count rising edges against a threshold taken from the channel's peak. Waiting runs the
 * scheduler between checks, so scheduled work can make the awaited condition true.
 */
#include "support/AudioTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#define AL_ALEXT_PROTOTYPES
#include <AL/alext.h>

#include "audio/linux/OpenALContext.h"
#include "base/Scheduler.h"
#include "runtime/Director.h"

namespace kite::test {

namespace {

// OpenAL reads its settings once; the tests never reach a real sound card.
const bool s_nullDriver = (setenv("ALSOFT_DRIVERS", "null", 0), true);

// Writes the low byte first, as WAV requires, whatever the host's byte order; bits above the low
// 16 are dropped.
void put16(std::ofstream& out, uint32_t value)
{
    const char bytes[2] = {static_cast<char>(value & 0xff), static_cast<char>((value >> 8) & 0xff)};
    out.write(bytes, 2);
}

void put32(std::ofstream& out, uint32_t value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

} // namespace

std::string audioFixture(const std::string& name)
{
    return std::string(KITE_TEST_FIXTURES) + "/audio/" + name;
}

// Every channel gets the same sine. Any depth other than 16 takes the 8-bit branch, so bits must
// be 8 or 16, and the data size must fit in 32 bits.
void writeSineWav(const std::string& path, int rate, int channels, int bits, int64_t frames, double frequency)
{
    (void)s_nullDriver;
    const uint32_t block = static_cast<uint32_t>(channels * bits / 8);
    const uint32_t dataSize = static_cast<uint32_t>(frames) * block;
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    // 36 covers "WAVE" (4), the format chunk (24) and the data chunk's header (8). Three mono
    // 8-bit frames give 36 + 3 + 1 = 40, the last 1 being the pad byte.
    put32(out, 36 + dataSize + (dataSize & 1));
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);
    put16(out, static_cast<uint32_t>(channels));
    put32(out, static_cast<uint32_t>(rate));
    put32(out, static_cast<uint32_t>(rate) * block);
    put16(out, block);
    put16(out, static_cast<uint32_t>(bits));
    out.write("data", 4);
    put32(out, dataSize);
    for (int64_t i = 0; i < frames; ++i) {
        const double value = 0.6 * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate);
        for (int c = 0; c < channels; ++c) {
            if (bits == 16) {
                // Going through int16_t keeps the two's complement pattern of negative samples: -1
                // is written as ff ff.
                put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(value * 32767))));
            } else {
                // 8-bit WAV samples are unsigned around 128, so an amplitude of 0.6 spans 52 to
                // 204.
                const char byte = static_cast<char>(std::lround(128 + value * 127));
                out.write(&byte, 1);
            }
        }
    }
    // RIFF chunks are padded to an even length; the pad byte is not counted in the data chunk's
    // own size.
    if (dataSize & 1)
        out.put('\0');
}

void runScheduler(float dt)
{
    Director::getInstance()->getScheduler()->update(dt);
}

bool waitUntil(const std::function<bool()>& predicate, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The predicate is tested before the clock, so a condition that already holds succeeds without
    // running the scheduler, and one met by the last scheduler run still counts after the
    // deadline.
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        runScheduler();
    }
    return true;
}

LoopbackAudio::LoopbackAudio()
{
    KiteAudio::OpenALContext::DeviceFactory factory;
    factory.open = []() { return alcLoopbackOpenDeviceSOFT(nullptr); };
    // Key and value pairs asking for stereo 16-bit output; render() sizes its buffer for this
    // layout, so the two must change together.
    factory.contextAttributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                 ALC_SHORT_SOFT,           ALC_FREQUENCY,   kRate};
    KiteAudio::OpenALContext::setDeviceFactory(factory);
}

LoopbackAudio::~LoopbackAudio()
{
    // Puts back an empty factory, not the previous one, so these guard objects must not overlap.
    KiteAudio::OpenALContext::setDeviceFactory({});
}

// A loopback device mixes when asked, so each call advances playback by the given number of
// frames. Returns two samples per frame, or nothing without a device.
std::vector<int16_t> LoopbackAudio::render(int frames)
{
    ALCdevice* device = KiteAudio::OpenALContext::device();
    if (!device)
        return {};
    std::vector<int16_t> samples(static_cast<size_t>(frames) * 2);
    alcRenderSamplesSOFT(device, samples.data(), frames);
    return samples;
}

MissingAudioDevice::MissingAudioDevice()
{
    KiteAudio::OpenALContext::DeviceFactory factory;
    factory.open = []() -> ALCdevice* { return nullptr; };
    KiteAudio::OpenALContext::setDeviceFactory(factory);
}

MissingAudioDevice::~MissingAudioDevice()
{
    KiteAudio::OpenALContext::setDeviceFactory({});
}

namespace {

// Widening to int lets a sample of -32768 yield 32768, which int16_t cannot hold.
int channelPeak(const std::vector<int16_t>& samples, int channels, int channel)
{
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    int peak = 0;
    for (size_t i = 0; i < frames; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(samples[i * channels + channel])));
    return peak;
}

struct Edges
{
    int count = 0;
    size_t first = 0, last = 0;
};

// Rising edges through a band around zero within frames [from, to), so that dither and quiet
// edges count nothing.
Edges risingEdges(const std::vector<int16_t>& samples, int channels, int channel, int band, size_t from, size_t to)
{
    Edges edges;
    // Until a sample leaves the band the level is unknown, so a stretch that begins high does not
    // count as an edge. With a band of 8, the samples 20, -20, 5, 20 hold one edge, at the last.
    bool high = false, known = false;
    for (size_t i = from; i < to; ++i) {
        const int value = samples[i * channels + channel];
        if (value > band) {
            if (known && !high) {
                if (edges.count == 0)
                    edges.first = i;
                edges.last = i;
                ++edges.count;
            }
            high = true;
            known = true;
        } else if (value < -band) {
            high = false;
            known = true;
        }
    }
    return edges;
}

// Calls run(from, to) for each stretch of frames between gaps.
template <class Run> void forEachSoundingRun(const std::vector<int16_t>& samples, int channels, int channel, Run run)
{
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    size_t start = 0, quiet = 0;
    for (size_t i = 0; i < frames; ++i) {
        if (std::abs(static_cast<int>(samples[i * channels + channel])) > kSilenceLevel) {
            // The run ended where the quiet began. With loud frames 0 to 99 and quiet ones up to
            // 299, a gap length of at most 200 gives run(0, 100) at frame 300. Leading silence
            // yields an empty stretch, which is skipped.
            if (quiet >= static_cast<size_t>(kGapFrames)) {
                if (i - quiet > start)
                    run(start, i - quiet);
                start = i;
            }
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    // Closes the last run without its trailing quiet; a fully silent channel produces no call.
    if (frames - quiet > start)
        run(start, frames - quiet);
}

} // namespace

double toneFrequency(const std::vector<int16_t>& samples, int channels, int channel, int rate)
{
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    // A quarter of the peak, but at least 8: a peak of 400 gives 100, a peak of 20 gives 8.
    const int band = std::max(channelPeak(samples, channels, channel) / 4, 8);
    const Edges edges = risingEdges(samples, channels, channel, band, 0, frames);
    if (edges.count < 2)
        return 0.0;
    // n edges enclose n - 1 periods: 101 edges spanning 10000 frames at 44100 give 441 Hz.
    return (edges.count - 1) * static_cast<double>(rate) / static_cast<double>(edges.last - edges.first);
}

bool hasGap(const std::vector<int16_t>& samples, int channels, int channel)
{
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    size_t quiet = 0;
    for (size_t i = 0; i < frames; ++i) {
        // Quiet at the start or end of the samples counts as a gap too.
        quiet = std::abs(static_cast<int>(samples[i * channels + channel])) > kSilenceLevel ? 0 : quiet + 1;
        if (quiet >= static_cast<size_t>(kGapFrames))
            return true;
    }
    return false;
}

double soundingToneFrequency(const std::vector<int16_t>& samples, int channels, int channel, int rate)
{
    // One threshold serves the whole channel, so a run that stays below a quarter of the peak adds
    // no periods.
    const int band = std::max(channelPeak(samples, channels, channel) / 4, 8);
    // Periods and their span summed over the runs: a run's edge is never paired with another's.
    int periods = 0;
    size_t span = 0;
    forEachSoundingRun(samples, channels, channel, [&](size_t from, size_t to) {
        const Edges edges = risingEdges(samples, channels, channel, band, from, to);
        if (edges.count >= 2) {
            periods += edges.count - 1;
            span += edges.last - edges.first;
        }
    });
    // Runs of 10 periods in 1000 frames and 20 in 2000 give 30 * 44100 / 3000 = 441 Hz, so longer
    // runs weigh more.
    return span > 0 ? periods * static_cast<double>(rate) / static_cast<double>(span) : 0.0;
}

int peakLevel(const std::vector<int16_t>& samples)
{
    int peak = 0;
    for (int16_t s : samples)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

} // namespace kite::test
