#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "editor/NodeTree_generated.h"
#include "editor/ObjectExtensionData.h"
#include "editor/timeline/ActionTimeline.h"
#include "editor/timeline/ActionTimelineCache.h"
#include "editor/timeline/AlphaFrame.h"
#include "editor/timeline/PositionFrame.h"
#include "editor/timeline/RotationSkewFrame.h"
#include "editor/timeline/ScaleFrame.h"
#include "runtime/Engine.h"

using namespace studio::timeline;

namespace {

constexpr int kFrames = 60;
constexpr int kKeyEvery = 5; // a key frame every 5 frames: 12 per track

// One track of the kind over 60 frames, key frames tweening between changing values.
template <typename F, typename Set> Timeline* makeTrack(int actionTag, Set set)
{
    Timeline* track = Timeline::create();
    track->setActionTag(actionTag);
    for (int i = 0; i <= kFrames; i += kKeyEvery) {
        F* frame = F::create();
        frame->setFrameIndex(static_cast<unsigned int>(i));
        set(frame, i);
        track->addFrame(frame);
    }
    return track;
}

void addFourTracks(ActionTimeline* action, int actionTag)
{
    action->addTimeline(makeTrack<PositionFrame>(
        actionTag, [](PositionFrame* f, int i) { f->setPosition(kite::Vec2(static_cast<float>(i), i * 0.5f)); }));
    action->addTimeline(
        makeTrack<ScaleFrame>(actionTag, [](ScaleFrame* f, int i) { f->setScale(1.0f + (i % 10) * 0.1f); }));
    action->addTimeline(
        makeTrack<AlphaFrame>(actionTag, [](AlphaFrame* f, int i) { f->setAlpha(static_cast<uint8_t>(255 - i * 3)); }));
    action->addTimeline(makeTrack<RotationSkewFrame>(actionTag, [](RotationSkewFrame* f, int i) {
        f->setSkewX(static_cast<float>(i * 6));
        f->setSkewY(static_cast<float>(-i * 6));
    }));
}

// 1,000 nodes, each driven by four 60-frame tracks, played in a loop one 1/60 s step per
// iteration. Counter: time per track per frame.
void BM_TimelineNodesPlaying(benchmark::State& state)
{
    constexpr int kNodes = 1000;
    kite::AutoreleasePool pool("bench");
    kite::Node* root = kite::Node::create();
    root->retain();
    ActionTimeline* action = ActionTimeline::create();
    action->setDuration(kFrames);
    for (int n = 0; n < kNodes; ++n) {
        kite::Node* node = kite::Node::create();
        auto* data = studio::ObjectExtensionData::create();
        data->setActionTag(n + 1);
        node->setUserObject(data);
        root->addChild(node);
        addFourTracks(action, n + 1);
    }
    root->runAction(action);
    action->gotoFrameAndPlay(0, kFrames, true);
    for (auto _ : state)
        action->step(1.0f / 60.0f);
    // Seconds per track and frame (printed with its prefix, n for ns).
    state.counters["per_track_frame"] = benchmark::Counter(
        static_cast<double>(kNodes * 4), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    root->stopAllActions();
    root->release();
    pool.clear();
    kite::shutdownEngine();
}
BENCHMARK(BM_TimelineNodesPlaying)->Unit(benchmark::kMicrosecond);

// Cloning a timeline of 200 tracks (50 nodes' four tracks), as the cache does for every request.
void BM_TimelineClone200Tracks(benchmark::State& state)
{
    kite::AutoreleasePool pool("bench");
    ActionTimeline* action = ActionTimeline::create();
    action->retain();
    action->setDuration(kFrames);
    for (int n = 0; n < 50; ++n)
        addFourTracks(action, n + 1);
    for (auto _ : state) {
        kite::AutoreleasePool inner("clone");
        benchmark::DoNotOptimize(action->clone());
    }
    state.counters["tracks"] = static_cast<double>(action->getTimelines().size());
    action->release();
    pool.clear();
    kite::shutdownEngine();
}
BENCHMARK(BM_TimelineClone200Tracks)->Unit(benchmark::kMicrosecond);

// A node-tree buffer of about 5 MB: position tracks of 60 key frames with easing data, and a
// named range per track.
std::string writeLargeFile()
{
    namespace nt = kite::nodetree;
    flatbuffers::FlatBufferBuilder builder(6 * 1024 * 1024);
    std::vector<flatbuffers::Offset<nt::TimeLine>> tracks;
    std::vector<flatbuffers::Offset<nt::AnimationInfo>> ranges;
    const std::vector<nt::Position> points = {{0, 0}, {0.3f, 0.1f}, {0.7f, 0.9f}, {1, 1}};
    for (int t = 0; builder.GetSize() < 5 * 1024 * 1024; ++t) {
        std::vector<flatbuffers::Offset<nt::Frame>> frames;
        for (int i = 0; i < kFrames; ++i) {
            const nt::Position position(static_cast<float>(i), static_cast<float>(t));
            auto easing = nt::CreateEasingDataDirect(builder, -1, &points);
            auto point = nt::CreatePointFrame(builder, i, true, &position, easing);
            frames.push_back(nt::CreateFrame(builder, point));
        }
        tracks.push_back(nt::CreateTimeLineDirect(builder, "Position", t, &frames));
        ranges.push_back(nt::CreateAnimationInfoDirect(builder, ("range" + std::to_string(t)).c_str(), 0, kFrames));
    }
    auto action = nt::CreateNodeActionDirect(builder, kFrames, 1.0f, &tracks);
    std::vector<flatbuffers::Offset<nt::NodeTree>> noChildren;
    auto options = nt::CreateOptions(builder, nt::CreateOptionsData(builder));
    auto tree = nt::CreateNodeTreeDirect(builder, "Node", &noChildren, options, "");
    std::vector<flatbuffers::Offset<flatbuffers::String>> noTextures;
    builder.Finish(nt::CreateStudioParseBinaryDirect(builder, "", &noTextures, nullptr, tree, action, &ranges));
    const std::string path = (std::filesystem::temp_directory_path() / "kite-bench-timeline.csb").string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(builder.GetBufferPointer()),
               static_cast<std::streamsize>(builder.GetSize()));
    return path;
}

// Loading the 5 MB file into the cache: verify and read. Counters: file size, heap held by the
// loaded timeline, and the process's peak resident size after the loads.
void BM_TimelineLoad5MB(benchmark::State& state)
{
    const std::string path = writeLargeFile();
    ActionTimelineCache* cache = ActionTimelineCache::getInstance();
    double heldMB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        cache->purge();
        // Drains what the load autoreleases, so that a purged timeline goes.
        kite::AutoreleasePool pool("load");
        const size_t before = mallinfo2().uordblks;
        state.ResumeTiming();
        ActionTimeline* action = cache->loadAnimationActionWithFlatBuffersFile(path);
        state.PauseTiming();
        if (!action)
            state.SkipWithError("the file did not load");
        heldMB = static_cast<double>(mallinfo2().uordblks - before) / (1024.0 * 1024.0);
        state.ResumeTiming();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
    state.counters["held_MB"] = heldMB;
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    ActionTimelineCache::destroyInstance();
    std::remove(path.c_str());
    kite::shutdownEngine();
}
BENCHMARK(BM_TimelineLoad5MB)->Unit(benchmark::kMillisecond);

} // namespace
