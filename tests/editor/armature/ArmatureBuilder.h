/*
 * Lets a test describe an armature in plain value structs and turns the description into engine
 * records registered with the data manager. Bones and movements are collected by chained calls on
 * the builder; nothing reaches the manager until add() walks the nested lists and creates the
 * matching records, so an armature can be created by that name only afterwards. EventLog covers
 * the other end: it listens to an armature's movement events, steps it at a fixed rate and notes
 * in which update each event arrived.
 */
#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "editor/armature/AnimationData.h"
#include "editor/armature/Armature.h"
#include "editor/armature/ArmatureAnimation.h"
#include "editor/armature/ArmatureData.h"
#include "editor/armature/ArmatureDataManager.h"
#include "editor/armature/BoneData.h"
#include "editor/armature/FrameData.h"
#include "editor/armature/MovementBoneData.h"
#include "editor/armature/MovementData.h"

namespace studio::test {

// Armature records built in code and registered under one name, as a file reader would leave them.
struct KeyFrame
{
    // Left implicit, with defaults for all but the index, so tables can write {0} or {10, 100}.
    // The event name comes seventh, so a key frame with an event has to spell out the five values
    // between.
    KeyFrame(int index, float px = 0, float py = 0, float s = 1, float k = 0, int display = 0, std::string name = "")
        : frameIndex(index), x(px), y(py), scale(s), skew(k), displayIndex(display), event(std::move(name))
    {
    }
    int frameIndex = 0;
    float x = 0;
    float y = 0;
    float scale = 1;
    float skew = 0;
    int displayIndex = 0;
    std::string event;
    int easing = 0;
    int zOrder = 0;
    // Like easing and zOrder, not reachable through the constructor; assign it after construction.
    bool tweenFrame = true;
};

inline FrameData* makeFrame(const KeyFrame& k)
{
    FrameData* frame = FrameData::create();
    frame->frameIndex = k.frameIndex;
    frame->x = k.x;
    frame->y = k.y;
    // A single scale serves both axes.
    frame->scaleX = frame->scaleY = k.scale;
    frame->skewX = k.skew;
    // The one skew value goes to the axes with opposite signs: 0.5 gives skewX 0.5 and skewY -0.5.
    frame->skewY = -k.skew;
    frame->displayIndex = k.displayIndex;
    frame->event = k.event;
    // Cast without a range check, so a test can pass numbers such as 10000 straight through.
    frame->easing = static_cast<kite::tweenfunc::TweenType>(k.easing);
    frame->zOrder = k.zOrder;
    frame->tweenFrame = k.tweenFrame;
    return frame;
}

// The key frames of one bone within a movement, stored in the order given; nothing here sorts
// them, which lets a test supply indexes out of order.
struct Track
{
    Track(std::string name, std::vector<KeyFrame> keyFrames, float d = 0)
        : bone(std::move(name)), frames(std::move(keyFrames)), delay(d)
    {
    }
    std::string bone;
    std::vector<KeyFrame> frames;
    float delay = 0;
};

struct Movement
{
    Movement(std::string n, int d, int to, int tween, bool l, std::vector<Track> t, float s = 1)
        : name(std::move(n)), duration(d), durationTo(to), durationTween(tween), loop(l), tracks(std::move(t)), scale(s)
    {
    }
    std::string name;
    int duration = 0;
    int durationTo = 0;
    int durationTween = 0;
    bool loop = true;
    std::vector<Track> tracks;
    // Multiplied with the animation's speed scale during play: 0.5 here and a speed scale of 2
    // give 1.
    float scale = 1;
};

struct BoneSetup
{
    // Call sites need the braces in bone({"body"}): a bare literal would take two user-defined
    // conversions, which C++ does not do implicitly.
    BoneSetup(std::string n, std::string p = "", float px = 0, float py = 0, float s = 1, int z = 0)
        : name(std::move(n)), parent(std::move(p)), x(px), y(py), scale(s), zOrder(z)
    {
    }
    std::string name;
    std::string parent;
    float x = 0;
    float y = 0;
    float scale = 1;
    int zOrder = 0;
};

class ArmatureBuilder
{
public:
    explicit ArmatureBuilder(std::string name, float version = 0.3f) : _name(std::move(name)), _version(version) {}

    ArmatureBuilder& bone(const BoneSetup& setup)
    {
        _bones.push_back(setup);
        return *this;
    }
    ArmatureBuilder& movement(const Movement& movement)
    {
        _movements.push_back(movement);
        return *this;
    }
    // Both records go to the data manager; the armature data is returned for further edits.
    ArmatureData* add() const
    {
        // New records are created on each call, so changing the returned data does not alter the
        // builder's own lists.
        ArmatureData* armature = ArmatureData::create();
        armature->name = _name;
        armature->dataVersion = _version;
        for (const BoneSetup& setup : _bones) {
            BoneData* bone = BoneData::create();
            bone->name = setup.name;
            bone->parent = setup.parent;
            bone->x = setup.x;
            bone->y = setup.y;
            bone->scaleX = bone->scaleY = setup.scale;
            bone->zOrder = setup.zOrder;
            armature->addBoneData(bone);
        }
        AnimationData* animation = AnimationData::create();
        animation->name = _name;
        for (const Movement& m : _movements) {
            MovementData* movement = MovementData::create();
            movement->name = m.name;
            movement->duration = m.duration;
            movement->durationTo = m.durationTo;
            movement->durationTween = m.durationTween;
            movement->loop = m.loop;
            movement->scale = m.scale;
            for (const Track& t : m.tracks) {
                MovementBoneData* track = MovementBoneData::create();
                track->name = t.bone;
                track->delay = t.delay;
                for (const KeyFrame& k : t.frames)
                    track->addFrameData(makeFrame(k));
                movement->addMovementBoneData(track);
            }
            animation->addMovement(movement);
        }
        // Both records use the same name, the armature data for the bones and the animation data
        // for the movements. No config file is named.
        ArmatureDataManager::getInstance()->addArmatureData(_name, armature);
        ArmatureDataManager::getInstance()->addAnimationData(_name, animation);
        return armature;
    }

private:
    std::string _name;
    float _version;
    std::vector<BoneSetup> _bones;
    std::vector<Movement> _movements;
};

// Movement events with the update they came in.
struct EventLog
{
    struct Entry
    {
        // Taken from the log's counter; 0 means the event came before the first run step.
        int update;
        MovementEventType type;
        std::string movementId;
        bool operator==(const Entry& o) const
        {
            return update == o.update && type == o.type && movementId == o.movementId;
        }
    };
    std::vector<Entry> entries;
    // Carries on across calls of run, so two runs of 10 number their updates 1 to 20.
    int update = 0;

    void listen(Armature* armature)
    {
        // The callback holds this log's address, so the log must neither move nor be destroyed
        // while the armature can still raise events.
        armature->getAnimation()->setMovementEventCallFunc(
            [this](Armature*, MovementEventType type, const std::string& id) {
                entries.push_back({update, type, id});
            });
    }
    // Fixed steps at 60 updates per second.
    void run(Armature* armature, int updates)
    {
        for (int i = 0; i < updates; ++i) {
            // Raised before the armature is updated, so events from the first step are numbered 1.
            ++update;
            armature->update(1.0f / 60.0f);
        }
    }
};

inline std::ostream& operator<<(std::ostream& os, const EventLog::Entry& e)
{
    // Indexed by the enum's value, so the order of the names must follow MovementEventType.
    static const char* const names[] = {"Start", "Complete", "LoopComplete"};
    return os << "{" << e.update << " " << names[static_cast<int>(e.type)] << " '" << e.movementId << "'}";
}

} // namespace studio::test
