/*
 * Compares the classic and the fast tile map on one generated map: building the node, drawing
 * frames and changing cells, with the parsing of the text timed by itself. Apart from the parse,
 * each measurement is a template over the map class, so both kinds run the same steps. They differ
 * in when quads are built, so some runs of the fast map include a drawn frame. A map kept over
 * several iterations is retained before the autorelease pool is cleared and released before the
 * engine shuts down.
 */
#include <benchmark/benchmark.h>

#include "HeadlessDirector.h"

#include <GLES2/gl2.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "2d/FastTMXLayer.h"
#include "2d/FastTMXTiledMap.h"
#include "2d/Scene.h"
#include "2d/TMXLayer.h"
#include "2d/TMXMapInfo.h"
#include "2d/TMXTiledMap.h"
#include "base/AutoreleasePool.h"
#include "math/Mat4.h"
#include "renderer/Renderer.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"

namespace {

// The XML in mapText() repeats this number as text; change both together.
constexpr int kSide = 256;

// Encodes each cell as four bytes, lowest byte first, and the bytes as base64. A single cell 1
// gives the bytes 1, 0, 0, 0: the first three become AQAA and the one left over becomes AA==.
std::string base64Of(const std::vector<uint32_t>& cells)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    bytes.reserve(cells.size() * 4);
    for (uint32_t cell : cells) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<char>((cell >> shift) & 0xFF));
    }
    std::string out;
    for (size_t i = 0; i + 2 < bytes.size(); i += 3) {
        // The step through unsigned char keeps a byte of 128 or more from being sign-extended and
        // setting bits that belong to its neighbours.
        const uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                               static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                               static_cast<unsigned char>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6)
            out.push_back(alphabet[(group >> shift) & 63]);
    }
    // The map's 65,536 cells make 262,144 bytes, which leaves a rest of 1, so its text ends in two
    // equals signs.
    const size_t rest = bytes.size() % 3;
    if (rest) {
        const size_t i = bytes.size() - rest;
        uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2)
            group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out.push_back(alphabet[(group >> 18) & 63]);
        out.push_back(alphabet[(group >> 12) & 63]);
        out.push_back(rest == 2 ? alphabet[(group >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

// A 256 x 256 orthogonal map of 32-pixel tiles over the fixtures' colors.png (two 32-pixel tiles).
const std::string& mapText()
{
    // Built on the first call and kept; the benchmarks share the one string.
    static const std::string text = [] {
        std::vector<uint32_t> cells(static_cast<size_t>(kSide * kSide));
        // The row number shifts the pattern by one: cell 0 gets 1, cell 1 gets 2, and cell 256,
        // which starts the second row, gets 2. The result is a checkerboard of gids 1 and 2 with
        // no empty cell.
        for (size_t i = 0; i < cells.size(); ++i)
            cells[i] = static_cast<uint32_t>(1 + (i + i / kSide) % 2);
        return "<map version=\"1.0\" orientation=\"orthogonal\" width=\"256\" height=\"256\" tilewidth=\"32\" "
               "tileheight=\"32\">\n <tileset firstgid=\"1\" name=\"colors\" tilewidth=\"32\" tileheight=\"32\">\n"
               "  <image source=\"colors.png\"/>\n </tileset>\n <layer name=\"ground\" width=\"256\" height=\"256\">\n"
               "  <data encoding=\"base64\">\n" +
               base64Of(cells) + "\n  </data>\n </layer>\n</map>\n";
    }();
    return text;
}

const std::string kResources = KITE_SOURCE_DIR "/tests/fixtures/tilemaps";

template <typename Map> Map* makeMap()
{
    return Map::createWithXML(mapText(), kResources);
}

// Parsing alone: text to description with its decoded tile array.
void BM_TileMapParse(benchmark::State& state)
{
    for (auto _ : state) {
        kite::TMXMapInfo* info = kite::TMXMapInfo::createWithXML(mapText(), kResources);
        benchmark::DoNotOptimize(info);
        // Clearing the pool frees the autoreleased info on each pass, so its destruction is part
        // of the measured time.
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_TileMapParse)->Unit(benchmark::kMillisecond);

// Parse and build of the map node. The classic layer builds every quad here; the fast one at its first
// draw, so its build includes one frame.
template <typename Map> void tileMapBuild(benchmark::State& state, bool drawFirstFrame)
{
    kite::Director* director = startHeadlessDirector(state);
    if (!director)
        return;
    kite::Renderer* renderer = director->getRenderer();
    for (auto _ : state) {
        Map* map = makeMap<Map>();
        if (drawFirstFrame) {
            map->visit(renderer, kite::Mat4::IDENTITY, 0);
            renderer->render();
            // This wait is inside the timing, unlike the one in tileMapFrame, so the first frame's
            // GPU work counts.
            glFinish();
        }
        benchmark::DoNotOptimize(map);
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
    kite::shutdownEngine();
}
void BM_TileMapBuildClassic(benchmark::State& state)
{
    tileMapBuild<kite::TMXTiledMap>(state, false);
}
void BM_TileMapBuildFastWithFirstFrame(benchmark::State& state)
{
    tileMapBuild<kite::experimental::TMXTiledMap>(state, true);
}
BENCHMARK(BM_TileMapBuildClassic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TileMapBuildFastWithFirstFrame)->Unit(benchmark::kMillisecond);

// Frames of the map on a 960 x 640 window: visit and render on the CPU (the GPU's work is waited for
// outside the timing). range(0): 1 scrolls the map one pixel a frame, 0 keeps it still.
// Counters: ms per frame, draw calls and vertices drawn per frame.
template <typename Map> void tileMapFrame(benchmark::State& state)
{
    const bool scrolling = state.range(0) != 0;
    kite::Director* director = startHeadlessDirector(state);
    if (!director)
        return;
    kite::Renderer* renderer = director->getRenderer();
    Map* map = makeMap<Map>();
    map->retain();
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
    // An untimed first frame, so that the fast layer's quads exist before the loop starts.
    map->visit(renderer, kite::Mat4::IDENTITY, 0);
    renderer->render();
    glFinish();

    using Clock = std::chrono::steady_clock;
    double frameNs = 0;
    int64_t frames = 0;
    int64_t drawCalls = 0;
    int64_t vertices = 0;
    float x = 0;
    for (auto _ : state) {
        if (scrolling) {
            // Runs from -1 down to -4000, then jumps to 0. The map is 256 x 32 = 8192 pixels wide,
            // so at -4000 a 960-pixel window ends at map pixel 4960 and is still full of tiles.
            x = x <= -4000 ? 0 : x - 1;
            map->setPosition(x, 0);
        }
        const auto t0 = Clock::now();
        renderer->clearDrawStats();
        map->visit(renderer, kite::Mat4::IDENTITY, 0);
        renderer->render();
        const auto t1 = Clock::now();
        // The statistics are cleared before each frame, so the counters report the last frame, not
        // a sum or a mean.
        drawCalls = renderer->getDrawnBatches();
        vertices = renderer->getDrawnVertices();
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
        frameNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        ++frames;
    }
    if (frames > 0) {
        state.counters["frame_ms"] = frameNs / static_cast<double>(frames) / 1e6;
        state.counters["draw_calls"] = static_cast<double>(drawCalls);
        state.counters["vertices"] = static_cast<double>(vertices);
    }
    map->release();
    kite::shutdownEngine();
}
void BM_TileMapFrameClassic(benchmark::State& state)
{
    tileMapFrame<kite::TMXTiledMap>(state);
}
void BM_TileMapFrameFast(benchmark::State& state)
{
    tileMapFrame<kite::experimental::TMXTiledMap>(state);
}
BENCHMARK(BM_TileMapFrameClassic)->ArgName("scroll")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TileMapFrameFast)->ArgName("scroll")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 1,000 setTileGID calls on cells spread over the layer, each changing the cell. The fast layer only
// marks its quads dirty; its rebuild at the next draw is measured with one frame after the calls.
template <typename Map> void setTileGIDs(benchmark::State& state, bool drawAfter)
{
    kite::Director* director = startHeadlessDirector(state);
    if (!director)
        return;
    kite::Renderer* renderer = director->getRenderer();
    Map* map = makeMap<Map>();
    map->retain();
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
    auto* layer = map->getLayer("ground");
    // A fixed seed gives the same cells on each run, so the figures can be compared.
    std::mt19937 random(1000);
    std::vector<kite::Vec2> cells;
    for (int i = 0; i < 1000; ++i)
        cells.emplace_back(static_cast<float>(random() % kSide), static_cast<float>(random() % kSide));
    uint32_t gid = 1;
    for (auto _ : state) {
        // Passes write 2, 1, 2 and so on, so from the second pass on the first write to a cell
        // changes it.
        gid = gid == 1 ? 2 : 1;
        for (const kite::Vec2& cell : cells)
            layer->setTileGID(gid, cell);
        // No frame is drawn before the loop, so for the fast layer the first iteration also
        // includes building its quads from nothing.
        if (drawAfter) {
            map->visit(renderer, kite::Mat4::IDENTITY, 0);
            renderer->render();
            state.PauseTiming();
            glFinish();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    map->release();
    kite::shutdownEngine();
}
void BM_SetTileGID1000Classic(benchmark::State& state)
{
    setTileGIDs<kite::TMXTiledMap>(state, false);
}
// Times the calls alone; the rebuild they leave pending is counted only in the variant with a
// frame.
void BM_SetTileGID1000Fast(benchmark::State& state)
{
    setTileGIDs<kite::experimental::TMXTiledMap>(state, false);
}
void BM_SetTileGID1000FastWithFrame(benchmark::State& state)
{
    setTileGIDs<kite::experimental::TMXTiledMap>(state, true);
}
BENCHMARK(BM_SetTileGID1000Classic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetTileGID1000Fast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetTileGID1000FastWithFrame)->Unit(benchmark::kMillisecond);

} // namespace
