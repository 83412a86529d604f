/*
 * Checks the power-of-two, number-parsing, clock and logging helpers. The log tests install a sink
 * function that receives just the line, so captured text lands in file-level variables; these are
 * prepared before the sink is set and read after it is removed. The threaded test guards its list
 * with a mutex, since eight threads log at once.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include "base/Log.h"
#include "base/Utils.h"

using namespace kite;

TEST(UtilsTest, NextPOTTable)
{
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {64, 64}, {65, 128}, {1023, 1024}};
    for (auto [in, out] : cases)
        EXPECT_EQ(ktNextPOT(in), out) << in;
}

TEST(UtilsTest, AtofKeepsSevenFractionDigits)
{
    // Digits past the seventh decimal are dropped, not rounded: 1.123456789 gives 1.1234567, not
    // 1.1234568.
    EXPECT_DOUBLE_EQ(utils::atof("1.123456789"), 1.1234567);
    EXPECT_DOUBLE_EQ(utils::atof("3.123456789"), 3.1234567);
    EXPECT_DOUBLE_EQ(utils::atof("12"), 12.0);
    EXPECT_DOUBLE_EQ(utils::atof("-0.5"), -0.5);
    EXPECT_DOUBLE_EQ(utils::atof("abc"), 0.0);
    EXPECT_DOUBLE_EQ(utils::atof(nullptr), 0.0);
    // A text longer than the buffer is cut, not overrun.
    std::string longText(1000, '1');
    // Exceeding 1e200 takes at least 201 of the 1000 ones, so the cut may not come earlier.
    EXPECT_GT(utils::atof(longText.c_str()), 1e200);
}

TEST(UtilsTest, GettimeIsWallClockSeconds)
{
    double t = utils::gettime();
    EXPECT_GT(t, 1.6e9);
    EXPECT_LE(utils::gettime() - t, 5.0);
}

namespace {
std::vector<std::string>* s_lines = nullptr;
void captureLine(const char* line)
{
    s_lines->push_back(line);
}
} // namespace

TEST(UtilsTest, LogLineIsCutAndEndsWithLineFeed)
{
    std::vector<std::string> lines;
    s_lines = &lines;
    detail::setLogSink(captureLine);
    std::string huge(20000, 'a');
    log("%s", huge.c_str());
    log("value %d", 42);
    // Must run before lines is destroyed, because captureLine writes through a pointer to it.
    detail::setLogSink(nullptr);
    log("not mirrored");
    ASSERT_EQ(lines.size(), 2u);
    // The extra character is the line feed, which is kept on top of the cut text.
    EXPECT_EQ(lines[0].size(), static_cast<size_t>(kMaxLogLength) + 1);
    EXPECT_EQ(lines[0].back(), '\n');
    EXPECT_EQ(lines[1], "value 42\n");
}

namespace {
std::mutex s_threadedMutex;
std::vector<std::string> s_threadedLines;
void captureThreaded(const char* line)
{
    std::lock_guard<std::mutex> lock(s_threadedMutex);
    s_threadedLines.push_back(line);
}
} // namespace

TEST(UtilsTest, LogFromManyThreadsKeepsEveryLineWhole)
{
    s_threadedLines.clear();
    detail::setLogSink(captureThreaded);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                log("thread %d line %d", t, i);
        });
    for (auto& th : threads)
        th.join();
    detail::setLogSink(nullptr);
    ASSERT_EQ(s_threadedLines.size(), 400u);
    for (const std::string& line : s_threadedLines)
        EXPECT_EQ(line.rfind("thread ", 0), 0u) << line;
}
