#include <gtest/gtest.h>

#include "client/app/ClientRun.h"
#include "support/BackendProcess.h"
#include "support/ClosedPort.h"
#include "support/DebugConsoleLine.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using kite::test::BackendProcess;
using kite::test::readText;
using kite::test::sendConsoleLine;
using kite::test::TempFolder;
using kite::test::withFaults;

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 320;

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// A run, read as play.py's lines.
struct Played : kite::test::Shot
{
    bool has(const std::string& line) const
    {
        for (const std::string& l : lines(out))
            if (l == line)
                return true;
        return false;
    }
    std::string last() const
    {
        const std::vector<std::string> all = lines(out);
        return all.empty() ? std::string() : all.back();
    }
    // Whether the run stopped only because its frames ran out before the outcome came.
    bool cutShort() const { return last().find(": the run ended there") != std::string::npos; }
};

// The demo's headless run through demo/play.py (as scripts/demo.sh runs it) against a backend with
// the given faults, on a copy of the demo bundle and a fresh writable folder.
class E2eDemoFaultsTest : public ::testing::Test
{
protected:
    // environment: assignments put before the client ("NAME=value "). A run that does not end
    // by its frame count takes no screenshot (one is saved at the last frame).
    Played play(BackendProcess& backend, int frames, const std::string& environment = "", bool screenshot = true)
    {
        const std::string bundle = folder.path() + "bundle";
        std::filesystem::remove_all(bundle);
        std::filesystem::remove_all(folder.path() + "writable");
        std::filesystem::copy(KITE_SOURCE_DIR "/demo/bundle", bundle, std::filesystem::copy_options::recursive);
        std::filesystem::copy_file(backend.serverXml(), bundle + "/server.xml",
                                   std::filesystem::copy_options::overwrite_existing);
        const std::string png = folder.path() + "shot.png";
        std::filesystem::remove(png);
        const std::string cmd =
            "cd " KITE_SOURCE_DIR " && " + environment +
            "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 python3 -B -m demo.play " KITE_CLIENT_PATH
            " --headless --bundle " +
            bundle + " --writable " + folder.path() + "writable --size " + std::to_string(kWidth) + "x" +
            std::to_string(kHeight) + " --frames " + std::to_string(frames) +
            (screenshot ? " --screenshot " + png : "");
        return Played{kite::test::runShell(cmd, folder.path() + "out.txt", folder.path() + "err.txt",
                                           screenshot ? png : "", kWidth, kHeight)};
    }

    // Waits for the running play's output to hold `text`; false when its last line came first, or
    // after three minutes (a run that hangs).
    bool waitForOutput(const std::string& text) const
    {
        for (int wait = 0; wait < 1800; ++wait) {
            const std::string out = readText(folder.path() + "out.txt");
            if (out.find(text) != std::string::npos)
                return true;
            if (out.find("demo: stopped at") != std::string::npos ||
                out.find("demo: reached the game scene") != std::string::npos)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    TempFolder folder;
};

// Each fault ends the headless run with the sentence the player saw, the step it stopped at as the
// last line, and a non-zero status; an error the game raises on purpose is one line on stderr. The
// outcome comes at the network's pace: a run whose frames ran out first is run again with more.
TEST_F(E2eDemoFaultsTest, EachFaultStopsTheRunSayingWhereAndWhy)
{
    struct Case
    {
        const char* faults;
        int frames;          // the first budget; doubled while the outcome has not come
        const char* shown;   // a "demo:" line the run prints
        const char* summary; // the last line, or how it begins
        int exitCode;
        const char* stderrLine; // a whole line of stderr
        bool inGame;            // the sentence stands on a red band across the game
    };
    const Case cases[] = {
        {"drop", 120, "demo: failed: The game server closed the connection during the role check.",
         "demo: stopped at the role check: The game server closed the connection during the role check.", 1,
         "kite-client: The game server closed the connection during the role check.", false},
        {"drop=3", 120, "demo: failed: The game server closed the connection during the login.",
         "demo: stopped at the login: The game server closed the connection during the login.", 1,
         "kite-client: The game server closed the connection during the login.", false},
        {"drop=4", 300, "demo: failed: The game server closed the connection during the broadcast.",
         "demo: stopped at the broadcast: The game server closed the connection during the broadcast.", 1,
         "kite-client: The game server closed the connection during the broadcast.", true},
        // The check's attempts wait five seconds each, each shown once it has waited a second: the
        // run ends during the first (or a later one on a slow machine).
        {"frozen", 150, "demo: checking for updates (attempt 1 of 10)",
         "demo: stopped at the update check: the run ended while checking for updates (attempt ", 3,
         "kite-client: the run ended on the launcher, before the game scene", false},
        {"serverlist-fail", 60, "demo: failed: The update server cannot be reached: the server list did not download.",
         "demo: stopped at the update check: The update server cannot be reached: the server list did not download.", 1,
         "kite-client: the update failed: The update server cannot be reached: the server list did not download.",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        BackendProcess backend(withFaults(c.faults));
        ASSERT_TRUE(backend.running()) << backend.error();
        Played played;
        for (int frames = c.frames; frames <= c.frames * 4; frames *= 2) {
            played = play(backend, frames);
            if (!played.cutShort())
                break;
        }
        EXPECT_TRUE(played.has(c.shown)) << played.out;
        EXPECT_EQ(played.last().rfind(c.summary, 0), 0u) << played.out;
        EXPECT_EQ(played.exitCode, c.exitCode) << played.err;
        const std::vector<std::string> errLines = lines(played.err);
        EXPECT_NE(std::find(errLines.begin(), errLines.end(), c.stderrLine), errLines.end()) << played.err;
        EXPECT_EQ(played.err.find("stack traceback"), std::string::npos) << played.err;
        EXPECT_EQ(played.err.find("script error"), std::string::npos) << played.err;
        EXPECT_EQ(played.out.find("demo: game frame "), std::string::npos) << "frame lines only when asked";
        ASSERT_EQ(played.pixels.size(), static_cast<size_t>(kWidth * kHeight * 4));
        EXPECT_EQ(played.count({120, 20, 30}, 30) > kWidth * 30, c.inGame) << "the band across the game";
        if (c.inGame) {
            EXPECT_GT(played.count({255, 255, 255}, 40), 100) << "its text";
        }
    }
}

// A click after the loss connects again; with the fault on the first connection only, the flow then
// reaches the game and the summary says so.
TEST_F(E2eDemoFaultsTest, AClickAfterALostConnectionTriesAgain)
{
    BackendProcess backend(withFaults("drop@1"));
    ASSERT_TRUE(backend.running()) << backend.error();
    const int port = kite::test::freePort();
    ASSERT_NE(port, 0);
    const std::string failed = "demo: failed: The game server closed the connection during the role check.";
    Played played;
    bool tapped = false;
    for (int frames = 600; frames <= 2400; frames *= 2) {
        tapped = false;
        std::filesystem::remove(folder.path() + "out.txt");
        std::thread run(
            [&] { played = play(backend, frames, "KITE_DEMO_CONSOLE_PORT=" + std::to_string(port) + " "); });
        if (waitForOutput(failed))
            tapped = sendConsoleLine(port, "touch tap 240 160\n");
        run.join();
        if (!played.cutShort())
            break;
    }
    ASSERT_TRUE(tapped) << played.out;
    EXPECT_TRUE(played.has(failed)) << played.out;
    EXPECT_TRUE(played.has("demo: connecting again")) << played.out;
    EXPECT_TRUE(played.has("demo: game scene")) << played.out;
    EXPECT_EQ(played.last().rfind("demo: reached the game scene in ", 0), 0u) << played.out;
    EXPECT_NE(played.last().find(": patches 1.0.1, 1.0.2; role created; logged in; broadcast shown"), std::string::npos)
        << played.last();
    EXPECT_EQ(played.exitCode, 0) << played.err;
}

// The backend ends a game connection that stays silent for its idle time until a role logs in on
// it: the demo's game, which only listens once the flow completed, keeps its session however long it
// stays. A connection lost after the flow completed is named so, not as a step already done.
TEST_F(E2eDemoFaultsTest, AfterTheFlowTheSessionOutlastsTheIdleTimeAndALossIsNamedSo)
{
    // Long enough that the steps before the login, slow on a loaded machine, never wait that long.
    constexpr double kIdleSeconds = 4;
    const char lost[] = "The game server closed the connection after the flow completed.";
    struct Case
    {
        const char* name;
        bool stopBackend; // once the broadcast shows
        int exitCode;
    };
    const Case cases[] = {{"silent past the idle time", false, 0}, {"the backend stops", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kite::test::BackendOptions options;
        options.idleSeconds = kIdleSeconds;
        BackendProcess backend(options);
        ASSERT_TRUE(backend.running()) << backend.error();
        const int port = kite::test::freePort();
        ASSERT_NE(port, 0);
        std::filesystem::remove(folder.path() + "out.txt");
        Played played;
        // The frames only bound a run that the console fails to end.
        std::thread run(
            [&] { played = play(backend, 3600, "KITE_DEMO_CONSOLE_PORT=" + std::to_string(port) + " ", false); });
        bool ended = false;
        if (waitForOutput("demo: broadcast shows ")) {
            if (c.stopBackend) {
                backend.stop();
                waitForOutput(std::string("demo: failed: ") + lost);
            } else {
                // Silent well past the idle time: the session must still be there.
                std::this_thread::sleep_for(std::chrono::duration<double>(kIdleSeconds * 2.5));
            }
            ended = sendConsoleLine(port, "director end\n");
        }
        run.join();
        ASSERT_TRUE(ended) << played.out;
        if (c.stopBackend) {
            EXPECT_TRUE(played.has(std::string("demo: failed: ") + lost)) << played.out;
            EXPECT_EQ(played.last(), std::string("demo: stopped at the game scene: ") + lost) << played.out;
            const std::vector<std::string> errLines = lines(played.err);
            EXPECT_NE(std::find(errLines.begin(), errLines.end(), std::string("kite-client: ") + lost), errLines.end())
                << played.err;
        } else {
            EXPECT_EQ(played.out.find("demo: failed:"), std::string::npos) << played.out << played.err;
            EXPECT_EQ(played.last().rfind("demo: reached the game scene in ", 0), 0u) << played.out;
            EXPECT_NE(played.last().find("broadcast shown"), std::string::npos) << played.last();
            for (const std::string& line : backend.journal())
                EXPECT_EQ(line.find("\"idle\""), std::string::npos) << line;
        }
        EXPECT_EQ(played.exitCode, c.exitCode) << played.err;
    }
}

} // namespace
