/*
 * Stands in for a script engine: calls from the core are noted in public vectors that a test reads
 * afterwards. sendEvent() notes the event's type first, then the details of node and schedule
 * events, then runs onEvent, and at last returns sendResult, so a hook already sees its own event
 * in the records. Nothing is executed, and the execute calls report 0.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/Ref.h"
#include "base/ScriptEngineProtocol.h"

namespace kite::test {

// A script engine that records what the engine core sends it.
class RecordingScriptEngine : public ScriptEngineProtocol
{
public:
    // destroyed, when given, must outlive the engine, as the destructor adds one to it.
    explicit RecordingScriptEngine(ScriptType type = kScriptTypeLua, int* destroyed = nullptr)
        : type(type), destroyed(destroyed)
    {
    }
    ~RecordingScriptEngine() override
    {
        if (destroyed)
            ++*destroyed;
    }

    ScriptType getScriptType() override { return type; }
    void removeScriptObjectByObject(Ref* object) override { removedObjects.push_back(object); }
    void removeScriptHandler(int handler) override { removedHandlers.push_back(handler); }
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int sendEvent(ScriptEvent* event) override
    {
        // A null event leaves no record and does not reach onEvent.
        if (!event)
            return 0;
        eventKinds.push_back(event->type);
        if (event->type == kNodeEvent) {
            auto* data = static_cast<BasicScriptEventData*>(event->data);
            // The event carries a pointer to the code; the number itself is copied, so the record
            // stays good after the event's data is gone.
            nodeCodes.push_back(*static_cast<int*>(data->value));
        } else if (event->type == kScheduleEvent) {
            auto* data = static_cast<ScheduleScriptEventData*>(event->data);
            scheduleEvents.push_back({data->handler, data->elapsed, data->node});
        }
        if (onEvent)
            onEvent(event);
        // Read after onEvent has run, so the hook can choose the answer for the very event it
        // handles.
        return sendResult;
    }
    bool handleAssert(const char*) override { return false; }
    void setCalledFromScript(bool value) override { calledFromScript = value; }
    bool isCalledFromScript() override { return calledFromScript; }
    bool parseConfig(ConfigType configType, const std::string& text) override
    {
        configs.push_back({static_cast<int>(configType), text});
        return false;
    }

    ScriptType type;
    int* destroyed;
    bool calledFromScript = false;
    int sendResult = 1;
    // Plain pointers that are not retained: good for comparing identity, not for use after the
    // object may have been freed.
    std::vector<Ref*> removedObjects;
    std::vector<int> removedHandlers;
    std::vector<int> eventKinds;
    std::vector<int> nodeCodes;

    struct ScheduleRecord
    {
        int handler;
        float elapsed;
        void* node;
    };
    std::vector<ScheduleRecord> scheduleEvents;

    struct ConfigRecord
    {
        int type;
        std::string text;
    };
    std::vector<ConfigRecord> configs;
    // Runs after an event is recorded, to act like a script reacting to it.
    std::function<void(ScriptEvent*)> onEvent;
};

} // namespace kite::test
