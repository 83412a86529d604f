/*
 * Offers one shared registry through which layout animations are loaded, found, played, stopped
 * and released. A layout is registered with its root widget first; the name-based calls work on
 * that entry afterwards and return null when nothing matches.
 */
#pragma once

#include <string>
#include <unordered_map>

#include <rapidjson/document.h>

#include "base/Ref.h"
#include "base/Vector.h"
#include "editor/ActionObject.h"

namespace kite {
class CallFunc;
}

namespace studio {

// The animations of the old UI layouts, kept by layout file name (the part after the last "/").
class ActionManagerEx : public kite::Ref
{
public:
    static ActionManagerEx* getInstance();
    static void destroyInstance();

    void initWithDictionary(const char* fileName, const rapidjson::Value& animationObject, kite::Ref* root);
    void initWithBinary(const char* fileName, kite::Ref* root, BinaryLoader* loader, stExpBinNode* sectionNode);

    ActionObject* getActionByName(const char* fileName, const char* actionName);
    ActionObject* playActionByName(const char* fileName, const char* actionName);
    ActionObject* playActionByName(const char* fileName, const char* actionName, kite::CallFunc* callFunc);
    ActionObject* stopActionByName(const char* fileName, const char* actionName);
    void releaseActions();

protected:
    ActionManagerEx() = default;
    ~ActionManagerEx() override = default;

private:
    // Maps the shortened file name to its animations; the vector keeps them alive until the entry
    // is replaced or releaseActions clears the map.
    std::unordered_map<std::string, kite::Vector<ActionObject*>> _actions;
};

} // namespace studio
