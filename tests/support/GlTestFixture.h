#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kite {
class GLSurface;
}

namespace kite::test {

// Compares RGBA pixels channel by channel; the message names the channel values on both sides.
::testing::AssertionResult rgbaNear(const unsigned char* actual, const unsigned char* expected, int tolerance);

// Base of the suites that draw (name them Gl...). The process has one headless surface, made at the first
// test that needs it and kept until the process ends; each test finds it current, sized for the suite,
// with the frame cleared to transparent black and the common GL state at its defaults.
class GlTestFixture : public ::testing::Test
{
public:
    static constexpr int kDefaultWidth = 64;
    static constexpr int kDefaultHeight = 64;

    // Null when no context can be made; sharedSurfaceError() says why.
    static GLSurface* sharedSurface();
    static const std::string& sharedSurfaceError();

protected:
    explicit GlTestFixture(int width = kDefaultWidth, int height = kDefaultHeight);

    void SetUp() override;

    GLSurface& surface();
    int width() const { return frameWidth; }
    int height() const { return frameHeight; }

    // GL coordinates: row 0 is the bottom of the frame.
    ::testing::AssertionResult pixelNear(int x, int y, int r, int g, int b, int a, int tolerance = 0);
    void expectPixelNear(int x, int y, int r, int g, int b, int a, int tolerance = 0);
    // RGBA, bottom row first; empty when the read fails.
    std::vector<unsigned char> readPixels(int x, int y, int w, int h);

private:
    int frameWidth;
    int frameHeight;
};

} // namespace kite::test
