/*
 * Times frames of particle systems that are updated and drawn by hand, with no scene running. Both
 * measuring functions start a headless director, hang systems from liveSystem under a root node
 * they retain, and run one untimed frame so that the loop sees full pools. Each timed frame then
 * updates the systems, visits the root and renders, with the GPU wait kept outside the clocks. The
 * counters are read before the root is released, and the engine is shut down last.
 */
#include <benchmark/benchmark.h>

#include "HeadlessDirector.h"

#include <GLES2/gl2.h>

#include <chrono>
#include <vector>

#include "2d/Node.h"
#include "2d/ParticleBatchNode.h"
#include "2d/ParticlePresets.h"
#include "2d/ParticleSystemQuad.h"
#include "base/AutoreleasePool.h"
#include "math/Mat4.h"
#include "renderer/Renderer.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"

namespace {

using Clock = std::chrono::steady_clock;

// A system of count live particles that neither dies nor stops, spread over the 960 x 640 view.
kite::ParticleSystemQuad* liveSystem(int count, kite::ParticleSystem::Mode mode, const kite::Vec2& at)
{
    // The caller must add the system to a parent before it clears the autorelease pool, since
    // nothing here retains it.
    kite::ParticleSystemQuad* system = kite::ParticleSystemQuad::createWithTotalParticles(count);
    system->setTexture(kite::getDefaultParticleTexture());
    system->setEmitterMode(mode);
    system->setDuration(kite::ParticleSystem::DURATION_INFINITY);
    // At the 1/60 s step used here, a life of 1000 s lasts about 60,000 updates.
    system->setLife(1000.f);
    // One step of 1/60 s asks for about 16.7 million particles, far above any count used here, so
    // the first update is enough to fill the pool.
    system->setEmissionRate(1e9f);
    system->setStartSize(6.f);
    system->setStartSizeVar(2.f);
    system->setEndSize(2.f);
    system->setStartColor(kite::Color4F(1.f, 0.6f, 0.2f, 1.f));
    system->setStartColorVar(kite::Color4F(0.f, 0.2f, 0.2f, 0.f));
    system->setEndColor(kite::Color4F(0.2f, 0.2f, 1.f, 0.f));
    system->setStartSpin(0.f);
    system->setEndSpin(720.f);
    system->setAngleVar(180.f);
    system->setPosVar(kite::Vec2(100.f, 100.f));
    system->setSpeed(20.f);
    system->setSpeedVar(10.f);
    // The gravity values and the radius values below are both set whatever the mode, so one setup
    // serves both kinds of emitter.
    system->setGravity(kite::Vec2(0.f, -1.f));
    system->setRadialAccel(-1.f);
    system->setTangentialAccel(2.f);
    system->setStartRadius(200.f);
    system->setStartRadiusVar(100.f);
    system->setEndRadius(50.f);
    system->setRotatePerSecond(30.f);
    system->setPosition(at);
    return system;
}

// One frame of 10,000 live particles in one system: the update (simulation and quad fill, with the
// vertex mirror upload) and then the visit and render (one quad command). The GPU's own work is waited
// for outside the timing. Counters: ns per particle for the whole frame and for the update alone.
void particleFrame(benchmark::State& state, kite::ParticleSystem::Mode mode)
{
    const int count = 10000;
    kite::Director* director = startHeadlessDirector(state);
    if (!director)
        return;
    kite::Renderer* renderer = director->getRenderer();
    kite::Node* root = kite::Node::create();
    // The root has no parent, so this reference alone keeps it, and the system under it, alive
    // when the pool is cleared. Every way out below gives it back.
    root->retain();
    kite::ParticleSystemQuad* system = liveSystem(count, mode, kite::Vec2(480.f, 320.f));
    root->addChild(system);
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
    // An untimed first frame fills the pool and takes the one-time work out of the measurement.
    system->update(1.f / 60.f);
    root->visit(renderer, kite::Mat4::IDENTITY, 0);
    renderer->render();
    glFinish();
    // The counters divide by count, so a pool that is only partly full would give wrong figures
    // per particle. This early exit has to do the same teardown as the normal one.
    if (static_cast<int>(system->getParticleCount()) != count) {
        state.SkipWithError("the pool did not fill");
        root->release();
        kite::shutdownEngine();
        return;
    }

    double updateNs = 0;
    double totalNs = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        // Own time stamps split the frame, which the benchmark's single clock cannot: t0 to t1 is
        // the update, t0 to t2 the update with visit and render.
        const auto t0 = Clock::now();
        system->update(1.f / 60.f);
        const auto t1 = Clock::now();
        // Cleared in every frame, so the draw count read after the loop is that of the last frame
        // and not a sum.
        renderer->clearDrawStats();
        root->visit(renderer, kite::Mat4::IDENTITY, 0);
        renderer->render();
        const auto t2 = Clock::now();
        state.PauseTiming();
        // Waiting here keeps one frame's GPU work from slowing the next timed frame; t2 is already
        // taken.
        glFinish();
        state.ResumeTiming();
        updateNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        totalNs += std::chrono::duration<double, std::nano>(t2 - t0).count();
        ++frames;
    }
    if (frames > 0) {
        // With an average frame of 2 ms, for example, totalNs / frames is 2,000,000 ns, which
        // gives 200 ns per particle and a frame_ms of 2.
        state.counters["ns_per_particle"] = totalNs / static_cast<double>(frames) / count;
        state.counters["update_ns_per_particle"] = updateNs / static_cast<double>(frames) / count;
        state.counters["frame_ms"] = totalNs / static_cast<double>(frames) / 1e6;
        state.counters["draw_calls"] = static_cast<double>(renderer->getDrawnBatches());
    }
    state.SetItemsProcessed(state.iterations() * count);
    root->release();
    kite::shutdownEngine();
}

void BM_ParticlesGravity(benchmark::State& state)
{
    particleFrame(state, kite::ParticleSystem::Mode::GRAVITY);
}
BENCHMARK(BM_ParticlesGravity)->Unit(benchmark::kMillisecond);

void BM_ParticlesRadius(benchmark::State& state)
{
    particleFrame(state, kite::ParticleSystem::Mode::RADIUS);
}
BENCHMARK(BM_ParticlesRadius)->Unit(benchmark::kMillisecond);

// Ten systems of 1,000 particles of one texture, in a batch node (one atlas, one batch command) or each
// drawn alone (ten quad commands, which the renderer may merge). Counters: ms per frame and draw calls.
void particleSystemsFrame(benchmark::State& state, bool batched)
{
    kite::Director* director = startHeadlessDirector(state);
    if (!director)
        return;
    kite::Renderer* renderer = director->getRenderer();
    kite::Node* root = kite::Node::create();
    root->retain();
    // The systems hang either from the root itself or from the batch node, whose capacity of
    // 10,000 matches ten systems of 1,000 particles.
    kite::Node* holder = root;
    if (batched) {
        holder = kite::ParticleBatchNode::createWithTexture(kite::getDefaultParticleTexture(), 10000);
        root->addChild(holder);
    }
    std::vector<kite::ParticleSystemQuad*> systems;
    for (int i = 0; i < 10; ++i) {
        // Places the systems in a shallow zigzag: number 0 at (100, 200), number 4 at (420, 220)
        // and number 9 at (820, 200).
        kite::ParticleSystemQuad* system =
            liveSystem(1000, kite::ParticleSystem::Mode::GRAVITY, kite::Vec2(100.f + 80.f * i, 200.f + 20.f * (i % 3)));
        holder->addChild(system);
        systems.push_back(system);
    }
    // The vector holds plain pointers; from here on they stay valid only because the tree under
    // the retained root owns the systems.
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
    for (kite::ParticleSystemQuad* system : systems)
        system->update(1.f / 60.f);
    root->visit(renderer, kite::Mat4::IDENTITY, 0);
    renderer->render();
    glFinish();

    double totalNs = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (kite::ParticleSystemQuad* system : systems)
            system->update(1.f / 60.f);
        renderer->clearDrawStats();
        root->visit(renderer, kite::Mat4::IDENTITY, 0);
        renderer->render();
        const auto t1 = Clock::now();
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
        totalNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        ++frames;
    }
    if (frames > 0) {
        state.counters["frame_ms"] = totalNs / static_cast<double>(frames) / 1e6;
        state.counters["draw_calls"] = static_cast<double>(renderer->getDrawnBatches());
        // Starts at zero and adds up the systems, giving 10,000 when all ten pools are full.
        state.counters["live_particles"] = 0;
        for (kite::ParticleSystemQuad* system : systems)
            state.counters["live_particles"] += system->getParticleCount();
    }
    // This must follow the counters, which still read the systems through their pointers.
    root->release();
    kite::shutdownEngine();
}

void BM_ParticleSystemsBatched(benchmark::State& state)
{
    particleSystemsFrame(state, true);
}
BENCHMARK(BM_ParticleSystemsBatched)->Unit(benchmark::kMillisecond);

void BM_ParticleSystemsAlone(benchmark::State& state)
{
    particleSystemsFrame(state, false);
}
BENCHMARK(BM_ParticleSystemsAlone)->Unit(benchmark::kMillisecond);

} // namespace
