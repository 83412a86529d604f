#pragma once

#include <rapidjson/document.h>

#include <string>
#include <unordered_map>

namespace kite {
class EventDispatcher;
class EventListener;
} // namespace kite

namespace studio {

class BinaryLoader;
class TriggerObj;
struct stExpBinNode;

// Takes the triggers of a scene file: with a script engine installed they go to the scripts as one
// JSON text (config type 1); without one each becomes a native TriggerObj kept here by id.
class TriggerMng
{
public:
    static constexpr int kScriptConfigType = 1;
    // Position of the triggers among the container root's children.
    static constexpr int kBinaryTriggersIndex = 13;

    static TriggerMng* getInstance();
    static void destroyInstance();

    virtual ~TriggerMng();

    void parse(const rapidjson::Value& sceneRoot);
    // rootChildren: the first child of the container root, which has rootCount children.
    void parse(BinaryLoader* loader, stExpBinNode* rootChildren, int rootCount);
    // The triggers of a container as the JSON array the scripts receive.
    void buildJson(rapidjson::Document& document, BinaryLoader* loader, stExpBinNode* rootChildren, int rootCount);

    void addEventListenerWithFixedPriority(kite::EventListener* listener, int fixedPriority);
    void removeEventListener(kite::EventListener* listener);
    void removeAll();

    // The native trigger kept under id; null when none.
    TriggerObj* getTriggerObj(unsigned int id) const;
    size_t getTriggerCount() const { return _triggers.size(); }

    // Compact JSON text of value, numbers that are not integers written as "%g".
    static std::string writeCompact(const rapidjson::Value& value);

private:
    TriggerMng();
    void keep(TriggerObj* trigger);

    std::unordered_map<unsigned int, TriggerObj*> _triggers;
    kite::EventDispatcher* _eventDispatcher = nullptr;
};

} // namespace studio
