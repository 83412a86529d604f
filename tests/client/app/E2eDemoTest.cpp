#include <gtest/gtest.h>

#include "support/TempFolder.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <png.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

using kite::test::TempFolder;

namespace {

// The client draws through the GL driver, which leaves allocations at exit that a leak checker
// cannot name (sanitizer builds check the drawing tests without it, and so the client).
const char kClientCommand[] = "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 " KITE_CLIENT_PATH;

constexpr int kWidth = 480;
constexpr int kHeight = 320;
constexpr int kBalls = 300;
constexpr int kBallRadius = 12;
constexpr int kSpinnerHalf = 48; // the 32-point spinner at scale 3

struct Rgb
{
    int r, g, b;
};
// The demo sheet's ball colours, and the shade at a disc's centre.
const Rgb kBallColours[] = {{235, 80, 70}, {250, 200, 60}, {80, 200, 120}, {90, 150, 245}};
constexpr double kCentreShade = 0.876;
const Rgb kBackground = {20, 31, 51};

struct Shot
{
    int exitCode = -1;
    std::string err;
    std::vector<unsigned char> pixels; // RGBA, top row first

    Rgb at(int x, int yFromBottom) const
    {
        const size_t i = (static_cast<size_t>(kHeight - 1 - yFromBottom) * kWidth + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
};

bool close(const Rgb& a, const Rgb& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// The demo bundle run headless for a number of frames, its last frame read back.
Shot runDemo(int frames)
{
    TempFolder folder;
    Shot shot;
    const std::string png = folder.path() + "shot.png";
    const std::string errFile = folder.path() + "stderr.txt";
    const std::string cmd = std::string(kClientCommand) +
                            " --headless --bundle " KITE_SOURCE_DIR "/demo/bundle --writable " + folder.path() +
                            "writable --size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + " --frames " +
                            std::to_string(frames) + " --screenshot " + png + " >/dev/null 2>" + errFile;
    const int status = std::system(cmd.c_str());
    shot.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(errFile);
    std::ostringstream text;
    text << in.rdbuf();
    shot.err = text.str();

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, png.c_str()))
        return shot;
    image.format = PNG_FORMAT_RGBA;
    if (image.width != kWidth || image.height != kHeight) {
        png_image_free(&image);
        return shot;
    }
    shot.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, shot.pixels.data(), 0, nullptr))
        shot.pixels.clear();
    return shot;
}

struct Ball
{
    double x, y;
    int colour;
};

// Where the demo puts its balls before they move: its fixed walk through the window.
std::vector<Ball> startingBalls()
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
        ball.colour = i % 4;
        next(); // the two speeds
        next();
        balls.push_back(ball);
    }
    return balls;
}

bool insideSpinner(double x, double y)
{
    return std::abs(x - kWidth / 2.0) < kSpinnerHalf + kBallRadius &&
           std::abs(y - kHeight / 2.0) < kSpinnerHalf + kBallRadius;
}

// The first frame moves nothing (its time step is zero): every ball that no later ball covers
// shows its colour at its starting place, the spinner's white bar crosses the centre, and the
// background shows wherever no ball lies.
TEST(E2eDemoTest, FirstFrameShowsTheBallsWhereTheSeededWalkPutsThem)
{
    const Shot shot = runDemo(1);
    ASSERT_EQ(shot.exitCode, 0) << shot.err;
    ASSERT_FALSE(shot.pixels.empty());
    EXPECT_EQ(shot.err.find("LUA ERROR"), std::string::npos) << shot.err;

    const std::vector<Ball> balls = startingBalls();
    int checked = 0;
    for (size_t i = 0; i < balls.size(); ++i) {
        const Ball& ball = balls[i];
        if (ball.x < 1 || ball.y < 1 || ball.x > kWidth - 2 || ball.y > kHeight - 2 || insideSpinner(ball.x, ball.y))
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
        EXPECT_TRUE(close(seen, expected, 40)) << "ball " << i << " at (" << ball.x << ", " << ball.y << "): saw "
                                               << seen.r << "," << seen.g << "," << seen.b;
        ++checked;
    }
    EXPECT_GT(checked, 50) << "too few balls stand alone to check";

    const Rgb centre = shot.at(kWidth / 2, kHeight / 2);
    EXPECT_TRUE(close(centre, {255, 255, 255}, 15)) << centre.r << "," << centre.g << "," << centre.b;

    // A point no ball reaches on the first frame shows the background.
    int background = 0;
    int free = 0;
    for (int y = 2; y < kHeight; y += 16) {
        for (int x = 2; x < kWidth; x += 16) {
            bool nearBall = insideSpinner(x, y);
            for (const Ball& ball : balls)
                nearBall = nearBall || std::hypot(ball.x - x, ball.y - y) < kBallRadius + 2;
            if (nearBall)
                continue;
            ++free;
            background += close(shot.at(x, y), kBackground, 3) ? 1 : 0;
        }
    }
    EXPECT_GT(free, 50);
    EXPECT_EQ(background, free);
}

// The scheduled update moves the balls: later frames differ from the first away from the spinner.
TEST(E2eDemoTest, BallsMoveFromFrameToFrame)
{
    const Shot first = runDemo(1);
    const Shot later = runDemo(30);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(later.exitCode, 0) << later.err;
    ASSERT_FALSE(first.pixels.empty());
    ASSERT_FALSE(later.pixels.empty());
    int changed = 0;
    int total = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (insideSpinner(x, y))
                continue;
            ++total;
            changed += close(first.at(x, y), later.at(x, y), 8) ? 0 : 1;
        }
    }
    EXPECT_GT(changed, total / 50) << changed << " of " << total << " pixels changed";
}

} // namespace
