// The self-updater: unpacking a 50 MB patch into an installed tree, and a whole update (check,
// download, digest, unpack) of a 20 MB patch from the local demo backend.
#include <benchmark/benchmark.h>

#include <minizip/zip.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "base/Scheduler.h"
#include "base/UserDefault.h"
#include "platform/FileUtils.h"
#include "runtime/Director.h"
#include "support/BackendProcess.h"
#include "support/TempFolder.h"
#include "update/GameFileUtils.h"

namespace fs = std::filesystem;

namespace {

// Text-like data: compresses about as well as scripts and layouts do.
std::string sampleData(size_t size, unsigned seed)
{
    // The generator is seeded by the caller, so a given size and seed give the same bytes on every
    // run and results stay comparable.
    std::mt19937 random(seed);
    const char* words[] = {"local ", "function ", "end\n", "return ", "self.", "x = ", "1234", "node:", "\t"};
    std::string out;
    out.reserve(size);
    while (out.size() < size)
        out += words[random() % 9];
    // The last word can run past the end: with one byte to go, "function " adds nine, so the text
    // is cut back to the exact size.
    out.resize(size);
    return out;
}

// Builds the patch archive: one folder entry, then the given number of files, each deflated at
// level 6. Each file's index seeds its data, so the contents differ from file to file. The entries
// are written one after another, each closed before the next is opened.
void writeZip(const std::string& path, int files, size_t fileSize)
{
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    zip_fileinfo info = {};
    // A name ending in a slash is the zip convention for a folder; it has no data, so method 0
    // stores it uncompressed.
    zipOpenNewFileInZip(zip, "res/", &info, nullptr, 0, nullptr, 0, nullptr, 0, 0);
    zipCloseFileInZip(zip);
    for (int i = 0; i < files; ++i) {
        const std::string name = "res/f" + std::to_string(i) + ".lua";
        const std::string data = sampleData(fileSize, static_cast<unsigned>(i));
        zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6);
        zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

// The archive is built once, outside the timed loop, and every iteration unpacks it into the same
// storage folder. The addresses given to the updater are only placeholders for its constructor, as
// the loop calls nothing but uncompress.
void BM_PatchUnpack50MB(benchmark::State& state)
{
    kite::test::TempFolder folder;
    const std::string storage = folder.path() + "update/";
    fs::create_directories(storage);
    const int files = 50;
    const size_t fileSize = 1 << 20;
    writeZip(storage + "patch.zip", files, fileSize);
    GameFileUtils updater("http://127.0.0.1/", "http://127.0.0.1/v.xml", storage);
    // The second field must match the name of the archive written into the storage folder above.
    GameFileUtils::VersionTag tag{GameFileUtils::Version("1.0.1"), "patch.zip", ""};
    for (auto _ : state) {
        if (!updater.uncompress(&tag)) {
            state.SkipWithError("unpack failed");
            return;
        }
    }
    // Throughput counts unpacked bytes, not the archive's size: 50 files of 1,048,576 bytes make
    // 52,428,800 per iteration.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * files * static_cast<int64_t>(fileSize));
}
BENCHMARK(BM_PatchUnpack50MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// Sets up a bundle at 1.0.0 and a backend offering 1.0.1, then times whole updates, with the
// scheduler driven by hand because no main loop runs here.
void BM_PatchUpdateFromBackend20MB(benchmark::State& state)
{
    kite::test::TempFolder folder;
    const size_t size = 20u << 20;
    folder.write("content/backend.json", R"({"version": "1.0.1"})");
    folder.write("content/patches/1.0.1/res/big.bin", sampleData(size, 5));
    folder.write("bundle/version.txt", "1.0.0");
    kite::Director::getInstance();
    // Drops an instance left by earlier code before the paths change, so the next getInstance
    // starts from this temporary folder.
    kite::UserDefault::destroyInstance();
    kite::UserDefault::setStoragePath(folder.path() + "store");
    kite::UserDefault::setXMLFilePath(folder.path() + "old.xml");
    const auto savedPaths = kite::FileUtils::getInstance()->getSearchPaths();
    kite::FileUtils::getInstance()->setSearchPaths({folder.path() + "bundle/"});
    kite::test::BackendOptions options;
    options.contentDir = folder.path() + "content/";
    kite::test::BackendProcess backend(options);
    if (!backend.running()) {
        state.SkipWithError(backend.error().c_str());
        return;
    }
    int failures = 0;
    for (auto _ : state) {
        bool done = false;
        auto* updater = new GameFileUtils(backend.httpUrl() + "/patches/", backend.httpUrl() + "/update/update.xml",
                                          folder.path() + "writable/update/");
        updater->setServerListPath(backend.httpUrl() + "/update/serverlist.xml");
        // The iterations share one store, so both version codes are reset before each update; a
        // previous pass may have left its own there.
        kite::UserDefault::getInstance()->setStringForKey(updater->versionKey("current-version-code").c_str(), "");
        kite::UserDefault::getInstance()->setStringForKey(updater->versionKey("downloaded-version-code").c_str(), "");
        updater->update();
        while (!done) {
            kite::Director::getInstance()->getScheduler()->update(1.0f / 60);
            done = !updater->isBusy();
            // Yields the processor between polls; the end of an update is therefore noticed about
            // a millisecond late, which is small beside the transfer.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Five more ticks let work still scheduled when the updater stopped being busy run before
        // its version is read and it is released.
        for (int i = 0; i < 5; ++i)
            kite::Director::getInstance()->getScheduler()->update(1.0f / 60);
        // The comparison adds 1 for a wrong final version, so a failed update shows in the counter
        // without ending the run.
        failures += updater->getVersion() != "1.0.1";
        updater->release();
    }
    kite::FileUtils::getInstance()->setSearchPaths(savedPaths);
    kite::UserDefault::destroyInstance();
    state.counters["failures"] = failures;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_PatchUpdateFromBackend20MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
