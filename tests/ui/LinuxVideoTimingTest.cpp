#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/Ffmpeg.h"
#include "support/LogCapture.h"
#include "support/PrintCase.h"
#include "support/TempFolder.h"
#include "ui/linux/LinuxVideoPlayer.h"

using kite::experimental::ui::LinuxVideoPlayer;
using kite::experimental::ui::VideoFrame;
using SteadyClock = std::chrono::steady_clock;
using kite::test::ffmpeg;

namespace {

// Clips made here by Debian's ffmpeg: 64 x 64, 25 fps, 1.6 s, 40 pictures, each one flat colour
// that spells its number (red: the number mod 8, green: the number / 8, in steps of 32).
constexpr int kPictures = 40;
constexpr double kFrame = 0.04;
constexpr double kLength = kPictures * kFrame;

std::string numberedPictures(const char* size = "64x64", double seconds = kLength)
{
    return "color=c=black:s=" + std::string(size) + ":r=25:d=" + std::to_string(seconds) +
           ",format=gbrp,geq=r=16+32*mod(N\\,8):g=16+32*trunc(N/8):b=128";
}

std::string tone(int rate = 44100, double seconds = kLength)
{
    return "-f lavfi -i sine=frequency=440:sample_rate=" + std::to_string(rate) +
           ":duration=" + std::to_string(seconds);
}

// The picture's number from its centre, or -1 when the colour spells none.
int pictureNumber(const VideoFrame& frame)
{
    if (frame.width < 1 || frame.height < 1)
        return -1;
    const unsigned char* p = &frame.rgba[((frame.height / 2) * frame.width + frame.width / 2) * 4];
    const long low = std::lround((p[0] - 16) / 32.0);
    const long high = std::lround((p[1] - 16) / 32.0);
    if (low < 0 || low > 7 || high < 0 || std::abs(p[0] - (16 + 32 * low)) > 14 ||
        std::abs(p[1] - (16 + 32 * high)) > 14)
        return -1;
    return static_cast<int>(high * 8 + low);
}

struct Clip
{
    const char* name;
    const char* file;
    std::string arguments; // after the pictures' input
};

KITE_PRINT_CASE_BY_NAME(Clip)

class LinuxVideoCodecTest : public testing::TestWithParam<Clip>
{
};

// Played on the monotonic clock with the null sound device, on a machine that may be busy: nearly
// every picture is shown, in order and never before its time, and the end comes with the clip's.
TEST_P(LinuxVideoCodecTest, ShowsThePicturesAtTheirTimeAndCompletesWithTheClip)
{
    const Clip& clip = GetParam();
    kite::test::TempFolder folder;
    const std::string file = folder.path() + clip.file;
    ASSERT_TRUE(ffmpeg("-f lavfi -i \"" + numberedPictures() + "\" " + clip.arguments, file)) << clip.arguments;

    std::vector<int> events;
    SteadyClock::time_point playing;
    SteadyClock::time_point completed;
    double completedAt = -1;
    LinuxVideoPlayer* self = nullptr;
    LinuxVideoPlayer player([&](int event) {
        events.push_back(event);
        if (event == 0)
            playing = SteadyClock::now();
        if (event == 3) {
            completed = SteadyClock::now();
            completedAt = self->position();
        }
    });
    self = &player;
    player.setURL(0, file);
    player.play();
    std::vector<int> shown;
    int early = 0;
    const auto limit = SteadyClock::now() + std::chrono::seconds(20);
    while (events.empty() || (events.back() != 2 && events.back() != 3)) {
        ASSERT_LT(SteadyClock::now(), limit) << "no end";
        if (const VideoFrame* frame = player.update()) {
            const int number = pictureNumber(*frame);
            shown.push_back(number);
            // The clip with variable timing starts its odd pictures 20 ms late.
            const double due = number * kFrame + (std::string(clip.name) == "variable_rate" ? 0.02 * (number % 2) : 0);
            early += player.position() + 2e-3 < due;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(events, (std::vector<int>{0, 3}));
    ASSERT_FALSE(shown.empty());
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_LT(shown[i - 1], shown[i]) << "pictures in order, each once";
    EXPECT_GE(shown.size(), static_cast<size_t>(kPictures * 9 / 10));
    EXPECT_EQ(shown.front(), 0);
    EXPECT_EQ(shown.back(), kPictures - 1);
    EXPECT_EQ(early, 0) << "a picture shown before its time";
    // The player's own clock at the end, then the time that passed.
    EXPECT_GE(completedAt, kLength - 0.05);
    const double took = std::chrono::duration<double>(completed - playing).count();
    EXPECT_GE(took, kLength - 0.1);
    EXPECT_LE(took, kLength + 0.3);
}

const std::string kH264 = " -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 25";
const std::string kAac = " -c:a aac -b:a 64k";

INSTANTIATE_TEST_SUITE_P(
    Clips, LinuxVideoCodecTest,
    testing::Values(
        Clip{"h264_aac", "clip.mp4", tone() + kH264 + kAac},
        Clip{"h264_aac_fast_start", "clip.mp4", tone() + kH264 + kAac + " -movflags +faststart"},
        Clip{"h264_aac_wrong_extension", "clip.webm", tone() + kH264 + kAac + " -f mp4"},
        Clip{"mpeg4_aac", "clip.mp4", tone() + " -c:v mpeg4 -q:v 2" + kAac},
        Clip{"vp8_vorbis", "clip.webm", tone() + " -c:v libvpx -b:v 300k -c:a libvorbis"},
        Clip{"vp9_opus", "clip.webm",
             tone(48000) + " -c:v libvpx-vp9 -b:v 300k -deadline realtime -cpu-used 8 -c:a libopus"},
        Clip{"theora_vorbis", "clip.ogv", tone() + " -c:v libtheora -q:v 8 -c:a libvorbis"},
        Clip{"mpeg2_silent", "clip.mpg", "-c:v mpeg2video -q:v 2"}, Clip{"h264_silent", "clip.mp4", kH264},
        // Odd pictures 20 ms late: gaps of 60 and 20 ms.
        Clip{"variable_rate", "clip.mkv",
             "-vf 'settb=1/1000,setpts=(N*0.04+0.02*mod(N\\,2))/TB' -fps_mode passthrough -enc_time_base:v 1:1000" +
                 kH264}),
    [](const testing::TestParamInfo<Clip>& info) { return std::string(info.param.name); });

struct Unplayable
{
    const char* name;
    const char* file;
    std::string make; // ffmpeg's arguments; empty: written below
    const char* reason;
};

KITE_PRINT_CASE_BY_NAME(Unplayable)

class LinuxVideoRefusalTest : public testing::TestWithParam<Unplayable>
{
};

// A source that cannot be played says why in one line and stops, without ever playing.
TEST_P(LinuxVideoRefusalTest, OneLineNamesTheFileAndTheReasonThenStopped)
{
    const Unplayable& c = GetParam();
    kite::test::TempFolder folder;
    std::string file = folder.path() + c.file;
    const std::string name = c.name;
    if (name == "empty") {
        folder.write(c.file, "");
    } else if (name == "text") {
        folder.write(c.file, "This is a text file with a video file's name.\n");
    } else if (name == "cut_before_index") {
        // An MP4 whose index comes last, cut in half.
        const std::string whole = folder.path() + "whole.mp4";
        ASSERT_TRUE(ffmpeg("-f lavfi -i \"" + numberedPictures() + "\" " + kH264, whole));
        std::filesystem::copy_file(whole, file);
        std::filesystem::resize_file(file, std::filesystem::file_size(whole) / 2);
    } else if (!c.make.empty()) {
        ASSERT_TRUE(ffmpeg(c.make, file));
    }
    kite::test::LogCapture log;
    std::vector<int> events;
    LinuxVideoPlayer player([&](int event) { events.push_back(event); });
    player.setURL(0, file);
    player.play();
    const auto limit = SteadyClock::now() + std::chrono::seconds(10);
    while (events.empty() && SteadyClock::now() < limit) {
        player.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(events, std::vector<int>{2});
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find(file), std::string::npos) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find(c.reason), std::string::npos) << log.lines()[0];
    EXPECT_FALSE(player.update()) << "no picture";
}

INSTANTIATE_TEST_SUITE_P(Sources, LinuxVideoRefusalTest,
                         testing::Values(Unplayable{"too_wide", "wide.mp4",
                                                    "-f lavfi -i \"" + numberedPictures("4112x16", 0.12) + "\"" + kH264,
                                                    "the picture is 4112 x 16, larger than 4096 x 4096"},
                                         Unplayable{"sound_only", "sound.m4a", tone() + kAac, "no video stream"},
                                         Unplayable{"missing", "missing.mp4", "", "not found"},
                                         Unplayable{"empty", "empty.mp4", "", "libav cannot open it"},
                                         Unplayable{"text", "text.mp4", "", "libav cannot open it"},
                                         Unplayable{"cut_before_index", "cut.mp4", "", "libav cannot open it"}),
                         [](const testing::TestParamInfo<Unplayable>& info) { return std::string(info.param.name); });

// On a clock the test steps (no sound then): pausing holds the clock, and seeking moves it.
class LinuxVideoClockTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ffmpeg("-f lavfi -i \"" + numberedPictures() + "\"" + kH264, file));
        player.setURL(0, file);
        player.play();
        ASSERT_TRUE(showing(0));
        ASSERT_EQ(events, std::vector<int>{0});
    }
    // Updates until the picture shows; false after a few seconds. The decoder runs at its own pace.
    bool showing(int number)
    {
        const auto limit = SteadyClock::now() + std::chrono::seconds(5);
        while (SteadyClock::now() < limit) {
            if (const VideoFrame* frame = player.update())
                last = pictureNumber(*frame);
            if (last == number)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Updates for a while: what shows and happens meanwhile.
    void idle()
    {
        for (int i = 0; i < 50; ++i) {
            if (const VideoFrame* frame = player.update())
                last = pictureNumber(*frame);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    kite::test::TempFolder folder;
    const std::string file = folder.path() + "clip.mp4";
    double now = 0;
    std::vector<int> events;
    int last = -1;
    LinuxVideoPlayer player{[this](int event) { events.push_back(event); }, [this] { return now; }};
};

TEST_F(LinuxVideoClockTest, PausingOneSecondMovesTheRestAndTheEndByOneSecond)
{
    now = 0.5;
    ASSERT_TRUE(showing(12)); // 0.48
    player.pause();
    now = 1.5;
    idle();
    EXPECT_EQ(last, 12) << "nothing moves while paused";
    EXPECT_DOUBLE_EQ(player.position(), 0.5);
    player.resume();
    now = 1.5 + 0.01;
    idle();
    EXPECT_EQ(events, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(last, 12);
    now = 1.52;
    ASSERT_TRUE(showing(13)) << "the picture after the pause comes next";
    now = 1.0 + kLength - 0.01;
    ASSERT_TRUE(showing(kPictures - 1));
    idle();
    EXPECT_EQ(events.size(), 3u) << "not over before its time";
    now = 1.0 + kLength;
    idle();
    EXPECT_EQ(events, (std::vector<int>{0, 1, 0, 3}));
}

TEST_F(LinuxVideoClockTest, SeekingJumpsTheClockAndTheEndFollows)
{
    now = 0.2;
    ASSERT_TRUE(showing(5));
    player.seekTo(1.0f);
    EXPECT_NEAR(player.position(), 1.0, 1e-6);
    ASSERT_TRUE(showing(25)) << "the picture at 1 s";
    now = 0.2 + 0.3;
    ASSERT_TRUE(showing(32));
    // Back to the start: the clock follows the seek down, and counts on from there.
    player.seekTo(0.0f);
    ASSERT_TRUE(showing(0));
    now = 0.5 + kLength - 0.01;
    ASSERT_TRUE(showing(kPictures - 1));
    idle();
    EXPECT_EQ(events, std::vector<int>{0});
    now = 0.5 + kLength;
    idle();
    EXPECT_EQ(events, (std::vector<int>{0, 3}));
}

// The clock never goes back, and the end of the stream does not restart it.
TEST_F(LinuxVideoClockTest, TheClockNeverGoesBack)
{
    double before = player.position();
    for (int step = 1; step <= 45; ++step) {
        now = step * kFrame;
        idle();
        EXPECT_GE(player.position(), before);
        EXPECT_NEAR(player.position(), now, 1e-9);
        before = player.position();
    }
    EXPECT_EQ(events, (std::vector<int>{0, 3}));
}

} // namespace
