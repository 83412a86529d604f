/*
 * Measures storing settings in bulk: a temporary folder holds the store, the key names are built
 * beforehand, and each timed pass sets all of them and flushes once.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/UserDefault.h"

namespace {

// Sets 1,000 keys (integers and short texts, as the game stores them) and writes the file,
// synced and renamed, once. Items are keys.
void BM_UserDefaultSetAndFlush1000Keys(benchmark::State& state)
{
    // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char tmpl[] = "/tmp/kite-userdefault-bench-XXXXXX";
    if (!mkdtemp(tmpl)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string dir = tmpl;
    kite::UserDefault::destroyInstance();
    kite::UserDefault::setStoragePath(dir);
    kite::UserDefault::setXMLFilePath(dir + "/none.xml");
    kite::UserDefault* ud = kite::UserDefault::getInstance();

    std::vector<std::string> keys;
    for (int i = 0; i < 1000; ++i)
        keys.push_back("setting_" + std::to_string(i));

    // Shifts every value on each pass, so no flush repeats the data before it: key 0 gets 1, then
    // 2.
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < 1000; ++i) {
            if (i % 2 == 0)
                ud->setIntegerForKey(keys[i].c_str(), i + round);
            else
                ud->setStringForKey(keys[i].c_str(), "value " + std::to_string(i + round));
        }
        ud->flush();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);

    // The instance goes before its folder does, and the error code keeps a failed removal from
    // throwing.
    kite::UserDefault::destroyInstance();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_UserDefaultSetAndFlush1000Keys)->Unit(benchmark::kMillisecond);

} // namespace
