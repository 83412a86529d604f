/*
 * Keeps loaded animation lists in a map and finds, plays or stops them by layout file and
 * animation name. The two init methods build a list from JSON or binary layout data and store it
 * under the key made by fileKey, the same key the lookups use. Play and stop go through
 * getActionByName and return the action found, or null. The singleton is created on first use;
 * destroyInstance stops its animations and lets go of them.
 */
#include "editor/ActionManagerEx.h"

#include <cstring>
#include <new>

#include "editor/BinaryLoader.h"
#include "editor/DictionaryHelper.h"

namespace studio {

namespace {

ActionManagerEx* s_manager = nullptr;

std::string fileKey(const char* fileName)
{
    // "ui/menu/Main.json" becomes "Main.json"; a name without a slash is kept whole and null
    // becomes the empty key. Layouts with equal names in different folders therefore share one
    // entry.
    const std::string path = fileName ? fileName : "";
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

ActionManagerEx* ActionManagerEx::getInstance()
{
    // The nothrow form yields null when memory runs out, and the next call tries again.
    if (!s_manager)
        s_manager = new (std::nothrow) ActionManagerEx();
    return s_manager;
}

void ActionManagerEx::destroyInstance()
{
    if (!s_manager)
        return;
    // Running animations are stopped while their lists still exist; release then drops the
    // creation reference.
    s_manager->releaseActions();
    s_manager->release();
    s_manager = nullptr;
}

void ActionManagerEx::initWithDictionary(const char* fileName, const rapidjson::Value& animationObject, kite::Ref* root)
{
    DictionaryHelper* helper = DictionaryHelper::getInstance();
    kite::Vector<ActionObject*> list;
    const int count = helper->getArrayCount_json(animationObject, "actionlist");
    for (int i = 0; i < count; ++i) {
        auto* action = new ActionObject();
        action->initWithDictionary(helper->getDictionaryFromArray_json(animationObject, "actionlist", i), root);
        list.pushBack(action);
        // The list holds its own reference, so this gives up the one from new.
        action->release();
    }
    // Loading a layout again replaces its earlier list.
    _actions[fileKey(fileName)] = list;
}

void ActionManagerEx::initWithBinary(const char* fileName, kite::Ref* root, BinaryLoader* loader,
                                     stExpBinNode* sectionNode)
{
    kite::Vector<ActionObject*> list;
    int count = 0;
    stExpBinNode* children = binNodeChildren(loader, sectionNode, &count);
    for (int i = 0; i < count; ++i) {
        if (!isBinNodeNamed(loader, children[i], "actionlist"))
            continue;
        int animationCount = 0;
        stExpBinNode* animations = binNodeChildren(loader, &children[i], &animationCount);
        for (int a = 0; a < animationCount; ++a) {
            auto* action = new ActionObject();
            action->initWithBinary(loader, &animations[a], root);
            list.pushBack(action);
            action->release();
        }
        // The first actionlist child is the one read; without one, an empty list is stored below.
        break;
    }
    _actions[fileKey(fileName)] = list;
}

ActionObject* ActionManagerEx::getActionByName(const char* fileName, const char* actionName)
{
    // find is used because operator[] would add an empty entry for an unknown file.
    const auto found = _actions.find(fileKey(fileName));
    if (found == _actions.end() || !actionName)
        return nullptr;
    // With duplicate names the first in file order wins.
    for (ActionObject* action : found->second)
        if (std::strcmp(action->getName(), actionName) == 0)
            return action;
    return nullptr;
}

ActionObject* ActionManagerEx::playActionByName(const char* fileName, const char* actionName)
{
    ActionObject* action = getActionByName(fileName, actionName);
    if (action)
        action->play();
    return action;
}

ActionObject* ActionManagerEx::playActionByName(const char* fileName, const char* actionName, kite::CallFunc* callFunc)
{
    ActionObject* action = getActionByName(fileName, actionName);
    if (action)
        action->play(callFunc);
    return action;
}

ActionObject* ActionManagerEx::stopActionByName(const char* fileName, const char* actionName)
{
    ActionObject* action = getActionByName(fileName, actionName);
    if (action)
        action->stop();
    return action;
}

void ActionManagerEx::releaseActions()
{
    for (auto& entry : _actions)
        for (ActionObject* action : entry.second)
            action->stop();
    _actions.clear();
}

} // namespace studio
