#pragma once

#include <rapidjson/document.h>

#include "base/Ref.h"
#include "base/Vector.h"
#include "editor/ActionFrame.h"

namespace kite {
class Node;
class Spawn;
class Sequence;
class ActionInterval;
} // namespace kite

namespace studio {

class BinaryLoader;
struct stExpBinNode;
class ActionNodeWatch;

// The keyframes of one widget, in one track per frame type, turned into engine actions run on it.
class ActionNode : public kite::Ref
{
public:
    ActionNode();
    ~ActionNode() override;

    virtual void updateActionToTimeLine(float time);
    virtual void playAction();
    virtual void stopAction();
    virtual void initWithDictionary(const rapidjson::Value& nodeObject, kite::Ref* root);
    virtual void initWithBinary(BinaryLoader* loader, stExpBinNode* nodeElement, kite::Ref* root);
    // True when the playing action has ended, when there is none, and when the widget is gone.
    virtual bool isActionDoneOnce();
    virtual kite::Node* getActionNode();
    virtual void refreshActionProperty();
    virtual void runAction();
    virtual void initActionNodeFromRoot(kite::Ref* root);
    virtual void easingToFrame(float duration, float delayTime, ActionFrame* sourceFrame,
                               ActionFrame* destinationFrame);

    void setUnitTime(float time);
    float getUnitTime() const { return _unitTime; }
    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }
    // Points the node at its widget; it is let go by itself when the widget is destroyed.
    void setObject(kite::Ref* object);
    kite::Ref* getObject() const { return _object; }

    // Appends to the track of the frame's type.
    void insertFrame(ActionFrame* frame);
    const kite::Vector<ActionFrame*>& getFrames(int frameType) const { return _frames[frameType]; }
    int getFirstFrameIndex() const;
    int getLastFrameIndex() const;

private:
    friend class ActionNodeWatch;
    void objectDestroyed();

    float _unitTime = 0.1f;
    int _actionTag = 0;
    kite::Spawn* _spawnAction = nullptr;
    kite::Sequence* _playingAction = nullptr;
    kite::Ref* _object = nullptr;
    ActionNodeWatch* _watch = nullptr;
    kite::Vector<ActionFrame*> _frames[kKeyframeMax];
};

} // namespace studio
