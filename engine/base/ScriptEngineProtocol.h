/*
 * Defines the interface through which engine objects reach a script engine, and the records passed
 * through it. A sender fills the payload struct for its event, puts its address in a ScriptEvent
 * with the matching kind, and calls sendEvent. The data pointer is untyped, so the receiver must
 * choose the payload type from the kind alone.
 */
#pragma once

#include <string>
#include <vector>

namespace kite {

class Ref;
class Node;
class Touch;
class Event;

enum ScriptType
{
    kScriptTypeNone = 0,
    kScriptTypeLua = 1,
    kScriptTypeJavascript = 2
};

enum ScriptEventKind
{
    kNodeEvent = 0,
    kMenuClickedEvent = 1,
    kCallFuncEvent = 2,
    kScheduleEvent = 3,
    kTouchEvent = 4,
    kTouchesEvent = 5,
    kKeypadEvent = 6,
    kAccelerometerEvent = 7,
    kControlEvent = 8,
    kCommonEvent = 9,
    kComponentEvent = 10,
    kRestartGame = 11
};

// Codes carried by a NodeEvent.
enum
{
    kNodeOnEnter = 0,
    kNodeOnExit = 1,
    kNodeOnEnterTransitionDidFinish = 2,
    kNodeOnExitTransitionDidStart = 3,
    kNodeOnCleanup = 4
};

// Payload records live on the sender's stack for the duration of sendEvent. A call-function
// event's value is its target as a Ref* (or null).
struct BasicScriptEventData
{
    void* object;
    // For a node event this points at an int action code on the sender's stack, so read it before
    // sendEvent returns.
    void* value;
    BasicScriptEventData(void* inObject, void* inValue = nullptr) : object(inObject), value(inValue) {}
};

struct ScheduleScriptEventData
{
    int handler;
    // TimerScriptHandler passes the time counted since its last firing, which can exceed the
    // interval.
    float elapsed;
    void* node;
    ScheduleScriptEventData(int inHandler, float inElapsed, void* inNode = nullptr)
        : handler(inHandler), elapsed(inElapsed), node(inNode)
    {
    }
};

struct TouchScriptEventData
{
    int code; // EventTouch::EventCode
    void* object;
    Touch* touch;
    Event* event;
    TouchScriptEventData(int inCode, void* inObject, Touch* inTouch, Event* inEvent)
        : code(inCode), object(inObject), touch(inTouch), event(inEvent)
    {
    }
};

struct TouchesScriptEventData
{
    int code; // EventTouch::EventCode
    void* object;
    // A reference, not a copy: the sender's vector must outlive this record, and a temporary would
    // leave it dangling.
    const std::vector<Touch*>& touches;
    Event* event;
    TouchesScriptEventData(int inCode, void* inObject, const std::vector<Touch*>& inTouches, Event* inEvent)
        : code(inCode), object(inObject), touches(inTouches), event(inEvent)
    {
    }
};

struct KeypadScriptEventData
{
    int code; // EventKeyboard::KeyCode
    void* object;
    KeypadScriptEventData(int inCode, void* inObject) : code(inCode), object(inObject) {}
};

struct CommonScriptEventData
{
    int handler; // 0: none
    // Holds at most 63 characters and the terminator; the constructor cuts longer names and turns
    // a null name into an empty one.
    char name[64];
    Ref* source;
    char sourceTypeName[64]; // empty: the generic engine object type

    CommonScriptEventData(int inHandler, const char* inName, Ref* inSource = nullptr,
                          const char* inClassName = nullptr);
};

struct ScriptEvent
{
    int type; // ScriptEventKind
    // Not owned. The struct behind it must fit type: kScheduleEvent goes with
    // ScheduleScriptEventData.
    void* data;
    ScriptEvent(int inType, void* inData) : type(inType), data(inData) {}
};

// The one narrow door from engine objects to the scripting layer.
class ScriptEngineProtocol
{
public:
    enum class ConfigType
    {
        NONE = 0,
        STUDIO = 1 // the editor's trigger data
    };

    virtual ~ScriptEngineProtocol() = default;
    virtual ScriptType getScriptType() { return kScriptTypeNone; }
    virtual void removeScriptObjectByObject(Ref* object) = 0;
    // By default removal does nothing and reallocation returns the same id, so an engine that
    // tracks its handlers must override both.
    virtual void removeScriptHandler(int handler) { (void)handler; }
    virtual int reallocateScriptHandler(int handler) { return handler; }
    virtual int executeString(const char* code) = 0;
    virtual int executeScriptFile(const char* path) = 0;
    virtual int executeGlobalFunction(const char* name) = 0;
    virtual int sendEvent(ScriptEvent* event) = 0;
    virtual bool handleAssert(const char* message) = 0;
    // With these two defaults the flag always reads false, and sendNodeEventToJS never holds back
    // an event.
    virtual void setCalledFromScript(bool callFromScript) { (void)callFromScript; }
    virtual bool isCalledFromScript() { return false; }
    virtual bool parseConfig(ConfigType type, const std::string& text) = 0;
};

} // namespace kite
