/*
 * Pins down how the updater decides whether patches are due, from version parsing and ordering up
 * to whole checks over HTTP. The network tests ship a version, serve content from a local server,
 * make an updater whose callbacks append lines to a recorder, and then compare those lines with
 * the stored version keys and the storage folder. checkUpdate() gives its answer as a return
 * value, while update() works in the background and has to be pumped until isBusy() drops. Either
 * way settle() runs what is still posted to the main thread before the events are compared.
 * Updaters made in one test share the key-value store and the storage folder, so an earlier check
 * shapes what a later one finds.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "UpdaterTestSupport.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"

#include "lua.hpp"
#include "tolua++.h"

#include "lua/LuaTcpNetManual.h"

namespace fs = std::filesystem;
using kite::test::BackendOptions;
using kite::test::BackendProcess;
using kite::test::UpdaterFixture;
using Version = GameFileUtils::Version;

namespace {

TEST(UpdaterVersion, PartsAndOrder)
{
    // With two parts the text keeps the dot after the second, so "1.2" prints as "1.2." with an
    // empty third part, while a version with no parts prints nothing at all.
    const Version short12("1.2");
    EXPECT_EQ(short12.first(), "1");
    EXPECT_EQ(short12.second(), "2");
    EXPECT_EQ(short12.third(), "");
    EXPECT_EQ(short12.toString(), "1.2.");
    EXPECT_EQ(Version("").toString(), "");
    // Blanks around the parts are dropped and a fourth part is ignored, so the ".9" leaves no
    // trace in the result.
    EXPECT_EQ(Version(" 1 . 0 . 3 .9").toString(), "1.0.3");

    struct Case
    {
        const char* a;
        const char* b;
        bool greater;
        bool less;
    };
    // Parts compare as numbers: 1.10.0 is above 1.9.9 because 10 > 9, although "10" sorts before
    // "9" as text. The pair "1.0.01" and "1.0.1" is less in both directions and greater in
    // neither, so one operator cannot be worked out from the other; that is why each row states
    // both results.
    const Case cases[] = {
        {"1.0.2", "1.0.1", true, false},  {"1.0.1", "1.0.2", false, true},  {"1.10.0", "1.9.9", true, false},
        {"1.0.01", "1.0.1", false, true}, {"1.0.1", "1.0.01", false, true}, {"1.0.0", "1.0.0", false, false},
        {"", "1.0.0", false, true},       {"1.0.0", "", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Version(c.a) > Version(c.b), c.greater) << c.a << " > " << c.b;
        EXPECT_EQ(Version(c.a) < Version(c.b), c.less) << c.a << " < " << c.b;
    }
    // Assigning an empty text differs from constructing with one: Version("") is an empty version,
    // but here the old value has to survive.
    Version kept("2.0.0");
    kept = std::string();
    EXPECT_EQ(kept.toString(), "2.0.0") << "assigning an empty text keeps the version";
}

TEST(UpdaterVersion, ListCursor)
{
    GameFileUtils::VersionList list;
    for (const char* v : {"1.0.1", "1.0.2"})
        list.add(new GameFileUtils::VersionTag{Version(v), std::string("p") + v, ""});
    // A successful lookup puts the cursor on the entry found, and next() steps from there: 1.0.1
    // is found, next() gives 1.0.2, and the step after that runs off the end and gives null.
    ASSERT_NE(list.setCurrentVersion("1.0.1"), nullptr);
    EXPECT_EQ(list.next()->patch, "p1.0.2");
    EXPECT_EQ(list.next(), nullptr);
    EXPECT_EQ(list.setCurrentVersion("9.9.9"), nullptr);
    // After the end was reached and an unknown version was looked up, the cursor is on the first
    // entry again. The check does not tell which of the two calls moved it.
    EXPECT_EQ(list.current()->patch, "p1.0.1");
}

// Every name the version list carries becomes a path below the storage folder: only plain file
// names pass, and one bad name refuses the whole list.
TEST(UpdaterVersion, PatchNamesArePlainFileNames)
{
    struct Case
    {
        const char* patch;
        bool accepted;
    };
    // Dots are refused only when they are the whole name, so "..patch" passes while "." and ".."
    // do not. A backslash counts as a separator just like a slash, wherever it stands in the name.
    const Case cases[] = {
        {"patch-1.0.1.zip", true},
        {"..patch", true},
        {"../keep.txt", false},
        {"..", false},
        {".", false},
        {"", false},
        {"/tmp/x.zip", false},
        {"sub/p.zip", false},
        {"..\\up.zip", false},
        {"a\\b.zip", false},
    };
    for (const Case& c : cases) {
        // The entry under test comes second, after a good one. An empty tag list on refusal
        // therefore shows that the entry already read is dropped too, and a caller never gets half
        // a list.
        const std::string body = std::string("<update ver=\"1.0.2\"><vision name=\"1.0.1\" patch=\"ok.zip\"/>") +
                                 "<vision name=\"1.0.2\" patch=\"" + c.patch + "\"/></update>";
        Version announced;
        std::vector<GameFileUtils::VersionTag> tags;
        EXPECT_EQ(GameFileUtils::parseVersionFile(body, announced, tags), c.accepted) << c.patch;
        EXPECT_EQ(tags.size(), c.accepted ? 2u : 0u) << c.patch;
    }
    Version announced;
    std::vector<GameFileUtils::VersionTag> tags;
    EXPECT_FALSE(
        GameFileUtils::parseVersionFile(R"(<update ver="1.0.1"><vision name="1.0.1"/></update>)", announced, tags))
        << "a missing patch name is an empty one";
}

// Joins the updater fixture to googletest, which builds a new object for each test, so folders,
// store and recorder start fresh every time. The updaters in `held` belong to the base class and
// are released after the members declared here are gone.
class NetVersionCheck : public ::testing::Test, public UpdaterFixture
{
protected:
    // Starts the backend over this test's content folder; tests write their content first.
    // `faults` is handed on as it is, for example "serverlist-fail=9" to fail that request nine
    // times. A backend that does not come up is recorded as a failure, but the test still goes on.
    std::unique_ptr<BackendProcess> start(const std::string& faults = "")
    {
        BackendOptions options;
        options.contentDir = contentDir();
        options.faults = faults;
        auto backend = std::make_unique<BackendProcess>(options);
        EXPECT_TRUE(backend->running()) << backend->error();
        return backend;
    }
    // Shared because makeUpdater() copies the pointer into each callback, which keeps the recorder
    // alive for as long as an updater can still call it.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

// The second server differs in each field the tests look at: its hot value is 2, it is not running
// and it has no port.
const char* kTwoServers = R"({"version": "1.0.2", "servers": [
    {"id": 5, "name": "A", "hot": 1, "running": true, "port": "7000"},
    {"id": 6, "name": "B", "hot": 2, "running": false}]})";

TEST_F(NetVersionCheck, FirstLaunchWipesTheStorageAndFindsPatches)
{
    content(kTwoServers);
    patchFile("1.0.1", "a.txt", "one");
    patchFile("1.0.2", "a.txt", "two");
    // The blank and the line ending around the shipped version must be trimmed, since the stored
    // and reported values below are expected to be exactly "1.0.0".
    shipVersion(" 1.0.0\r\n");
    // No install version is stored yet, so the shipped one counts as changed and whatever lies in
    // the storage folder has to go.
    folder.write("writable/update/stale.txt", "old");
    auto backend = start();
    GameFileUtils* updater = makeUpdater(*backend, recorder);

    EXPECT_TRUE(updater->checkUpdate());
    settle();
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_FALSE(fs::exists(storage() + "stale.txt"));
    struct stat info;
    ASSERT_EQ(::stat(storage().c_str(), &info), 0);
    // The mask removes the file type bits and keeps the permission, set-id and sticky bits, so the
    // comparison is exact.
    EXPECT_EQ(info.st_mode & 07777, 0755u) << "never world-writable";
    EXPECT_EQ(stored(updater, "install-version-code"), "1.0.0");
    EXPECT_EQ(updater->getInstallVersion(), "1.0.0");
    EXPECT_EQ(updater->getServerVersion().toString(), "1.0.2");
    ASSERT_EQ(updater->getVersionList().tags().size(), 2u);
    EXPECT_EQ(updater->getVersionList().tags()[1]->patch, "patch-1.0.2.zip");
    // An MD5 digest is 16 bytes, which makes 32 hexadecimal digits.
    EXPECT_EQ(updater->getVersionList().tags()[1]->md5.size(), 32u);

    ASSERT_EQ(updater->getServerNum(), 2);
    EXPECT_EQ(updater->getGameSever(0)->id, 5);
    EXPECT_TRUE(updater->getGameSever(0)->isHotServer());
    EXPECT_TRUE(updater->getGameSever(0)->isOnRunning());
    EXPECT_EQ(updater->getGameSever(0)->port, "7000");
    EXPECT_FALSE(updater->getGameSever(1)->isHotServer()) << "hot 2 is not hot";
    EXPECT_FALSE(updater->getGameSever(1)->isOnRunning());
    EXPECT_EQ(updater->getGameSever(2), nullptr);
    // Starts at -1 so that the 1 expected below can only have been written by the lookup.
    int index = -1;
    EXPECT_EQ(updater->findGameServerByName("B", index), updater->getGameSever(1));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(updater->findGameServerByName("C", index), nullptr);
    // A failed lookup sets the index to 0, which is also a valid position, so callers must go by
    // the null result and not by the index.
    EXPECT_EQ(index, 0);
    EXPECT_EQ(updater->findGameServerByID(6)->name, "B");
}

// Scripts reach the list only inside its bounds: any other index gives nil, never an entry.
TEST_F(NetVersionCheck, ServerListFromScriptsIsBoundsChecked)
{
    content(kTwoServers);
    shipVersion("1.0.0");
    auto backend = start();
    GameFileUtils* updater = makeUpdater(*backend, recorder);
    ASSERT_TRUE(updater->checkUpdate());
    settle();

    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    tolua_TcpNetManual_open(L);
    // The script gets a plain pointer: closing the Lua state does not release the updater, which
    // stays with `held`.
    tolua_pushusertype(L, updater, "GameFileUtils");
    lua_setglobal(L, "updater");
    // Indexes count from 0 as in C++, so 0 and 1 are the two servers. The values of 1e10 either
    // way do not fit a 32-bit int and must be refused before they are narrowed. The last two calls
    // run under pcall because a missing or NaN index raises an error instead of giving nil.
    const char* script = R"(
        local out = {updater:getServerNum()}
        for _, index in ipairs({0, 1, 2, -1, 1e10, -1e10}) do
            local server = updater:getGameSever(index)
            out[#out + 1] = server and (server:getServerName() .. server:getServerId() ..
                tostring(server:isHotServer()) .. tostring(server:isOnRunning())) or "nil"
        end
        local ok, message = pcall(function() return updater:getGameSever() end)
        out[#out + 1] = tostring(ok) .. ":" .. tostring(message):match("error in function 'getGameSever'")
        ok, message = pcall(function() return updater:getGameSever(0 / 0) end)
        out[#out + 1] = tostring(ok) .. ":" .. tostring(message)
        return table.concat(out, " ")
    )";
    ASSERT_EQ(luaL_dostring(L, script), 0) << lua_tostring(L, -1);
    // NaN names no index: refused rather than read as the first server.
    EXPECT_STREQ(lua_tostring(L, -1), "2 A5truetrue B6falsefalse nil nil nil nil "
                                      "false:error in function 'getGameSever' "
                                      "false:GameFileUtils:getGameSever: argument 1 (index) is not a finite number");
    lua_close(L);
}

TEST_F(NetVersionCheck, SameVersionIsNothingToUpdate)
{
    content(R"({"version": "1.0.0"})");
    shipVersion("1.0.0");
    auto backend = start();
    GameFileUtils* updater = makeUpdater(*backend, recorder);
    updater->update();
    EXPECT_TRUE(pump([&] { return !updater->isBusy(); }));
    settle();
    EXPECT_FALSE(updater->isBusy());
    // "Nothing to update" reaches the delegate through the error callback with code 2; there is no
    // success event for it.
    EXPECT_EQ(recorder->events, std::vector<std::string>{"error 2 version:1.0.0"});
    // Even with nothing to fetch, the check fills in the current and downloaded versions, which
    // were empty before.
    EXPECT_EQ(stored(updater, "current-version-code"), "1.0.0");
    EXPECT_EQ(stored(updater, "downloaded-version-code"), "1.0.0");
}

TEST_F(NetVersionCheck, ChangedShippedVersionWipesOldPatches)
{
    content(R"({"version": "1.0.0"})");
    shipVersion("1.0.0");
    auto backend = start();
    {
        GameFileUtils* updater = makeUpdater(*backend, recorder);
        EXPECT_FALSE(updater->checkUpdate());
        // Stands in for patches installed up to 1.0.3. The first check has already stored 1.0.0 as
        // the install version, so the next updater sees no change in the shipped build and leaves
        // these values alone.
        kite::UserDefault::getInstance()->setStringForKey(updater->versionKey("current-version-code").c_str(), "1.0.3");
        kite::UserDefault::getInstance()->setStringForKey(updater->versionKey("downloaded-version-code").c_str(),
                                                          "1.0.3");
        folder.write("writable/update/src/patched.lua", "old patch");
        // Same shipped version: the patches stay.
        GameFileUtils* again = makeUpdater(*backend, recorder);
        EXPECT_FALSE(again->checkUpdate());
        EXPECT_TRUE(fs::exists(storage() + "src/patched.lua"));
        EXPECT_EQ(stored(again, "current-version-code"), "1.0.3");
    }
    // 2.0.0 no longer matches the stored install version 1.0.0, which is what makes the next check
    // wipe the folder.
    shipVersion("2.0.0");
    GameFileUtils* updater = makeUpdater(*backend, recorder);
    EXPECT_FALSE(updater->checkUpdate());
    EXPECT_FALSE(fs::exists(storage() + "src"));
    EXPECT_TRUE(fs::is_directory(storage()));
    EXPECT_EQ(stored(updater, "install-version-code"), "2.0.0");
    // The wipe dropped 1.0.3; the new shipped build is above the server's, so it is the current one.
    EXPECT_EQ(stored(updater, "current-version-code"), "2.0.0");
    EXPECT_EQ(stored(updater, "downloaded-version-code"), "2.0.0");
    settle();
    // All three updaters write to the same recorder, so only the last event belongs to this check.
    EXPECT_EQ(recorder->events.back(), "error 2 version:1.0.0");
}

TEST_F(NetVersionCheck, NewerServerVersionMidSession)
{
    content(R"({"version": "1.0.1"})");
    patchFile("1.0.1", "a.txt", "one");
    shipVersion("1.0.0");
    auto backend = start();
    GameFileUtils* updater = makeUpdater(*backend, recorder);
    // Storing the shipped version as already installed prevents the first-launch wipe, which would
    // drop the current version set next. With 1.0.1 current and 1.0.1 on the server, the first
    // check finds nothing to do.
    kite::UserDefault::getInstance()->setStringForKey(updater->versionKey("install-version-code").c_str(), "1.0.0");
    kite::UserDefault::getInstance()->setStringForKey(updater->versionKey("current-version-code").c_str(), "1.0.1");
    EXPECT_FALSE(updater->checkUpdate());
    backend.reset();
    content(R"({"version": "1.0.2"})");
    patchFile("1.0.2", "a.txt", "two");
    backend = start();
    // The backend is a new process, so the updater is pointed at the URL of that one before it
    // checks again.
    updater->setVersionFileUrl(backend->httpUrl() + "/update/update.xml");
    updater->setServerListPath(backend->httpUrl() + "/update/serverlist.xml");
    EXPECT_FALSE(updater->checkUpdate());
    EXPECT_FALSE(updater->checkUpdate());
    settle();
    // Once this updater has seen 1.0.1 announced, a server announcing 1.0.2 gives "error 1 4" and
    // no patches. The second check with the new server repeats the error, so the state does not
    // clear itself.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"error 2 version:1.0.0", "error 1 4", "error 1 4"}));
}

TEST_F(NetVersionCheck, TenFailedFetchesGiveOneError)
{
    struct Case
    {
        const char* faults;
        const char* error;
    };
    // A fault without a count keeps failing, so all attempts are used up. The second number of the
    // error tells the requests apart: 1 for the server list, 2 for the version file.
    for (const Case& c : {Case{"serverlist-fail", "error 1 1"}, Case{"update-fail", "error 1 2"}}) {
        content(R"({"version": "1.0.0"})");
        shipVersion("1.0.0");
        auto backend = start(c.faults);
        // Each case has its own recorder because the updater of the case before is still held.
        auto seen = std::make_shared<Recorder>();
        GameFileUtils* updater = makeUpdater(*backend, seen);
        updater->update();
        EXPECT_TRUE(pump([&] { return !updater->isBusy(); }));
        settle();
        EXPECT_EQ(seen->events, std::vector<std::string>{c.error}) << c.faults;
        EXPECT_FALSE(updater->isBusy());
        // Building a std::string makes this a comparison of the text; two const char* would
        // compare addresses.
        EXPECT_EQ(updater->getServerNum() > 0, c.error == std::string("error 1 2"))
            << "a server list that came is kept when the version file does not";
        updater->update();
        EXPECT_TRUE(pump([&] { return !updater->isBusy(); }));
        settle();
        EXPECT_EQ(seen->events.size(), 1u) << "a failed fetch ends this updater's checks";
    }
}

TEST_F(NetVersionCheck, NineFailuresThenSuccessIsNoError)
{
    content(R"({"version": "1.0.0"})");
    shipVersion("1.0.0");
    // Nine failures leave the tenth attempt to succeed. Both requests fail nine times, 18 failures
    // in one check, so attempts are counted for each request separately.
    auto backend = start("serverlist-fail=9,update-fail=9");
    GameFileUtils* updater = makeUpdater(*backend, recorder);
    EXPECT_FALSE(updater->checkUpdate());
    settle();
    EXPECT_EQ(recorder->events, std::vector<std::string>{"error 2 version:1.0.0"});
}

// Error pages and bodies that are not the list are failed attempts, not "nothing to update".
TEST_F(NetVersionCheck, ErrorStatusOrForeignBodyIsAFailedFetch)
{
    content(R"({"version": "1.0.0"})");
    shipVersion("1.0.0");
    auto backend = start();
    struct Case
    {
        std::string versionUrl;
        const char* error;
    };
    const Case cases[] = {
        {backend->httpUrl() + "/update/missing.xml", "error 1 2"},    // 404
        {backend->httpUrl() + "/update/serverlist.xml", "error 1 2"}, // parses, wrong root
    };
    for (const Case& c : cases) {
        auto seen = std::make_shared<Recorder>();
        GameFileUtils* updater = makeUpdater(*backend, seen);
        updater->setVersionFileUrl(c.versionUrl);
        EXPECT_FALSE(updater->checkUpdate());
        settle();
        EXPECT_EQ(seen->events, std::vector<std::string>{c.error}) << c.versionUrl;
        // Nothing was stored before, so an empty value shows that the failed check did not write
        // the shipped version either.
        EXPECT_EQ(stored(updater, "current-version-code"), "") << "a failed check records nothing";
    }
    auto seen = std::make_shared<Recorder>();
    GameFileUtils* updater = makeUpdater(*backend, seen);
    // The same rule holds for the server list: a URL without a list behind it ends in the server
    // list error, and that is the only event.
    updater->setServerListPath(backend->httpUrl() + "/patches/none.zip");
    EXPECT_FALSE(updater->checkUpdate());
    settle();
    EXPECT_EQ(seen->events, std::vector<std::string>{"error 1 1"});
}

// A list naming "../keep.txt" once replaced, then deleted the file beside the storage folder.
TEST_F(NetVersionCheck, APatchNameOutsideTheStorageIsAFailedCheck)
{
    shipVersion("1.0.0");
    folder.write("writable/keep.txt", "mine");
    const std::string list =
        R"(<update ver="1.0.1"><vision name="1.0.0" patch="p0.zip"/><vision name="1.0.1" patch="../keep.txt"/></update>)";
    // The replies stand in the order the updater asks: first the server list, then the version
    // file.
    kite::test::LoopbackHttpServer server(
        {kite::test::LoopbackHttpServer::reply("200 OK", "", R"(<list><host id="1" name="A"/></list>)"),
         kite::test::LoopbackHttpServer::reply("200 OK", "", list)});
    // Built by hand because the URLs here do not follow the backend's layout that makeUpdater()
    // assumes. No progress callback is given.
    auto* updater = GameFileUtils::create(
        server.url("/patches/"), server.url("/update.xml"), storage(),
        [this](int code, const std::string& text) {
            recorder->events.push_back("error " + std::to_string(code) + " " + text);
        },
        nullptr, [this] { recorder->events.push_back("success"); });
    updater->setServerListPath(server.url("/serverlist.xml"));
    updater->retain();
    held.emplace_back(updater, [](GameFileUtils* u) { u->release(); });
    // Has to exist before update() starts, so that the message logged during the check is caught.
    kite::test::LogCapture log;
    updater->update();
    EXPECT_TRUE(pump([&] { return !updater->isBusy(); }, 60));
    settle();
    EXPECT_EQ(recorder->events, std::vector<std::string>{"error 1 2"});
    EXPECT_TRUE(log.contains("patch name \"../keep.txt\" is not a plain file name"));
    // The storage folder is writable/update/, so "../keep.txt" would resolve to exactly this file;
    // its text must be untouched.
    EXPECT_EQ(readFile(folder.path() + "writable/keep.txt"), "mine");
    EXPECT_EQ(stored(updater, "current-version-code"), "");
}

// A server that accepts and never answers stalls the worker only: update() returns at once, the
// main thread keeps running, and an owner that leaves ends the check with nothing reported.
TEST_F(NetVersionCheck, AFrozenServerStallsOnlyTheWorker)
{
    content(R"({"version": "1.0.1"})");
    shipVersion("1.0.0");
    auto backend = start("frozen");
    GameFileUtils* updater = makeUpdater(*backend, recorder);
    auto* owner = adopt(updater);
    // Taken before update(), so it counts the test's and the owner's holds but not the worker's.
    // Once the owner has left and the worker has ended, exactly one hold fewer must remain.
    const auto holds = updater->getReferenceCount();
    updater->update();
    EXPECT_TRUE(updater->isBusy());
    // Waiting for the journal makes sure the request is really hanging; without it the owner could
    // leave before the worker had asked for anything.
    ASSERT_TRUE(backend->waitForJournal({"\"event\": \"frozen\""})) << "the check reached the server";
    int frames = 0;
    // pump() updates the scheduler once before each call of the condition, so reaching 30 means 30
    // main thread updates ran while the request hung.
    EXPECT_TRUE(pump([&] { return ++frames == 30; })) << "the main thread is never held";
    EXPECT_TRUE(updater->isBusy()) << "still waiting on the server";
    EXPECT_TRUE(recorder->events.empty());

    leave(owner);
    // The server still does not answer, so the worker can end only because the owner left, and it
    // must do so within 20 seconds.
    EXPECT_TRUE(pump([&] { return !updater->isBusy(); }, 20));
    settle();
    EXPECT_EQ(updater->getReferenceCount(), holds - 1) << "the owner's and the worker's holds are gone";
    EXPECT_TRUE(recorder->events.empty()) << "nothing reaches an owner that left";
    EXPECT_EQ(stored(updater, "install-version-code"), "") << "an unfinished check records nothing";
    EXPECT_EQ(updater->getServerNum(), 0);
}

TEST_F(NetVersionCheck, MissingShippedVersionIsEmpty)
{
    content(R"({"version": "1.0.1"})");
    patchFile("1.0.1", "a.txt", "one");
    // shipVersion() is not called here, so the bundle has no version.txt to read. The empty
    // version that results is less than 1.0.1, and the check finds a patch to fetch.
    auto backend = start();
    GameFileUtils* updater = makeUpdater(*backend, recorder);
    EXPECT_TRUE(updater->checkUpdate()) << "an empty install version is below every server version";
    EXPECT_EQ(stored(updater, "install-version-code"), "");
}

} // namespace
