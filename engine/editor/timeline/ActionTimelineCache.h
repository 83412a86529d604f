#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "base/Map.h"
#include "editor/timeline/ActionTimeline.h"

namespace kite::nodetree {
struct TimeLine;
struct EasingData;
struct PointFrame;
struct ScaleFrame;
struct ColorFrame;
struct TextureFrame;
struct EventFrame;
struct IntFrame;
struct BoolFrame;
struct InnerActionFrame;
} // namespace kite::nodetree

namespace studio::timeline {

// Loads each editor timeline file once and hands out clones of it.
class ActionTimelineCache
{
public:
    static ActionTimelineCache* getInstance();
    static void destroyInstance();

    void init() {}
    void purge();
    void removeAction(const std::string& fileName);

    // By the extension: "csb", "json" or "ExportJson"; anything else gives null.
    ActionTimeline* createAction(const std::string& fileName);
    ActionTimeline* createActionWithFlatBuffersFile(const std::string& fileName);
    ActionTimeline* createActionFromJson(const std::string& fileName);

    ActionTimeline* loadAnimationActionWithFile(const std::string& fileName);
    ActionTimeline* loadAnimationActionWithContent(const std::string& fileName, const std::string& content);
    // Null, with a log line, when the buffer fails verification or lacks the timeline's tables.
    ActionTimeline* loadAnimationActionWithFlatBuffersFile(const std::string& fileName);

    // The timeline of an editor XML project file, converted in memory; a new one at every call,
    // never cached. Null, with a log line, when the file does not convert or has no timeline.
    ActionTimeline* createActionWithFlatBuffersForSimulator(const std::string& fileName);

    Timeline* loadTimelineWithFlatBuffers(const kite::nodetree::TimeLine* timeline);
    Frame* loadVisibleFrameWithFlatBuffers(const kite::nodetree::BoolFrame* frame);
    Frame* loadPositionFrameWithFlatBuffers(const kite::nodetree::PointFrame* frame);
    Frame* loadScaleFrameWithFlatBuffers(const kite::nodetree::ScaleFrame* frame);
    Frame* loadRotationSkewFrameWithFlatBuffers(const kite::nodetree::ScaleFrame* frame);
    Frame* loadColorFrameWithFlatBuffers(const kite::nodetree::ColorFrame* frame);
    Frame* loadEventFrameWithFlatBuffers(const kite::nodetree::EventFrame* frame);
    Frame* loadTextureFrameWithFlatBuffers(const kite::nodetree::TextureFrame* frame);
    Frame* loadAlphaFrameWithFlatBuffers(const kite::nodetree::IntFrame* frame);
    Frame* loadAnchorPointFrameWithFlatBuffers(const kite::nodetree::ScaleFrame* frame);
    Frame* loadZOrderFrameWithFlatBuffers(const kite::nodetree::IntFrame* frame);
    Frame* loadInnerActionFrameWithFlatBuffers(const kite::nodetree::InnerActionFrame* frame);
    void loadEasingDataWithFlatBuffers(Frame* frame, const kite::nodetree::EasingData* easingData);

private:
    // The timeline of a whole node-tree buffer, or null; nothing is cached.
    ActionTimeline* readFlatBuffers(const std::string& fileName, const unsigned char* data, size_t size);

    ActionTimelineCache() = default;
    ~ActionTimelineCache();

    // The frame readers of the JSON form by frame type: nothing registers one.
    std::unordered_map<std::string, std::function<Frame*(const void*)>> _funcs;
    kite::Map<std::string, ActionTimeline*> _animationActions;
};

} // namespace studio::timeline
