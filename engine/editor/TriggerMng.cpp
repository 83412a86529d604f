/*
 * Loads a scene's triggers and keeps them by id until they are removed. Definitions come as JSON
 * or as a binary node tree, and both parse paths first ask whether a script engine is present. If
 * so, the definitions go to it as compact JSON text and no TriggerObj is built here; the binary
 * form is turned into equivalent JSON for that purpose. Otherwise a TriggerObj is built for each
 * new id and held with a reference of its own. The manager also passes listener calls on to the
 * event dispatcher it retained when it was constructed.
 */
#include "editor/TriggerMng.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/Log.h"
#include "base/ScriptEngineManager.h"
#include "base/Utils.h"
#include "editor/BinaryLoader.h"
#include "editor/DictionaryHelper.h"
#include "editor/TriggerObj.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"

namespace studio {

namespace {

// Created on the first getInstance call and null again after destroyInstance; there is no locking,
// so creation must not race between threads.
TriggerMng* s_sharedTriggerMng = nullptr;

// Tests the pointer before the first character, so null and empty text both count as no text.
bool hasText(const char* text)
{
    return text && *text;
}

// The trigger nodes of a container: the children of the root's child at the triggers position.
stExpBinNode* triggerNodes(BinaryLoader* loader, stExpBinNode* rootChildren, int rootCount, int* count)
{
    *count = 0;
    // The index must lie inside the root's children; a shorter root simply has no triggers,
    // reported as null with a count of 0.
    if (!rootChildren || rootCount <= TriggerMng::kBinaryTriggersIndex)
        return nullptr;
    return binNodeChildren(loader, &rootChildren[TriggerMng::kBinaryTriggersIndex], count);
}

// Writes compactly, floats as "%g" (six significant digits) the way the scripts have always read them.
class CompactWriter : public rapidjson::Writer<rapidjson::StringBuffer>
{
public:
    explicit CompactWriter(rapidjson::StringBuffer& buffer) : rapidjson::Writer<rapidjson::StringBuffer>(buffer) {}

    // Accept is a template over the handler's type, so this hides the base's Double without being
    // virtual. That works only while the writer is passed as a CompactWriter, not as its base.
    bool Double(double value)
    {
        // "%g" of an infinity or NaN is no JSON: the scripts get null instead.
        if (!std::isfinite(value))
            return Null();
        // Six digits hide float noise: 0.1f, widened to 0.10000000149, is written as 0.1, while
        // 1234567 becomes 1.23457e+06. Such text is far shorter than 32 characters.
        char text[32];
        const int length = std::snprintf(text, sizeof text, "%g", value);
        // RawValue also writes the comma or colon due before the number, which putting characters
        // straight into the buffer would skip.
        return RawValue(text, static_cast<size_t>(length), rapidjson::kNumberType);
    }
};

// A data item's value: the text of a string child; otherwise a number, the integer the text
// begins with when that is the text's value as a float, else that float.
void addItemValue(rapidjson::Value& item, BinaryLoader* loader, stExpBinNode& child,
                  rapidjson::Document::AllocatorType& allocator)
{
    const char* text = child.GetValue(loader);
    if (child.GetType(loader) == rapidjson::kStringType) {
        // The text is copied into the document's allocator, so the JSON does not depend on the
        // loader's memory.
        item.AddMember("value", rapidjson::Value(text, allocator), allocator);
        return;
    }
    // For "3" both readings agree and the integer 3 is stored. For "2.5" the integer is 2, the
    // difference is 0.5, and the float is stored.
    const int whole = std::atoi(text);
    const float number = static_cast<float>(kite::utils::atof(text));
    if (std::fabs(static_cast<double>(whole) - static_cast<double>(number)) < 0.0000001)
        item.AddMember("value", whole, allocator);
    else
        item.AddMember("value", number, allocator);
}

// One condition or action element: its class name and its data items.
rapidjson::Value buildElement(BinaryLoader* loader, stExpBinNode& element,
                              rapidjson::Document::AllocatorType& allocator)
{
    rapidjson::Value object(rapidjson::kObjectType);
    int partCount = 0;
    stExpBinNode* parts = binNodeChildren(loader, &element, &partCount);
    for (int i = 0; i < partCount; ++i) {
        const char* value = parts[i].GetValue(loader);
        if (isBinNodeNamed(loader, parts[i], "classname")) {
            if (hasText(value))
                object.AddMember("classname", rapidjson::Value(value, allocator), allocator);
            continue;
        }
        // Parts other than classname and dataitems are left out of the JSON.
        if (!isBinNodeNamed(loader, parts[i], "dataitems"))
            continue;
        rapidjson::Value items(rapidjson::kArrayType);
        int itemCount = 0;
        stExpBinNode* itemNodes = binNodeChildren(loader, &parts[i], &itemCount);
        for (int j = 0; j < itemCount; ++j) {
            rapidjson::Value item(rapidjson::kObjectType);
            int fieldCount = 0;
            stExpBinNode* fields = binNodeChildren(loader, &itemNodes[j], &fieldCount);
            for (int k = 0; k < fieldCount; ++k) {
                if (isBinNodeNamed(loader, fields[k], "key")) {
                    const char* key = fields[k].GetValue(loader);
                    if (hasText(key))
                        item.AddMember("key", rapidjson::Value(key, allocator), allocator);
                } else {
                    // A field not named "key" is taken as the item's value, whatever its name.
                    addItemValue(item, loader, fields[k], allocator);
                }
            }
            // PushBack moves the item into the array and leaves it null, so a new object is made
            // for each turn of the loop. The same holds for the other values added to arrays and
            // objects here.
            items.PushBack(item, allocator);
        }
        object.AddMember("dataitems", items, allocator);
    }
    return object;
}

} // namespace

TriggerMng* TriggerMng::getInstance()
{
    if (!s_sharedTriggerMng)
        s_sharedTriggerMng = new TriggerMng();
    return s_sharedTriggerMng;
}

void TriggerMng::destroyInstance()
{
    // The pointer is cleared only after the delete, so a trigger that calls getInstance while
    // being removed still reaches this manager instead of creating another.
    delete s_sharedTriggerMng;
    s_sharedTriggerMng = nullptr;
}

TriggerMng::TriggerMng() : _eventDispatcher(kite::Director::getInstance()->getEventDispatcher())
{
    // Retained so that the dispatcher outlives the triggers' listeners; the destructor gives the
    // reference back.
    if (_eventDispatcher)
        _eventDispatcher->retain();
}

TriggerMng::~TriggerMng()
{
    // Triggers go first, since their clean-up may call removeEventListener, which still needs the
    // dispatcher.
    removeAll();
    if (_eventDispatcher)
        _eventDispatcher->release();
}

std::string TriggerMng::writeCompact(const rapidjson::Value& value)
{
    rapidjson::StringBuffer buffer;
    CompactWriter writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// The id must not be in the map yet, and both parse methods check that first. With a known id,
// emplace would keep the old entry while the new trigger was still retained, and removeAll would
// never release it.
void TriggerMng::keep(TriggerObj* trigger)
{
    _triggers.emplace(trigger->getId(), trigger);
    trigger->retain();
}

void TriggerMng::parse(const rapidjson::Value& sceneRoot)
{
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    const int count = dict->getArrayCount_json(sceneRoot, "Triggers");
    kite::ScriptEngineProtocol* engine = kite::ScriptEngineManager::getInstance()->getScriptEngine();
    if (engine) {
        // The count is checked before indexing because rapidjson requires the member to exist. The
        // engine receives the array whole, without the duplicate check made below.
        if (count > 0)
            engine->parseConfig(kite::ScriptEngineProtocol::ConfigType::STUDIO, writeCompact(sceneRoot["Triggers"]));
        return;
    }
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& definition = dict->getSubDictionary_json(sceneRoot, "Triggers", i);
        const unsigned int id = TriggerObj::idOf(definition);
        // A second trigger under one id would be unreachable here yet still fire: it is not built.
        if (_triggers.count(id)) {
            // Ids from earlier parse calls count as well, as the map lasts until removeAll. The
            // first definition stays: of two triggers with id 7, only the first is built.
            kite::log("trigger %u is already defined: the later definition is dropped\n", id);
            continue;
        }
        TriggerObj* trigger = TriggerObj::create();
        trigger->serialize(definition);
        keep(trigger);
    }
}

void TriggerMng::parse(BinaryLoader* loader, stExpBinNode* rootChildren, int rootCount)
{
    int count = 0;
    stExpBinNode* nodes = triggerNodes(loader, rootChildren, rootCount, &count);
    kite::ScriptEngineProtocol* engine = kite::ScriptEngineManager::getInstance()->getScriptEngine();
    if (engine) {
        if (count > 0) {
            rapidjson::Document document;
            // Produces the same kind of array that the JSON overload passes on from "Triggers", so
            // the engine gets one format for both sources.
            buildJson(document, loader, rootChildren, rootCount);
            engine->parseConfig(kite::ScriptEngineProtocol::ConfigType::STUDIO, writeCompact(document));
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        const unsigned int id = TriggerObj::idOf(loader, &nodes[i]);
        if (_triggers.count(id)) {
            kite::log("trigger %u is already defined: the later definition is dropped\n", id);
            continue;
        }
        TriggerObj* trigger = TriggerObj::create();
        trigger->serialize(loader, &nodes[i]);
        keep(trigger);
    }
}

// Rebuilds the trigger array from binary nodes, replacing what the document held. Members other
// than id, conditions, events and actions are dropped, and without triggers the result is an empty
// array.
void TriggerMng::buildJson(rapidjson::Document& document, BinaryLoader* loader, stExpBinNode* rootChildren,
                           int rootCount)
{
    rapidjson::Document::AllocatorType& allocator = document.GetAllocator();
    document.SetArray();
    int count = 0;
    stExpBinNode* nodes = triggerNodes(loader, rootChildren, rootCount, &count);
    for (int i = 0; i < count; ++i) {
        rapidjson::Value trigger(rapidjson::kObjectType);
        int memberCount = 0;
        stExpBinNode* members = binNodeChildren(loader, &nodes[i], &memberCount);
        for (int j = 0; j < memberCount; ++j) {
            stExpBinNode& member = members[j];
            if (isBinNodeNamed(loader, member, "id")) {
                const char* value = member.GetValue(loader);
                if (hasText(value))
                    trigger.AddMember("id", std::atoi(value), allocator);
                continue;
            }
            const bool conditions = isBinNodeNamed(loader, member, "conditions");
            const bool events = isBinNodeNamed(loader, member, "events");
            if (!conditions && !events && !isBinNodeNamed(loader, member, "actions"))
                continue;
            rapidjson::Value list(rapidjson::kArrayType);
            int elementCount = 0;
            stExpBinNode* elements = binNodeChildren(loader, &member, &elementCount);
            for (int k = 0; k < elementCount; ++k) {
                if (!events) {
                    list.PushBack(buildElement(loader, elements[k], allocator), allocator);
                    continue;
                }
                int partCount = 0;
                stExpBinNode* parts = binNodeChildren(loader, &elements[k], &partCount);
                // An event is reduced to its id, which must be its first part and have text;
                // otherwise the event is left out. An id of "12" yields an object with id 12.
                const char* value = partCount > 0 ? parts[0].GetValue(loader) : nullptr;
                if (partCount > 0 && isBinNodeNamed(loader, parts[0], "id") && hasText(value)) {
                    rapidjson::Value event(rapidjson::kObjectType);
                    event.AddMember("id", std::atoi(value), allocator);
                    list.PushBack(event, allocator);
                }
            }
            const char* key = conditions ? "conditions" : events ? "events" : "actions";
            // StringRef stores the pointer without copying, which is fine here because the key is
            // one of three string literals that live as long as the program.
            trigger.AddMember(rapidjson::StringRef(key), list, allocator);
        }
        document.PushBack(trigger, allocator);
    }
}

void TriggerMng::addEventListenerWithFixedPriority(kite::EventListener* listener, int fixedPriority)
{
    // Without a dispatcher the listener is dropped silently, and removal below does nothing
    // either.
    if (_eventDispatcher)
        _eventDispatcher->addEventListenerWithFixedPriority(listener, fixedPriority);
}

void TriggerMng::removeEventListener(kite::EventListener* listener)
{
    if (_eventDispatcher)
        _eventDispatcher->removeEventListener(listener);
}

void TriggerMng::removeAll()
{
    // Taken out first: a trigger's removeAll may call back into the manager.
    std::unordered_map<unsigned int, TriggerObj*> triggers;
    // From here on getTriggerObj finds none of the old triggers, and a callback that changes the
    // map cannot disturb the loop.
    triggers.swap(_triggers);
    for (auto& entry : triggers) {
        entry.second->removeAll();
        // Gives back the reference taken in keep, after the trigger has finished its own clean-up.
        entry.second->release();
    }
}

TriggerObj* TriggerMng::getTriggerObj(unsigned int id) const
{
    // The pointer returned is borrowed: the map's reference lasts until removeAll, so a caller
    // that needs it longer must retain it. An unknown id gives null, as does a trigger that was
    // handed to the script engine.
    auto found = _triggers.find(id);
    return found == _triggers.end() ? nullptr : found->second;
}

} // namespace studio
