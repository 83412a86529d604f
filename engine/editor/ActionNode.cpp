/*
 * Plays the keyframes of one widget. Loading reads frames from JSON or binary data into one track
 * per property and then finds the widget by action tag; setUnitTime turns the tracks into a
 * retained Spawn of Sequences, which playAction wraps in a fresh sequence and runs.
 * updateActionToTimeLine instead poses the widget at a given time without starting playback. The
 * widget is not retained: a small component on it clears the pointer when the widget dies, so
 * methods that need the widget check for a missing one. Frames must be inserted in ascending index
 * order, because nothing here sorts them.
 */
#include "editor/ActionNode.h"

#include <cstring>
#include <string>

#include "2d/ActionComposite.h"
#include "2d/Component.h"
#include "2d/Node.h"
#include "base/SaturatingConversions.h"
#include "base/Utils.h"
#include "editor/BinaryLoader.h"
#include "editor/DictionaryHelper.h"
#include "ui/Helper.h"
#include "ui/Widget.h"

namespace studio {

// Sits on the widget as a component: the widget releases it when it is destroyed, which tells the
// action node that its widget is gone. Scripts play animations by file name after their panel has
// closed, so the node must not keep a bare pointer to a freed widget.
class ActionNodeWatch : public kite::Component
{
public:
    // The node is not retained; its destructor calls setObject(nullptr), which makes a watch still
    // attached forget it.
    explicit ActionNodeWatch(ActionNode* node) : _node(node) {}
    ~ActionNodeWatch() override
    {
        if (_node)
            _node->objectDestroyed();
    }
    // Cuts the link back, so that destroying this watch later does not clear an object the node
    // has taken since.
    void forget() { _node = nullptr; }

private:
    ActionNode* _node;
};

namespace {

// Seconds between two frame indexes; frame indexes come from files and may lie far apart.
float stepDuration(int fromIndex, int toIndex, float unitTime)
{
    // Frames 10 and 25 at 0.1 seconds per frame give 1.5; subtracting as ints could overflow.
    return static_cast<float>((static_cast<double>(toIndex) - fromIndex) * unitTime);
}

// What every keyframe of one list entry shares, whichever properties it carries.
struct FrameTiming
{
    int index = 0;
    int tweenType = 0;
    std::vector<float> parameter;
};

// Gives the new frame the entry's timing and hands it to its track.
void addFrame(ActionNode& node, ActionFrame* frame, const FrameTiming& timing)
{
    frame->setFrameIndex(timing.index);
    frame->setEasingType(timing.tweenType);
    frame->setEasingParameter(timing.parameter);
    node.insertFrame(frame);
    // The track holds its own reference; a frame that insertFrame turned away is freed here.
    frame->release();
}

int binaryInteger(const char* text)
{
    return kite::detail::parseIntSaturating(text);
}

} // namespace

ActionNode::ActionNode() = default;

ActionNode::~ActionNode()
{
    // Detaches the watch first, since the widget may outlive this node and would otherwise call
    // back into freed memory.
    setObject(nullptr);
    if (_playingAction)
        _playingAction->release();
    if (_spawnAction)
        _spawnAction->release();
}

void ActionNode::setObject(kite::Ref* object)
{
    if (object == _object)
        return;
    if (_watch) {
        ActionNodeWatch* watch = _watch;
        _watch = nullptr;
        // The watch must forget the node before it is removed: removal can destroy it, and its
        // destructor would then call objectDestroyed in the middle of this change.
        watch->forget();
        if (auto* node = dynamic_cast<kite::Node*>(_object))
            node->removeComponent(watch);
    }
    // The node stays without an object for null, for something that is not a Node, and when
    // attaching the watch fails.
    _object = nullptr;
    auto* node = dynamic_cast<kite::Node*>(object);
    if (!node)
        return;
    auto* watch = new (std::nothrow) ActionNodeWatch(this);
    if (!watch)
        return;
    // The name carries objectId to tell apart the watches of several action nodes on one widget.
    watch->setName("__actionNodeWatch" + std::to_string(objectId));
    watch->autorelease();
    if (!node->addComponent(watch)) {
        // The refused watch is still destroyed by the autorelease pool, so its link back is cut
        // now.
        watch->forget();
        return;
    }
    // Set together and last: an object is stored only along with a watch that will report its end.
    _watch = watch;
    _object = object;
}

void ActionNode::objectDestroyed()
{
    // Runs inside the watch's destructor, so it merely drops both pointers; going through
    // setObject would touch the component being destroyed.
    _watch = nullptr;
    _object = nullptr;
}

void ActionNode::insertFrame(ActionFrame* frame)
{
    if (!frame)
        return;
    const int type = frame->getFrameType();
    // The type indexes _frames, and setFrameType accepts any int, so a frame whose type lies
    // outside 0 to 4 is dropped.
    if (type < 0 || type >= kKeyframeMax)
        return;
    _frames[type].pushBack(frame);
}

void ActionNode::initWithDictionary(const rapidjson::Value& nodeObject, kite::Ref* root)
{
    DictionaryHelper* helper = DictionaryHelper::getInstance();
    // The tag has to be set before initActionNodeFromRoot searches for it below.
    setActionTag(helper->getIntValue_json(nodeObject, "ActionTag"));
    const int count = helper->getArrayCount_json(nodeObject, "actionframelist");
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& frameObject = helper->getSubDictionary_json(nodeObject, "actionframelist", i);
        // One list entry may carry several properties; each one present becomes a frame of its own
        // with this same timing, so an entry with positionx and opacity fills two tracks.
        FrameTiming timing;
        timing.index = helper->getIntValue_json(frameObject, "frameid");
        timing.tweenType = helper->getIntValue_json(frameObject, "tweenType");
        const int parameterCount = helper->getArrayCount_json(frameObject, "tweenParameter");
        for (int j = 0; j < parameterCount; ++j)
            timing.parameter.push_back(helper->getFloatValueFromArray_json(frameObject, "tweenParameter", j));
        if (helper->checkObjectExist_json(frameObject, "positionx")) {
            auto* frame = new ActionMoveFrame();
            frame->setPosition(kite::Vec2(helper->getFloatValue_json(frameObject, "positionx"),
                                          helper->getFloatValue_json(frameObject, "positiony")));
            addFrame(*this, frame, timing);
        }
        if (helper->checkObjectExist_json(frameObject, "scalex")) {
            auto* frame = new ActionScaleFrame();
            frame->setScaleX(helper->getFloatValue_json(frameObject, "scalex"));
            frame->setScaleY(helper->getFloatValue_json(frameObject, "scaley"));
            addFrame(*this, frame, timing);
        }
        if (helper->checkObjectExist_json(frameObject, "rotation")) {
            auto* frame = new ActionRotationFrame();
            frame->setRotation(helper->getFloatValue_json(frameObject, "rotation"));
            addFrame(*this, frame, timing);
        }
        if (helper->checkObjectExist_json(frameObject, "opacity")) {
            auto* frame = new ActionFadeFrame();
            frame->setOpacity(helper->getIntValue_json(frameObject, "opacity"));
            addFrame(*this, frame, timing);
        }
        if (helper->checkObjectExist_json(frameObject, "colorr")) {
            auto* frame = new ActionTintFrame();
            frame->setColor(kite::Color3B(static_cast<uint8_t>(helper->getIntValue_json(frameObject, "colorr")),
                                          static_cast<uint8_t>(helper->getIntValue_json(frameObject, "colorg")),
                                          static_cast<uint8_t>(helper->getIntValue_json(frameObject, "colorb"))));
            addFrame(*this, frame, timing);
        }
    }
    initActionNodeFromRoot(root);
}

void ActionNode::initWithBinary(BinaryLoader* loader, stExpBinNode* nodeElement, kite::Ref* root)
{
    int count = 0;
    stExpBinNode* children = binNodeChildren(loader, nodeElement, &count);
    for (int i = 0; i < count; ++i) {
        if (isBinNodeNamed(loader, children[i], "ActionTag")) {
            setActionTag(binaryInteger(children[i].GetValue(loader)));
            continue;
        }
        if (!isBinNodeNamed(loader, children[i], "actionframelist"))
            continue;
        int frameCount = 0;
        stExpBinNode* frames = binNodeChildren(loader, &children[i], &frameCount);
        for (int f = 0; f < frameCount; ++f) {
            // Keys are handled in file order and a frame is built at its closing key: positiony,
            // scaley, rotation, opacity or colorr. Timing and partner values must therefore come
            // earlier in the entry: positionx 10 then positiony 20 gives (10, 20), while the
            // reverse order would leave x at 0.
            FrameTiming timing;
            float positionX = 0.0f;
            float scaleX = 0.0f;
            int colorG = 255;
            int colorB = 255;
            int keyCount = 0;
            stExpBinNode* keys = binNodeChildren(loader, &frames[f], &keyCount);
            for (int k = 0; k < keyCount; ++k) {
                stExpBinNode* key = &keys[k];
                const char* keyName = key->GetName(loader);
                const char* value = key->GetValue(loader);
                if (std::strcmp(keyName, "frameid") == 0) {
                    timing.index = binaryInteger(value);
                } else if (std::strcmp(keyName, "tweenType") == 0) {
                    timing.tweenType = binaryInteger(value);
                } else if (std::strcmp(keyName, "tweenParameter") == 0) {
                    // A repeated key replaces the earlier values instead of adding to them.
                    timing.parameter.clear();
                    int valueCount = 0;
                    stExpBinNode* values = binNodeChildren(loader, key, &valueCount);
                    for (int v = 0; v < valueCount; ++v)
                        timing.parameter.push_back(static_cast<float>(kite::utils::atof(values[v].GetValue(loader))));
                } else if (std::strcmp(keyName, "positionx") == 0) {
                    positionX = static_cast<float>(kite::utils::atof(value));
                } else if (std::strcmp(keyName, "positiony") == 0) {
                    auto* frame = new ActionMoveFrame();
                    frame->setPosition(kite::Vec2(positionX, static_cast<float>(kite::utils::atof(value))));
                    addFrame(*this, frame, timing);
                } else if (std::strcmp(keyName, "scalex") == 0) {
                    scaleX = static_cast<float>(kite::utils::atof(value));
                } else if (std::strcmp(keyName, "scaley") == 0) {
                    auto* frame = new ActionScaleFrame();
                    frame->setScaleX(scaleX);
                    frame->setScaleY(static_cast<float>(kite::utils::atof(value)));
                    addFrame(*this, frame, timing);
                } else if (std::strcmp(keyName, "rotation") == 0) {
                    auto* frame = new ActionRotationFrame();
                    frame->setRotation(static_cast<float>(kite::utils::atof(value)));
                    addFrame(*this, frame, timing);
                } else if (std::strcmp(keyName, "opacity") == 0) {
                    auto* frame = new ActionFadeFrame();
                    frame->setOpacity(binaryInteger(value));
                    addFrame(*this, frame, timing);
                } else if (std::strcmp(keyName, "colorb") == 0) {
                    colorB = binaryInteger(value);
                } else if (std::strcmp(keyName, "colorg") == 0) {
                    colorG = binaryInteger(value);
                } else if (std::strcmp(keyName, "colorr") == 0) {
                    auto* frame = new ActionTintFrame();
                    frame->setColor(kite::Color3B(static_cast<uint8_t>(binaryInteger(value)),
                                                  static_cast<uint8_t>(colorG), static_cast<uint8_t>(colorB)));
                    addFrame(*this, frame, timing);
                }
            }
        }
    }
    initActionNodeFromRoot(root);
}

void ActionNode::initActionNodeFromRoot(kite::Ref* root)
{
    // Without a widget as root the node is unbound, and playing it then does nothing.
    auto* widget = dynamic_cast<kite::ui::Widget*>(root);
    setObject(widget ? kite::ui::Helper::seekActionWidgetByActionTag(widget, _actionTag) : nullptr);
}

kite::Node* ActionNode::getActionNode()
{
    return dynamic_cast<kite::Node*>(_object);
}

void ActionNode::setUnitTime(float time)
{
    _unitTime = time;
    // Step durations are fixed when the actions are built, so a new unit time needs a rebuild.
    refreshActionProperty();
}

void ActionNode::refreshActionProperty()
{
    if (!_object)
        return;
    kite::Vector<kite::FiniteTimeAction*> sequences;
    for (const auto& track : _frames) {
        if (track.empty())
            continue;
        kite::Vector<kite::FiniteTimeAction*> steps;
        // The first keyframe is only a starting point, so steps begin at index 1: frames 0, 10 and
        // 25 at 0.1 give steps of 1.0 and 1.5 seconds. A track with one frame adds nothing.
        for (ssize_t i = 1; i < track.size(); ++i) {
            ActionFrame* frame = track.at(i);
            const float duration = stepDuration(track.at(i - 1)->getFrameIndex(), frame->getFrameIndex(), _unitTime);
            if (kite::ActionInterval* step = frame->getAction(duration))
                steps.pushBack(step);
        }
        if (steps.empty())
            continue;
        if (kite::Sequence* sequence = kite::Sequence::create(steps))
            sequences.pushBack(sequence);
    }

    // The playing sequence wraps the old spawn and goes with it; isActionDoneOnce then reports
    // true until the next playAction.
    if (_playingAction) {
        _playingAction->release();
        _playingAction = nullptr;
    }
    if (_spawnAction) {
        _spawnAction->release();
        _spawnAction = nullptr;
    }
    if (sequences.empty())
        return;
    // The tracks run side by side, the steps within a track one after another. The result is
    // retained because playAction needs it long after this call.
    _spawnAction = kite::Spawn::create(sequences);
    if (_spawnAction)
        _spawnAction->retain();
}

void ActionNode::playAction()
{
    if (!_object || !_spawnAction)
        return;
    // A new sequence per play makes isActionDoneOnce report on this run, while the spawn is kept
    // for the next one.
    kite::Sequence* playing = kite::Sequence::create(_spawnAction, nullptr);
    if (!playing)
        return;
    // The old sequence is let go once this node is done with itself.
    kite::KtReleaseLast<kite::Sequence> swap(_playingAction, playing);
    runAction();
}

void ActionNode::runAction()
{
    kite::Node* node = getActionNode();
    if (node && _playingAction)
        node->runAction(_playingAction);
}

void ActionNode::stopAction()
{
    kite::Node* node = getActionNode();
    if (node && _playingAction && !_playingAction->isDone())
        node->stopAction(_playingAction);
}

bool ActionNode::isActionDoneOnce()
{
    // A lost widget counts as done, otherwise ActionObject would wait for this node forever.
    if (!_object || !_playingAction)
        return true;
    return _playingAction->isDone();
}

int ActionNode::getFirstFrameIndex() const
{
    // The flag keeps the initial 0 out of the comparison: tracks starting at 5 and 8 give 5, not
    // 0. Without frames the result is 0. The start of a track is read from position 0, relying on
    // ascending order.
    bool found = false;
    int index = 0;
    for (const auto& track : _frames) {
        if (track.empty())
            continue;
        const int first = track.at(0)->getFrameIndex();
        if (!found || first < index)
            index = first;
        found = true;
    }
    return index;
}

int ActionNode::getLastFrameIndex() const
{
    // Here the flag matters for negative indexes: tracks ending at -10 and -3 give -3 rather than
    // 0.
    bool found = false;
    int index = 0;
    for (const auto& track : _frames) {
        if (track.empty())
            continue;
        const int last = track.at(track.size() - 1)->getFrameIndex();
        if (!found || last > index)
            index = last;
        found = true;
    }
    return index;
}

void ActionNode::updateActionToTimeLine(float time)
{
    // In each track the first keyframe at or after the time decides the pose. A time beyond the
    // last keyframe leaves that property unchanged.
    for (const auto& track : _frames) {
        for (ssize_t i = 0; i < track.size(); ++i) {
            ActionFrame* frame = track.at(i);
            const float frameTime = static_cast<float>(frame->getFrameIndex()) * _unitTime;
            if (frameTime == time) {
                easingToFrame(1.0f, 1.0f, nullptr, frame);
                break;
            }
            if (frameTime > time) {
                if (i == 0) {
                    easingToFrame(1.0f, 1.0f, nullptr, frame);
                    break;
                }
                ActionFrame* source = track.at(i - 1);
                // The source lies before time and this frame after it, so duration is above zero
                // and can be divided by. Frames 0 and 10 at 0.1 with time 0.25 give a duration of
                // 1.0 and a progress of 0.25.
                const float duration = stepDuration(source->getFrameIndex(), frame->getFrameIndex(), _unitTime);
                const float elapsed = time - static_cast<float>(source->getFrameIndex()) * _unitTime;
                // The widget is first put on the source keyframe, because the following step
                // starts from the widget's current state.
                easingToFrame(duration, 1.0f, nullptr, source);
                easingToFrame(duration, elapsed / duration, source, frame);
                break;
            }
        }
    }
}

// Poses the widget at one moment of an action without running it on the node. delayTime is a
// fraction from 0 to 1, not seconds: 1 applies the end value. With a null source, rotation uses
// its absolute form.
void ActionNode::easingToFrame(float duration, float delayTime, ActionFrame* sourceFrame, ActionFrame* destinationFrame)
{
    if (!destinationFrame)
        return;
    kite::ActionInterval* action = destinationFrame->getAction(duration, sourceFrame);
    kite::Node* node = getActionNode();
    if (!action || !node)
        return;
    action->startWithTarget(node);
    action->update(delayTime);
}

} // namespace studio
