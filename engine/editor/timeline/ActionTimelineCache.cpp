/*
 * Loads editor timelines from binary or JSON files and keeps one master action per file name. The
 * create methods for files go through a loader, which answers from the map or reads the file, and
 * hand out a clone, so the master's tracks are never bound to a node on their behalf. Binary data
 * passes through one reader that verifies the buffer, builds the action with its named ranges,
 * then turns each track table into a track by its property name. The simulator path uses that same
 * reader but bypasses the map. JSON files yield a duration and a speed without tracks.
 */
#include "editor/timeline/ActionTimelineCache.h"

#include <rapidjson/document.h>

#include "base/Data.h"
#include "base/Log.h"
#include "editor/FlatBuffersSerialize.h"
#include "editor/NodeTree_generated.h"
#include "editor/timeline/AlphaFrame.h"
#include "editor/timeline/AnchorPointFrame.h"
#include "editor/timeline/ColorFrame.h"
#include "editor/timeline/EventFrame.h"
#include "editor/timeline/InnerActionFrame.h"
#include "editor/timeline/PositionFrame.h"
#include "editor/timeline/RotationSkewFrame.h"
#include "editor/timeline/ScaleFrame.h"
#include "editor/timeline/TextureFrame.h"
#include "editor/timeline/VisibleFrame.h"
#include "editor/timeline/ZOrderFrame.h"
#include "platform/FileUtils.h"

namespace nt = kite::nodetree;

namespace studio::timeline {

namespace {

// Built on the first getInstance and deleted by destroyInstance; null in between means the next
// getInstance starts with an empty cache.
ActionTimelineCache* s_instance = nullptr;

// Frame index and tween flag, shared by every frame table.
template <typename Table> void setCommon(Frame* frame, const Table* table)
{
    frame->setFrameIndex(static_cast<unsigned int>(table->frameIndex()));
    frame->setTween(table->tween());
}

} // namespace

ActionTimelineCache* ActionTimelineCache::getInstance()
{
    if (!s_instance) {
        s_instance = new ActionTimelineCache();
        s_instance->init();
    }
    return s_instance;
}

// Deleting runs the destructor, which empties the map. The pointer must be cleared afterwards, or
// getInstance would return the deleted object. A call with no instance does nothing, since
// deleting null is allowed.
void ActionTimelineCache::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

ActionTimelineCache::~ActionTimelineCache()
{
    purge();
}

// Drops the masters only. Actions handed out by the create methods are clones with cloned tracks
// and are not in this map, so they keep playing.
void ActionTimelineCache::purge()
{
    _animationActions.clear();
}

// The next load of this name reads the file again. The key is the name exactly as the caller
// passed it, not the resolved path, so two spellings of one file are two entries and must be
// removed separately.
void ActionTimelineCache::removeAction(const std::string& fileName)
{
    _animationActions.erase(fileName);
}

// Picks the loader by the text after the last dot: "ui/menu.csb" gives "csb" and takes the binary
// path. The comparison is case-sensitive, so "menu.CSB" matches nothing. A name with no dot, or
// with any other extension, gives null without touching the disk.
ActionTimeline* ActionTimelineCache::createAction(const std::string& fileName)
{
    const size_t dot = fileName.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
    if (extension == "csb")
        return createActionWithFlatBuffersFile(fileName);
    if (extension == "json" || extension == "ExportJson")
        return createActionFromJson(fileName);
    return nullptr;
}

ActionTimeline* ActionTimelineCache::createActionWithFlatBuffersFile(const std::string& fileName)
{
    // The loader answers from the cache when it can.
    ActionTimeline* action = loadAnimationActionWithFlatBuffersFile(fileName);
    // The clone is needed because an action holds a single play position and its tracks are each
    // bound to one node by startWithTarget; two nodes sharing the master would fight over both. A
    // failed load passes through as null.
    return action ? action->clone() : nullptr;
}

ActionTimeline* ActionTimelineCache::createActionFromJson(const std::string& fileName)
{
    // The loader answers from the cache when it can.
    ActionTimeline* action = loadAnimationActionWithFile(fileName);
    return action ? action->clone() : nullptr;
}

// Returns the cached master itself, not a clone, so a change made to it shows in every later
// clone. Callers that want to run the action should use createActionFromJson.
ActionTimeline* ActionTimelineCache::loadAnimationActionWithFile(const std::string& fileName)
{
    if (ActionTimeline* cached = _animationActions.at(fileName))
        return cached;
    kite::FileUtils* files = kite::FileUtils::getInstance();
    const std::string content = files->getStringFromFile(files->fullPathForFilename(fileName));
    return loadAnimationActionWithContent(fileName, content);
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithContent(const std::string& fileName,
                                                                    const std::string& content)
{
    // Looked up again because this method can also be called directly with content. When the name
    // is already held, the new content is ignored; removeAction must come first to replace it.
    if (ActionTimeline* cached = _animationActions.at(fileName))
        return cached;

    rapidjson::Document document;
    document.Parse(content.c_str());
    ActionTimeline* action = ActionTimeline::create();
    int duration = 0;
    float speed = 1.0f;
    // Content that fails to parse, or has no "action" object, does not fail the load: the defaults
    // stand, and the result is an action of duration 0 and speed 1 whose step returns at once.
    if (!document.HasParseError() && document.IsObject()) {
        auto found = document.FindMember("action");
        if (found != document.MemberEnd() && found->value.IsObject()) {
            const rapidjson::Value& json = found->value;
            auto member = json.FindMember("duration");
            // Only a JSON integer counts here: 60 is taken, while 60.0 is a double to the parser
            // and leaves the duration at 0. The speed below accepts either form.
            if (member != json.MemberEnd() && member->value.IsInt())
                duration = member->value.GetInt();
            member = json.FindMember("speed");
            if (member != json.MemberEnd() && member->value.IsNumber())
                speed = static_cast<float>(member->value.GetDouble());
            // Tracks would come from the frame readers by "frameType"; none is registered, so a
            // JSON timeline has no tracks.
        }
    }
    action->setDuration(duration);
    // The speed scales the time added on each step. With 0.5, a range of 60 frames, one second at
    // 1/60 s each, takes about two seconds to play.
    action->setTimeSpeed(speed);
    // Stored even when the content was unusable, so the same name is not read again until it is
    // removed or the cache is purged.
    _animationActions.insert(fileName, action);
    return action;
}

// Returns the shared master, as the JSON loader does. Both loaders use the same map, so a name
// stored by one is also found by the other.
ActionTimeline* ActionTimelineCache::loadAnimationActionWithFlatBuffersFile(const std::string& fileName)
{
    if (ActionTimeline* cached = _animationActions.at(fileName))
        return cached;
    kite::FileUtils* files = kite::FileUtils::getInstance();
    const kite::Data data = files->getDataFromFile(files->fullPathForFilename(fileName));
    // Unreadable data is passed on as size 0, which makes the reader log the file name and return
    // null.
    ActionTimeline* action =
        readFlatBuffers(fileName, data.getBytes(), data.isNull() ? 0 : static_cast<size_t>(data.getSize()));
    // Unlike JSON, a failed binary load leaves no entry, so the next call tries the file again.
    if (action)
        _animationActions.insert(fileName, action);
    return action;
}

// Converts the project file on every call and stores nothing, so an edited file shows up at the
// next call. The result is handed out directly rather than cloned, because no master is kept.
ActionTimeline* ActionTimelineCache::createActionWithFlatBuffersForSimulator(const std::string& fileName)
{
    studio::FlatBuffersSerialize* converter = studio::FlatBuffersSerialize::getInstance();
    converter->isSimulator = true;
    // The converted buffer is ours alone and goes when this returns.
    const std::unique_ptr<flatbuffers::FlatBufferBuilder> builder =
        converter->createFlatBuffersWithXMLFileForSimulator(fileName);
    if (!builder) {
        kite::log("timeline: %s: not an editor project file", fileName.c_str());
        return nullptr;
    }
    return readFlatBuffers(fileName, builder->GetBufferPointer(), builder->GetSize());
}

// Gives an autoreleased action, so the caller must retain it or put it into something that does.
// Each failure is logged with the file name and gives null; no partly built action is returned.
ActionTimeline* ActionTimelineCache::readFlatBuffers(const std::string& fileName, const unsigned char* data,
                                                     size_t size)
{
    // Nothing is read before the whole buffer has passed the verifier, required fields included.
    if (!data || size == 0) {
        kite::log("timeline: %s: cannot read the file", fileName.c_str());
        return nullptr;
    }
    flatbuffers::Verifier verifier(data, size);
    if (!nt::VerifyStudioParseBinaryBuffer(verifier)) {
        kite::log("timeline: %s: not a node-tree buffer", fileName.c_str());
        return nullptr;
    }
    const nt::StudioParseBinary* root = nt::GetStudioParseBinary(data);
    const nt::NodeAction* nodeAction = root->action();
    // Both parts must be present. An animation list that exists but is empty passes, and the
    // action then has no named ranges for play to find.
    if (!nodeAction || !root->animationList()) {
        kite::log("timeline: %s: the buffer has no timeline", fileName.c_str());
        return nullptr;
    }

    ActionTimeline* action = ActionTimeline::create();
    action->setDuration(nodeAction->duration());
    action->setTimeSpeed(nodeAction->speed());
    for (const nt::AnimationInfo* info : *root->animationList()) {
        AnimationInfo range;
        if (info->name())
            range.name = info->name()->str();
        range.startIndex = info->startIndex();
        range.endIndex = info->endIndex();
        // The first range of a given name wins: the action's emplace leaves an existing entry
        // alone, so a later duplicate in the file is dropped.
        action->addAnimationInfo(range);
    }
    for (const nt::TimeLine* timeLine : *nodeAction->timeLines())
        if (Timeline* track = loadTimelineWithFlatBuffers(timeLine))
            action->addTimeline(track);
    return action;
}

// Returns null only for an empty property name, and the caller then skips the track. An unknown
// property still gives a track, but one without frames.
Timeline* ActionTimelineCache::loadTimelineWithFlatBuffers(const nt::TimeLine* flatTimeline)
{
    const std::string property = flatTimeline->property()->str();
    if (property.empty())
        return nullptr;

    Timeline* track = Timeline::create();
    // Must be set before the caller adds the track: addTimeline groups tracks by this tag, and
    // startWithTarget uses the group to find the node with the same tag.
    track->setActionTag(flatTimeline->actionTag());
    // The property decides how an entry is read, because several share a table: Scale,
    // RotationSkew and AnchorPoint all use the scale table, Alpha and ZOrder the integer one. An
    // entry lacking the table its property needs is skipped, and the rest of the track still
    // loads.
    for (const nt::Frame* entry : *flatTimeline->frames()) {
        Frame* frame = nullptr;
        if (property == "VisibleForFrame" && entry->boolFrame())
            frame = loadVisibleFrameWithFlatBuffers(entry->boolFrame());
        else if (property == "Position" && entry->pointFrame())
            frame = loadPositionFrameWithFlatBuffers(entry->pointFrame());
        else if (property == "Scale" && entry->scaleFrame())
            frame = loadScaleFrameWithFlatBuffers(entry->scaleFrame());
        else if (property == "RotationSkew" && entry->scaleFrame())
            frame = loadRotationSkewFrameWithFlatBuffers(entry->scaleFrame());
        else if (property == "CColor" && entry->colorFrame())
            frame = loadColorFrameWithFlatBuffers(entry->colorFrame());
        else if (property == "FrameEvent" && entry->eventFrame())
            frame = loadEventFrameWithFlatBuffers(entry->eventFrame());
        else if (property == "FileData" && entry->textureFrame())
            frame = loadTextureFrameWithFlatBuffers(entry->textureFrame());
        else if (property == "Alpha" && entry->intFrame())
            frame = loadAlphaFrameWithFlatBuffers(entry->intFrame());
        else if (property == "AnchorPoint" && entry->scaleFrame())
            frame = loadAnchorPointFrameWithFlatBuffers(entry->scaleFrame());
        else if (property == "ZOrder" && entry->intFrame())
            frame = loadZOrderFrameWithFlatBuffers(entry->intFrame());
        else if (property == "ActionValue" && entry->innerActionFrame())
            frame = loadInnerActionFrameWithFlatBuffers(entry->innerActionFrame());
        // The loaders set the frame index before returning, so the track receives a frame whose
        // place is already known.
        if (frame)
            track->addFrame(frame);
    }
    return track;
}

Frame* ActionTimelineCache::loadVisibleFrameWithFlatBuffers(const nt::BoolFrame* flat)
{
    VisibleFrame* frame = VisibleFrame::create();
    frame->setVisible(flat->value());
    setCommon(frame, flat);
    loadEasingDataWithFlatBuffers(frame, flat->easingData());
    return frame;
}

// A table without its value struct makes no frame: nothing says what its value would be.
Frame* ActionTimelineCache::loadPositionFrameWithFlatBuffers(const nt::PointFrame* flat)
{
    if (!flat->position())
        return nullptr;
    PositionFrame* frame = PositionFrame::create();
    frame->setPosition(kite::Vec2(flat->position()->x(), flat->position()->y()));
    setCommon(frame, flat);
    loadEasingDataWithFlatBuffers(frame, flat->easingData());
    return frame;
}

Frame* ActionTimelineCache::loadScaleFrameWithFlatBuffers(const nt::ScaleFrame* flat)
{
    if (!flat->scale())
        return nullptr;
    ScaleFrame* frame = ScaleFrame::create();
    frame->setScaleX(flat->scale()->x());
    frame->setScaleY(flat->scale()->y());
    setCommon(frame, flat);
    loadEasingDataWithFlatBuffers(frame, flat->easingData());
    return frame;
}

Frame* ActionTimelineCache::loadRotationSkewFrameWithFlatBuffers(const nt::ScaleFrame* flat)
{
    if (!flat->scale())
        return nullptr;
    // The scale table is only a carrier for two floats here: x becomes the skew on X and y the
    // skew on Y.
    RotationSkewFrame* frame = RotationSkewFrame::create();
    frame->setSkewX(flat->scale()->x());
    frame->setSkewY(flat->scale()->y());
    setCommon(frame, flat);
    loadEasingDataWithFlatBuffers(frame, flat->easingData());
    return frame;
}

Frame* ActionTimelineCache::loadColorFrameWithFlatBuffers(const nt::ColorFrame* flat)
{
    if (!flat->color())
        return nullptr;
    ColorFrame* frame = ColorFrame::create();
    frame->setColor(kite::Color3B(flat->color()->r(), flat->color()->g(), flat->color()->b()));
    setCommon(frame, flat);
    loadEasingDataWithFlatBuffers(frame, flat->easingData());
    return frame;
}

Frame* ActionTimelineCache::loadEventFrameWithFlatBuffers(const nt::EventFrame* flat)
{
    EventFrame* frame = EventFrame::create();
    // A missing or empty name leaves the event as created, but the frame is still made and keeps
    // its place in the track.
    if (flat->value() && flat->value()->size() > 0)
        frame->setEvent(flat->value()->str());
    setCommon(frame, flat);
    loadEasingDataWithFlatBuffers(frame, flat->easingData());
    return frame;
}

// Without a resource there is no frame. With one that cannot be resolved, the frame is still made
// with an empty texture name, as it is for resource types other than 0 and 1.
Frame* ActionTimelineCache::loadTextureFrameWithFlatBuffers(const nt::TextureFrame* flat)
{
    const nt::ResourceData* resource = flat->textureFile();
    if (!resource)
        return nullptr;
    kite::FileUtils* files = kite::FileUtils::getInstance();
    std::string name;
    const std::string path = resource->path()->str();
    if (resource->resourceType() == 0) {
        // Type 0 is a file of its own, so the name becomes the resolved full path.
        if (!path.empty() && files->isFileExist(path))
            name = files->fullPathForFilename(path);
    } else if (resource->resourceType() == 1) {
        // A sprite-frame name, found in the frame cache when the frame is entered.
        const std::string plist = resource->plistFile() ? resource->plistFile()->str() : std::string();
        // The sheet is only checked for existence, not loaded here; the frame name goes in as
        // written in the file.
        if (!plist.empty() && files->isFileExist(plist))
            name = path;
    }
    TextureFrame* frame = TextureFrame::create();
    frame->setTextureName(name);
    setCommon(frame, flat);
    loadEasingDataWithFlatBuffers(frame, flat->easingData());
    return frame;
}

Frame* ActionTimelineCache::loadAlphaFrameWithFlatBuffers(const nt::IntFrame* flat)
{
    // Opacity takes no easing from the file: it always tweens linearly.
    AlphaFrame* frame = AlphaFrame::create();
    // The cast keeps the low eight bits: 255 stays 255, while 300 would become 44.
    frame->setAlpha(static_cast<uint8_t>(flat->value()));
    setCommon(frame, flat);
    return frame;
}

Frame* ActionTimelineCache::loadAnchorPointFrameWithFlatBuffers(const nt::ScaleFrame* flat)
{
    if (!flat->scale())
        return nullptr;
    AnchorPointFrame* frame = AnchorPointFrame::create();
    frame->setAnchorPoint(kite::Vec2(flat->scale()->x(), flat->scale()->y()));
    setCommon(frame, flat);
    loadEasingDataWithFlatBuffers(frame, flat->easingData());
    return frame;
}

Frame* ActionTimelineCache::loadZOrderFrameWithFlatBuffers(const nt::IntFrame* flat)
{
    ZOrderFrame* frame = ZOrderFrame::create();
    frame->setZOrder(flat->value());
    setCommon(frame, flat);
    loadEasingDataWithFlatBuffers(frame, flat->easingData());
    return frame;
}

Frame* ActionTimelineCache::loadInnerActionFrameWithFlatBuffers(const nt::InnerActionFrame* flat)
{
    InnerActionFrame* frame = InnerActionFrame::create();
    frame->setInnerActionType(static_cast<InnerActionType>(flat->innerActionType()));
    frame->setSingleFrameIndex(flat->singleFrameIndex());
    frame->setEnterWithName(true);
    // A table without a name gives an empty one rather than dropping the frame.
    frame->setAnimationName(flat->currentAnimationName() ? flat->currentAnimationName()->str() : std::string());
    setCommon(frame, flat);
    loadEasingDataWithFlatBuffers(frame, flat->easingData());
    return frame;
}

// Without easing data the frame keeps the tween type it was created with. The control points are
// optional too: when absent, only the type is set.
void ActionTimelineCache::loadEasingDataWithFlatBuffers(Frame* frame, const nt::EasingData* easingData)
{
    if (!easingData)
        return;
    // A type the curves do not know eases as sine in-out; mapped to one such value so that it stays
    // inside the range of the type's enumeration.
    int type = easingData->type();
    if (type < kite::tweenfunc::CUSTOM_EASING || type > kite::tweenfunc::TWEEN_EASING_MAX)
        type = kite::tweenfunc::Bounce_EaseInOut + 1;
    frame->setTweenType(static_cast<kite::tweenfunc::TweenType>(type));
    if (const auto* points = easingData->points()) {
        std::vector<float> params;
        params.reserve(points->size() * 2);
        // Points are flattened in order, x before y: (0, 0) and (0.5, 1) become 0, 0, 0.5, 1. The
        // curve reads them by position, so the order must stay.
        for (const nt::Position* point : *points) {
            params.push_back(point->x());
            params.push_back(point->y());
        }
        frame->setEasingParams(params);
    }
}

} // namespace studio::timeline
