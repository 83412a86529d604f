#pragma once

#include <functional>
#include <queue>
#include <string>
#include <vector>

#include "base/Vector.h"
#include "editor/armature/ProcessBase.h"
#include "editor/armature/Tween.h"

namespace studio {

class AnimationData;
class Armature;
class Bone;
class MovementData;

enum class MovementEventType
{
    Start = 0,
    Complete = 1,
    LoopComplete = 2,
};

struct FrameEvent
{
    Bone* bone = nullptr;
    std::string eventName;
    int originFrameIndex = 0;
    int currentFrameIndex = 0;
};

struct MovementEvent
{
    Armature* armature = nullptr;
    MovementEventType type = MovementEventType::Start;
    std::string movementId;
};

// Plays an armature's movements: one tween per bone with a track, the movement's loop phases, lists
// of movements, and the frame and movement events it hands to the game's listeners at the end of each
// update. Events are recorded only while a listener of their kind is set.
class ArmatureAnimation : public ProcessBase
{
public:
    using MovementListener = std::function<void(Armature*, MovementEventType, const std::string&)>;
    using FrameListener = std::function<void(Bone*, const std::string&, int, int)>;

    static ArmatureAnimation* create(Armature* armature);

    ArmatureAnimation();
    ~ArmatureAnimation() override;

    virtual bool init(Armature* armature);
    virtual void setAnimationScale(float animationScale) { setSpeedScale(animationScale); }
    virtual float getAnimationScale() const { return getSpeedScale(); }
    virtual void setSpeedScale(float speedScale);
    virtual float getSpeedScale() const { return _speedScale; }
    // Kept for callers; the frame length is fixed.
    virtual void setAnimationInternal(float animationInternal) { (void)animationInternal; }

    // durationTo -1 and a negative loop take the movement's own values; a name not in the data is ignored.
    virtual void play(const std::string& animationName, int durationTo = -1, int loop = -1);
    virtual void playByIndex(int animationIndex, int durationTo = -1, int loop = -1);
    virtual void playWithIndex(int animationIndex, int durationTo = -1, int loop = -1);
    virtual void playWithNames(const std::vector<std::string>& movementNames, int durationTo = -1, bool loop = true);
    virtual void playWithIndexes(const std::vector<int>& movementIndexes, int durationTo = -1, bool loop = true);
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);

    void pause() override;
    void resume() override;
    void stop() override;
    void update(float dt) override;

    ssize_t getMovementCount() const;
    std::string getCurrentMovementID() const;

    void setMovementEventCallFunc(MovementListener listener) { _movementListener = std::move(listener); }
    void setFrameEventCallFunc(FrameListener listener) { _frameListener = std::move(listener); }

    // The movement playing holds its own data and plays on until another one starts.
    virtual void setAnimationData(AnimationData* data);
    virtual AnimationData* getAnimationData() const { return _animationData; }
    virtual kite::Ref* getUserObject() { return _userObject; }
    virtual const kite::Ref* getUserObject() const { return _userObject; }
    virtual void setUserObject(kite::Ref* userObject);

    // Queue an event for delivery at the end of the update; the tweens and the loop phases raise them.
    void frameEvent(Bone* bone, const std::string& frameEventName, int originFrameIndex, int currentFrameIndex);
    void movementEvent(Armature* armature, MovementEventType movementType, const std::string& movementID);

    void setIgnoreFrameEvent(bool ignore) { _ignoreFrameEvent = ignore; }
    bool isIgnoreFrameEvent() const { return _ignoreFrameEvent; }

    MovementData* getMovementData() const { return _movementData; }
    const kite::Vector<Tween*>& getTweenList() const { return _tweenList; }
    // A bone leaving the armature takes its tween out of play: the list would outlive the bone.
    void removeTween(Tween* tween) { _tweenList.eraseObject(tween); }
    // Called as the armature goes: an animation a script keeps on then plays nothing.
    void forgetArmature();

protected:
    void updateHandler() override;
    void updateMovementList();
    void dropEvents();

    AnimationData* _animationData = nullptr;
    float _speedScale = 1.0f;
    MovementData* _movementData = nullptr; // retained until another movement plays
    Armature* _armature = nullptr;
    std::string _movementId;
    kite::Vector<Tween*> _tweenList;
    bool _ignoreFrameEvent = false;
    std::queue<FrameEvent*> _frameEventQueue;
    std::queue<MovementEvent*> _movementEventQueue;
    std::vector<std::string> _movementList;
    bool _onMovementList = false;
    bool _movementListLoop = false;
    unsigned int _movementIndex = 0;
    int _movementListDurationTo = -1;
    kite::Ref* _userObject = nullptr;
    MovementListener _movementListener;
    FrameListener _frameListener;
};

} // namespace studio
