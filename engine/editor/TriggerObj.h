#pragma once

#include <rapidjson/document.h>

#include "base/Ref.h"
#include "base/Vector.h"
#include "editor/BaseTriggerAction.h"
#include "editor/BaseTriggerCondition.h"

namespace kite {
class EventListenerCustom;
}

namespace studio {

class BinaryLoader;
struct stExpBinNode;

// One trigger of a scene file run natively: custom events named by its event ids make it ask its
// conditions and, when one holds, run its actions.
class TriggerObj : public kite::Ref
{
public:
    static constexpr unsigned int kNoId = 0xffffffffu;

    static TriggerObj* create();
    // The id a definition gives, without building it: "id" of a JSON definition (default 0), the
    // last "id" child with a value of a container trigger node (none: kNoId).
    static unsigned int idOf(const rapidjson::Value& definition);
    static unsigned int idOf(BinaryLoader* loader, stExpBinNode* node);

    ~TriggerObj() override;

    virtual bool init();
    // True when disabled or without conditions; else whether any condition holds, asked in order.
    virtual bool detect();
    virtual void done();
    // Undoes the conditions' and actions' registrations, removes the listeners, empties all three.
    virtual void removeAll();
    virtual void serialize(const rapidjson::Value& definition);
    virtual void serialize(BinaryLoader* loader, stExpBinNode* node);

    unsigned int getId() const { return _id; }
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }
    const kite::Vector<BaseTriggerCondition*>& getConditions() const { return _conditions; }
    const kite::Vector<BaseTriggerAction*>& getActions() const { return _actions; }
    const kite::Vector<kite::EventListenerCustom*>& getListeners() const { return _listeners; }

protected:
    TriggerObj() = default;

private:
    // Listens for the custom event named by the id's decimal text; negative ids listen for nothing.
    void listenFor(int eventId);

    kite::Vector<BaseTriggerCondition*> _conditions;
    kite::Vector<BaseTriggerAction*> _actions;
    unsigned int _id = kNoId;
    bool _enabled = true;
    kite::Vector<kite::EventListenerCustom*> _listeners;
};

} // namespace studio
