/*
 * Times how long the renderer takes to process a queue of 10,000 small quad commands, with one
 * material or with alternating ones. A Scene sets up the GL context and renderer in open, prepares
 * quads and commands once in build, and passes the same commands to the renderer in queue before
 * every frame. After the timed loop one more frame is rendered under a call recorder, so that
 * counting does not disturb the timing. close must run on every way out, even after a failed open.
 */
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <deque>
#include <memory>
#include <vector>

#include "base/Configuration.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "math/Mat4.h"
#include "platform/linux/egl/GLSurface.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "support/GlCallRecorder.h"

namespace {

constexpr int kQuads = 10000;

// A headless context with the director's renderer ready to draw, and two 1x1 textures.
class Scene
{
public:
    bool open()
    {
        if (!surface.create(256, 256, true))
            return false;
        // Each run creates a new context, in which bindings remembered from an earlier one no
        // longer hold.
        kite::GL::invalidateStateCache();
        director = kite::Director::getInstance();
        kite::Configuration::getInstance()->gatherGPUInfo();
        kite::Mat4 projection;
        // One unit equals one pixel of the 256 x 256 surface, so each 1 x 1 quad covers a single
        // pixel.
        kite::Mat4::createOrthographicOffCenter(0, 256, 0, 256, -1024, 1024, &projection);
        director->loadMatrix(kite::MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
        renderer = director->getRenderer();
        renderer->initGLView();
        glGenTextures(2, textures);
        for (GLuint texture : textures) {
            kite::GL::bindTexture2D(texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            // Both textures have the same white pixel; only their names differ, which is enough to
            // make two materials.
            const unsigned char white[4] = {255, 255, 255, 255};
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        }
        state = kite::GLProgramState::getOrCreateWithGLProgramName(
            kite::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        return state != nullptr;
    }

    void close()
    {
        // The director is set only once the surface exists, so null means there are no textures or
        // engine to clean up. The textures go first, while the context is still there, and the
        // surface last.
        if (director) {
            kite::GL::deleteTexture(textures[0]);
            kite::GL::deleteTexture(textures[1]);
            kite::shutdownEngine();
        }
        surface.destroy();
    }

    // One-pixel quads spread over the frame, each its own command, materials alternating every
    // `run` commands (0: one material for all).
    void build(int alternateEvery)
    {
        // Sized once before the loop, so the addresses given to the commands stay valid while the
        // remaining quads are filled.
        quads.resize(kQuads);
        commands = std::make_unique<kite::QuadCommand[]>(kQuads);
        for (int i = 0; i < kQuads; ++i) {
            // Rows of 250 quads: number 260 lies at (10, 1) and the last, 9,999, at (249, 39), all
            // inside the projection.
            const float x = static_cast<float>(i % 250);
            const float y = static_cast<float>(i / 250);
            kite::V3F_C4B_T2F_Quad& q = quads[static_cast<size_t>(i)];
            q.tl.vertices = kite::Vec3(x, y + 1, 0);
            q.bl.vertices = kite::Vec3(x, y, 0);
            q.tr.vertices = kite::Vec3(x + 1, y + 1, 0);
            q.br.vertices = kite::Vec3(x + 1, y, 0);
            q.tl.colors = q.bl.colors = q.tr.colors = q.br.colors = kite::Color4B::WHITE;
            // Only the texture varies between commands. A value of 1 gives textures 0, 1, 0, 1 and
            // a value of 2 gives 0, 0, 1, 1; testing for 0 first also avoids a division by zero.
            const GLuint texture = alternateEvery > 0 ? textures[(i / alternateEvery) % 2] : textures[0];
            commands[static_cast<size_t>(i)].init(0, texture, state, kite::BlendFunc::ALPHA_PREMULTIPLIED, &q, 1,
                                                  kite::Mat4::IDENTITY, 0);
        }
    }

    // Passes addresses in index order, so build must have run and the commands must outlive the
    // render that follows.
    void queue()
    {
        for (int i = 0; i < kQuads; ++i)
            renderer->addCommand(&commands[static_cast<size_t>(i)]);
    }

    kite::GLSurface surface;
    kite::Director* director = nullptr;
    kite::Renderer* renderer = nullptr;
    kite::GLProgramState* state = nullptr;
    GLuint textures[2] = {0, 0};
    std::vector<kite::V3F_C4B_T2F_Quad> quads;
    std::unique_ptr<kite::QuadCommand[]> commands;
};

// CPU time of Renderer::render for 10,000 queued one-quad commands; queuing and the GPU's own work
// (waited for between frames) are outside the timing. Counters give the GL calls and draw calls of
// one frame.
void renderQuads(benchmark::State& state, int alternateEvery)
{
    Scene scene;
    if (!scene.open()) {
        state.SkipWithError("no headless GL context");
        scene.close();
        return;
    }
    scene.build(alternateEvery);
    for (auto _ : state) {
        state.PauseTiming();
        // Lets the GPU finish the previous frame, so that render is not held up by it inside the
        // timed part.
        glFinish();
        scene.queue();
        state.ResumeTiming();
        scene.renderer->render();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);

    scene.queue();
    {
        // The recorder lives only in this block and covers a single frame, queued just above.
        kite::test::GlCallRecorder calls(false);
        scene.renderer->clearDrawStats();
        scene.renderer->render();
        state.counters["gl_calls_per_frame"] = static_cast<double>(calls.total());
        state.counters["draw_calls_per_frame"] = static_cast<double>(calls.count("glDrawElements"));
    }
    state.counters["drawn_batches"] = static_cast<double>(scene.renderer->getDrawnBatches());
    scene.close();
}

// Every command has the same texture, so nothing in the material keeps neighbours from being drawn
// together.
void BM_RenderSameMaterialQuads(benchmark::State& state)
{
    renderQuads(state, 0);
}
BENCHMARK(BM_RenderSameMaterialQuads)->Unit(benchmark::kMicrosecond);

// The texture changes with every command, so no two neighbours share a material.
void BM_RenderAlternatingMaterialQuads(benchmark::State& state)
{
    renderQuads(state, 1);
}
BENCHMARK(BM_RenderAlternatingMaterialQuads)->Unit(benchmark::kMicrosecond);

} // namespace
