/*
 * Runs the updater against a local backend process that serves patch archives and can be told to
 * misbehave, then checks the events, the installed files and the stored version codes. The
 * download tests go from shipped version and patch files through update() to a recorder that keeps
 * each event as text. The backend's journal shows which requests were really made. The unpack
 * tests at the end call uncompress directly, without a backend, to check that an archive is
 * applied as a whole or not at all, even when the process is killed midway.
 */
#include <gtest/gtest.h>

#include <minizip/zip.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <set>

#include "2d/Node.h"
#include "UpdaterTestSupport.h"

namespace fs = std::filesystem;
using kite::test::BackendOptions;
using kite::test::BackendProcess;
using kite::test::UpdaterFixture;

namespace {

// A zip archive made entry by entry; a link entry carries its target as content.
struct ZipEntry
{
    std::string name;
    std::string content;
    bool link = false;
};

// Leaves the archive at `path` and also returns its bytes, so a caller can either serve it as a
// patch or unpack it in place.
std::string makeZip(const std::string& path, const std::vector<ZipEntry>& entries)
{
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    EXPECT_NE(zip, nullptr);
    for (const ZipEntry& entry : entries) {
        zip_fileinfo info = {};
        const bool folder = !entry.name.empty() && entry.name.back() == '/';
        // The upper 16 bits of the external attributes hold the Unix mode: 0120777 marks a
        // symbolic link, 040755 a folder and 0100644 a plain file. A folder is recognised by the
        // slash that ends its name.
        info.external_fa = (entry.link ? 0120777u : folder ? 040755u : 0100644u) << 16;
        EXPECT_EQ(zipOpenNewFileInZip3(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6,
                                       0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0),
                  ZIP_OK);
        if (!entry.content.empty()) {
            EXPECT_EQ(zipWriteInFileInZip(zip, entry.content.data(), static_cast<unsigned>(entry.content.size())),
                      ZIP_OK);
        }
        zipCloseFileInZip(zip);
    }
    // Closing writes the central directory, without which the archive cannot be read, so the file
    // is read back only after this.
    zipClose(zip, nullptr);
    return UpdaterFixture::readFile(path);
}

class NetPatchDownload : public ::testing::Test, public UpdaterFixture
{
protected:
    std::unique_ptr<BackendProcess> start(const std::string& faults = "")
    {
        BackendOptions options;
        options.faults = faults;
        return startBackend(options);
    }
    // Keeps the journal lines with a quoted path that starts with /patches/, so requests for other
    // things, such as the version, are not counted.
    std::vector<std::string> patchRequests(const BackendProcess& backend) const
    {
        std::vector<std::string> found;
        for (const auto& line : backend.journal())
            if (line.find("\"/patches/") != std::string::npos)
                found.push_back(line);
        return found;
    }
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(NetPatchDownload, FetchesDuePatchesInOrderUpToTheServerVersion)
{
    // The server's version is the upper limit: 1.0.3 has an archive too but must not be requested.
    content(R"({"version": "1.0.2"})");
    patchFile("1.0.1", "src/a.lua", "one");
    patchFile("1.0.1", "src/b.lua", "b");
    // The same file is in both due patches, so the order of applying them shows: these 300000
    // bytes must replace "one", while b.lua stays as 1.0.1 left it.
    patchFile("1.0.2", "src/a.lua", std::string(300000, 'x'));
    patchFile("1.0.3", "src/a.lua", "three");
    shipVersion("1.0.0");
    auto backend = start();
    GameFileUtils* updater = makeUpdater(*backend, recorder);
    run(updater);

    ASSERT_FALSE(recorder->events.empty());
    EXPECT_EQ(recorder->events.back(), "success");
    EXPECT_TRUE(recorder->of("error").empty()) << recorder->events.front();
    std::vector<std::string> requests;
    // The journal can lag behind the finished update, so this waits up to 5 seconds for both lines
    // before the exact count is checked.
    pump([&] { return (requests = patchRequests(*backend)).size() >= 2; }, 5);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].find("patch-1.0.1.zip"), std::string::npos);
    EXPECT_NE(requests[1].find("patch-1.0.2.zip"), std::string::npos);
    EXPECT_EQ(readFile(storage() + "src/a.lua"), std::string(300000, 'x'));
    EXPECT_EQ(readFile(storage() + "src/b.lua"), "b");
    EXPECT_FALSE(fs::exists(storage() + "patch-1.0.1.zip")) << "archives are deleted once applied";
    EXPECT_FALSE(fs::exists(folder.path() + "writable/update.staging"));
    EXPECT_EQ(stored(updater, "current-version-code"), "1.0.2");
    EXPECT_EQ(stored(updater, "downloaded-version-code"), "1.0.2");

    // Progress: whole points, never a 0 first, each archive's text with its version.
    const auto progress = recorder->of("progress");
    ASSERT_FALSE(progress.empty());
    // Searching backwards from position 0 can match only at the start of the text, so a result of
    // 0 would mean that the first report is "progress 0".
    EXPECT_NE(progress.front().rfind("progress 0 ", 0), 0u);
    EXPECT_EQ(progress.back(), "progress 100 patch-1.0.2.zip|1.0.2");
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_NE(progress[i], progress[i - 1]);

    // A restart continues after the last applied patch: nothing is due.
    auto again = std::make_shared<Recorder>();
    // Same storage and store as the first updater, so it sees 1.0.2 as already applied.
    GameFileUtils* next = makeUpdater(*backend, again);
    run(next);
    EXPECT_EQ(again->events, std::vector<std::string>{"error 2 version:1.0.0"});
}

TEST_F(NetPatchDownload, DigestModes)
{
    struct Case
    {
        const char* faults;
        bool applied;
    };
    // An upper-case digest and a missing one are both accepted. A wrong one ends the run with an
    // error, installs nothing, stores no version and leaves no archive behind.
    for (const Case& c : {Case{"md5=upper", true}, Case{"md5=none", true}, Case{"md5=wrong", false}}) {
        // A fixture for each case gives it a folder of its own, so nothing installed by one case
        // can satisfy the checks of the next.
        UpdaterFixture fresh;
        fresh.content(R"({"version": "1.0.1"})");
        fresh.patchFile("1.0.1", "a.txt", "new");
        fresh.shipVersion("1.0.0");
        BackendOptions options;
        options.contentDir = fresh.contentDir();
        options.faults = c.faults;
        // Declared after the fixture whose folder it serves, so it is destroyed before that folder
        // goes.
        BackendProcess backend(options);
        ASSERT_TRUE(backend.running()) << backend.error();
        auto seen = std::make_shared<Recorder>();
        GameFileUtils* updater = fresh.makeUpdater(backend, seen);
        updater->update();
        EXPECT_TRUE(pump([&] { return !updater->isBusy(); }, 60));
        settle();
        ASSERT_FALSE(seen->events.empty()) << c.faults;
        EXPECT_EQ(seen->events.back(), c.applied ? "success" : "error 1 3") << c.faults;
        EXPECT_EQ(fs::exists(fresh.storage() + "a.txt"), c.applied) << c.faults;
        EXPECT_FALSE(fs::exists(fresh.storage() + "patch-1.0.1.zip")) << c.faults;
        EXPECT_EQ(fresh.stored(updater, "current-version-code"), c.applied ? "1.0.1" : "") << c.faults;
    }
}

TEST_F(NetPatchDownload, DroppedTransferResumes)
{
    struct Case
    {
        const char* faults;
        // Written as they stand in the journal: null without quotes for a request that has no
        // Range, the quoted header value otherwise.
        std::vector<const char*> ranges; // the Range of each request, in order
    };
    // A server that ignores the range answers 200: the file is fetched whole again from the start.
    const Case cases[] = {
        {"patch-cut=70000", {"null", "\"bytes=70000-\""}},
        {"patch-cut=70000,no-range", {"null", "\"bytes=70000-\"", "null"}},
    };
    for (const Case& c : cases) {
        UpdaterFixture fresh;
        fresh.content(R"({"version": "1.0.1"})");
        std::mt19937 random(7);
        // Random bytes hardly compress, so the archive stays well above the 70000 bytes at which
        // the transfer is cut. The fixed seed gives the same bytes on each run.
        std::string noise(200000, '\0');
        for (char& ch : noise)
            ch = static_cast<char>(random());
        fresh.patchFile("1.0.1", "blob.bin", noise);
        fresh.shipVersion("1.0.0");
        BackendOptions options;
        options.contentDir = fresh.contentDir();
        options.faults = c.faults;
        BackendProcess backend(options);
        ASSERT_TRUE(backend.running()) << backend.error();
        auto seen = std::make_shared<Recorder>();
        GameFileUtils* updater = fresh.makeUpdater(backend, seen);
        updater->update();
        EXPECT_TRUE(pump([&] { return !updater->isBusy(); }, 60));
        settle();
        ASSERT_FALSE(seen->events.empty());
        EXPECT_EQ(seen->events.back(), "success") << c.faults << " " << seen->events.front();
        // Compared inside EXPECT_TRUE so that a mismatch does not print 200000 random bytes.
        EXPECT_TRUE(readFile(fresh.storage() + "blob.bin") == noise) << c.faults;
        // The backend may journal a cut request after the retry that followed it: compare as sets.
        std::vector<std::string> requests;
        pump([&] { return (requests = patchRequests(backend)).size() >= c.ranges.size(); }, 5);
        // A multiset, because the case without range support expects "null" twice and a plain set
        // would count it once.
        std::multiset<std::string> seenRanges, wanted(c.ranges.begin(), c.ranges.end());
        for (const auto& line : requests) {
            const size_t at = line.find("\"range\": ");
            ASSERT_NE(at, std::string::npos) << line;
            // The searched key with its colon and space is 9 characters long, and the value runs
            // up to the next comma. From "range": "bytes=70000-", this takes "bytes=70000-" with
            // its quotes, as the expected text has them.
            seenRanges.insert(line.substr(at + 9, line.find(',', at) - at - 9));
        }
        EXPECT_EQ(seenRanges, wanted) << c.faults;
    }
}

TEST_F(NetPatchDownload, UnsafeArchivesAreRefusedWhole)
{
    struct Case
    {
        const char* what;
        std::vector<ZipEntry> entries;
    };
    // Each archive starts with a good a.txt, so an unpack that wrote entries as it met them would
    // already have changed the installed file. "sub/../../escape.txt" climbs one level above the
    // storage folder, and the link to "../.." leads two levels up, which is why two places are
    // searched for escape.txt below. In the last case "nowhere/" is neither in the archive nor
    // installed.
    const Case cases[] = {
        {"dot-dot", {{"a.txt", "new"}, {"sub/", ""}, {"sub/../../escape.txt", "bad"}}},
        {"absolute", {{"a.txt", "new"}, {"/tmp/kite-updater-absolute.txt", "bad"}}},
        {"link out", {{"a.txt", "new"}, {"out", "../..", true}, {"out/escape.txt", "bad"}}},
        {"absolute link", {{"a.txt", "new"}, {"etc", "/etc", true}}},
        {"missing folder", {{"a.txt", "new"}, {"nowhere/b.txt", "b"}}},
    };
    for (const Case& c : cases) {
        UpdaterFixture fresh;
        fresh.content(R"({"version": "1.0.1"})");
        fresh.patchArchive("1.0.1", makeZip(fresh.folder.path() + "made.zip", c.entries));
        fresh.shipVersion("1.0.0");
        BackendOptions options;
        options.contentDir = fresh.contentDir();
        BackendProcess backend(options);
        ASSERT_TRUE(backend.running()) << backend.error();
        auto seen = std::make_shared<Recorder>();
        GameFileUtils* updater = fresh.makeUpdater(backend, seen);
        ASSERT_TRUE(updater->checkUpdate()); // wipes and makes the storage folder
        // Placed only after checkUpdate, which would have wiped it.
        fresh.folder.write("writable/update/a.txt", "old");
        // Records the shipped version as the installed one, so that update() keeps the storage
        // folder and the old a.txt in it.
        kite::UserDefault::getInstance()->setStringForKey(updater->versionKey("install-version-code").c_str(), "1.0.0");
        updater->update();
        EXPECT_TRUE(pump([&] { return !updater->isBusy(); }, 60));
        settle();
        ASSERT_FALSE(seen->events.empty()) << c.what;
        EXPECT_EQ(seen->events.back(), "error 3 patch-1.0.1.zip") << c.what;
        EXPECT_EQ(readFile(fresh.storage() + "a.txt"), "old") << c.what << ": the installed file is untouched";
        EXPECT_FALSE(fs::exists(fresh.folder.path() + "writable/escape.txt")) << c.what;
        EXPECT_FALSE(fs::exists(fresh.folder.path() + "escape.txt")) << c.what;
        EXPECT_FALSE(fs::exists("/tmp/kite-updater-absolute.txt")) << c.what;
        EXPECT_FALSE(fs::exists(fresh.folder.path() + "writable/update.staging")) << c.what;
        EXPECT_EQ(fresh.stored(updater, "current-version-code"), "") << c.what;
    }
}

TEST_F(NetPatchDownload, LinksInsideAndFoldersFromEarlierPatchesAreFine)
{
    content(R"({"version": "1.0.1"})");
    // "res/" has no entry of its own and must come from the installed tree. The link stays inside
    // the tree, so alias/c.txt ends up as res/sub/c.txt.
    patchArchive("1.0.1",
                 makeZip(folder.path() + "made.zip",
                         {{"res/b.txt", "b"}, {"res/sub/", ""}, {"alias", "res/sub", true}, {"alias/c.txt", "c"}}));
    shipVersion("1.0.0");
    auto backend = start();
    GameFileUtils* updater = makeUpdater(*backend, recorder);
    ASSERT_TRUE(updater->checkUpdate());
    fs::create_directories(storage() + "res"); // left by an earlier patch
    kite::UserDefault::getInstance()->setStringForKey(updater->versionKey("install-version-code").c_str(), "1.0.0");
    run(updater);
    ASSERT_FALSE(recorder->events.empty());
    EXPECT_EQ(recorder->events.back(), "success");
    EXPECT_EQ(readFile(storage() + "res/b.txt"), "b");
    EXPECT_EQ(readFile(storage() + "res/sub/c.txt"), "c");
    EXPECT_TRUE(fs::is_symlink(storage() + "alias"));
}

TEST_F(NetPatchDownload, OwnerLeavingStopsTheWorker)
{
    content(R"({"version": "1.0.1"})");
    std::mt19937 random(3);
    // 30 MB of random bytes keep the archive large, so the download is still under way when the
    // owner leaves.
    std::string noise(30 * 1024 * 1024, '\0');
    for (char& ch : noise)
        ch = static_cast<char>(random());
    patchFile("1.0.1", "big.bin", noise);
    shipVersion("1.0.0");
    auto backend = start();
    GameFileUtils* updater = makeUpdater(*backend, recorder);
    auto* owner = adopt(updater);
    // Counted after the owner has taken the updater, so it includes the owner's hold. If it is 2
    // here, it is 3 while the worker runs and 1 once both have let go.
    const auto holds = updater->getReferenceCount();
    updater->update();
    ASSERT_TRUE(updater->isBusy());
    EXPECT_EQ(updater->getReferenceCount(), holds + 1) << "the worker holds the updater";
    leave(owner);
    EXPECT_TRUE(pump([&] { return !updater->isBusy(); }, 60));
    settle();
    EXPECT_EQ(updater->getReferenceCount(), holds - 1) << "the owner's and the worker's holds are gone";
    EXPECT_TRUE(recorder->events.empty()) << "nothing reaches an owner that left";
    EXPECT_FALSE(fs::exists(storage() + "big.bin")) << "the download stopped";
    EXPECT_FALSE(fs::exists(storage() + "patch-1.0.1.zip"));
    EXPECT_EQ(stored(updater, "current-version-code"), "");
}

// A child unpacks the same archive over an installed tree again and again and is killed at
// random moments: the tree left is the old one or the new one, whole.
// A kill right after the trees are exchanged leaves the archive in the old tree, now the staging
// folder: the next unpack takes it back instead of deleting it with the folder.
TEST(UpdaterUnpack, AnArchiveLeftInTheStagingFolderIsTakenBack)
{
    kite::test::TempFolder folder;
    const std::string storage = folder.path() + "update/";
    fs::create_directories(storage + "src");
    fs::create_directories(folder.path() + "update.staging");
    makeZip(folder.path() + "update.staging/patch.zip", {{"src/", ""}, {"src/a.lua", "new"}});
    folder.write("update.staging/src/a.lua", "old");
    GameFileUtils::VersionTag tag{GameFileUtils::Version("1.0.1"), "patch.zip", ""};
    GameFileUtils updater("http://127.0.0.1/", "http://127.0.0.1/v.xml", storage);
    EXPECT_TRUE(updater.uncompress(&tag));
    EXPECT_EQ(UpdaterFixture::readFile(storage + "src/a.lua"), "new");
    EXPECT_TRUE(fs::exists(storage + "patch.zip"));
    EXPECT_FALSE(fs::exists(folder.path() + "update.staging"));
}

// Each of 30 rounds forks a child that unpacks in a loop, kills it after a random wait and
// inspects the tree it leaves. The staging folder is not cleared between rounds, so the next child
// also has to cope with what the last kill left there.
TEST(UpdaterUnpack, KillDuringUnpackLeavesAUsableTree)
{
    kite::test::TempFolder folder;
    const std::string storage = folder.path() + "update/";
    fs::create_directories(storage + "src");
    std::vector<ZipEntry> entries = {{"src/", ""}};
    const int files = 40;
    auto oldText = [](int i) { return "old " + std::to_string(i); };
    // Length and letter both depend on the index, so a cut or swapped file matches neither text:
    // file 3 is 20003 times "d".
    auto newText = [](int i) { return std::string(20000 + i, static_cast<char>('a' + i % 26)); };
    for (int i = 0; i < files; ++i) {
        entries.push_back({"src/f" + std::to_string(i) + ".lua", newText(i)});
        folder.write("update/src/f" + std::to_string(i) + ".lua", oldText(i));
    }
    makeZip(storage + "patch.zip", entries);
    GameFileUtils::VersionTag tag{GameFileUtils::Version("1.0.1"), "patch.zip", ""};

    std::mt19937 random(11);
    int sawNew = 0;
    for (int round = 0; round < 30; ++round) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            GameFileUtils updater("http://127.0.0.1/", "http://127.0.0.1/v.xml", storage);
            // The child never returns to the test framework; _exit ends it without running the
            // parent's exit handlers a second time.
            for (;;)
                if (!updater.uncompress(&tag))
                    _exit(3);
        }
        // At most 20 milliseconds, so the kill can land at different stages of an unpack.
        usleep(std::uniform_int_distribution<int>(0, 20000)(random));
        kill(pid, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so nothing changes the tree while it is read.
        waitpid(pid, &status, 0);
        // A child that stopped through _exit(3) was not ended by a signal, so a failed unpack is
        // told apart from the kill.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the unpack failed on its own: " << status;
        int newer = 0;
        for (int i = 0; i < files; ++i) {
            const std::string text = UpdaterFixture::readFile(storage + "src/f" + std::to_string(i) + ".lua");
            ASSERT_TRUE(text == oldText(i) || text == newText(i)) << "file " << i << " is torn: " << text.size();
            newer += text == newText(i);
        }
        // Whole files are not enough: a mix such as 12 new and 28 old would mean that the trees
        // were not exchanged in one step.
        ASSERT_TRUE(newer == 0 || newer == files) << newer << " of " << files << " files are new";
        sawNew += newer == files;
        // Back to the installed state for the next round.
        for (int i = 0; i < files; ++i)
            folder.write("update/src/f" + std::to_string(i) + ".lua", oldText(i));
    }
    // Only reported, not checked, because how many rounds end with the new tree depends on timing.
    RecordProperty("roundsEndingNew", sawNew);
    // Puts a leftover staging folder in place on purpose, since the last kill may not have left
    // one.
    folder.write("update.staging/junk.txt", "left by a kill");
    GameFileUtils updater("http://127.0.0.1/", "http://127.0.0.1/v.xml", storage);
    EXPECT_TRUE(updater.uncompress(&tag)) << "a staging folder left by a kill does not stop the next unpack";
    EXPECT_EQ(UpdaterFixture::readFile(storage + "src/f3.lua"), newText(3));
    EXPECT_FALSE(fs::exists(folder.path() + "update.staging"));
    EXPECT_TRUE(fs::exists(storage + "patch.zip")) << "the archive stays for its owner to delete";
}

} // namespace
