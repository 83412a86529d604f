#include <gtest/gtest.h>

#include "client/app/ClientRun.h"
#include "support/BackendProcess.h"
#include "support/ClosedPort.h"
#include "support/DebugConsoleLine.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

using kite::test::BackendProcess;
using kite::test::readText;
using kite::test::Rgb;
using kite::test::sendConsoleLine;
using kite::test::TempFolder;
using kite::test::withFaults;

namespace {

// The client draws through the GL driver, which leaves allocations at exit that a leak checker
// cannot name (sanitizer builds check the drawing tests without it, and so the client).
// The script's "demo: game frame N" lines count the frames.
const char kClientCommand[] =
    "KITE_DEMO_FRAMES=1 ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 " KITE_CLIENT_PATH;

constexpr int kWidth = 480;
constexpr int kHeight = 320;
constexpr int kBalls = 300;
constexpr int kBallRadius = 12;
constexpr int kSpinnerHalf = 48; // the 32-point spinner at scale 3
// The banner: white text on a dark plate in the bottom-left corner, at most this wide and high.
constexpr int kBannerWidth = 300;
constexpr int kBannerHeight = 32;
// The status of a headless run that ended before the game scene.
constexpr int kBeforeGame = 3;
// The badge (demo/bundle/ui/badge.csb): a 48-point plate 8 points in from the bottom-right corner,
// an 8-point white dot moving along its middle row.
constexpr int kBadgeSize = 48;
constexpr int kBadgeLeft = kWidth - 8 - kBadgeSize;
constexpr int kBadgeBottom = 8;
constexpr int kBadgeDot = 8;
constexpr double kSpeed = 240;
constexpr double kStep = 1.0 / 60;

// The demo sheet's ball colours, and the shade at a disc's centre.
const Rgb kBallColours[] = {{235, 80, 70}, {250, 200, 60}, {80, 200, 120}, {90, 150, 245}};
constexpr double kCentreShade = 0.876;
const Rgb kBackground = {20, 31, 51};
const Rgb kLauncherBackground = {40, 24, 60};
const Rgb kBadgePlate = {150, 60, 200};
// The message box (grey, 240 x 120 in the window's centre, its OK button's centre at (180, 130))
// and the broadcast bar (dark blue, the top 40 rows, green text) of the demo bundle's layouts.
const Rgb kBoxGrey = {96, 96, 96};
const Rgb kButtonBlue = {0, 0, 255};
const Rgb kBarBlue = {0, 0, 96};
const Rgb kBroadcastGreen = {0, 255, 0};
constexpr int kBarHeight = 40;
// Game frames counted after the broadcast showed by the time its bar is surely drawn, and the
// seconds of the game's clock the bar stays up.
constexpr int kBarDrawnAfter = 2;
constexpr double kBarSeconds = 5;
const char kBroadcastStep[] = "broadcast shows Broadcast: the demo server greets every pilot.";

// A run, read as the demo's steps.
struct Shot : kite::test::Shot
{
    // The "demo:" lines but the per-frame ones.
    std::vector<std::string> steps() const
    {
        std::vector<std::string> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("demo: ", 0) == 0 && line.rfind("demo: game frame ", 0) != 0)
                lines.push_back(line.substr(6));
        return lines;
    }
    bool hasStep(const std::string& step) const
    {
        for (const std::string& line : steps())
            if (line == step)
                return true;
        return false;
    }
    // The leftmost column of the top band that shows the broadcast's green, -1 when none does.
    int leftmostBroadcastText() const
    {
        for (int x = 0; x < kWidth; ++x)
            for (int y = kHeight - kBarHeight; y < kHeight; ++y)
                if (close(at(x, y), kBroadcastGreen, 60))
                    return x;
        return -1;
    }
    // The game frames counted after the broadcast was shown, -1 when it never was.
    int framesSinceBroadcast() const
    {
        int frames = -1;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) {
            if (line == std::string("demo: ") + kBroadcastStep)
                frames = 0;
            else if (frames >= 0 && line.rfind("demo: game frame ", 0) == 0)
                ++frames;
        }
        return frames;
    }
    // The last game frame the script counted, -1 when the game scene never ran.
    int lastGameFrame() const
    {
        int last = -1;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("demo: game frame ", 0) == 0)
                last = std::atoi(line.c_str() + 17);
        return last;
    }
};

// Failed, rather than ended before the game scene or in it.
bool failed(const Shot& shot)
{
    return shot.exitCode != 0 && shot.exitCode != kBeforeGame;
}

// The demo bundle, with the backend's server.xml, and a writable folder kept between runs.
class E2eDemoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::copy(KITE_SOURCE_DIR "/demo/bundle", folder.path() + "bundle",
                              std::filesystem::copy_options::recursive);
    }
    void useBackend()
    {
        ASSERT_TRUE(backend.running()) << backend.error();
        std::filesystem::copy_file(backend.serverXml(), folder.path() + "bundle/server.xml",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::string writable() const { return folder.path() + "writable/"; }

    std::string outFile() const { return folder.path() + "stdout.txt"; }

    // environment: assignments put before the command ("NAME=value ").
    Shot run(int frames, const std::string& environment = "")
    {
        const std::string png = folder.path() + "shot.png";
        std::filesystem::remove(png);
        const std::string cmd = environment + std::string(kClientCommand) + " --headless --bundle " + folder.path() +
                                "bundle --writable " + writable() + " --size " + std::to_string(kWidth) + "x" +
                                std::to_string(kHeight) + " --frames " + std::to_string(frames) + " --screenshot " +
                                png;
        return Shot{kite::test::runShell(cmd, outFile(), folder.path() + "stderr.txt", png, kWidth, kHeight)};
    }
    // Runs until the game scene, after three seconds of the loading screen, has drawn a few frames
    // and, after the broadcast showed, the frames that draw its bar, while the bar is up: it hides
    // five seconds of the game's clock after it shows. The flow's own pace decides how many frames
    // that takes: a run that ended short of it is made again with the frames it lacked, a run that
    // may have gone on past the hiding with the frames it had too many.
    Shot runToGame()
    {
        Shot shot;
        int frames = 300;
        for (int attempt = 0; attempt < 8; ++attempt) {
            double shownAtMost = 0;
            shot = timedRun(frames, shownAtMost);
            if (failed(shot))
                break;
            const int shown = shot.framesSinceBroadcast();
            if (shot.lastGameFrame() < 3 || shown < kBarDrawnAfter)
                frames += shown < 0 ? 60 : kBarDrawnAfter - shown + std::max(0, 3 - shot.lastGameFrame());
            else if (shownAtMost >= kBarSeconds)
                frames -= shown > kBarDrawnAfter + 10 ? shown - kBarDrawnAfter - 10 : shown - kBarDrawnAfter;
            else
                break;
        }
        return shot;
    }
    // A run, and an upper bound on how long its broadcast has scrolled: from the last look at the
    // output that did not find the broadcast shown yet, to the run's end.
    Shot timedRun(int frames, double& scrolledAtMost)
    {
        std::filesystem::remove(outFile());
        std::atomic<bool> done{false};
        Shot shot;
        std::thread client([&] {
            shot = run(frames);
            done = true;
        });
        auto notYet = std::chrono::steady_clock::now();
        bool shown = false;
        while (!done) {
            const auto look = std::chrono::steady_clock::now();
            shown = shown || readText(outFile()).find(std::string("demo: ") + kBroadcastStep) != std::string::npos;
            if (!shown)
                notYet = look;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        client.join();
        scrolledAtMost = std::chrono::duration<double>(std::chrono::steady_clock::now() - notYet).count();
        return shot;
    }

    int received(const std::string& piece)
    {
        int found = 0;
        for (const std::string& line : backend.journal())
            found += line.find(piece) != std::string::npos ? 1 : 0;
        return found;
    }

    TempFolder folder;
    BackendProcess backend;
};

struct Ball
{
    double x, y, vx, vy;
    int colour;
};

// Where the demo's fixed walk puts its balls, and where they are after `moves` fixed steps.
std::vector<Ball> ballsAfter(int moves)
{
    unsigned int seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) & 0xFFFF) / 65535.0;
    };
    std::vector<Ball> balls;
    for (int i = 0; i < kBalls; ++i) {
        Ball ball;
        ball.x = next() * kWidth;
        ball.y = next() * kHeight;
        ball.vx = (next() - 0.5) * kSpeed;
        ball.vy = (next() - 0.5) * kSpeed;
        ball.colour = i % 4;
        balls.push_back(ball);
    }
    for (int step = 0; step < moves; ++step) {
        for (Ball& ball : balls) {
            const double x = ball.x + ball.vx * kStep;
            const double y = ball.y + ball.vy * kStep;
            if (x < 0 || x > kWidth)
                ball.vx = -ball.vx;
            if (y < 0 || y > kHeight)
                ball.vy = -ball.vy;
            ball.x = x;
            ball.y = y;
        }
    }
    return balls;
}

bool insideSpinner(double x, double y)
{
    return std::abs(x - kWidth / 2.0) < kSpinnerHalf + kBallRadius &&
           std::abs(y - kHeight / 2.0) < kSpinnerHalf + kBallRadius;
}

// Under the banner, with a reach around it.
bool underBanner(double x, double y, double reach)
{
    return x < kBannerWidth + reach && y < kBannerHeight + reach;
}

// Whether something of the given reach around (x, y) may touch the badge, drawn over the balls.
bool nearBadge(double x, double y, double reach)
{
    return x > kBadgeLeft - reach && y < kBadgeBottom + kBadgeSize + reach;
}

// Under the broadcast bar or the message box, with a ball's radius around them.
bool underPanels(double x, double y)
{
    const bool inBox = std::abs(x - kWidth / 2.0) < 120 + kBallRadius && std::abs(y - kHeight / 2.0) < 60 + kBallRadius;
    return inBox || y > kHeight - kBarHeight - kBallRadius;
}

// The message box: its grey between the text and the buttons, and its OK button.
void expectBox(const Shot& shot, bool shown)
{
    const Rgb grey = shot.at(kWidth / 2, 150);
    const Rgb button = shot.at(150, 130);
    EXPECT_EQ(close(grey, kBoxGrey, 3), shown) << grey.r << "," << grey.g << "," << grey.b;
    EXPECT_EQ(close(button, kButtonBlue, 3), shown) << button.r << "," << button.g << "," << button.b;
}

// Every ball that no later ball and no panel covers shows its colour where the counted frames put
// it, and the background shows wherever no ball lies.
void expectGamePicture(const Shot& shot)
{
    ASSERT_FALSE(shot.pixels.empty());
    const int frame = shot.lastGameFrame();
    ASSERT_GE(frame, 1);
    const std::vector<Ball> balls = ballsAfter(frame);
    const std::vector<Ball> start = ballsAfter(0);
    int checked = 0;
    int moved = 0;
    for (size_t i = 0; i < balls.size(); ++i) {
        const Ball& ball = balls[i];
        if (ball.x < 1 || ball.y < 1 || ball.x > kWidth - 2 || ball.y > kHeight - 2 || insideSpinner(ball.x, ball.y) ||
            underBanner(ball.x, ball.y, kBallRadius) || underPanels(ball.x, ball.y) ||
            nearBadge(ball.x, ball.y, kBallRadius))
            continue;
        bool covered = false;
        for (size_t j = i + 1; j < balls.size() && !covered; ++j)
            covered = std::hypot(balls[j].x - ball.x, balls[j].y - ball.y) < kBallRadius + 1;
        if (covered)
            continue;
        const Rgb& base = kBallColours[ball.colour];
        const Rgb expected = {static_cast<int>(base.r * kCentreShade), static_cast<int>(base.g * kCentreShade),
                              static_cast<int>(base.b * kCentreShade)};
        const Rgb seen = shot.at(static_cast<int>(ball.x), static_cast<int>(ball.y));
        EXPECT_TRUE(close(seen, expected, 40)) << "ball " << i << " at (" << ball.x << ", " << ball.y << ") after "
                                               << frame << " frames: saw " << seen.r << "," << seen.g << "," << seen.b;
        ++checked;
        moved += std::hypot(ball.x - start[i].x, ball.y - start[i].y) > 1 ? 1 : 0;
    }
    EXPECT_GT(checked, 40) << "too few balls stand alone to check";
    EXPECT_GT(moved, checked / 2) << "the balls should have moved since the first game frame";

    int background = 0;
    int free = 0;
    for (int y = 2; y < kHeight; y += 16) {
        for (int x = 2; x < kWidth; x += 16) {
            bool nearBall = insideSpinner(x, y) || underPanels(x, y) || nearBadge(x, y, 2) || underBanner(x, y, 2);
            for (const Ball& ball : balls)
                nearBall = nearBall || std::hypot(ball.x - x, ball.y - y) < kBallRadius + 2;
            if (nearBall)
                continue;
            ++free;
            background += close(shot.at(x, y), kBackground, 3) ? 1 : 0;
        }
    }
    EXPECT_GT(free, 30);
    EXPECT_EQ(background, free);
    // The banner can be read: white text on its dark plate, over the balls.
    int bannerText = 0;
    for (int y = 8; y < 8 + 16; ++y)
        for (int x = 8; x < kBannerWidth; ++x)
            bannerText += close(shot.at(x, y), {255, 255, 255}, 60) ? 1 : 0;
    EXPECT_GT(bannerText, 60) << "the banner's text in the bottom-left corner";
    // The message box stands in the centre, over the spinner; the broadcast bar covers the top
    // band.
    expectBox(shot, true);
    int bar = 0;
    for (int y = kHeight - kBarHeight; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            bar += close(shot.at(x, y), kBarBlue, 3) ? 1 : 0;
    EXPECT_GT(bar, kWidth * kBarHeight / 2);

    // The badge's plate shows above and below the dot's row. Its timeline loops one frame per game
    // frame: the dot goes from the plate's left side to its right in 30 frames and back in 30.
    for (int y : {kBadgeBottom + 4, kBadgeBottom + kBadgeSize - 4}) {
        for (int x : {kBadgeLeft + 4, kBadgeLeft + kBadgeSize - 4}) {
            const Rgb plate = shot.at(x, y);
            EXPECT_TRUE(close(plate, kBadgePlate, 3))
                << x << "," << y << ": " << plate.r << "," << plate.g << "," << plate.b;
        }
    }
    const int loopFrame = frame % 60;
    const double travel = kBadgeSize - kBadgeDot;
    const double dotLeft = kBadgeLeft + travel * (loopFrame <= 30 ? loopFrame : 60 - loopFrame) / 30.0;
    const int row = kBadgeBottom + kBadgeSize / 2;
    const Rgb dot = shot.at(static_cast<int>(dotLeft + kBadgeDot / 2.0), row);
    EXPECT_TRUE(close(dot, {255, 255, 255}, 3))
        << "the dot at frame " << loopFrame << " of its loop: " << dot.r << "," << dot.g << "," << dot.b;
    // And not where the far half of its way lies.
    const int away = dotLeft < kBadgeLeft + travel / 2 ? kBadgeLeft + kBadgeSize - 3 : kBadgeLeft + 2;
    const Rgb empty = shot.at(away, row);
    EXPECT_TRUE(close(empty, kBadgePlate, 3)) << away << ": " << empty.r << "," << empty.g << "," << empty.b;
}

TEST_F(E2eDemoTest, FirstRunUpdatesMakesTheRoleAndPlays)
{
    useBackend();
    const Shot shot = runToGame();
    ASSERT_EQ(shot.exitCode, 0) << shot.err;
    EXPECT_EQ(shot.err.find("LUA ERROR"), std::string::npos) << shot.err;
    EXPECT_EQ(shot.steps(), (std::vector<std::string>{
                                "launcher",
                                "downloading version 1.0.1",
                                "downloading version 1.0.2",
                                "up to date: version 1.0.2, patched script 1.0.2",
                                "server 1 Kite demo 1 of 2",
                                "no role yet",
                                "role created",
                                "logged in as Pilot: Welcome, Pilot.",
                                "login sound sounds/login.aac",
                                "launcher event LAUNCHER_SCENE_ON_EXIT",
                                "loading screen",
                                "game scene",
                                "message box shows Welcome aboard, Pilot.",
                                "broadcast queued: Broadcast: the demo server greets every pilot.",
                                kBroadcastStep,
                            }))
        << shot.out;
    // The patched script is the downloaded one; the account is saved.
    EXPECT_NE(readText(writable() + "update/src/patched/version.lua").find("1.0.2"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(writable() + "update/res/notes.txt"));
    EXPECT_EQ(std::filesystem::file_size(writable() + "registed.data"), 93u);
    EXPECT_EQ(received("patch-1.0.1.zip"), 1);
    EXPECT_EQ(received("patch-1.0.2.zip"), 1);
    ASSERT_TRUE(backend.waitForJournal({"\"opcode\": 11,"}));
    ASSERT_TRUE(backend.waitForJournal({"\"opcode\": 12,"}));
    EXPECT_EQ(received("\"opcode\": 12,"), 1) << "one broadcast asked for";
    EXPECT_EQ(received("\"opcode\": 9,"), 1);
    EXPECT_EQ(received("\"opcode\": 10,"), 1);
    expectGamePicture(shot);
}

TEST_F(E2eDemoTest, ReturningPlayerFetchesNothingAndFindsTheRole)
{
    useBackend();
    const Shot first = runToGame();
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const Shot again = runToGame();
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.steps(), (std::vector<std::string>{
                                 "launcher",
                                 "up to date: version 1.0.2, patched script 1.0.2",
                                 "server 1 Kite demo 1 of 2",
                                 "role found",
                                 "logged in as Pilot: Welcome, Pilot.",
                                 "login sound sounds/login.aac",
                                 "launcher event LAUNCHER_SCENE_ON_EXIT",
                                 "loading screen",
                                 "game scene",
                                 "message box shows Welcome aboard, Pilot.",
                                 "broadcast queued: Broadcast: the demo server greets every pilot.",
                                 kBroadcastStep,
                             }))
        << again.out;
    EXPECT_EQ(received("patch-1.0.1.zip"), 1);
    EXPECT_EQ(received("patch-1.0.2.zip"), 1);
    EXPECT_EQ(received("\"opcode\": 10,"), 1);
    EXPECT_EQ(std::filesystem::file_size(writable() + "registed.data"), 93u);
    expectGamePicture(again);
}

// The broadcast's text starts at x 640 and scrolls to minus its width in five seconds of the bar's
// own clock, the director's, which runs on elapsed time.
constexpr double kBroadcastStartX = 640;
constexpr double kBroadcastSeconds = 5;

// The rightmost column of the top band that shows the broadcast's green, -1 when none does.
int rightmostBroadcastText(const Shot& shot)
{
    for (int x = kWidth - 1; x >= 0; --x)
        for (int y = kHeight - kBarHeight; y < kHeight; ++y)
            if (close(shot.at(x, y), kBroadcastGreen, 60))
                return x;
    return -1;
}

// Where the text stands, checked against the bar's clock rather than against a wall-clock second:
// frames never come faster than 60 a second (a busy machine only makes them slower), so the clock
// has run at least the counted frames, and the text has moved at least that far at its speed,
// (640 + width) / 5 points a second, with the width at least what shows. A text that has left the
// band has had its five seconds, which `scrolledAtMost` (an upper bound on the clock) must allow.
void expectBroadcastOnItsClock(const Shot& shot, double scrolledAtMost, int shownWidth)
{
    const int frames = shot.framesSinceBroadcast();
    ASSERT_GE(frames, 0) << shot.out;
    const int left = shot.leftmostBroadcastText();
    if (left < 0) {
        EXPECT_GE(scrolledAtMost, kBroadcastSeconds) << "the text left the band before its clock could have run out";
        return;
    }
    const double speed = (kBroadcastStartX + shownWidth) / kBroadcastSeconds;
    // Less one frame for the scroll's first step, which counts no time, one for where the show fell
    // in its frame, and a quarter second for a late wake-up where the count starts (the frames
    // after it keep their pace from where it was due); a few columns for the first letter's bearing
    // and its blended edge. A text whose start has passed the screen's left edge shows from column 0.
    const double atLeast = speed * std::max(0.0, (frames - 2) / 60.0 - 0.25);
    EXPECT_LE(left, std::max(0.0, kBroadcastStartX - atLeast) + 4)
        << frames << " frames since the broadcast showed: the text should have moved at least " << atLeast
        << " points from " << kBroadcastStartX;
}

// After the login the loading screen stands (black, the armature's red dot at width - 200 and
// height x 0.1 + 100), then the game shows the message box and the broadcast scrolling leftwards
// through the top band; an OK tap through the debug console closes the box, and the script hears it.
TEST_F(E2eDemoTest, TheLoadingScreenThenTheMessageBoxAndTheBroadcast)
{
    useBackend();
    ASSERT_EQ(runToGame().exitCode, 0) << "the first run updates";

    // The loading screen, in a run that ends before the game.
    Shot loading;
    for (int frames : {60, 120, 180}) {
        loading = run(frames);
        if (loading.hasStep("loading screen") || failed(loading))
            break;
    }
    ASSERT_EQ(loading.exitCode, kBeforeGame) << loading.err;
    ASSERT_TRUE(loading.hasStep("loading screen")) << loading.out;
    ASSERT_FALSE(loading.hasStep("game scene")) << loading.out;
    ASSERT_FALSE(loading.pixels.empty());
    const Rgb dot = loading.at(kWidth - 200, static_cast<int>(kHeight * 0.1 + 100));
    EXPECT_TRUE(close(dot, {255, 0, 0}, 3)) << dot.r << "," << dot.g << "," << dot.b;
    EXPECT_GT(loading.count({0, 0, 0}, 3), kWidth * kHeight * 9 / 10);

    // The box and the broadcast about a second after the game starts, then a second later. The
    // two runs are separate processes on a clock of elapsed time, so the text's places are checked
    // each against its own run's frames, not against each other.
    int frames = 330;
    Shot early;
    double earlyScrolled = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        early = timedRun(frames, earlyScrolled);
        ASSERT_FALSE(failed(early)) << early.err;
        if (early.lastGameFrame() >= 70)
            break;
        frames += 80 - std::max(early.lastGameFrame(), 0);
    }
    ASSERT_GE(early.lastGameFrame(), 70) << early.out;
    ASSERT_TRUE(early.hasStep(kBroadcastStep)) << early.out;
    double laterScrolled = 0;
    const Shot later = timedRun(frames + 60, laterScrolled);
    ASSERT_EQ(later.exitCode, 0) << later.err;
    int shownWidth = 0;
    for (const Shot* shot : std::initializer_list<const Shot*>{&early, &later}) {
        ASSERT_FALSE(shot->pixels.empty());
        expectBox(*shot, true);
        if (shot->leftmostBroadcastText() >= 0)
            shownWidth = std::max(shownWidth, rightmostBroadcastText(*shot) - shot->leftmostBroadcastText() + 1);
    }
    expectBroadcastOnItsClock(early, earlyScrolled, shownWidth);
    expectBroadcastOnItsClock(later, laterScrolled, shownWidth);

    // An OK tap on the box's button, in view coordinates (y from the top), while the run goes on.
    const int port = kite::test::freePort();
    ASSERT_NE(port, 0);
    Shot tapped;
    std::thread client([&] { tapped = run(frames + 60, "KITE_DEMO_CONSOLE_PORT=" + std::to_string(port) + " "); });
    bool sent = false;
    for (int wait = 0; wait < 600 && !sent; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (readText(outFile()).find("demo: message box shows") != std::string::npos)
            sent = sendConsoleLine(port, "touch tap 180 190\n");
    }
    client.join();
    ASSERT_TRUE(sent) << tapped.out;
    ASSERT_EQ(tapped.exitCode, 0) << tapped.err;
    EXPECT_TRUE(tapped.hasStep("debug console on port " + std::to_string(port))) << tapped.out;
    EXPECT_TRUE(tapped.hasStep("message box ok")) << tapped.out;
    EXPECT_TRUE(tapped.hasStep("message box answered OK")) << tapped.out;
    ASSERT_FALSE(tapped.pixels.empty());
    expectBox(tapped, false);
}

// An update server that accepts and never answers: the launcher keeps drawing while the check
// waits on the worker, and the run ends when its frames are done.
TEST_F(E2eDemoTest, AFrozenUpdateServerLeavesTheLauncherDrawing)
{
    BackendProcess frozen(withFaults("frozen"));
    ASSERT_TRUE(frozen.running()) << frozen.error();
    std::filesystem::copy_file(frozen.serverXml(), folder.path() + "bundle/server.xml",
                               std::filesystem::copy_options::overwrite_existing);
    const Shot shot = run(60);
    // No answer, so no outcome, but a run that ends on the launcher did not show the game starts;
    // the end of the run leaves the launcher as a close does. An attempt that has waited a second
    // says so.
    ASSERT_EQ(shot.exitCode, kBeforeGame) << shot.err;
    std::vector<std::string> steps = shot.steps();
    steps.erase(std::remove(steps.begin(), steps.end(), "checking for updates (attempt 1 of 10)"), steps.end());
    EXPECT_EQ(steps, (std::vector<std::string>{"launcher", "launcher event LAUNCHER_SCENE_ON_EXIT"})) << shot.out;
    EXPECT_TRUE(frozen.waitForJournal({"\"event\": \"frozen\""})) << "the check reached the server";
    ASSERT_FALSE(shot.pixels.empty());
    EXPECT_GT(shot.count(kLauncherBackground, 3), kWidth * kHeight / 2);
}

// The launcher's bar over its track: amber where it is filled, the track's colour elsewhere.
const Rgb kBarFill = {240, 170, 40};
const Rgb kBarTrack = {70, 60, 90};

// The share of the bar's middle row (x from 20 to the width - 20) drawn filled; -1 when a pixel of
// that row shows neither the fill nor the track.
double barFill(const Shot& shot)
{
    int filled = 0;
    const int y = kHeight / 2;
    for (int x = 20; x < kWidth - 20; ++x) {
        if (close(shot.at(x, y), kBarFill, 3))
            ++filled;
        else if (!close(shot.at(x, y), kBarTrack, 3))
            return -1;
    }
    return static_cast<double>(filled) / (kWidth - 40);
}

// An update that ends while the game server is slow to answer leaves the full bar standing.
TEST_F(E2eDemoTest, TheBarStandsFullOnceUpToDate)
{
    BackendProcess slow(withFaults("delay=5000"));
    ASSERT_TRUE(slow.running()) << slow.error();
    std::filesystem::copy_file(slow.serverXml(), folder.path() + "bundle/server.xml",
                               std::filesystem::copy_options::overwrite_existing);
    // The update's own pace decides how many frames it takes; the login waits five seconds.
    Shot shot;
    for (int frames : {90, 240}) {
        shot = run(frames);
        if (shot.steps().size() >= 4 || failed(shot))
            break;
    }
    // Still waiting for the login when the frames are done.
    ASSERT_EQ(shot.exitCode, kBeforeGame) << shot.err;
    ASSERT_GE(shot.steps().size(), 4u) << shot.out;
    EXPECT_EQ(shot.steps()[3], "up to date: version 1.0.2, patched script 1.0.2") << shot.out;
    ASSERT_FALSE(shot.pixels.empty());
    EXPECT_DOUBLE_EQ(barFill(shot), 1.0);
}

// Each way the update can fail shows its own sentence on the launcher, and a headless run that
// ends with the failure standing exits non-zero, naming it.
TEST_F(E2eDemoTest, AFailedUpdateSaysWhyAndFailsTheHeadlessRun)
{
    struct Case
    {
        const char* faults;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {"serverlist-fail",
         {"launcher", "failed: The update server cannot be reached: the server list did not download."}},
        {"update-fail", {"launcher", "failed: The update server's version file did not download."}},
        {"md5=wrong",
         {"launcher", "downloading version 1.0.1",
          "failed: A downloaded patch is damaged: its checksum does not match."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        BackendProcess faulty(withFaults(c.faults));
        ASSERT_TRUE(faulty.running()) << faulty.error();
        std::filesystem::copy_file(faulty.serverXml(), folder.path() + "bundle/server.xml",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove_all(writable());
        const Shot shot = run(60);
        EXPECT_EQ(shot.exitCode, 1) << shot.out;
        std::vector<std::string> steps = c.steps;
        steps.push_back("launcher event LAUNCHER_SCENE_ON_EXIT");
        EXPECT_EQ(shot.steps(), steps) << shot.out;
        EXPECT_NE(shot.err.find("the update failed: " + c.steps.back().substr(8)), std::string::npos) << shot.err;
        EXPECT_EQ(shot.lastGameFrame(), -1);
        // The sentence is drawn in white over the launcher's background.
        ASSERT_FALSE(shot.pixels.empty());
        EXPECT_GT(shot.count(kLauncherBackground, 3), kWidth * kHeight / 2);
        EXPECT_GT(shot.count({255, 255, 255}, 30), 100);
        EXPECT_DOUBLE_EQ(barFill(shot), 0.0) << "a failure empties the bar over its whole track";
    }
}

// Without an update server the launcher stays, showing why; the run fails.
TEST_F(E2eDemoTest, UnreachableUpdateServerKeepsTheLauncherUp)
{
    kite::test::ClosedPort closed;
    std::string xml = readText(KITE_SOURCE_DIR "/demo/bundle/server.xml");
    const std::string to = std::to_string(closed.port());
    for (const char* port : {"7000", "7001"}) {
        for (size_t at = xml.find(port); at != std::string::npos; at = xml.find(port, at + to.size()))
            xml.replace(at, 4, to);
    }
    folder.write("bundle/server.xml", xml);
    const Shot shot = run(40);
    EXPECT_EQ(shot.exitCode, 1) << shot.err;
    ASSERT_GE(shot.steps().size(), 2u) << shot.out;
    EXPECT_EQ(shot.steps()[0], "launcher");
    EXPECT_EQ(shot.steps()[1], "failed: The update server cannot be reached: the server list did not download.")
        << shot.out;
    // Ten failed attempts, one error.
    int failures = 0;
    for (const std::string& step : shot.steps())
        failures += step.rfind("failed:", 0) == 0 ? 1 : 0;
    EXPECT_EQ(failures, 1) << shot.out;
    EXPECT_EQ(shot.lastGameFrame(), -1);
    ASSERT_FALSE(shot.pixels.empty());
    EXPECT_GT(shot.count(kLauncherBackground, 3), kWidth * kHeight / 2);
    EXPECT_FALSE(std::filesystem::exists(writable() + "update/src"));
}

} // namespace
