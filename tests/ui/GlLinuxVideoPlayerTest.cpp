#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ui/UiTestSupport.h"

#include "support/AudioTestSupport.h"
#include "support/ClosedPort.h"
#include "support/Ffmpeg.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempFolder.h"
#include "ui/VideoPlayer.h"
#include "ui/linux/LinuxVideoPlayer.h"

using namespace kite;
using kite::experimental::ui::LinuxVideoPlayer;
using kite::experimental::ui::VideoFrame;
using kite::experimental::ui::VideoNativeView;
using kite::experimental::ui::VideoPlayer;

namespace {

// Clips made by tools/make_video_fixtures.py: 64 x 48, 10 fps, 1 s (3 s with sound), red left, blue right.
const std::string kVideo = std::string(KITE_TEST_FIXTURES) + "/video/";

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool near(const unsigned char* p, int r, int g, int b)
{
    return std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40;
}

// A Linux player on a clock the test steps; the decoding thread still runs at its own pace, so
// each step waits (bounded) for what the step should show.
class SteppedPlayer
{
public:
    SteppedPlayer() : player([this](int event) { events.push_back(event); }, [this] { return now; }) {}
    // Updates until the predicate holds; false after the time given (by default long enough for a
    // decoder thread on a busy machine: a wait that succeeds ends as soon as it does).
    template <class Predicate>
    bool pollUntil(Predicate predicate, std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!predicate()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            if (const VideoFrame* frame = player.update()) {
                ++frames;
                last = *frame;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    double now = 0;
    std::vector<int> events;
    int frames = 0;
    VideoFrame last;
    LinuxVideoPlayer player;
};

void expectRedLeftBlueRight(const VideoFrame& frame)
{
    ASSERT_EQ(frame.width, 64);
    ASSERT_EQ(frame.height, 48);
    ASSERT_EQ(frame.rgba.size(), 64u * 48u * 4u);
    EXPECT_TRUE(near(&frame.rgba[(24 * 64 + 8) * 4], 255, 0, 0)) << "left is red";
    EXPECT_TRUE(near(&frame.rgba[(24 * 64 + 56) * 4], 0, 0, 255)) << "right is blue";
}

// Updates until the player reports playing, for a decoder thread on a busy machine at most.
void updateUntilPlaying(LinuxVideoPlayer& player, const std::vector<int>& events)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (events.empty() && std::chrono::steady_clock::now() < end) {
        player.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

class GlLinuxVideoPlayerTest : public test::UiSceneFixture
{
protected:
    GlLinuxVideoPlayerTest() : UiSceneFixture("linux-video", 240, 160) {}
};

TEST_F(GlLinuxVideoPlayerTest, PlaysEveryPictureAndCompletesAfterOneSecond)
{
    for (const char* name : {"red_blue.mp4", "red_blue.webm"}) {
        SCOPED_TRACE(name);
        SteppedPlayer p;
        p.player.setURL(0, kVideo + name);
        p.player.update();
        EXPECT_TRUE(p.events.empty()) << "a new source waits for play";
        p.player.play();
        ASSERT_TRUE(p.pollUntil([&] { return p.frames == 1; }));
        EXPECT_EQ(p.events, std::vector<int>{0});
        expectRedLeftBlueRight(p.last);
        for (int tenth = 1; tenth <= 9; ++tenth) {
            p.now = tenth / 10.0;
            ASSERT_TRUE(p.pollUntil([&] { return p.frames == tenth + 1; })) << "picture " << tenth;
        }
        p.now = 0.99;
        p.pollUntil([&] { return false; }, std::chrono::milliseconds(200)); // nothing more, and no end yet
        EXPECT_EQ(p.frames, 10);
        EXPECT_EQ(p.events, std::vector<int>{0});
        p.now = 1.0;
        ASSERT_TRUE(p.pollUntil([&] { return p.events.size() == 2; }));
        EXPECT_EQ(p.events, (std::vector<int>{0, 3}));
        expectRedLeftBlueRight(p.last);
        // Played again from the start.
        p.now = 5;
        p.player.play();
        ASSERT_TRUE(p.pollUntil([&] { return p.frames == 11; }));
        EXPECT_EQ(p.events.back(), 0);
        EXPECT_NEAR(p.player.position(), 0.0, 1e-9);
    }
}

TEST_F(GlLinuxVideoPlayerTest, PauseHoldsThePositionResumeGoesOnAndSeekJumps)
{
    SteppedPlayer p;
    p.player.setURL(0, kVideo + "red_blue.mp4");
    p.player.play();
    ASSERT_TRUE(p.pollUntil([&] { return p.frames >= 1; })) << "the clock starts with the first picture";
    p.now = 0.3;
    ASSERT_TRUE(p.pollUntil([&] { return p.frames >= 2; }));
    p.player.pause();
    p.now = 10;
    p.player.update();
    EXPECT_DOUBLE_EQ(p.player.position(), 0.3) << "paused time does not count";
    EXPECT_EQ(p.events, (std::vector<int>{0, 1}));
    p.player.pause();
    p.player.resume();
    p.player.update();
    EXPECT_EQ(p.events, (std::vector<int>{0, 1, 0}));
    p.now = 10.1;
    EXPECT_NEAR(p.player.position(), 0.4, 1e-9);

    p.player.seekTo(0.8f);
    EXPECT_NEAR(p.player.position(), 0.8, 1e-6);
    const int before = p.frames;
    ASSERT_TRUE(p.pollUntil([&] { return p.frames > before; })) << "the picture at 0.8 shows";
    p.now = 10.1 + 0.15;
    p.pollUntil([&] { return p.events.size() > 3; }, std::chrono::milliseconds(200));
    EXPECT_EQ(p.events.size(), 3u) << "0.95 s is not the end";
    p.now = 10.1 + 0.2;
    ASSERT_TRUE(p.pollUntil([&] { return p.events.size() == 4; })) << "the end comes 0.2 s after a seek to 0.8";
    EXPECT_EQ(p.events.back(), 3);
    EXPECT_LE(p.frames - before, 2) << "the pictures before 0.8 were skipped";

    p.player.stop();
    p.player.update();
    EXPECT_EQ(p.events.back(), 3) << "a completed player has nothing to stop";
}

TEST_F(GlLinuxVideoPlayerTest, PlaysAUrlFromALoopbackServer)
{
    const std::string body = readFile(kVideo + "red_blue.webm");
    ASSERT_FALSE(body.empty());
    test::LoopbackHttpServer server({test::LoopbackHttpServer::reply("200 OK", "Content-Type: video/webm\r\n", body)});
    SteppedPlayer p;
    p.player.setURL(1, server.url("/clips/red_blue.webm"));
    p.player.play();
    ASSERT_TRUE(p.pollUntil([&] { return p.frames == 1; }));
    expectRedLeftBlueRight(p.last);
    p.now = 1.0;
    ASSERT_TRUE(p.pollUntil([&] { return p.events.size() == 2; }));
    EXPECT_EQ(p.events, (std::vector<int>{0, 3}));
    ASSERT_FALSE(server.requests().empty());
    EXPECT_EQ(server.requests()[0].rfind("GET /clips/red_blue.webm HTTP/1.1\r\n", 0), 0u) << server.requests()[0];
}

// Refused before playing, with one line each (the table of local files is in LinuxVideoTimingTest).
TEST_F(GlLinuxVideoPlayerTest, UnplayableSourcesReportStoppedAndShowNothing)
{
    test::ClosedPort closed;
    ASSERT_NE(closed.port(), 0);
    const struct
    {
        int source;
        std::string url;
    } cases[] = {
        {0, kVideo + "missing.mp4"},
        {0, kVideo + "truncated.mp4"},
        {0, kVideo + "not_video.mp4"},
        {0, kVideo + "too_wide.mp4"}, // past the size ceiling
        {1, "http://127.0.0.1:" + std::to_string(closed.port()) + "/nothing.mp4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        test::LogCapture log;
        SteppedPlayer p;
        p.player.setURL(c.source, c.url);
        p.player.play();
        ASSERT_TRUE(p.pollUntil([&] { return p.events.size() == 1; }));
        EXPECT_EQ(p.events, std::vector<int>{2});
        EXPECT_EQ(p.frames, 0);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find(c.url), std::string::npos) << log.lines()[0];
        p.player.stop();
        p.player.update();
        EXPECT_EQ(p.events.size(), 1u) << "stopped already";
    }
}

// Replacing the source or destroying the player joins the thread, even while it waits for room.
TEST_F(GlLinuxVideoPlayerTest, ReplacingTheSourceOrDyingJoinsTheDecodingThread)
{
    SteppedPlayer p;
    p.player.setURL(0, kVideo + "red_blue.mp4");
    p.player.play();
    ASSERT_TRUE(p.pollUntil([&] { return p.frames == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the queue fills and the thread waits
    p.player.setURL(0, kVideo + "red_blue.webm");
    p.player.update();
    EXPECT_EQ(p.events, std::vector<int>{0}) << "a new source reports nothing until it plays";
    p.player.play();
    ASSERT_TRUE(p.pollUntil([&] { return p.frames == 2; }));
    {
        SteppedPlayer other;
        other.player.setURL(0, kVideo + "red_blue.webm");
        other.player.play();
        ASSERT_TRUE(other.pollUntil([&] { return other.frames == 1; }));
    }
    // A server that never answers: the thread waits in its open, and still ends with the player.
    test::SilentPort silent;
    ASSERT_NE(silent.port(), 0);
    {
        SteppedPlayer waiting;
        waiting.player.setURL(1, "http://127.0.0.1:" + std::to_string(silent.port()) + "/clip.mp4");
        waiting.player.play();
        waiting.pollUntil([] { return false; }, std::chrono::milliseconds(50));
        EXPECT_TRUE(waiting.events.empty()) << "playing is reported with the first picture";
        waiting.player.setURL(1, "http://127.0.0.1:" + std::to_string(silent.port()) + "/other.mp4");
        waiting.player.play();
    }
}

// The widget draws the pictures in its rectangle: whole with keep ratio off, centred between bars with it on.
TEST_F(GlLinuxVideoPlayerTest, WidgetDrawsRedLeftBlueRightStretchedOrBetweenBars)
{
    double now = 0;
    experimental::ui::setVideoNativeViewFactory([&now](VideoNativeView::EventSink sink) {
        return std::make_unique<LinuxVideoPlayer>(std::move(sink), [&now] { return now; });
    });
    struct Probe
    {
        int x, y; // from the bottom
        int r, g, b;
    };
    const struct
    {
        Size size;
        bool keepRatio;
        std::vector<Probe> probes;
        bool fullScreen = false;
    } cases[] = {
        // 200 x 100: the picture's ratio leaves bars left and right (x 33..167).
        {Size(200, 100), false, {{5, 50, 255, 0, 0}, {90, 50, 255, 0, 0}, {110, 50, 0, 0, 255}, {195, 50, 0, 0, 255}}},
        {Size(200, 100), true, {{10, 50, 0, 0, 0}, {45, 50, 255, 0, 0}, {155, 50, 0, 0, 255}, {190, 50, 0, 0, 0}}},
        // 100 x 150: bars above and below (y 37..113).
        {Size(100, 150), false, {{25, 5, 255, 0, 0}, {75, 145, 0, 0, 255}}},
        {Size(100, 150), true, {{50, 10, 0, 0, 0}, {25, 75, 255, 0, 0}, {75, 75, 0, 0, 255}, {50, 140, 0, 0, 0}}},
        // Full screen: the whole 240 x 160 window, whatever the widget's size.
        {Size(40, 40), false, {{5, 150, 255, 0, 0}, {235, 150, 0, 0, 255}, {235, 5, 0, 0, 255}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width) + " x " + std::to_string(c.size.height) +
                     (c.keepRatio ? " keeping the ratio" : " stretched"));
        VideoPlayer* player = VideoPlayer::create();
        player->setAnchorPoint(Vec2::ZERO);
        player->setContentSize(c.size);
        player->setKeepAspectRatioEnabled(c.keepRatio);
        player->setFullScreenEnabled(c.fullScreen);
        scene->addChild(player);
        player->setFileName(kVideo + "red_blue.mp4");
        player->play();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        const Probe& first = c.probes[c.keepRatio ? 1 : 0];
        while (std::chrono::steady_clock::now() < end) {
            director->mainLoop();
            std::vector<unsigned char> p = pixelFromBottom(first.x, first.y);
            if (near(p.data(), first.r, first.g, first.b))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (const Probe& probe : c.probes) {
            const std::vector<unsigned char> p = pixelFromBottom(probe.x, probe.y);
            EXPECT_TRUE(near(p.data(), probe.r, probe.g, probe.b))
                << "at " << probe.x << ", " << probe.y << ": " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
        }
        player->removeFromParent();
    }
    experimental::ui::setVideoNativeViewFactory({});
}

// With sound and a device that consumes it, the sound plays at its tone and is the clock: the
// loopback device here renders twice as fast as time passes, and the position follows the sound.
// A decoder starved on a busy machine can fall behind such a device: the source runs dry and the
// device renders silence until an update refills it. So the tone is measured over the runs that
// sound, the clock over the parts rendered without a gap, and the device renders until enough
// parts did.
TEST_F(GlLinuxVideoPlayerTest, SoundPlaysThroughOpenAlAndIsTheClock)
{
    test::LoopbackAudio loopback;
    std::vector<int> events;
    LinuxVideoPlayer player([&](int event) { events.push_back(event); });
    player.setURL(0, kVideo + "red_blue_sound.mp4");
    player.play();
    updateUntilPlaying(player, events);
    ASSERT_EQ(events, std::vector<int>{0});
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    player.update(); // the sound starts where the clock is
    const auto began = std::chrono::steady_clock::now();
    const int rate = test::LoopbackAudio::kRate;
    const int part = rate / 25;
    std::vector<int16_t> out;
    std::vector<double> moves; // of the position over each part that sounded whole with the sound as the clock
    bool clocked = player.soundIsTheClock();
    double before = player.position();
    while (moves.size() < 12 && events.size() == 1 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::vector<int16_t> rendered = loopback.render(part);
        out.insert(out.end(), rendered.begin(), rendered.end());
        player.update();
        const double after = player.position();
        if (clocked && player.soundIsTheClock() && !test::hasGap(rendered, 2, 0))
            moves.push_back(after - before);
        clocked = player.soundIsTheClock();
        before = after;
    }
    const double passed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    ASSERT_EQ(moves.size(), 12u) << "parts rendered whole while the sound was the clock, in " << passed << " s";
    EXPECT_NEAR(test::soundingToneFrequency(out, 2, 0, rate), 440.0, 440.0 * 0.03);
    // The tone is an eighth of full scale, spread over both channels at -3 dB: about 2900.
    EXPECT_GT(test::peakLevel(out), 2500);
    // The position moves by the sound rendered, not by the time that passed. The middle move: the
    // first ones after the sound takes the clock may be shorter while it catches up with the time.
    std::nth_element(moves.begin(), moves.begin() + moves.size() / 2, moves.end());
    EXPECT_NEAR(moves[moves.size() / 2], static_cast<double>(part) / rate, 0.001) << passed << " s passed";
    EXPECT_EQ(events, std::vector<int>{0});
}

// A device that stops consuming hands the clock to the monotonic one, which goes on from the
// sound's position; when the device goes on again, from behind, the clock waits for the sound
// instead of going back to it.
TEST_F(GlLinuxVideoPlayerTest, AStalledSoundHandsOverTheClockWhichNeverGoesBack)
{
    // Longer than a busy machine's stall below can run, so the clip does not end during it.
    test::TempFolder folder;
    const std::string clip = folder.path() + "tone.mp4";
    ASSERT_TRUE(test::ffmpeg("-f lavfi -i color=c=red:s=64x48:r=10:d=8 -f lavfi -i "
                             "sine=frequency=440:sample_rate=44100:duration=8 -c:v libx264 -preset veryfast "
                             "-pix_fmt yuv420p -c:a aac",
                             clip));
    test::LoopbackAudio loopback;
    std::vector<int> events;
    LinuxVideoPlayer player([&](int event) { events.push_back(event); });
    player.setURL(0, clip);
    player.play();
    updateUntilPlaying(player, events);
    ASSERT_EQ(events, std::vector<int>{0});

    double highest = player.position();
    int wentBack = 0;
    std::string firstBack;
    auto read = [&] {
        const double position = player.position();
        if (position < highest && wentBack++ == 0)
            firstBack = std::to_string(position) + " after " + std::to_string(highest);
        highest = std::max(highest, position);
        return position;
    };
    // The device renders 40 ms of sound every 20 ms or more.
    auto renderAndUpdate = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loopback.render(test::LoopbackAudio::kRate / 25);
        player.update();
        read();
    };
    auto deadline = [] { return std::chrono::steady_clock::now() + std::chrono::seconds(10); };

    auto end = deadline();
    while (!player.soundIsTheClock() && std::chrono::steady_clock::now() < end)
        renderAndUpdate();
    ASSERT_TRUE(player.soundIsTheClock());

    // Nothing rendered: the sound's position stands still.
    end = deadline();
    while (player.soundIsTheClock() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        player.update();
        read();
    }
    ASSERT_FALSE(player.soundIsTheClock()) << "a device that consumes nothing keeps the clock";
    const double stalled = read();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    player.update();
    EXPECT_GT(read(), stalled + 0.05) << "the clock goes on while the sound stands still";

    // Rendering again: the sound is behind the clock, which waits for it, then follows it.
    const double handedOver = highest;
    end = deadline();
    while (!(player.soundIsTheClock() && read() > handedOver + 0.1) && std::chrono::steady_clock::now() < end)
        renderAndUpdate();
    EXPECT_TRUE(player.soundIsTheClock());
    EXPECT_GT(highest, handedOver + 0.1);
    EXPECT_EQ(wentBack, 0) << "the clock went back: " << firstBack;
    EXPECT_EQ(events, std::vector<int>{0}) << "the clip is not over";
}

} // namespace
