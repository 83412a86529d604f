#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "2d/Scene.h"
#include "DecodeThroughput.h"
#include "HeadlessDirector.h"
#include "runtime/Director.h"
#include "ui/VideoPlayer.h"
#include "ui/linux/LinuxVideoPlayer.h"

using kite::experimental::ui::LinuxVideoPlayer;
using kite::experimental::ui::VideoNativeView;

namespace {

// 640 x 360, 30 fps, 3 s of H.264 (tools/make_video_fixtures.py).
const std::string kClip = std::string(KITE_TEST_FIXTURES) + "/video/bench_640x360.mp4";
constexpr double kFrame = 1.0 / 30;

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
    kite::Scene* scene = kite::Scene::create();
    director->runWithScene(scene);
    auto* player = kite::experimental::ui::VideoPlayer::create();
    player->setContentSize(kite::Size(640, 360));
    player->setPosition(kite::Vec2(480, 320));
    scene->addChild(player);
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

// AAC decoding: bytes of 16-bit PCM out per second, opening included; 8 s of a stereo tone that
// Debian's ffmpeg encodes once per run.
void BM_AacDecode(benchmark::State& state)
{
    const std::string path = (std::filesystem::temp_directory_path() / "kite-bench-tone.m4a").string();
    const std::string command = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i "
                                "sine=frequency=440:sample_rate=44100:duration=8 -ac 2 -c:a aac -b:a 128k " +
                                path;
    if (std::system(command.c_str()) != 0) {
        state.SkipWithError("ffmpeg cannot make the AAC file");
        return;
    }
    decodeWholeFile(state, path);
    std::filesystem::remove(path);
}
BENCHMARK(BM_AacDecode)->Unit(benchmark::kMillisecond);

} // namespace
