#include <benchmark/benchmark.h>

#include "HeadlessDirector.h"

#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <string>

#include <flatbuffers/flatbuffers.h>

#include "2d/FontAtlasCache.h"
#include "2d/SpriteFrameCache.h"
#include "base/AutoreleasePool.h"
#include "base/Data.h"
#include "base/ObjectFactory.h"
#include "editor/NodeReaderProtocol.h"
#include "editor/NodeTree_generated.h"
#include "editor/StudioLoader.h"
#include "platform/FileUtils.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"

// The node-tree loader on a generated tree of 5,000 nodes (tools/make_node_tree_bench.py): nodes,
// sprites, buttons, texts and panels, as a ".csb", as a JSON node tree and as an editor project in
// simulator mode. Each iteration builds the whole tree. Cold: the loader, images, sheets and font
// atlases are dropped before every load; warm: they stay from the load before. Counters: heap held
// by one loaded tree, the process's peak resident size and, for the ".csb", the time the checks
// of the buffer and of every node's options take alone and their share of a load.

namespace {

namespace nt = kite::nodetree;

const std::string kFolder = std::string(KITE_BENCH_NODE_TREE_FOLDER) + "/";

enum class Form
{
    Csb,
    Json,
    Project
};

kite::Node* load(Form form)
{
    switch (form) {
    case Form::Csb:
        return kite::StudioLoader::createNode(kFolder + "bench_nodes.csb");
    case Form::Json:
        return kite::StudioLoader::createNode(kFolder + "bench_nodes.json");
    case Form::Project:
        return kite::StudioLoader::getInstance()->createNodeWithFlatBuffersForSimulator(kFolder + "bench_nodes.csd");
    }
    return nullptr;
}

size_t countNodes(kite::Node* node)
{
    size_t count = 1;
    for (kite::Node* child : node->getChildren())
        count += countNodes(child);
    return count;
}

void dropCaches(kite::Director* director)
{
    kite::StudioLoader::destroyInstance();
    kite::SpriteFrameCache::getInstance()->removeSpriteFrames();
    director->getTextureCache()->removeAllTextures();
    kite::FontAtlasCache::purgeCachedData();
    kite::FileUtils::getInstance()->purgeCachedEntries();
}

// The checks the loader makes before it builds a node: the buffer, then each node's options as
// the table its class's reader reads.
bool verifyNode(flatbuffers::Verifier& verifier, const nt::NodeTree* node)
{
    const std::string name = kite::StudioLoader::getInstance()->getGUIClassName(node->classname()->str());
    auto* reader =
        dynamic_cast<studio::NodeReaderProtocol*>(kite::ObjectFactory::getInstance()->createObject(name + "Reader"));
    const auto* options = reinterpret_cast<const flatbuffers::Table*>(node->options()->data());
    if (reader && !reader->verifyOptions(verifier, options))
        return false;
    for (const nt::NodeTree* child : *node->children()) {
        if (!verifyNode(verifier, child))
            return false;
    }
    return true;
}

// Milliseconds of one check of the whole buffer; -1 when it fails.
double verifyMs(const kite::Data& bytes)
{
    const auto start = std::chrono::steady_clock::now();
    const uint8_t* data = bytes.getBytes();
    flatbuffers::Verifier verifier(data, static_cast<size_t>(bytes.getSize()));
    bool sound =
        nt::VerifyStudioParseBinaryBuffer(verifier) && verifyNode(verifier, nt::GetStudioParseBinary(data)->nodeTree());
    if (!sound)
        return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void loadTree(benchmark::State& state, Form form, bool cold)
{
    kite::Director* director = startHeadlessDirector(state);
    if (!director)
        return;
    // The sprites name their image beside the tree.
    kite::FileUtils::getInstance()->addSearchPath(kFolder, true);
    if (!cold) {
        kite::AutoreleasePool pool("warm-up");
        if (!load(form))
            state.SkipWithError("the tree did not load");
    }
    double heldMB = 0;
    double nodes = 0;
    double loadMs = 0;
    int64_t loads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (cold)
            dropCaches(director);
        kite::AutoreleasePool pool("tree");
        const size_t before = mallinfo2().uordblks;
        const auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();
        kite::Node* root = load(form);
        state.PauseTiming();
        loadMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++loads;
        if (!root)
            state.SkipWithError("the tree did not load");
        else
            nodes = static_cast<double>(countNodes(root));
        heldMB = static_cast<double>(mallinfo2().uordblks - before) / (1024.0 * 1024.0);
        // The tree goes outside the timed part.
        pool.clear();
        state.ResumeTiming();
    }
    if (form == Form::Csb && loads > 0) {
        const kite::Data bytes = kite::FileUtils::getInstance()->getDataFromFile(kFolder + "bench_nodes.csb");
        double checkMs = 0;
        constexpr int kChecks = 20;
        for (int i = 0; i < kChecks && checkMs >= 0; ++i) {
            const double once = verifyMs(bytes);
            checkMs = once < 0 ? -1 : checkMs + once;
        }
        checkMs /= kChecks;
        if (checkMs < 0)
            state.SkipWithError("the tree's checks failed");
        state.counters["verify_ms"] = checkMs;
        state.counters["verify_share_pct"] = 100.0 * checkMs / (loadMs / static_cast<double>(loads));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["nodes"] = nodes;
    state.counters["held_MB"] = heldMB;
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    kite::StudioLoader::destroyInstance();
    kite::shutdownEngine();
}

void BM_NodeTreeCsb5000Cold(benchmark::State& state)
{
    loadTree(state, Form::Csb, true);
}
BENCHMARK(BM_NodeTreeCsb5000Cold)->Unit(benchmark::kMillisecond);

void BM_NodeTreeCsb5000Warm(benchmark::State& state)
{
    loadTree(state, Form::Csb, false);
}
BENCHMARK(BM_NodeTreeCsb5000Warm)->Unit(benchmark::kMillisecond);

void BM_NodeTreeJson5000Cold(benchmark::State& state)
{
    loadTree(state, Form::Json, true);
}
BENCHMARK(BM_NodeTreeJson5000Cold)->Unit(benchmark::kMillisecond);

void BM_NodeTreeJson5000Warm(benchmark::State& state)
{
    loadTree(state, Form::Json, false);
}
BENCHMARK(BM_NodeTreeJson5000Warm)->Unit(benchmark::kMillisecond);

void BM_NodeTreeProject5000Cold(benchmark::State& state)
{
    loadTree(state, Form::Project, true);
}
BENCHMARK(BM_NodeTreeProject5000Cold)->Unit(benchmark::kMillisecond);

void BM_NodeTreeProject5000Warm(benchmark::State& state)
{
    loadTree(state, Form::Project, false);
}
BENCHMARK(BM_NodeTreeProject5000Warm)->Unit(benchmark::kMillisecond);

} // namespace
