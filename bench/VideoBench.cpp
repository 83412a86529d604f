#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "2d/Scene.h"
#include "AllocationCounter.h"
#include "DecodeThroughput.h"
#include "HeadlessDirector.h"
#include "runtime/Director.h"
#include "support/Ffmpeg.h"
#include "ui/VideoPlayer.h"
#include "ui/linux/LinuxVideoPlayer.h"

using kite::experimental::ui::LinuxVideoPlayer;
using kite::experimental::ui::VideoNativeView;

namespace {

// 640 x 360, 30 fps, 3 s of H.264 (tools/make_video_fixtures.py).
const std::string kClip = std::string(KITE_TEST_FIXTURES) + "/video/bench_640x360.mp4";
constexpr double kFrame = 1.0 / 30;

// A 640 x 360 video widget in a new running scene, made through the native view factory set.
kite::experimental::ui::VideoPlayer* addPlayer(kite::Director* director)
{
    kite::Scene* scene = kite::Scene::create();
    director->runWithScene(scene);
    auto* player = kite::experimental::ui::VideoPlayer::create();
    player->setContentSize(kite::Size(640, 360));
    player->setPosition(kite::Vec2(480, 320));
    scene->addChild(player);
    return player;
}

// Pictures decoded, converted and handed over per second: the clock moves one picture at a time
// and the main thread waits for each.
void BM_VideoDecode(benchmark::State& state)
{
    int64_t pictures = 0;
    for (auto _ : state) {
        double now = 0;
        bool over = false;
        int shown = 0;
        LinuxVideoPlayer player([&](int event) { over = over || event >= 2; }, [&] { return now; });
        player.setURL(1, "file:" + kClip);
        player.play();
        while (!over) {
            if (player.update()) {
                ++shown;
                now = shown / 30.0; // the next picture is due

            } else {
                std::this_thread::yield(); // not decoded yet
            }
        }
        pictures += shown;
    }
    state.counters["pictures/s"] = benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VideoDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

// Main-thread time of a frame that shows a new 640 x 360 picture: the player's update, the texture
// upload and the draw, on a headless director. The wait for the decoder is left out.
void BM_VideoMainThreadFrame(benchmark::State& state)
{
    kite::Director* director = startHeadlessDirector(state);
    if (!director)
        return;
    double now = 0;
    kite::experimental::ui::setVideoNativeViewFactory([&now](VideoNativeView::EventSink sink) {
        return std::make_unique<LinuxVideoPlayer>(std::move(sink), [&now] { return now; });
    });
    kite::experimental::ui::VideoPlayer* player = addPlayer(director);
    player->setURL("file:" + kClip);
    for (auto _ : state) {
        state.PauseTiming();
        now += kFrame;
        if (now > 2.9) {
            now = 0;
            player->seekTo(0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(4)); // the decoder gets ahead
        if (!player->isPlaying())
            player->play();
        state.ResumeTiming();
        director->mainLoop();
    }
    kite::experimental::ui::setVideoNativeViewFactory({});
}
BENCHMARK(BM_VideoMainThreadFrame)->Unit(benchmark::kMillisecond);

// The native view of the widget, counting the pictures it hands over.
class CountingView : public VideoNativeView
{
public:
    CountingView(EventSink sink, int* shown, bool* over)
        : _player([sink, over](int event) {
              *over = *over || event >= 2;
              sink(event);
          }),
          _shown(shown)
    {
    }
    void setFrame(int left, int top, int width, int height) override { _player.setFrame(left, top, width, height); }
    void setURL(int source, const std::string& url) override { _player.setURL(source, url); }
    void play() override { _player.play(); }
    void pause() override { _player.pause(); }
    void resume() override { _player.resume(); }
    void stop() override { _player.stop(); }
    void seekTo(float sec) override { _player.seekTo(sec); }
    void setVisible(bool visible) override { _player.setVisible(visible); }
    void setKeepRatioEnabled(bool enabled) override { _player.setKeepRatioEnabled(enabled); }
    void setFullScreenEnabled(bool enabled) override { _player.setFullScreenEnabled(enabled); }
    bool isFullScreenEnabled() const override { return _player.isFullScreenEnabled(); }
    const kite::experimental::ui::VideoFrame* update() override
    {
        const long long before = allocationCountOnThisThread();
        const kite::experimental::ui::VideoFrame* frame = _player.update();
        updateAllocations += allocationCountOnThisThread() - before;
        *_shown += frame != nullptr;
        return frame;
    }

    long long updateAllocations = 0; // the player's own, on the main thread

private:
    LinuxVideoPlayer _player;
    int* _shown;
};

// A 640 x 360, 30 fps, 3 s clip with an AAC tone, played in real time by a widget on a headless
// director at 60 frames a second, its sound on the device OpenAL opens (the null device unless
// ALSOFT_DRIVERS says otherwise): pictures shown per second against the clip's 30, the main
// thread's time per frame (player, upload and draw), and allocations per frame after the first
// second: of the whole program (decoding thread included), of the main thread, and of the
// player's own update.
void BM_VideoPlaybackWithSound(benchmark::State& state)
{
    setenv("ALSOFT_DRIVERS", "null", 0);
    const std::string clip = (std::filesystem::temp_directory_path() / "kite-bench-video-sound.mp4").string();
    if (!kite::test::ffmpeg("-f lavfi -i testsrc2=s=640x360:r=30:d=3 -f lavfi -i "
                            "sine=frequency=440:sample_rate=44100:duration=3 -c:v libx264 -preset veryfast "
                            "-pix_fmt yuv420p -c:a aac -b:a 128k",
                            clip)) {
        state.SkipWithError("ffmpeg cannot make the clip");
        return;
    }
    kite::Director* director = startHeadlessDirector(state);
    if (!director)
        return;
    int shown = 0;
    bool over = false;
    CountingView* view = nullptr;
    kite::experimental::ui::setVideoNativeViewFactory([&](VideoNativeView::EventSink sink) {
        auto made = std::make_unique<CountingView>(std::move(sink), &shown, &over);
        view = made.get();
        return made;
    });
    kite::experimental::ui::VideoPlayer* player = addPlayer(director);
    player->setFileName(clip);
    double mainSeconds = 0;
    double playedSeconds = 0;
    int64_t frames = 0;
    int64_t pictures = 0;
    int64_t laterFrames = 0;
    long long laterAllocations = 0;     // the whole program's
    long long laterMainAllocations = 0; // the main thread's
    long long laterPlayerAllocations = 0;
    using Steady = std::chrono::steady_clock;
    for (auto _ : state) {
        shown = 0;
        over = false;
        player->play();
        const auto start = Steady::now();
        auto next = start;
        while (!over && Steady::now() - start < std::chrono::seconds(10)) {
            const long long before = allocationCount();
            const long long mainBefore = allocationCountOnThisThread();
            const long long playerBefore = view->updateAllocations;
            const auto t0 = Steady::now();
            director->mainLoop();
            const auto t1 = Steady::now();
            mainSeconds += std::chrono::duration<double>(t1 - t0).count();
            ++frames;
            if (t0 - start > std::chrono::seconds(1)) {
                laterAllocations += allocationCount() - before;
                laterMainAllocations += allocationCountOnThisThread() - mainBefore;
                laterPlayerAllocations += view->updateAllocations - playerBefore;
                ++laterFrames;
            }
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
        playedSeconds += std::chrono::duration<double>(Steady::now() - start).count();
        pictures += shown;
    }
    state.counters["pictures_per_s"] = static_cast<double>(pictures) / playedSeconds;
    state.counters["clip_pictures_per_s"] = 30;
    state.counters["main_ms_per_frame"] = frames > 0 ? 1000.0 * mainSeconds / static_cast<double>(frames) : 0;
    const double later = laterFrames > 0 ? static_cast<double>(laterFrames) : 1;
    state.counters["allocs_per_frame_after_1s"] = static_cast<double>(laterAllocations) / later;
    state.counters["main_allocs_per_frame_after_1s"] = static_cast<double>(laterMainAllocations) / later;
    state.counters["player_allocs_per_frame_after_1s"] = static_cast<double>(laterPlayerAllocations) / later;
    player->removeFromParent();
    kite::experimental::ui::setVideoNativeViewFactory({});
    std::filesystem::remove(clip);
}
BENCHMARK(BM_VideoPlaybackWithSound)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// AAC decoding: bytes of 16-bit PCM out per second, opening included; 8 s of a stereo tone that
// Debian's ffmpeg encodes once per run.
void BM_AacDecode(benchmark::State& state)
{
    const std::string path = (std::filesystem::temp_directory_path() / "kite-bench-tone.m4a").string();
    if (!kite::test::ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=44100:duration=8 -ac 2 -c:a aac -b:a 128k",
                            path)) {
        state.SkipWithError("ffmpeg cannot make the AAC file");
        return;
    }
    decodeWholeFile(state, path);
    std::filesystem::remove(path);
}
BENCHMARK(BM_AacDecode)->Unit(benchmark::kMillisecond);

} // namespace
