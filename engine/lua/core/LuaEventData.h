#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kite {

class Event;
class Ref;
class Touch;
class Acceleration;

// Records that the Lua listeners hand to LuaEngine::handleEvent as the value of a
// BasicScriptEventData whose object is the listener. They live for the call only.

struct LuaAccelerationEventData
{
    Acceleration* acc;
    Event* event;
    LuaAccelerationEventData(Acceleration* inAcc, Event* inEvent) : acc(inAcc), event(inEvent) {}
};

struct LuaKeyboardEventData
{
    int keyCode;
    Event* event;
    LuaKeyboardEventData(int inKeyCode, Event* inEvent) : keyCode(inKeyCode), event(inEvent) {}
};

struct LuaTouchEventData
{
    Touch* touch;
    Event* event;
    LuaTouchEventData(Touch* inTouch, Event* inEvent) : touch(inTouch), event(inEvent) {}
};

struct LuaTouchesEventData
{
    std::vector<Touch*> touches;
    Event* event;
    LuaTouchesEventData(std::vector<Touch*> inTouches, Event* inEvent) : touches(std::move(inTouches)), event(inEvent)
    {
    }
};

struct LuaMouseEventData
{
    Event* event;
    explicit LuaMouseEventData(Event* inEvent) : event(inEvent) {}
};

struct ArmatureWrapperEventData
{
    enum
    {
        MovementEvent = 0,
        FrameEvent = 1,
        LoadProgress = 2
    };
    int eventType;
    void* eventData; // ArmatureMovementEventData, ArmatureFrameEventData or a float
    ArmatureWrapperEventData(int inType, void* inData = nullptr) : eventType(inType), eventData(inData) {}
};

// The armature and the bone travel as engine objects: the engine only pushes them to Lua.
struct ArmatureMovementEventData
{
    Ref* objTarget; // the armature
    int movementType;
    std::string movementID;
};

struct ArmatureFrameEventData
{
    Ref* bone;
    std::string frameEventName;
    int originFrameIndex;
    int currentFrameIndex;
};

} // namespace kite
