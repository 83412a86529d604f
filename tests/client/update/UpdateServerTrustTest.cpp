#include <gtest/gtest.h>

#include <map>

#include "UpdaterTestSupport.h"
#include "support/MachineAddress.h"
#include "update/UpdateServerPolicy.h"

namespace fs = std::filesystem;
using kite::test::BackendOptions;
using kite::test::BackendProcess;
using kite::test::UpdaterFixture;

namespace {

TEST(UpdateServerPolicy, TrustsVerifiedHttpsAndLoopbackOnly)
{
    struct Case
    {
        const char* url;
        const char* finalUrl; // where the transfer ended; "" before it
        bool plainOff;        // allowed with the setting off
        bool plainOn;         // allowed with the setting on
    };
    const Case cases[] = {
        // Loopback, in every form the client may be given.
        {"http://127.0.0.1:7000/update/update.xml", "", true, true},
        {"http://127.1.2.3/patches/p.zip", "", true, true},
        {"http://[::1]:7000/update/update.xml", "", true, true},
        {"http://localhost:7000/update/", "", true, true},
        {"http://LocalHost/update/", "", true, true},
        {"http://user:secret@127.0.0.1:7000/x", "", true, true},
        // Short and numeric forms, read as libcurl reads them when it connects.
        {"http://127.1/x", "", true, true},
        {"http://2130706433/x", "", true, true},
        // Another host by address or by name.
        {"http://192.168.1.5/update/update.xml", "", false, true},
        {"http://10.0.0.1:8080/patches/", "", false, true},
        {"http://updates.example.com/update.xml", "", false, true},
        {"http://[2001:db8::1]/update.xml", "", false, true},
        {"http://0.0.0.0/update.xml", "", false, true},
        // Verified https, from anywhere.
        {"https://updates.example.com/update.xml", "", true, true},
        {"https://192.168.1.5:8443/patches/p.zip", "", true, true},
        {"HTTPS://updates.example.com/update.xml", "", true, true},
        // Hosts that only look like loopback.
        {"http://127.0.0.1.evil.com/update.xml", "", false, true},
        {"http://evil.com/127.0.0.1", "", false, true},
        {"http://127.0.0.1@evil.com/", "", false, true},
        {"http://127.0.0.1:7000@evil.com/", "", false, true},
        {"http://evil.com#@127.0.0.1/", "", false, true},
        {"http://evil.com?@127.0.0.1/", "", false, true},
        {"http://127.0.0.1\\@evil.com/", "", false, true},
        {"http://[::1].evil.com/", "", false, false},
        {"http://localhost.evil.com/", "", false, true},
        {"http://evil.localhost/", "", false, true},
        // A redirect counts where it led.
        {"https://updates.example.com/update.xml", "http://updates.example.com/update.xml", false, true},
        {"https://updates.example.com/update.xml", "http://127.0.0.1/update.xml", true, true},
        {"http://127.0.0.1/update.xml", "http://192.168.1.5/update.xml", false, true},
        {"http://127.0.0.1/update.xml", "https://updates.example.com/update.xml", true, true},
        // Other schemes and what does not parse: never, whatever the setting.
        {"ftp://127.0.0.1/update.xml", "", false, false},
        {"file:///tmp/update.xml", "", false, false},
        {"update.xml", "", false, false},
        {"", "", false, false},
        {"http://", "", false, false},
        {"https://updates.example.com/update.xml", "ftp://updates.example.com/update.xml", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " -> " + c.finalUrl);
        EXPECT_EQ(UpdateServerPolicy::allows(c.url, c.finalUrl, false), c.plainOff);
        EXPECT_EQ(UpdateServerPolicy::allows(c.url, c.finalUrl, true), c.plainOn);
    }
}

// Every file below a folder with its content.
std::map<std::string, std::string> tree(const std::string& folder)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (it->is_regular_file())
            files[fs::relative(it->path(), folder).string()] = UpdaterFixture::readFile(it->path().string());
        else
            files[fs::relative(it->path(), folder).string() + "/"] = "";
    }
    return files;
}

// Plain http is allowed for the test that turns it on, and off again after it.
struct PlainHttpAllowed
{
    PlainHttpAllowed() { GameFileUtils::setPlainHttpAllowed(true); }
    ~PlainHttpAllowed() { GameFileUtils::setPlainHttpAllowed(false); }
};

class NetUpdateServerTrust : public ::testing::Test, public UpdaterFixture
{
protected:
    void SetUp() override
    {
        content(R"({"version": "1.0.1"})");
        patchFile("1.0.1", "src/patched.lua", "return 'patched'");
        shipVersion("1.0.0");
    }
    std::unique_ptr<BackendProcess> start(bool tls, const std::string& host = "")
    {
        BackendOptions options;
        options.tls = tls;
        options.host = host;
        return startBackend(options);
    }
    // An installation at 1.0.0 with a file of its own, as an earlier start left it.
    void installed(GameFileUtils* updater)
    {
        folder.write("writable/update/src/kept.lua", "return 'kept'");
        auto* store = kite::UserDefault::getInstance();
        for (const char* name : {"install-version-code", "current-version-code", "downloaded-version-code"})
            store->setStringForKey(updater->versionKey(name).c_str(), "1.0.0");
        store->flush();
    }
    void expectInstalledAsBefore(GameFileUtils* updater)
    {
        EXPECT_EQ(tree(storage()),
                  (std::map<std::string, std::string>{{"src/", ""}, {"src/kept.lua", "return 'kept'"}}));
        for (const char* name : {"install-version-code", "current-version-code", "downloaded-version-code"})
            EXPECT_EQ(stored(updater, name), "1.0.0") << name;
    }
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

// Over https with the backend's authority trusted, the patch installs; with only the system's
// authorities the peer is not verified and nothing is fetched.
TEST_F(NetUpdateServerTrust, VerifiedHttpsInstallsThePatch)
{
    auto backend = start(true);
    ASSERT_TRUE(backend->running());
    const std::string base = "https://127.0.0.1:" + std::to_string(backend->httpsPort());

    auto unverified = std::make_shared<Recorder>();
    run(makeUpdater(base, unverified));
    EXPECT_EQ(unverified->of("error"), std::vector<std::string>{"error 1 1"});
    EXPECT_FALSE(fs::exists(storage() + "src/patched.lua"));

    GameFileUtils* updater = makeUpdater(base, recorder);
    updater->setSslCaFile(backend->caFile());
    run(updater);
    ASSERT_FALSE(recorder->events.empty());
    EXPECT_EQ(recorder->events.back(), "success");
    EXPECT_TRUE(recorder->of("error").empty()) << recorder->of("error").front();
    EXPECT_EQ(readFile(storage() + "src/patched.lua"), "return 'patched'");
    EXPECT_EQ(stored(updater, "current-version-code"), "1.0.1");
}

// Plain http from an address of this machine outside loopback: refused before anything is asked
// for, with the installation as it was; allowed by the setting, the same patch installs.
TEST_F(NetUpdateServerTrust, PlainHttpFromAnotherHostIsRefusedUnlessAllowed)
{
    const std::string address = kite::test::nonLoopbackAddress();
    if (address.empty())
        GTEST_SKIP() << "this machine has no IPv4 address outside loopback to serve plain http on";
    auto backend = start(false, address);
    ASSERT_TRUE(backend->running());
    ASSERT_EQ(backend->httpUrl().find("http://" + address + ":"), 0u);

    GameFileUtils* refused = makeUpdater(*backend, recorder);
    installed(refused);
    run(refused);
    EXPECT_EQ(recorder->events, std::vector<std::string>{"error 1 5"});
    expectInstalledAsBefore(refused);
    EXPECT_TRUE(backend->journal().empty()) << "nothing is asked of a refused server";

    // The launcher's retry makes a new updater; with the setting on, the patch installs.
    PlainHttpAllowed allowed;
    auto retried = std::make_shared<Recorder>();
    GameFileUtils* updater = makeUpdater(*backend, retried);
    run(updater);
    ASSERT_FALSE(retried->events.empty());
    EXPECT_EQ(retried->events.back(), "success");
    EXPECT_EQ(readFile(storage() + "src/patched.lua"), "return 'patched'");
    EXPECT_EQ(readFile(storage() + "src/kept.lua"), "return 'kept'");
    EXPECT_EQ(stored(updater, "current-version-code"), "1.0.1");
}

// Trusted lists that send the archives to a plain-http host elsewhere: refused before the lists
// are fetched, so the lists decide nothing and the store is not touched.
TEST_F(NetUpdateServerTrust, ArchivesFromAnotherHostAreRefusedBeforeTheLists)
{
    const std::string address = kite::test::nonLoopbackAddress();
    if (address.empty())
        GTEST_SKIP() << "this machine has no IPv4 address outside loopback";
    auto backend = start(false);
    ASSERT_TRUE(backend->running());
    GameFileUtils* updater = makeUpdater(*backend, recorder);
    // Nothing listens there: a fetch that was tried would fail on this machine, not elsewhere.
    updater->setPackageUrl("http://" + address + ":" + std::to_string(backend->httpPort()) + "/patches/");
    run(updater);
    EXPECT_EQ(recorder->events, std::vector<std::string>{"error 1 5"});
    EXPECT_TRUE(backend->journal().empty());
    EXPECT_EQ(stored(updater, "install-version-code"), "");
    EXPECT_EQ(stored(updater, "current-version-code"), "");
    EXPECT_TRUE(tree(storage()).empty());
}

} // namespace
