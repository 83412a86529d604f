/*
 * Measures how fast each audio format decodes and how close streamed playback comes to running
 * dry. Test tones are written to a temporary folder on first request, and later benchmarks reuse
 * the same files. The two playback benchmarks play a tone for a fixed time, poll the player's last
 * headroom figure into a Headroom, and turn the collected values into counters at the end. Their
 * results are those counters; the measured time is just the listening time.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sndfile.h>

#include "DecodeThroughput.h"
#include "audio/AudioEngine.h"
#include "audio/linux/AudioEngineImpl.h"
#include "audio/linux/AudioPlayer.h"
#include "audio/linux/LongAudioPlayer.h"
#include "base/Scheduler.h"
#include "runtime/Director.h"

namespace {

// OpenAL reads its settings once; benchmarks mix into the null device in real time.
const bool s_nullDriver = (setenv("ALSOFT_DRIVERS", "null", 0), true);

constexpr int kRate = 44100;
constexpr int kSeconds = 8;

// Eight seconds of a stereo tone (1.4 MB of PCM: the audio engine streams it) in each format,
// encoded once per run by libsndfile.
std::string soundFile(const char* name, int format)
{
    // Runs once, on the first call. mkdtemp overwrites the X's in place, so the pattern must be a
    // writable string; if it fails, the files go straight into /tmp.
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kite-bench-audio-XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        return std::string(made ? made : "/tmp") + "/";
    }();
    const std::string path = folder + name;
    if (std::filesystem::exists(path))
        return path;
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return "";
    // Left and right samples alternate, so the buffer holds 2 * 44100 * 8 = 705,600 shorts.
    // sf_writef_short below counts frames, one sample per channel, and so gets half that number.
    std::vector<short> frames(2 * kRate * kSeconds);
    for (size_t i = 0; i < frames.size() / 2; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // A peak of 18000 stays well inside the 16-bit limit of 32767, so the cast cannot
        // overflow.
        frames[2 * i] = static_cast<short>(18000 * std::sin(2 * M_PI * 440 * t));
        frames[2 * i + 1] = static_cast<short>(18000 * std::sin(2 * M_PI * 660 * t));
    }
    sf_writef_short(file, frames.data(), kRate * kSeconds);
    sf_close(file);
    return path;
}

// Decode throughput: bytes of 16-bit PCM produced per second, opening included.
void BM_AudioDecode(benchmark::State& state, const char* name, int format)
{
    (void)s_nullDriver;
    const std::string path = soundFile(name, format);
    if (path.empty()) {
        state.SkipWithError("libsndfile cannot write this format");
        return;
    }
    decodeWholeFile(state, path);
}
BENCHMARK_CAPTURE(BM_AudioDecode, wav, "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AudioDecode, flac, "tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AudioDecode, ogg, "tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS)->Unit(benchmark::kMillisecond);
// A libsndfile built without MP3 support fails in sf_open; soundFile() then returns an empty path
// and this case is skipped with an error.
BENCHMARK_CAPTURE(BM_AudioDecode, mp3, "tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III)
    ->Unit(benchmark::kMillisecond);

// What a streaming thread finds still queued on its source each time it wakes, over a few
// seconds of real-time playback: the margin before the source would run dry.
struct Headroom
{
    std::vector<double> samples;
    // Polling is faster than the wakes, so a reading equal to the last one kept is taken as the
    // same wake: 180, 180, 175, 180 is stored as 180, 175, 180. Negative readings are dropped.
    void sample(double value)
    {
        if (value >= 0.0 && (samples.empty() || samples.back() != value))
            samples.push_back(value);
    }
    // Call this after the last sample(): sorting destroys the time order that sample() compares
    // against.
    void report(benchmark::State& state)
    {
        if (samples.empty()) {
            state.SkipWithError("the refill thread never woke");
            return;
        }
        std::sort(samples.begin(), samples.end());
        double sum = 0;
        for (double s : samples)
            sum += s;
        state.counters["headroom_min_ms"] = samples.front();
        // With 60 samples this is index 3, the fourth smallest; with fewer than 20 it is index 0,
        // the same as the minimum.
        state.counters["headroom_p5_ms"] = samples[samples.size() / 20];
        state.counters["headroom_mean_ms"] = sum / static_cast<double>(samples.size());
        state.counters["wakes"] = static_cast<double>(samples.size());
    }
};

// Shorter than the eight-second tone, so a single pass does not reach the end of the file.
constexpr auto kListen = std::chrono::seconds(3);

void BM_MusicRefillHeadroom(benchmark::State& state)
{
    const std::string path = soundFile("tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    kite::Director::getInstance();
    std::string error;
    auto player = KiteAudio::LongAudioPlayer::createWithContentsOfFile(path, &error);
    if (!player) {
        state.SkipWithError(error.c_str());
        return;
    }
    Headroom headroom;
    for (auto _ : state) {
        player->play();
        const auto until = std::chrono::steady_clock::now() + kListen;
        while (std::chrono::steady_clock::now() < until) {
            headroom.sample(player->lastWakeHeadroomMs());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        player->stop();
    }
    headroom.report(state);
}
// One iteration already lasts the whole listening time, so the count is fixed rather than left to
// the library.
BENCHMARK(BM_MusicRefillHeadroom)->Iterations(1)->Unit(benchmark::kSecond);

void BM_AudioEngineRefillHeadroom(benchmark::State& state)
{
    using kite::experimental::AudioEngine;
    const std::string path = soundFile("tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    kite::Scheduler* scheduler = kite::Director::getInstance()->getScheduler();
    Headroom headroom;
    for (auto _ : state) {
        const int id = AudioEngine::play2d(path, true);
        if (id == AudioEngine::INVALID_AUDIO_ID) {
            state.SkipWithError("no sound device");
            return;
        }
        const auto until = std::chrono::steady_clock::now() + kListen;
        while (std::chrono::steady_clock::now() < until) {
            // No main loop runs here, so the benchmark steps the scheduler itself, by the same 2
            // ms it sleeps.
            scheduler->update(0.002f);
            // Both pointers are looked up again on each pass and may be null; that pass then adds
            // no sample.
            if (auto* impl = kite::experimental::detail::audioEngineImpl()) {
                if (auto* player = impl->playerFor(id))
                    headroom.sample(player->lastWakeHeadroomMs());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        AudioEngine::stop(id);
    }
    AudioEngine::end();
    headroom.report(state);
}
BENCHMARK(BM_AudioEngineRefillHeadroom)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
