/*
 * Measures two texture paths on a headless GL surface: turning 100 PNG files into textures,
 * asynchronously or on the main thread alone, and drawing an atlas of 10,000 quads with or without
 * a fresh vertex upload. Every benchmark opens its own context and closes it on each way out. The
 * loading pair first write their files to disk and give up unless all 100 are there; the atlas
 * benchmark builds its texture in memory.
 */
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/AutoreleasePool.h"
#include "base/Types.h"
#include "base/Configuration.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "base/Scheduler.h"
#include "math/Mat4.h"
#include "math/Vec3.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "platform/linux/egl/GLSurface.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "support/GlCallRecorder.h"

namespace {

constexpr int kFiles = 100;
constexpr int kFileSide = 128;
constexpr int kAtlasQuads = 10000;

// A headless context with a director whose scheduler the benchmarks drive.
class Context
{
public:
    // The surface comes first because the GL queries and renderer setup below need a current
    // context. On failure director stays null, which tells close() that there is no engine to shut
    // down.
    bool open()
    {
        if (!surface.create(256, 256, true))
            return false;
        // A new context starts from GL defaults, so values remembered from an earlier benchmark's
        // context must be dropped.
        kite::GL::invalidateStateCache();
        director = kite::Director::getInstance();
        kite::Configuration::getInstance()->gatherGPUInfo();
        kite::Mat4 projection;
        kite::Mat4::createOrthographicOffCenter(0, 256, 0, 256, -1024, 1024, &projection);
        director->loadMatrix(kite::MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
        director->getRenderer()->initGLView();
        return true;
    }

    // Also called after a failed open(). The engine goes down before the surface, as GL objects
    // can only be deleted while their context is current.
    void close()
    {
        if (director) {
            kite::shutdownEngine();
            director = nullptr;
        }
        surface.destroy();
    }

    kite::GLSurface surface;
    kite::Director* director = nullptr;
};

// 100 PNG files of 128 x 128 noisy RGBA pixels in a fresh temporary folder, removed at exit.
class PngFolder
{
public:
    PngFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kite-texture-bench-XXXXXX").string();
        // mkdtemp replaces the six X in the string's own buffer, hence the non-const data(). If it
        // fails, folder and paths stay empty and the benchmarks see too few files.
        if (!mkdtemp(pattern.data()))
            return;
        folder = pattern + "/";
        std::vector<unsigned char> pixels(static_cast<size_t>(kFileSide) * kFileSide * 4);
        // A linear congruential generator with a fixed seed: each run writes the same bytes, and
        // the seed carries over between files so that they differ. The top byte is used because
        // the low bits repeat after short cycles.
        unsigned int seed = 11;
        for (int file = 0; file < kFiles; ++file) {
            for (unsigned char& byte : pixels) {
                seed = seed * 1103515245u + 12345u;
                byte = static_cast<unsigned char>(seed >> 24);
            }
            kite::Image* image = new kite::Image();
            const std::string path = folder + "file" + std::to_string(file) + ".png";
            // A path is listed only if both steps succeeded, so paths.size() counts the files
            // really written.
            if (image->initWithRawData(pixels.data(), static_cast<long>(pixels.size()), kFileSide, kFileSide, 8,
                                       false) &&
                image->saveToFile(path, false))
                paths.push_back(path);
            image->release();
        }
    }
    ~PngFolder()
    {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }

    std::string folder;
    std::vector<std::string> paths;
};

// Wall time from the first addImageAsync of 100 PNG files to the last callback, with the main thread
// running scheduler frames back to back (each frame turns at most one decoded image into a texture).
void BM_AsyncLoad100Png(benchmark::State& state)
{
    Context context;
    PngFolder files;
    if (files.paths.size() != static_cast<size_t>(kFiles) || !context.open()) {
        state.SkipWithError("no headless GL context or no PNG files");
        context.close();
        return;
    }
    kite::Scheduler* scheduler = context.director->getScheduler();
    for (auto _ : state) {
        // A new cache per iteration, so that no file is answered from a texture loaded in an
        // earlier one.
        auto* cache = new kite::TextureCache();
        int delivered = 0;
        for (const std::string& path : files.paths)
            cache->addImageAsync(path, [&delivered](kite::Texture2D* texture) { delivered += texture ? 1 : 0; });
        while (delivered < kFiles)
            scheduler->update(1.0f / 60);
        state.PauseTiming();
        cache->waitForQuit();
        cache->release();
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
    context.close();
}
BENCHMARK(BM_AsyncLoad100Png)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same 100 files through addImage on the main thread alone, for comparison.
void BM_SyncLoad100Png(benchmark::State& state)
{
    Context context;
    PngFolder files;
    if (files.paths.size() != static_cast<size_t>(kFiles) || !context.open()) {
        state.SkipWithError("no headless GL context or no PNG files");
        context.close();
        return;
    }
    for (auto _ : state) {
        auto* cache = new kite::TextureCache();
        for (const std::string& path : files.paths)
            benchmark::DoNotOptimize(cache->addImage(path));
        state.PauseTiming();
        cache->waitForQuit();
        cache->release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
    context.close();
}
BENCHMARK(BM_SyncLoad100Png)->Unit(benchmark::kMillisecond)->UseRealTime();

// CPU time of drawQuads for an atlas of 10,000 quads, marked dirty before each draw (the whole
// vertex array goes up again) or left clean (draw only). The GPU's work is waited for outside.
void atlasDraw(benchmark::State& state, bool dirty)
{
    Context context;
    if (!context.open()) {
        state.SkipWithError("no headless GL context");
        context.close();
        return;
    }
    const unsigned char white[4] = {255, 255, 255, 255};
    auto* texture = new kite::Texture2D();
    auto* atlas = new kite::TextureAtlas();
    if (!texture->initWithData(white, 4, kite::Texture2D::PixelFormat::RGBA8888, 1, 1, kite::Size(1, 1)) ||
        !atlas->initWithTexture(texture, kAtlasQuads)) {
        state.SkipWithError("no texture or atlas");
    } else {
        for (int i = 0; i < kAtlasQuads; ++i) {
            // Unit quads in rows of 250: quad 251 lands at x 1, y 1, and the 40 rows fit inside
            // the 256 x 256 projection.
            const float x = static_cast<float>(i % 250);
            const float y = static_cast<float>(i / 250);
            kite::V3F_C4B_T2F_Quad quad;
            quad.tl.vertices = kite::Vec3(x, y + 1, 0);
            quad.bl.vertices = kite::Vec3(x, y, 0);
            quad.tr.vertices = kite::Vec3(x + 1, y + 1, 0);
            quad.br.vertices = kite::Vec3(x + 1, y, 0);
            quad.tl.colors = quad.bl.colors = quad.tr.colors = quad.br.colors = kite::Color4B::WHITE;
            atlas->updateQuad(&quad, i);
        }
        kite::GLProgram* program =
            kite::GLProgramCache::getInstance()->getGLProgram(kite::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
        program->use();
        program->setUniformsForBuiltins(kite::Mat4::IDENTITY);
        // This draw uploads the quads set above; without it the clean case would pay for that
        // upload in its first timed draw.
        atlas->drawQuads();
        for (auto _ : state) {
            state.PauseTiming();
            glFinish();
            // Calling getQuads() is what marks the atlas dirty. Flipping the lowest bit of one red
            // value, 255 to 254 and back, also changes the data each time.
            if (dirty)
                atlas->getQuads()[0].tl.colors.r ^= 1;
            state.ResumeTiming();
            atlas->drawQuads();
        }
        state.SetItemsProcessed(state.iterations() * kAtlasQuads);
        // The recorder exists only for one extra draw after the timed loop, so counting calls adds
        // nothing to the measured time.
        kite::test::GlCallRecorder calls(false);
        if (dirty)
            atlas->getQuads();
        atlas->drawQuads();
        state.counters["gl_calls_per_draw"] = static_cast<double>(calls.total());
        state.counters["bytes_uploaded_per_draw"] =
            dirty ? static_cast<double>(kAtlasQuads) * sizeof(kite::V3F_C4B_T2F_Quad) : 0.0;
    }
    // Both are released on the failure path as well, and before close(), while the context still
    // exists.
    atlas->release();
    texture->release();
    context.close();
}

void BM_AtlasDraw10000QuadsDirty(benchmark::State& state)
{
    atlasDraw(state, true);
}
BENCHMARK(BM_AtlasDraw10000QuadsDirty)->Unit(benchmark::kMicrosecond);

void BM_AtlasDraw10000QuadsClean(benchmark::State& state)
{
    atlasDraw(state, false);
}
BENCHMARK(BM_AtlasDraw10000QuadsClean)->Unit(benchmark::kMicrosecond);

} // namespace
