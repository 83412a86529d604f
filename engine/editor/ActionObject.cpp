/*
 * Runs one named animation over several widgets by driving a list of ActionNodes together. Loading
 * reads the name, loop flag and unit time, then builds the nodes with that unit time. play()
 * resets the widgets to the start, launches the nodes' actions and schedules
 * simulationActionUpdate, which polls until the nodes report done, then runs the finish callback
 * and either replays or unschedules. The scheduled lambda holds a bare pointer to this object, so
 * stop() and the destructor remove it by key.
 */
#include "editor/ActionObject.h"

#include <algorithm>

#include "2d/ActionInstant.h"
#include "base/SaturatingConversions.h"
#include "base/Scheduler.h"
#include "base/Timer.h"
#include "base/Utils.h"
#include "editor/BinaryLoader.h"
#include "editor/DictionaryHelper.h"
#include "runtime/Director.h"

namespace studio {

namespace {
const char* const kUpdateKey = "simulationActionUpdate";
}

ActionObject::ActionObject()
{
    _scheduler = kite::Director::getInstance()->getScheduler();
    // Kept alive so the destructor can still unschedule through it.
    if (_scheduler)
        _scheduler->retain();
}

ActionObject::~ActionObject()
{
    if (_scheduler) {
        _scheduler->unschedule(kUpdateKey, this);
        _scheduler->release();
    }
    if (_callback)
        _callback->release();
}

void ActionObject::setUnitTime(float time)
{
    _unitTime = time;
    for (ActionNode* node : _actionNodes)
        node->setUnitTime(_unitTime);
    computeTotalTime();
}

void ActionObject::computeTotalTime()
{
    // In double: the indexes come from files and their difference may not fit an int.
    double span = 0.0;
    // Nodes start together, so the longest single span counts: frames 0 to 20 and 30 to 40 at 0.1
    // give 2.0 seconds, not 4.0.
    for (ActionNode* node : _actionNodes)
        span = std::max(span, static_cast<double>(node->getLastFrameIndex()) - node->getFirstFrameIndex());
    _totalTime = static_cast<float>(_unitTime * span);
}

void ActionObject::initWithDictionary(const rapidjson::Value& animationObject, kite::Ref* root)
{
    DictionaryHelper* helper = DictionaryHelper::getInstance();
    setName(helper->getStringValue_json(animationObject, "name"));
    setLoop(helper->getBooleanValue_json(animationObject, "loop"));
    // Must be read before the nodes, which receive it in the loop.
    _unitTime = helper->getFloatValue_json(animationObject, "unittime");
    const int count = helper->getArrayCount_json(animationObject, "actionnodelist");
    for (int i = 0; i < count; ++i) {
        auto* node = new ActionNode();
        node->initWithDictionary(helper->getSubDictionary_json(animationObject, "actionnodelist", i), root);
        node->setUnitTime(_unitTime);
        _actionNodes.pushBack(node);
        node->release();
    }
    computeTotalTime();
}

void ActionObject::initWithBinary(BinaryLoader* loader, stExpBinNode* animationNode, kite::Ref* root)
{
    int count = 0;
    stExpBinNode* children = binNodeChildren(loader, animationNode, &count);
    // The list is only remembered at first and read after the loop, so a unittime that follows it
    // in the file still reaches the nodes.
    stExpBinNode* nodeList = nullptr;
    for (int i = 0; i < count; ++i) {
        const char* value = children[i].GetValue(loader);
        if (isBinNodeNamed(loader, children[i], "name"))
            setName(value);
        else if (isBinNodeNamed(loader, children[i], "loop"))
            setLoop(kite::detail::parseIntSaturating(value) == 1);
        else if (isBinNodeNamed(loader, children[i], "unittime"))
            _unitTime = static_cast<float>(kite::utils::atof(value));
        else if (isBinNodeNamed(loader, children[i], "actionnodelist"))
            nodeList = &children[i];
    }
    if (nodeList) {
        int nodeCount = 0;
        stExpBinNode* elements = binNodeChildren(loader, nodeList, &nodeCount);
        for (int i = 0; i < nodeCount; ++i) {
            auto* node = new ActionNode();
            node->initWithBinary(loader, &elements[i], root);
            node->setUnitTime(_unitTime);
            _actionNodes.pushBack(node);
            node->release();
        }
    }
    computeTotalTime();
}

void ActionObject::addActionNode(ActionNode* node)
{
    if (!node)
        return;
    _actionNodes.pushBack(node);
    node->setUnitTime(_unitTime);
}

void ActionObject::removeActionNode(ActionNode* node)
{
    if (node)
        _actionNodes.eraseObject(node);
}

void ActionObject::play()
{
    // Clears an earlier run and its schedule entry before the widgets are put back to time 0.
    stop();
    updateToFrameByTime(0.0f);
    for (ActionNode* node : _actionNodes)
        node->playAction();
    _playing = true;
    if (_scheduler)
        _scheduler->schedule([this](float delta) { simulationActionUpdate(delta); }, this, 0.0f,
                             kite::SCHEDULER_REPEAT_FOREVER, 0.0f, false, kUpdateKey);
}

void ActionObject::play(kite::CallFunc* callFunc)
{
    play();
    // Setting it after play() is in time because completion is checked on a later scheduler tick.
    // Plain play() leaves the callback in place, so a looping animation reports the end of each
    // round.
    kite::ktRetainAssign(_callback, callFunc);
}

void ActionObject::pause()
{
    _playing = false;
}

void ActionObject::stop()
{
    // Stopping early does not run the finish callback.
    for (ActionNode* node : _actionNodes)
        node->stopAction();
    _playing = false;
    if (_scheduler)
        _scheduler->unschedule(kUpdateKey, this);
}

void ActionObject::updateToFrameByTime(float time)
{
    _currentTime = time;
    for (ActionNode* node : _actionNodes)
        node->updateActionToTimeLine(time);
}

void ActionObject::simulationActionUpdate(float delta)
{
    (void)delta;
    // Completion comes from the nodes, not from elapsed time; one unfinished node holds back the
    // end. Without nodes the first tick finishes.
    for (ActionNode* node : _actionNodes)
        if (!node->isActionDoneOnce())
            return;
    // The finish callback may let go of this animation (by loading its layout again).
    retain();
    if (_callback)
        _callback->execute();
    if (_loop) {
        play();
    } else {
        _playing = false;
        if (_scheduler)
            _scheduler->unschedule(kUpdateKey, this);
    }
    // Matches the retain above and may destroy this object, so no member may be touched after it.
    release();
}

} // namespace studio
