/*
 * Checks FileUtils on real files: how a name becomes a full path, and how files, zip entries and
 * folders are then read, made and removed. A lookup goes through the search paths in order and,
 * within each, through the resolution folders; the answer is cached under the name asked for. The
 * fixture gives each test its own bundle and writable folder and a fresh instance, because lists
 * and cache live in the instance. The bundle folder, the default writable folder and the popup
 * flag belong to the process and outlive it, so they have to be put back.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/ZipUtils.h"
#include "platform/FileUtils.h"
#include "platform/linux/FileUtilsLinux.h"
#include "support/TempFolder.h"

using namespace kite;
namespace fs = std::filesystem;

namespace {

// Comes from the build as a macro; it is used without a trailing "/", so the tests add "/plist/"
// or "/zip/" themselves.
const std::string kFixtures = KITE_TEST_FIXTURES;

// Every test gets a bundle folder and a writable folder of its own and a fresh instance.
class FileUtilsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp() ends it there, so without a temporary folder no path is changed and
        // no test body runs.
        ASSERT_FALSE(temp.path().empty());
        bundle = temp.path() + "bundle/";
        writable = temp.path() + "writable/";
        // Only the bundle is created here; the writable folder appears when a test first puts
        // something in it or asks for its path.
        fs::create_directories(bundle);
        FileUtilsLinux::setBundlePath(bundle);
        FileUtilsLinux::setDefaultWritablePath(writable);
        // The folders are set before the new instance is made, because a relative bundle folder is
        // resolved at that moment.
        FileUtils::destroyInstance();
        files = FileUtils::getInstance();
        ASSERT_NE(files, nullptr);
    }

    void TearDown() override
    {
        FileUtils::destroyInstance();
        FileUtilsLinux::setBundlePath("");
        FileUtilsLinux::setDefaultWritablePath("");
    }

    // Writes a file relative to the temporary root ("bundle/..." or "writable/...").
    std::string put(const std::string& relative, const std::string& content = "x")
    {
        // The result is used by the tests as the full path of the new file.
        return temp.write(relative, content);
    }

    // Names are appended straight to path(), which therefore has to end in "/".
    test::TempFolder temp;
    std::string bundle;
    std::string writable;
    // Not owned. It dangles after destroyInstance(), so a test that calls that must fetch the
    // instance again.
    FileUtils* files = nullptr;
};

bool isDir(const std::string& path)
{
    struct stat st;
    // stat() follows links, so a link to a folder counts as a folder.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Runs a body with the working folder switched, and switches back.
template <typename F> void inFolder(const std::string& folder, F body)
{
    // An ASSERT only leaves the function it stands in: if the first chdir fails the body is
    // skipped but the calling test goes on, and an ASSERT that ends the body early still lets the
    // folder be switched back.
    std::string previous = fs::current_path().string();
    ASSERT_EQ(chdir(folder.c_str()), 0);
    body();
    ASSERT_EQ(chdir(previous.c_str()), 0);
}

TEST_F(FileUtilsTest, SearchPathsTimesResolutionFoldersInOrder)
{
    // The writable update/ tree comes first and shadows the bundle; within each search path
    // the resolution folder hd/ comes before the plain folder.
    struct Case
    {
        std::vector<std::string> present;
        std::string expected; // relative to the temporary root; "" for not found
    };
    // Each of the first four rows drops the winner of the row before, so the next candidate has to
    // take over. The resolution folder goes between the folder in the name and the file:
    // "ui/bg.png" is tried as ui/hd/bg.png. In the fifth row bg.png lies outside ui/, and the
    // folder part of a name is never dropped to find it.
    const std::vector<Case> cases = {
        {{"writable/update/ui/hd/bg.png", "writable/update/ui/bg.png", "bundle/ui/hd/bg.png", "bundle/ui/bg.png"},
         "writable/update/ui/hd/bg.png"},
        {{"writable/update/ui/bg.png", "bundle/ui/hd/bg.png", "bundle/ui/bg.png"}, "writable/update/ui/bg.png"},
        {{"bundle/ui/hd/bg.png", "bundle/ui/bg.png"}, "bundle/ui/hd/bg.png"},
        {{"bundle/ui/bg.png"}, "bundle/ui/bg.png"},
        {{"bundle/bg.png", "writable/bg.png"}, ""},
        {{}, ""},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        fs::remove_all(bundle);
        fs::remove_all(writable);
        fs::create_directories(bundle);
        for (const auto& file : cases[i].present)
            put(file);
        // Both setters also empty the cache; without that, a row would get the answer the previous
        // one found for the same name.
        files->setSearchPaths({writable + "update/", ""});
        files->setSearchResolutionsOrder({"hd", ""});
        std::string expected = cases[i].expected.empty() ? "" : temp.path() + cases[i].expected;
        EXPECT_EQ(files->fullPathForFilename("ui/bg.png"), expected);
        EXPECT_EQ(files->isFileExist("ui/bg.png"), !expected.empty());
    }
}

TEST_F(FileUtilsTest, UpdateFolderAddedInFrontShadowsTheBundle)
{
    // As at start-up: the update tree and its subfolders go to the front of the list.
    put("bundle/src/main.lua", "shipped");
    put("bundle/res/a.png", "shipped");
    put("writable/update/src/main.lua", "patched");
    std::string update = files->getWritablePath() + "update/";
    // Adding in front reverses the order of the calls: src/ is added last and ends up before res/
    // and src/scripts/. The update folders follow later and so come before them all.
    for (const char* folder : {"src/scripts", "res/", "src/"})
        files->addSearchPath(folder, true);
    for (const std::string& folder : {update + "res/", update + "src/", update})
        files->addSearchPath(folder, true);
    EXPECT_EQ(files->getSearchPaths(),
              (std::vector<std::string>{update, update + "src/", update + "res/", "src/", "res/", "src/scripts/", ""}));
    // The two names reach the patched file by different entries: "main.lua" through update/src/,
    // "src/main.lua" through update/ itself.
    EXPECT_EQ(files->getStringFromFile("main.lua"), "patched");
    EXPECT_EQ(files->getStringFromFile("src/main.lua"), "patched");
    // The update tree has no a.png, so the search goes on to the shipped res/ folder.
    EXPECT_EQ(files->getStringFromFile("a.png"), "shipped");
    EXPECT_EQ(files->fullPathForFilename("a.png"), bundle + "res/a.png");
}

TEST_F(FileUtilsTest, AnswersAreCachedUntilTheListsChange)
{
    put("bundle/a.txt");
    std::string first = files->fullPathForFilename("a.txt");
    EXPECT_EQ(first, bundle + "a.txt");

    // A new front path does not change a remembered answer...
    put("writable/a.txt");
    files->addSearchPath(writable, true);
    // Unlike the setters below, addSearchPath() keeps the cache, so a path added late only affects
    // names not looked up before.
    EXPECT_EQ(files->fullPathForFilename("a.txt"), first);
    // ...nor does removing the file.
    fs::remove(bundle + "a.txt");
    // A cached path is returned without looking at the disk and may name a file that is gone.
    EXPECT_EQ(files->fullPathForFilename("a.txt"), first);
    // Purging does.
    files->purgeCachedEntries();
    EXPECT_EQ(files->fullPathForFilename("a.txt"), writable + "a.txt");

    // Each list setter empties the cache.
    put("bundle/b.txt");
    EXPECT_EQ(files->fullPathForFilename("b.txt"), bundle + "b.txt");
    // The file goes before the setter is called: had the cache survived, the old path would come
    // back instead of "".
    fs::remove(bundle + "b.txt");
    files->setSearchResolutionsOrder({});
    EXPECT_EQ(files->fullPathForFilename("b.txt"), "");
    put("bundle/b.txt");
    EXPECT_EQ(files->fullPathForFilename("b.txt"), bundle + "b.txt");
    fs::remove(bundle + "b.txt");
    files->setSearchPaths({});
    EXPECT_EQ(files->fullPathForFilename("b.txt"), "");
    // A failed lookup is not remembered.
    put("bundle/b.txt");
    EXPECT_EQ(files->fullPathForFilename("b.txt"), bundle + "b.txt");
}

TEST_F(FileUtilsTest, EmptyAndAbsoluteNames)
{
    EXPECT_EQ(files->fullPathForFilename(""), "");
    // Absolute names come back unchecked.
    EXPECT_EQ(files->fullPathForFilename("/no/such/file"), "/no/such/file");
    // isFileExist() does look at the disk for an absolute name, although fullPathForFilename()
    // does not.
    EXPECT_FALSE(files->isFileExist("/no/such/file"));
    std::string real = put("writable/real.txt");
    EXPECT_TRUE(files->isFileExist(real));
    EXPECT_FALSE(files->isAbsolutePath(""));
    EXPECT_FALSE(files->isAbsolutePath("a/b"));
    EXPECT_TRUE(files->isAbsolutePath("/a"));
    // A name that ends in "/" names no file.
    fs::create_directories(bundle + "ui");
    EXPECT_EQ(files->fullPathForFilename("ui/"), "");
}

TEST_F(FileUtilsTest, ListSettersNormaliseTheirEntries)
{
    files->setSearchPaths({"a", "/abs"});
    // Entries get a trailing "/", and the default entry "" is added at the end when the list lacks
    // it. When it is given, as in the next call, it keeps its place.
    EXPECT_EQ(files->getSearchPaths(), (std::vector<std::string>{"a/", "/abs/", ""}));
    files->setSearchPaths({"", "b/"});
    EXPECT_EQ(files->getSearchPaths(), (std::vector<std::string>{"", "b/"}));

    files->setSearchResolutionsOrder({"hd", ""});
    EXPECT_EQ(files->getSearchResolutionsOrder(), (std::vector<std::string>{"hd/", ""}));
    files->setSearchResolutionsOrder({"hd"});
    EXPECT_EQ(files->getSearchResolutionsOrder(), (std::vector<std::string>{"hd/", ""}));
    files->addSearchResolutionsOrder("sd", true);
    // Without the flag an entry goes to the very end, even behind "".
    files->addSearchResolutionsOrder("ld");
    EXPECT_EQ(files->getSearchResolutionsOrder(), (std::vector<std::string>{"sd/", "hd/", "", "ld/"}));

    // A resource root prefixes relative entries and is the default entry.
    files->setDefaultResourceRootPath("root/");
    // Setting the root leaves the existing list alone; only entries set or added afterwards get
    // the prefix.
    EXPECT_EQ(files->getSearchPaths(), (std::vector<std::string>{"", "b/"}));
    files->setSearchPaths({"a", "/abs"});
    // "a" becomes "root/a/", the absolute entry only gains its slash, and "root/" takes the place
    // of "" as the default at the end.
    EXPECT_EQ(files->getSearchPaths(), (std::vector<std::string>{"root/a/", "/abs/", "root/"}));
    files->addSearchPath("c", true);
    EXPECT_EQ(files->getSearchPaths().front(), "root/c/");

    // A fresh instance starts from the defaults again.
    FileUtils::destroyInstance();
    files = FileUtils::getInstance();
    EXPECT_EQ(files->getSearchPaths(), (std::vector<std::string>{""}));
    EXPECT_EQ(files->getSearchResolutionsOrder(), (std::vector<std::string>{""}));
}

TEST_F(FileUtilsTest, LookupDictionaryTranslatesButCachesTheAskedName)
{
    put("bundle/new.png");
    ValueMap dict;
    dict["old.png"] = Value("new.png");
    files->setFilenameLookupDictionary(dict);
    EXPECT_EQ(files->fullPathForFilename("old.png"), bundle + "new.png");
    // Cached under the name asked for, not the translated one.
    fs::remove(bundle + "new.png");
    EXPECT_EQ(files->fullPathForFilename("old.png"), bundle + "new.png");
    // Had the translated name been cached as well, this would still give the removed file's path.
    EXPECT_EQ(files->fullPathForFilename("new.png"), "");

    // The result is the folder part of the second argument plus the translated name. Nothing is
    // looked up on disk: no ui folder exists here. Without a "/" in the second argument the name
    // comes back alone, and "/abs/dir/" counts as a folder in full.
    EXPECT_EQ(files->fullPathFromRelativeFile("old.png", "ui/sheet.plist"), "ui/new.png");
    EXPECT_EQ(files->fullPathFromRelativeFile("b.png", "ui/sheet.plist"), "ui/b.png");
    EXPECT_EQ(files->fullPathFromRelativeFile("b.png", "sheet.plist"), "b.png");
    EXPECT_EQ(files->fullPathFromRelativeFile("b.png", "/abs/dir/"), "/abs/dir/b.png");
}

TEST_F(FileUtilsTest, LookupDictionaryFileOnlyOfVersionOne)
{
    put("bundle/new.png");
    fs::copy_file(kFixtures + "/plist/lookup-v2.plist", bundle + "lookup-v2.plist");
    fs::copy_file(kFixtures + "/plist/lookup-v1.plist", bundle + "lookup-v1.plist");

    // A file of another version, or one that is missing, installs no translations, so "old.png"
    // stays unknown.
    files->loadFilenameLookupDictionaryFromFile("lookup-v2.plist");
    EXPECT_EQ(files->fullPathForFilename("old.png"), "");
    files->loadFilenameLookupDictionaryFromFile("missing.plist");
    EXPECT_EQ(files->fullPathForFilename("old.png"), "");

    files->loadFilenameLookupDictionaryFromFile("lookup-v1.plist");
    EXPECT_EQ(files->fullPathForFilename("old.png"), bundle + "new.png");
}

TEST_F(FileUtilsTest, TextAndBinaryReads)
{
    struct Case
    {
        const char* name;
        std::string content;
        std::string text;
    };
    // Lengths are given where the content holds a zero byte, which would otherwise end the
    // literal. Reading as a string stops at the first zero byte, so "ab\0cd" gives "ab" and a
    // leading zero gives ""; the two binary reads return all the bytes.
    const std::vector<Case> cases = {
        {"nul.bin", std::string("ab\0cd", 5), "ab"},
        {"plain.txt", "line one\nline two\n", "line one\nline two\n"},
        {"leading-nul.bin", std::string("\0xyz", 4), ""},
        {"one.txt", "z", "z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(std::string("bundle/") + c.name, c.content);
        EXPECT_EQ(files->getStringFromFile(c.name), c.text);
        Data data = files->getDataFromFile(c.name);
        ASSERT_EQ(data.getSize(), static_cast<ssize_t>(c.content.size()));
        EXPECT_EQ(std::memcmp(data.getBytes(), c.content.data(), c.content.size()), 0);
        // Starts at -1 so that a call which never writes the size is noticed.
        long size = -1;
        unsigned char* raw = files->getFileData(c.name, "rb", &size);
        ASSERT_NE(raw, nullptr);
        EXPECT_EQ(size, static_cast<long>(c.content.size()));
        EXPECT_EQ(std::memcmp(raw, c.content.data(), c.content.size()), 0);
        // The caller owns the buffer and releases it with free(), not delete[].
        std::free(raw);
    }
}

TEST_F(FileUtilsTest, EmptyMissingAndFolderReads)
{
    put("bundle/empty.txt", "");
    // Data cannot tell an empty file from a missing one. getFileData() can: an empty file gives a
    // buffer with size 0, which must still be freed, and a missing one gives nullptr.
    EXPECT_TRUE(files->getDataFromFile("empty.txt").isNull());
    EXPECT_EQ(files->getStringFromFile("empty.txt"), "");
    long size = -1;
    unsigned char* raw = files->getFileData("empty.txt", "rb", &size);
    EXPECT_NE(raw, nullptr);
    EXPECT_EQ(size, 0);
    std::free(raw);

    // A folder "exists" but is no file to read.
    fs::create_directories(bundle + "folder");
    EXPECT_TRUE(files->isFileExist("folder"));
    for (const char* name : {"missing.txt", "folder", ""}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(files->getDataFromFile(name).isNull());
        EXPECT_EQ(files->getStringFromFile(name), "");
        // Set back for each name, so that the 0 below comes from this call and not from the last.
        size = -1;
        EXPECT_EQ(files->getFileData(name, "rb", &size), nullptr);
        EXPECT_EQ(size, 0);
    }
}

TEST_F(FileUtilsTest, ZipEntries)
{
    // Rebuilds the bytes of dir/data.bin. i / 64 shifts the pattern every 64 bytes; at i = 64 the
    // value is 448 + 1 = 449, which & 0xFF makes 193.
    std::string data;
    for (int i = 0; i < 4096; ++i)
        data.push_back(static_cast<char>((i * 7 + i / 64) & 0xFF));
    put("writable/not-a-zip.zip", "PK but not really an archive");
    const std::string zipDir = kFixtures + "/zip/";
    struct Case
    {
        std::string archive;
        const char* entry;
        bool found;
        std::string content;
    };
    // `found` has a column of its own because empty.txt is found and yet has no content: it gives
    // a non-null buffer of size 0, while a failure gives nullptr. A damaged entry does not spoil
    // the rest of its archive, as the two crc.zip rows show.
    const std::vector<Case> cases = {
        {zipDir + "archive.zip", "hello.txt", true, "Hello, zip!\n"},
        {zipDir + "archive.zip", "dir/data.bin", true, data},
        {zipDir + "archive.zip", "empty.txt", true, ""},
        {zipDir + "archive.zip", "HELLO.TXT", false, ""},   // names compare case-sensitively
        {zipDir + "archive.zip", "missing.txt", false, ""}, //
        {zipDir + "short.zip", "hello.txt", false, ""},     // fewer bytes than the header says
        {zipDir + "crc.zip", "hello.txt", false, ""},       // damaged byte, CRC mismatch
        {zipDir + "crc.zip", "dir/data.bin", true, data},   // the other entry is intact
        {zipDir + "huge.zip", "dir/data.bin", false, ""},   // claims 4 GiB
        {zipDir + "truncated.zip", "hello.txt", false, ""}, //
        {writable + "not-a-zip.zip", "hello.txt", false, ""},
        {zipDir + "no-such.zip", "hello.txt", false, ""},
        {"", "hello.txt", false, ""},
        {"archive.zip", "hello.txt", false, ""}, // the archive path is not searched for
    };
    // Puts the archive where a search would find it. Without this copy the last row would fail for
    // want of a file and prove nothing.
    fs::copy_file(zipDir + "archive.zip", bundle + "archive.zip");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive + " " + c.entry);
        long size = -1;
        unsigned char* bytes = files->getFileDataFromZip(c.archive, c.entry, &size);
        if (!c.found) {
            EXPECT_EQ(bytes, nullptr);
            EXPECT_EQ(size, 0);
            continue;
        }
        ASSERT_NE(bytes, nullptr);
        ASSERT_EQ(size, static_cast<long>(c.content.size()));
        EXPECT_EQ(std::memcmp(bytes, c.content.data(), c.content.size()), 0);
        std::free(bytes);
    }
}

TEST_F(FileUtilsTest, ZipEntryLargerThanTheInflateCeilingIsRefused)
{
    const std::string archive = kFixtures + "/zip/archive.zip";
    // The ceiling is shared by the whole process, so it is put back at the end for other tests
    // that read archives.
    const size_t saved = ZipUtils::getMaxInflatedSize();
    // One byte less than the 4096 the entry inflates to. The limit itself is allowed, as the
    // second try with 4096 shows.
    ZipUtils::setMaxInflatedSize(4095);
    long size = -1;
    EXPECT_EQ(files->getFileDataFromZip(archive, "dir/data.bin", &size), nullptr);
    EXPECT_EQ(size, 0);
    ZipUtils::setMaxInflatedSize(4096);
    unsigned char* bytes = files->getFileDataFromZip(archive, "dir/data.bin", &size);
    EXPECT_NE(bytes, nullptr);
    EXPECT_EQ(size, 4096);
    std::free(bytes);
    ZipUtils::setMaxInflatedSize(saved);
}

TEST_F(FileUtilsTest, CreateDirectory)
{
    const std::string base = temp.path();
    put("file-in-the-way");
    struct Case
    {
        std::string path;
        bool result;
        std::string mustExist;
    };
    // The rows build on each other: the third asks again for the folder made by the first, and
    // succeeds. A doubled slash counts as one. A plain file in the path makes the call fail,
    // whether it is the last part or a parent.
    const std::vector<Case> cases = {
        {base + "a/b/c", true, base + "a/b/c"},    {base + "d/e/", true, base + "d/e"},
        {base + "a/b/c", true, base + "a/b/c"}, // already there
        {base + "x//y", true, base + "x/y"},       {base + "file-in-the-way", false, ""},
        {base + "file-in-the-way/sub", false, ""}, {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(files->createDirectory(c.path), c.result);
        if (!c.mustExist.empty()) {
            EXPECT_TRUE(isDir(c.mustExist));
        }
    }

    // A bare name is made in the working folder, or the call fails; never true for nothing.
    inFolder(base, [&] {
        EXPECT_TRUE(files->createDirectory("plain"));
        EXPECT_TRUE(isDir(base + "plain"));
        EXPECT_TRUE(files->createDirectory("rel/sub"));
        EXPECT_TRUE(isDir(base + "rel/sub"));
    });
}

TEST_F(FileUtilsTest, RemoveDirectoryNeedsTheSlashAndKeepsLinkTargets)
{
    put("writable/tree/a/b/file.txt");
    put("writable/tree/top.txt");
    put("writable/outside/keep.txt");
    // A link to a folder outside the tree; a removal that followed it would delete keep.txt.
    fs::create_directory_symlink(writable + "outside", writable + "tree/link");

    // Without the trailing "/" the call is refused before anything is deleted.
    EXPECT_FALSE(files->removeDirectory(writable + "tree"));
    EXPECT_TRUE(fs::exists(writable + "tree/a/b/file.txt"));

    EXPECT_TRUE(files->removeDirectory(writable + "tree/"));
    EXPECT_FALSE(fs::exists(writable + "tree"));
    // The link went, not what it pointed at.
    EXPECT_TRUE(fs::exists(writable + "outside/keep.txt"));

    EXPECT_FALSE(files->removeDirectory(writable + "no-such/"));
}

TEST_F(FileUtilsTest, RemoveRenameAndSize)
{
    put("bundle/sized.bin", std::string(1234, 'q'));
    std::string file = put("writable/old.txt", "abc");

    EXPECT_EQ(files->getFileSize("sized.bin"), 1234);
    EXPECT_EQ(files->getFileSize(bundle + "sized.bin"), 1234);
    // A missing file gives 0 under a relative name but -1 under an absolute one, so 0 alone does
    // not mean that the file exists and is empty.
    EXPECT_EQ(files->getFileSize("missing.bin"), 0);
    EXPECT_EQ(files->getFileSize(writable + "missing.bin"), -1);

    EXPECT_TRUE(files->renameFile(writable, "old.txt", "new.txt"));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(files->getStringFromFile(writable + "new.txt"), "abc");
    // The source was renamed away above, so there is nothing left to rename.
    EXPECT_FALSE(files->renameFile(writable, "old.txt", "again.txt"));

    EXPECT_TRUE(files->removeFile(writable + "new.txt"));
    EXPECT_FALSE(files->removeFile(writable + "new.txt"));
}

TEST_F(FileUtilsTest, DirectoriesThroughTheSearchPaths)
{
    fs::create_directories(writable + "update/ui/hd");
    files->setSearchPaths({writable + "update/"});
    files->setSearchResolutionsOrder({"hd"});
    EXPECT_TRUE(files->isDirectoryExist(writable + "update"));
    EXPECT_FALSE(files->isDirectoryExist(put("writable/plain.txt")));
    // Found as update/ui/: the default resolution entry "" is still in the list behind hd/.
    EXPECT_TRUE(files->isDirectoryExist("ui/"));
    EXPECT_FALSE(files->isDirectoryExist("nothing/"));
    // Remembered: the same name stays a hit while the folder exists, and stops when it goes.
    fs::remove_all(writable + "update/ui");
    // The remembered folder is checked on disk again, unlike a file path cached by
    // fullPathForFilename().
    EXPECT_FALSE(files->isDirectoryExist("ui/"));
}

TEST_F(FileUtilsTest, RelativeNamesResolveInTheBundleWhateverTheWorkingFolder)
{
    put("bundle/ui/bg.png");
    inFolder(temp.path(), [&] {
        EXPECT_EQ(files->fullPathForFilename("ui/bg.png"), bundle + "ui/bg.png");
        // Seen from the working folder this file is there, but a relative name is only tried
        // inside the bundle, which has no bundle/ folder of its own.
        EXPECT_FALSE(files->isFileExist("bundle/ui/bg.png"));
    });

    // A relative bundle folder is taken from the working folder when the instance is made.
    inFolder(temp.path(), [&] {
        FileUtilsLinux::setBundlePath("bundle");
        FileUtils::destroyInstance();
        files = FileUtils::getInstance();
    });
    // Checked after the working folder was switched back: the instance has stored the absolute
    // path, so later changes of folder do not move the bundle.
    EXPECT_EQ(static_cast<FileUtilsLinux*>(files)->getBundleFolder(), bundle);
    EXPECT_EQ(files->fullPathForFilename("ui/bg.png"), bundle + "ui/bg.png");
}

TEST_F(FileUtilsTest, WritablePath)
{
    // The process-wide folder gets its "/" and is created.
    FileUtilsLinux::setDefaultWritablePath(temp.path() + "w/deep");
    // The instance made in SetUp() already follows the new default; it does not have to be created
    // again.
    EXPECT_EQ(files->getWritablePath(), temp.path() + "w/deep/");
    EXPECT_TRUE(isDir(temp.path() + "w/deep"));

    // An instance override is returned exactly as given.
    files->setWritablePath(temp.path() + "custom");
    EXPECT_EQ(files->getWritablePath(), temp.path() + "custom");
    FileUtils::destroyInstance();
    files = FileUtils::getInstance();
    // The override went with the old instance, while the default belongs to the process and
    // applies again.
    EXPECT_EQ(files->getWritablePath(), temp.path() + "w/deep/");

    // Unset: the data folder of the user, named after the bundle folder.
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied because the setenv() below may invalidate the pointer; afterwards `old` only tells
    // whether the variable was set at all.
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", (temp.path() + "xdg").c_str(), 1);
    FileUtilsLinux::setDefaultWritablePath("");
    // The last part, "bundle", is the name of the bundle folder chosen in SetUp().
    EXPECT_EQ(files->getWritablePath(), temp.path() + "xdg/kite/bundle/");
    EXPECT_TRUE(isDir(temp.path() + "xdg/kite/bundle"));
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST_F(FileUtilsTest, PopupNotifyIsProcessWide)
{
    EXPECT_TRUE(files->isPopupNotify());
    files->setPopupNotify(false);
    FileUtils::destroyInstance();
    files = FileUtils::getInstance();
    EXPECT_FALSE(files->isPopupNotify());
    // Put back by hand, because destroying the instance in TearDown() does not reset it and other
    // tests would inherit false.
    files->setPopupNotify(true);
}

} // namespace
