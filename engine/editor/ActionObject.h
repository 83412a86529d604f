/*
 * Holds one animation's name, timing, loop flag and action nodes, filled from either a JSON
 * dictionary or the binary container and then driven through play, pause and stop. The total time
 * has a getter but no setter, and computeTotalTime is private, so outside code can read the length
 * but not set it.
 */
#pragma once

#include <string>

#include <rapidjson/document.h>

#include "base/Ref.h"
#include "base/Vector.h"
#include "editor/ActionNode.h"

namespace kite {
class CallFunc;
class Scheduler;
} // namespace kite

namespace studio {

// One named animation of a layout: its action nodes play together, and a scheduler callback
// watches for the end of the pass.
class ActionObject : public kite::Ref
{
public:
    ActionObject();
    ~ActionObject() override;

    // A null name is stored as an empty one, since std::string must not be assigned a null
    // pointer.
    void setName(const char* name) { _name = name ? name : ""; }
    const char* getName() const { return _name.c_str(); }
    void setLoop(bool loop) { _loop = loop; }
    bool getLoop() const { return _loop; }
    void setUnitTime(float time);
    float getUnitTime() const { return _unitTime; }
    // Only stores the value; no action node is touched here.
    void setCurrentTime(float time) { _currentTime = time; }
    float getCurrentTime() const { return _currentTime; }
    float getTotalTime() const { return _totalTime; }
    bool isPlaying() const { return _playing; }

    void initWithDictionary(const rapidjson::Value& animationObject, kite::Ref* root);
    void initWithBinary(BinaryLoader* loader, stExpBinNode* animationNode, kite::Ref* root);

    void addActionNode(ActionNode* node);
    void removeActionNode(ActionNode* node);
    const kite::Vector<ActionNode*>& getActionNodes() const { return _actionNodes; }

    void play();
    void play(kite::CallFunc* callFunc);
    void pause();
    void stop();
    void updateToFrameByTime(float time);
    void simulationActionUpdate(float delta);

private:
    void computeTotalTime();

    kite::Vector<ActionNode*> _actionNodes;
    std::string _name;
    bool _loop = false;
    bool _playing = false;
    float _unitTime = 0.1f;
    float _currentTime = 0.0f;
    // A bare pointer, like the callback below: the declaration takes no reference, so any retain
    // or release has to be written out.
    kite::Scheduler* _scheduler = nullptr;
    kite::CallFunc* _callback = nullptr;
    float _totalTime = 0.0f;
};

} // namespace studio
