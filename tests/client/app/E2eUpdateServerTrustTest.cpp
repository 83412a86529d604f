#include <gtest/gtest.h>

#include "client/app/ClientRun.h"
#include "support/BackendProcess.h"
#include "support/MachineAddress.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using kite::test::BackendOptions;
using kite::test::BackendProcess;
using kite::test::readText;
using kite::test::TempFolder;

namespace {

const char kClientCommand[] = "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 " KITE_CLIENT_PATH;
const char kRefused[] = "The update was refused: the update server is not on a secure connection (https).";
const char kUpToDate[] = "up to date: version 1.0.2, patched script 1.0.2";
const char kNotice[] = "updates over plain http are allowed from any host (config.json "
                       "init_cfg.allowPlainHttpUpdates): for a closed test network only";

int occurrences(const std::string& text, const std::string& piece)
{
    int found = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++found;
    return found;
}

// Every file below a folder with its content.
std::map<std::string, std::string> tree(const std::string& folder)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const std::string name = std::filesystem::relative(it->path(), folder).string();
        files[name] = it->is_regular_file() ? readText(it->path().string()) : "folder";
    }
    return files;
}

// The demo bundle on a backend, with a writable folder kept between runs.
class E2eUpdateServerTrust : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::copy(KITE_SOURCE_DIR "/demo/bundle", bundle(), std::filesystem::copy_options::recursive);
    }
    std::string bundle() const { return folder.path() + "bundle/"; }
    std::string writable() const { return folder.path() + "writable/"; }
    void useBackend(const BackendProcess& backend)
    {
        ASSERT_TRUE(backend.running()) << backend.error();
        std::filesystem::copy_file(backend.serverXml(), bundle() + "server.xml",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // The "demo:" lines but the per-frame ones.
    static std::vector<std::string> steps(const kite::test::Shot& shot)
    {
        std::vector<std::string> lines;
        std::istringstream in(shot.out);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("demo: ", 0) == 0)
                lines.push_back(line.substr(6));
        return lines;
    }
    static bool hasStep(const kite::test::Shot& shot, const std::string& step)
    {
        for (const std::string& line : steps(shot))
            if (line == step)
                return true;
        return false;
    }
    kite::test::Shot run(int frames)
    {
        const std::string cmd = std::string(kClientCommand) + " --headless --bundle " + bundle() + " --writable " +
                                writable() + " --size 480x320 --frames " + std::to_string(frames);
        return kite::test::runShell(cmd, folder.path() + "stdout.txt", folder.path() + "stderr.txt");
    }
    // Runs until the update is done (the flow's own pace decides how many frames that takes).
    kite::test::Shot runUntilUpToDate()
    {
        kite::test::Shot shot;
        for (int frames : {120, 300, 600}) {
            shot = run(frames);
            if (hasStep(shot, kUpToDate))
                break;
        }
        return shot;
    }

    TempFolder folder;
};

// A bundle whose update server is plain http on another host (an address of this machine outside
// loopback stands in for it): the launcher shows the refusal, nothing is fetched and the installed
// patches, versions and store stay as they were; with the bundle's setting on, the same patches
// install and the client says once that the setting is on.
TEST_F(E2eUpdateServerTrust, PlainHttpFromAnotherHostIsRefusedUntilTheBundleAllowsIt)
{
    const std::string address = kite::test::nonLoopbackAddress();
    if (address.empty())
        GTEST_SKIP() << "this machine has no IPv4 address outside loopback to serve plain http on";

    // An earlier start installed the patches from a trusted server (here on loopback).
    BackendProcess local;
    useBackend(local);
    const kite::test::Shot installed = runUntilUpToDate();
    ASSERT_TRUE(hasStep(installed, kUpToDate)) << installed.out << installed.err;
    const auto before = tree(writable());
    ASSERT_NE(readText(writable() + "update/src/patched/version.lua").find("1.0.2"), std::string::npos);
    local.stop();

    BackendOptions options;
    options.host = address;
    BackendProcess remote(options);
    useBackend(remote);
    ASSERT_NE(readText(bundle() + "server.xml").find("url=\"http://" + address + "\""), std::string::npos);

    const kite::test::Shot refused = run(60);
    EXPECT_EQ(refused.exitCode, 1) << refused.out << refused.err;
    EXPECT_EQ(steps(refused), (std::vector<std::string>{"launcher", std::string("failed: ") + kRefused,
                                                        "launcher event LAUNCHER_SCENE_ON_EXIT"}))
        << refused.out;
    EXPECT_NE(refused.err.find(std::string("the update failed: ") + kRefused), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find(kNotice), std::string::npos);
    EXPECT_TRUE(remote.journal().empty()) << "nothing is asked of a refused server";
    EXPECT_EQ(tree(writable()), before) << "the patches, versions and store are as they were";

    folder.write("bundle/config.json", R"({"init_cfg": {"isLandscape": true, "allowPlainHttpUpdates": true}})");
    std::filesystem::remove_all(writable());
    const kite::test::Shot allowed = runUntilUpToDate();
    EXPECT_TRUE(hasStep(allowed, "downloading version 1.0.1")) << allowed.out;
    EXPECT_TRUE(hasStep(allowed, kUpToDate)) << allowed.out << allowed.err;
    EXPECT_NE(readText(writable() + "update/src/patched/version.lua").find("1.0.2"), std::string::npos);
    EXPECT_TRUE(remote.waitForJournal({"patch-1.0.2.zip"}));
    EXPECT_EQ(occurrences(allowed.err, kNotice), 1) << allowed.err;
    EXPECT_EQ(occurrences(allowed.out, kNotice), 1) << "in the log too";
}

// The setting is read from the shipped bundle only: a patched config.json under update/ does not
// turn it on.
TEST_F(E2eUpdateServerTrust, APatchedConfigDoesNotAllowPlainHttp)
{
    const std::string address = kite::test::nonLoopbackAddress();
    if (address.empty())
        GTEST_SKIP() << "this machine has no IPv4 address outside loopback to serve plain http on";
    BackendOptions options;
    options.host = address;
    BackendProcess remote(options);
    useBackend(remote);
    folder.write("writable/update/config.json", R"({"init_cfg": {"allowPlainHttpUpdates": true}})");
    const kite::test::Shot shot = run(60);
    EXPECT_EQ(shot.exitCode, 1) << shot.out << shot.err;
    EXPECT_TRUE(hasStep(shot, std::string("failed: ") + kRefused)) << shot.out;
    EXPECT_EQ(shot.err.find(kNotice), std::string::npos);
    EXPECT_TRUE(remote.journal().empty());
}

} // namespace
