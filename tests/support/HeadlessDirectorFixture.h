#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/sdl/GLViewImpl.h"
#include "renderer/GLStateCache.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"

namespace kite::test {

// A director drawing into a headless view of its own, torn down after every test.
class HeadlessDirectorFixture : public ::testing::Test
{
protected:
    HeadlessDirectorFixture(const char* name, int width, int height) : _name(name), _width(width), _height(height) {}

    void SetUp() override
    {
        GL::invalidateStateCache();
        view = GLViewImpl::createHeadless(_name, _width, _height);
        ASSERT_NE(view, nullptr) << GLViewImpl::getLastCreateError();
        director = startEngine(view);
    }
    void TearDown() override { shutdownEngine(); }
    // Frames take their time from `micros`, which the test moves, so steps do not hang on the
    // machine's speed.
    void useTestClock(long long startMicros = 1000000)
    {
        micros = startMicros;
        director->setTimeSource([this](Director::TimeValue& now) {
            now.seconds = micros / 1000000;
            now.microseconds = micros % 1000000;
            return true;
        });
    }
    // RGBA at (x, y), y counted from the top.
    std::vector<unsigned char> pixelAt(int x, int y)
    {
        std::vector<unsigned char> pixels(static_cast<size_t>(_width) * _height * 4);
        EXPECT_TRUE(view->readPixelsTopDown(pixels.data()));
        const size_t at = (static_cast<size_t>(y) * _width + static_cast<size_t>(x)) * 4;
        return std::vector<unsigned char>(pixels.begin() + at, pixels.begin() + at + 4);
    }
    // RGBA at (x, y), y counted from the bottom as node space is under the default projection.
    std::vector<unsigned char> pixelFromBottom(int x, int y) { return pixelAt(x, _height - 1 - y); }

    GLViewImpl* view = nullptr;
    Director* director = nullptr;
    long long micros = 0;

private:
    std::string _name;
    int _width;
    int _height;
};

} // namespace kite::test
