#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "HeadlessDirector.h"

#include <GLES2/gl2.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "2d/Node.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/AutoreleasePool.h"
#include "editor/armature/AnimationData.h"
#include "editor/armature/Armature.h"
#include "editor/armature/ArmatureAnimation.h"
#include "editor/armature/ArmatureData.h"
#include "editor/armature/ArmatureDataManager.h"
#include "editor/armature/BoneData.h"
#include "editor/armature/FrameData.h"
#include "editor/armature/MovementBoneData.h"
#include "editor/armature/MovementData.h"
#include "editor/armature/SpriteDisplayData.h"
#include "math/Mat4.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kArmatures = 50;
constexpr int kBones = 30;
constexpr int kDuration = 60;

// One 8 x 8 white part under the frame name "part.png".
void addPartFrame()
{
    std::vector<unsigned char> pixels(8 * 8 * 4, 255);
    auto* texture = new kite::Texture2D();
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), kite::Texture2D::PixelFormat::RGBA8888, 8,
                          8, kite::Size(8, 8));
    kite::SpriteFrameCache::getInstance()->addSpriteFrame(
        kite::SpriteFrame::createWithTexture(texture, kite::Rect(0, 0, 8, 8)), "part.png");
    texture->release();
}

// A tree of 30 bones (bone i hangs below bone (i − 1) / 2), each showing the part, and one looping
// movement of 60 frames in which every bone turns and moves through three key frames. With events,
// every bone's middle key frame raises one.
void registerArmature(bool events)
{
    auto* armature = studio::ArmatureData::create();
    armature->name = "bench";
    armature->dataVersion = 0.3f;
    auto* animation = studio::AnimationData::create();
    animation->name = "bench";
    auto* movement = studio::MovementData::create();
    movement->name = "walk";
    movement->duration = kDuration;
    movement->loop = true;
    for (int i = 0; i < kBones; ++i) {
        const std::string name = "bone" + std::to_string(i);
        auto* bone = studio::BoneData::create();
        bone->name = name;
        bone->parent = i == 0 ? "" : "bone" + std::to_string((i - 1) / 2);
        bone->x = i == 0 ? 0.f : 12.f;
        bone->zOrder = i;
        auto* display = studio::SpriteDisplayData::create();
        display->displayName = "part.png";
        bone->addDisplayData(display);
        armature->addBoneData(bone);

        auto* track = studio::MovementBoneData::create();
        track->name = name;
        const float turns[] = {0.f, 0.4f, 0.f};
        const int indexes[] = {0, kDuration / 2, kDuration - 1};
        for (int k = 0; k < 3; ++k) {
            auto* frame = studio::FrameData::create();
            frame->frameIndex = indexes[k];
            frame->skewX = turns[k];
            frame->skewY = -turns[k];
            frame->x = static_cast<float>(k);
            if (events && k == 1)
                frame->event = "step";
            track->addFrameData(frame);
        }
        movement->addMovementBoneData(track);
    }
    animation->addMovement(movement);
    studio::ArmatureDataManager::getInstance()->addArmatureData("bench", armature);
    studio::ArmatureDataManager::getInstance()->addAnimationData("bench", animation);
}

// One frame of 50 armatures of 30 bones playing: the updates (player, tweens, bones, skins placed) and
// then the visit and render. The GPU's own work is waited for outside the timing. Counters: µs per frame
// for the update and for the draw, and allocations per frame.
void armatureFrame(benchmark::State& state, bool listeners)
{
    kite::Director* director = startHeadlessDirector(state);
    if (!director)
        return;
    kite::Renderer* renderer = director->getRenderer();
    addPartFrame();
    registerArmature(listeners);
    kite::Node* root = kite::Node::create();
    root->retain();
    std::vector<studio::Armature*> armatures;
    long long events = 0;
    for (int i = 0; i < kArmatures; ++i) {
        studio::Armature* armature = studio::Armature::create("bench");
        if (!armature) {
            state.SkipWithError("the armature was not made");
            root->release();
            kite::shutdownEngine();
            return;
        }
        armature->setPosition(60.f + 90.f * static_cast<float>(i % 10), 80.f + 120.f * static_cast<float>(i / 10));
        root->addChild(armature);
        armatures.push_back(armature);
        if (listeners) {
            armature->getAnimation()->setFrameEventCallFunc(
                [&events](studio::Bone*, const std::string&, int, int) { ++events; });
            armature->getAnimation()->setMovementEventCallFunc(
                [&events](studio::Armature*, studio::MovementEventType, const std::string&) { ++events; });
        }
        // Out of step, so the key frames are not all passed in one frame.
        armature->getAnimation()->play("walk");
        armature->getAnimation()->gotoAndPlay(i % kDuration);
    }
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
    for (int warm = 0; warm < kDuration; ++warm) {
        for (studio::Armature* armature : armatures)
            armature->update(1.f / 60.f);
        root->visit(renderer, kite::Mat4::IDENTITY, 0);
        renderer->render();
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    glFinish();
    events = 0;

    double updateUs = 0;
    double drawUs = 0;
    long long allocations = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const long long before = allocationCount();
        const auto t0 = Clock::now();
        for (studio::Armature* armature : armatures)
            armature->update(1.f / 60.f);
        const auto t1 = Clock::now();
        renderer->clearDrawStats();
        root->visit(renderer, kite::Mat4::IDENTITY, 0);
        renderer->render();
        const auto t2 = Clock::now();
        allocations += allocationCount() - before;
        state.PauseTiming();
        glFinish();
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
        updateUs += std::chrono::duration<double, std::micro>(t1 - t0).count();
        drawUs += std::chrono::duration<double, std::micro>(t2 - t1).count();
        ++frames;
    }
    if (frames > 0) {
        const double n = static_cast<double>(frames);
        state.counters["update_us"] = updateUs / n;
        state.counters["draw_us"] = drawUs / n;
        state.counters["allocs_per_frame"] = static_cast<double>(allocations) / n;
        state.counters["draw_calls"] = static_cast<double>(renderer->getDrawnBatches());
        state.counters["events_per_frame"] = static_cast<double>(events) / n;
    }
    root->release();
    studio::ArmatureDataManager::destroyInstance();
    kite::shutdownEngine();
}

void BM_ArmaturesPlaying(benchmark::State& state)
{
    armatureFrame(state, false);
}
BENCHMARK(BM_ArmaturesPlaying)->Unit(benchmark::kMicrosecond);

// The same with a frame and a movement listener on every armature and an event on every bone's middle
// key frame: the event records are the allocations.
void BM_ArmaturesPlayingWithListeners(benchmark::State& state)
{
    armatureFrame(state, true);
}
BENCHMARK(BM_ArmaturesPlayingWithListeners)->Unit(benchmark::kMicrosecond);

} // namespace
