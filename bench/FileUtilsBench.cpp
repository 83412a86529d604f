/*
 * Measures parsing a large property list from memory and resolving file names to full paths, with
 * and without cached answers. The sheet text is generated once and parsed anew in each iteration.
 * The two path benchmarks share one temporary tree on disk; each points FileUtils at it before its
 * timed loop and destroys the instance afterwards, so cached entries and search paths do not leak
 * into the next benchmark.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/FileUtils.h"
#include "platform/linux/FileUtilsLinux.h"
#include "platform/linux/PropertyList.h"

using namespace kite;
namespace fs = std::filesystem;

namespace {

// A sprite-sheet property list with the given number of frames, rectangles written as the
// sheet packers write them, and the sheet's metadata.
std::string spriteSheet(int frameCount)
{
    ValueMap frames;
    for (int i = 0; i < frameCount; ++i) {
        char rect[96];
        ValueMap frame;
        // Positions wrap at the 2048 sheet size, widths run from 16 to 79 and heights from 16 to
        // 63. Frame 100 becomes {{1652,1204},{52,20}}.
        std::snprintf(rect, sizeof rect, "{{%d,%d},{%d,%d}}", (i * 37) % 2048, (i * 53) % 2048, 16 + i % 64,
                      16 + i % 48);
        frame["frame"] = Value(rect);
        frame["offset"] = Value("{0,0}");
        frame["rotated"] = Value(i % 3 == 0);
        std::snprintf(rect, sizeof rect, "{{0,0},{%d,%d}}", 16 + i % 64, 16 + i % 48);
        frame["sourceColorRect"] = Value(rect);
        std::snprintf(rect, sizeof rect, "{%d,%d}", 16 + i % 64, 16 + i % 48);
        frame["sourceSize"] = Value(rect);
        frames["ui/item_" + std::to_string(i) + ".png"] = Value(std::move(frame));
    }
    ValueMap metadata;
    metadata["format"] = Value(2);
    metadata["textureFileName"] = Value("ui.png");
    metadata["size"] = Value("{2048,2048}");
    ValueMap sheet;
    sheet["frames"] = Value(std::move(frames));
    sheet["metadata"] = Value(std::move(metadata));
    return PropertyList::toXML(sheet);
}

// At least 1 MB of sheet.
const std::string& spriteSheetXml()
{
    static const std::string xml = [] {
        constexpr size_t kTarget = 1024 * 1024;
        int count = 1000;
        std::string text = spriteSheet(count);
        while (text.size() < kTarget) {
            // Scales the count by the size still missing: 1,000 frames giving 400,000 bytes lead
            // to 2,621 + 16 = 2,637. The extra 16 covers the truncation and the metadata, which
            // does not grow with the count; the loop repeats if the text is still short.
            count = static_cast<int>(static_cast<double>(count) * kTarget / static_cast<double>(text.size())) + 16;
            text = spriteSheet(count);
        }
        return text;
    }();
    return xml;
}

void BM_PlistParseSpriteSheet1MB(benchmark::State& state)
{
    FileUtils* files = FileUtils::getInstance();
    // Fetched before the loop, so generating the sheet on first use is not timed.
    const std::string& xml = spriteSheetXml();
    size_t frameCount = 0;
    for (auto _ : state) {
        // The map lives for one iteration, so destroying the parsed tree is timed along with
        // building it.
        ValueMap sheet = files->getValueMapFromData(xml.data(), static_cast<int>(xml.size()));
        frameCount = sheet["frames"].asValueMap().size();
        if (frameCount == 0)
            state.SkipWithError("the sheet did not parse");
        benchmark::DoNotOptimize(sheet);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(xml.size()));
    state.counters["frames"] = static_cast<double>(frameCount);
    // An inverted rate is time divided by total frames, in seconds: 4,000 frames in each of 50
    // iterations taking 0.1 s give 5e-7, or 500 ns.
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(frameCount) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlistParseSpriteSheet1MB)->Unit(benchmark::kMillisecond);

constexpr int kNames = 10000;

// A bundle of 10,000 files in 100 folders, and an empty writable update/ tree searched first,
// as at start-up. Removed when the program ends.
struct PathFixture
{
    std::string root;
    std::vector<std::string> names;

    PathFixture()
    {
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // string.
        std::string pattern = (fs::temp_directory_path() / "kite-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        root = pattern + "/";
        fs::create_directories(root + "writable/update");
        for (int i = 0; i < kNames; ++i) {
            std::string name = "res/f" + std::to_string(i % 100) + "/file" + std::to_string(i) + ".png";
            // Names spread by index modulo 100, so file 1234 lands in res/f34. Creating a folder
            // that already exists is not an error.
            fs::create_directories(fs::path(root + "bundle/" + name).parent_path());
            std::ofstream(root + "bundle/" + name) << 'x';
            names.push_back(name);
        }
    }
    ~PathFixture()
    {
        std::error_code ignored;
        // The error_code overload reports failure without throwing, which matters in a destructor.
        fs::remove_all(root, ignored);
    }
};

PathFixture& pathFixture()
{
    // Built on first use, so runs that select neither path benchmark never create the 10,000
    // files.
    static PathFixture fixture;
    return fixture;
}

FileUtils* searchingFileUtils()
{
    PathFixture& fixture = pathFixture();
    // The old instance goes before the paths change, so the one fetched below does not carry over
    // earlier search paths or cached entries.
    FileUtils::destroyInstance();
    FileUtilsLinux::setBundlePath(fixture.root + "bundle");
    FileUtilsLinux::setDefaultWritablePath(fixture.root + "writable");
    FileUtils* files = FileUtils::getInstance();
    files->addSearchPath(files->getWritablePath() + "update/", true);
    return files;
}

// Every lookup misses in update/ and hits in the bundle: two stat calls per name.
void BM_ResolvePaths10kUncached(benchmark::State& state)
{
    FileUtils* files = searchingFileUtils();
    const std::vector<std::string>& names = pathFixture().names;
    for (auto _ : state) {
        // Without this purge, iterations after the first would measure the cache instead. The
        // purge itself is timed.
        files->purgeCachedEntries();
        for (const std::string& name : names) {
            if (files->fullPathForFilename(name).empty())
                state.SkipWithError("a name did not resolve");
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kNames);
    FileUtils::destroyInstance();
}
BENCHMARK(BM_ResolvePaths10kUncached)->Unit(benchmark::kMillisecond);

// The same names again: every answer comes from the cache.
void BM_ResolvePaths10kCached(benchmark::State& state)
{
    FileUtils* files = searchingFileUtils();
    const std::vector<std::string>& names = pathFixture().names;
    // Untimed pass that fills the cache.
    for (const std::string& name : names)
        files->fullPathForFilename(name);
    for (auto _ : state) {
        for (const std::string& name : names)
            benchmark::DoNotOptimize(files->fullPathForFilename(name));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kNames);
    FileUtils::destroyInstance();
}
BENCHMARK(BM_ResolvePaths10kCached)->Unit(benchmark::kMillisecond);

} // namespace
