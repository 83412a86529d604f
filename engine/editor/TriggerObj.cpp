/*
 * Builds a trigger from a JSON definition or a container node and connects it to the event
 * dispatcher. Loading fills the lists of conditions and actions and registers a listener for each
 * usable event id; when such an event fires, the listener asks detect() and, on true, runs done().
 * Both input forms end in the same lists through addElement and listenFor, so the part that runs
 * later does not depend on the format read. Listeners live in the dispatcher behind TriggerMng and
 * call back into the trigger, so removeAll() has to take them out before the trigger is gone.
 */
#include "editor/TriggerObj.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/EventCustom.h"
#include "base/EventListenerCustom.h"
#include "base/ObjectFactory.h"
#include "editor/BinaryLoader.h"
#include "editor/DictionaryHelper.h"
#include "editor/TriggerMng.h"

namespace studio {

namespace {

bool hasText(const char* text)
{
    return text && *text;
}

// Makes a condition or an action by class name and has it read its data in the form it came in:
// the JSON entry when there is one, else the container's data node.
template <typename Element>
void addElement(kite::Vector<Element*>& list, const char* className, BinaryLoader* loader, stExpBinNode* data,
                const rapidjson::Value* json)
{
    // A class that is not of the wanted kind fails the cast, and its entry is skipped while the
    // rest of the trigger still loads.
    auto* element = dynamic_cast<Element*>(kite::ObjectFactory::getInstance()->createObject(className));
    if (!element)
        return;
    if (json)
        element->serialize(*json);
    else
        element->serialize(loader, data);
    // Runs after the data is read, so that an element can set itself up from its own values.
    element->init();
    list.pushBack(element);
}

} // namespace

TriggerObj* TriggerObj::create()
{
    auto* trigger = new TriggerObj();
    if (!trigger->init()) {
        delete trigger;
        return nullptr;
    }
    // The autorelease pool holds the only reference from here on: a caller that keeps the trigger
    // must retain it.
    trigger->autorelease();
    return trigger;
}

unsigned int TriggerObj::idOf(const rapidjson::Value& definition)
{
    return static_cast<unsigned int>(DictionaryHelper::getInstance()->getIntValue_json(definition, "id"));
}

unsigned int TriggerObj::idOf(BinaryLoader* loader, stExpBinNode* node)
{
    unsigned int id = kNoId;
    int count = 0;
    stExpBinNode* children = binNodeChildren(loader, node, &count);
    for (int i = 0; i < count; ++i) {
        const char* value = children[i].GetValue(loader);
        // A later "id" replaces an earlier one: values "3" then "7" give 7. serialize() reads the
        // node by the same rule, so both report the same id.
        if (isBinNodeNamed(loader, children[i], "id") && hasText(value))
            id = static_cast<unsigned int>(std::atoi(value));
    }
    return id;
}

TriggerObj::~TriggerObj()
{
    // The manager removes its triggers before releasing them; a trigger made and dropped by other
    // code must not leave listeners that call into it.
    if (!_listeners.empty())
        removeAll();
}

bool TriggerObj::init()
{
    return true;
}

bool TriggerObj::detect()
{
    // A disabled trigger also answers true here, but done() checks the flag again and runs
    // nothing. Without conditions the actions run on every event listened for.
    if (!_enabled || _conditions.empty())
        return true;
    // Conditions are joined by "or": the first that holds ends the search, and those after it are
    // not asked.
    for (BaseTriggerCondition* condition : _conditions) {
        if (condition->detect())
            return true;
    }
    return false;
}

void TriggerObj::done()
{
    if (!_enabled)
        return;
    for (BaseTriggerAction* action : _actions)
        action->done();
}

void TriggerObj::removeAll()
{
    // The elements undo their own registrations while the lists still hold them; clearing comes
    // last because it drops the trigger's references. With _listeners empty afterwards, the
    // destructor does not run this a second time.
    for (BaseTriggerCondition* condition : _conditions)
        condition->removeAll();
    for (BaseTriggerAction* action : _actions)
        action->removeAll();
    for (kite::EventListenerCustom* listener : _listeners)
        TriggerMng::getInstance()->removeEventListener(listener);
    _conditions.clear();
    _actions.clear();
    _listeners.clear();
}

void TriggerObj::listenFor(int eventId)
{
    if (eventId < 0)
        return;
    // The event name is the plain decimal text, so id 12 listens for "12". The callback keeps a
    // bare this, not a reference, which is why the listener may not stay registered longer than
    // the trigger lives.
    auto* listener = kite::EventListenerCustom::create(std::to_string(eventId), [this](kite::EventCustom*) {
        if (detect())
            done();
    });
    if (!listener)
        return;
    _listeners.pushBack(listener);
    TriggerMng::getInstance()->addEventListenerWithFixedPriority(listener, 1);
}

void TriggerObj::serialize(const rapidjson::Value& definition)
{
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    _id = idOf(definition);
    for (int i = 0; i < dict->getArrayCount_json(definition, "conditions"); ++i) {
        const rapidjson::Value& entry = dict->getSubDictionary_json(definition, "conditions", i);
        // An entry without a class name is passed over; the others keep their order, which is the
        // order detect() and done() walk.
        if (const char* className = dict->getStringValue_json(entry, "classname"))
            addElement(_conditions, className, nullptr, nullptr, &entry);
    }
    for (int i = 0; i < dict->getArrayCount_json(definition, "actions"); ++i) {
        const rapidjson::Value& entry = dict->getSubDictionary_json(definition, "actions", i);
        if (const char* className = dict->getStringValue_json(entry, "classname"))
            addElement(_actions, className, nullptr, nullptr, &entry);
    }
    for (int i = 0; i < dict->getArrayCount_json(definition, "events"); ++i) {
        const rapidjson::Value& entry = dict->getSubDictionary_json(definition, "events", i);
        listenFor(dict->getIntValue_json(entry, "id"));
    }
}

void TriggerObj::serialize(BinaryLoader* loader, stExpBinNode* node)
{
    int count = 0;
    stExpBinNode* children = binNodeChildren(loader, node, &count);
    // Children are matched by name, so the id and the three groups may come in any order, and
    // unknown names are skipped.
    for (int i = 0; i < count; ++i) {
        stExpBinNode& child = children[i];
        if (isBinNodeNamed(loader, child, "id")) {
            const char* value = child.GetValue(loader);
            if (hasText(value))
                _id = static_cast<unsigned int>(std::atoi(value));
            continue;
        }
        const bool conditions = isBinNodeNamed(loader, child, "conditions");
        const bool actions = isBinNodeNamed(loader, child, "actions");
        const bool events = isBinNodeNamed(loader, child, "events");
        if (!conditions && !actions && !events)
            continue;
        int elementCount = 0;
        stExpBinNode* elements = binNodeChildren(loader, &child, &elementCount);
        for (int j = 0; j < elementCount; ++j) {
            int partCount = 0;
            // An element is a short list of parts: the first holds the class name, or for events
            // the id, and the second the data. An event whose first part is "12" ends in
            // listenFor(12).
            stExpBinNode* parts = binNodeChildren(loader, &elements[j], &partCount);
            const char* first = partCount > 0 ? parts[0].GetValue(loader) : nullptr;
            // Keeps null away from atoi, and keeps an empty text from reading as event 0.
            if (!hasText(first))
                continue;
            // An element without data hands its object no node rather than the record past its end.
            stExpBinNode* data = partCount > 1 ? &parts[1] : nullptr;
            if (conditions)
                addElement(_conditions, first, loader, data, nullptr);
            else if (actions)
                addElement(_actions, first, loader, data, nullptr);
            else
                listenFor(std::atoi(first));
        }
    }
}

} // namespace studio
