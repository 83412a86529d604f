#pragma once

#include "editor/armature/ProcessBase.h"

namespace studio {

class ArmatureAnimation;
class Bone;
class FrameData;
class MovementBoneData;

// Plays one bone's track of the current movement: finds the key frames around the clock's position,
// eases between them and writes the pose into the bone's tween data. A movement starts with a blend
// from the pose the bone shows into the track's first key frame.
class Tween : public ProcessBase
{
public:
    static Tween* create(Bone* bone);

    Tween();
    ~Tween() override;

    virtual bool init(Bone* bone);
    virtual void play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop, int easing);
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);
    // Held: a tween that the next movement leaves out keeps its old track, whose data may be gone.
    virtual void setMovementBoneData(MovementBoneData* data);
    virtual MovementBoneData* getMovementBoneData() const { return _movementBoneData; }

    void setAnimation(ArmatureAnimation* animation) { _animation = animation; }
    ArmatureAnimation* getAnimation() const { return _animation; }

protected:
    void updateHandler() override;
    // The percent between the current pair of key frames, moving to another pair when the position left it.
    virtual float updateFrameData(float currentPercent);
    virtual void setBetween(FrameData* from, FrameData* to, bool limit = true);
    virtual FrameData* tweenNodeTo(float percent, FrameData* node = nullptr);
    virtual void tweenColorTo(float percent, FrameData* node);
    virtual void arriveKeyFrame(FrameData* keyFrameData);

    MovementBoneData* _movementBoneData = nullptr; // retained
    FrameData* _tweenData = nullptr;
    FrameData* _from = nullptr;
    FrameData* _between = nullptr;
    Bone* _bone = nullptr;
    kite::tweenfunc::TweenType _frameTweenEasing = kite::tweenfunc::Linear;
    int _betweenDuration = 0;
    int _totalDuration = 0;
    int _fromIndex = 0;
    int _toIndex = 0;
    ArmatureAnimation* _animation = nullptr;
    bool _passLastFrame = false;
};

} // namespace studio
