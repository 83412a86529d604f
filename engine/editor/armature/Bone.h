#pragma once

#include <string>

#include "2d/Node.h"
#include "base/Types.h"
#include "math/Mat4.h"

namespace studio {

class Armature;
class BaseData;
class BoneData;
class ColliderDetector;
class DisplayData;
class DisplayManager;
class FrameData;
class Tween;

// One bone of an armature. A node child of its armature, so the armature's sorting orders the draw; its
// child bones sit in its own child list while their node parent stays the armature. Each update turns the
// pose its tween wrote into a world pose and matrix in armature space, where its display is placed.
class Bone : public kite::Node
{
public:
    static Bone* create();
    static Bone* create(const std::string& name);

    Bone();
    ~Bone() override;

    bool init() override;
    virtual bool init(const std::string& name);

    // Displays, through the display manager.
    void addDisplay(DisplayData* displayData, int index);
    void addDisplay(kite::Node* display, int index);
    void removeDisplay(int index);
    void changeDisplayWithIndex(int index, bool force);
    void changeDisplayWithName(const std::string& name, bool force);
    kite::Node* getDisplayRenderNode();
    int getDisplayRenderNodeType();

    void addChildBone(Bone* child);
    void removeChildBone(Bone* bone, bool recursion);
    // Leaves the parent bone; with recursion the child bones leave this one too.
    void removeFromParent(bool recursion);
    using kite::Node::removeFromParent;

    void update(float delta) override;
    void updateDisplayedColor(const kite::Color3B& parentColor) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateColor() override;
    void updateZOrder();
    void setLocalZOrder(int zOrder) override;

    kite::Mat4 getNodeToWorldTransform() const override;

    Bone* getParentBone() const { return _parentBone; }
    void setParentBone(Bone* parent) { _parentBone = parent; }

    virtual void setTransformDirty(bool dirty) { _boneTransformDirty = dirty; }
    virtual bool isTransformDirty() const { return _boneTransformDirty; }
    virtual const kite::Mat4& getNodeToArmatureTransform() const { return _worldTransform; }
    virtual ColliderDetector* getColliderDetector() const;
    virtual void setBoneData(BoneData* boneData);
    virtual BoneData* getBoneData() const { return _boneData; }
    virtual void setArmature(Armature* armature);
    virtual Armature* getArmature() const { return _armature; }
    virtual void setChildArmature(Armature* childArmature);
    virtual Armature* getChildArmature() const { return _childArmature; }
    virtual DisplayManager* getDisplayManager() const { return _displayManager; }
    virtual void setIgnoreMovementBoneData(bool ignore) { _ignoreMovementBoneData = ignore; }
    virtual bool isIgnoreMovementBoneData() const { return _ignoreMovementBoneData; }
    virtual bool getIgnoreMovementBoneData() const { return _ignoreMovementBoneData; }
    virtual void setBlendFunc(const kite::BlendFunc& blendFunc);
    virtual const kite::BlendFunc& getBlendFunc() const { return _blendFunc; }
    virtual void setBlendDirty(bool dirty) { _blendDirty = dirty; }
    virtual bool isBlendDirty() const { return _blendDirty; }
    virtual FrameData* getTweenData() const { return _tweenData; }
    virtual BaseData* getWorldInfo() const { return _worldInfo; }

    Tween* getTween() const { return _tween; }

protected:
    std::string keptPartReason(const kite::Node* part) const override;
    void applyParentTransform(Bone* parent);

    BoneData* _boneData = nullptr;
    Armature* _armature = nullptr;
    Armature* _childArmature = nullptr;
    DisplayManager* _displayManager = nullptr;
    bool _ignoreMovementBoneData = false;
    Tween* _tween = nullptr;
    FrameData* _tweenData = nullptr;
    Bone* _parentBone = nullptr;
    kite::Mat4 _worldTransform;
    bool _boneTransformDirty = true;
    kite::BlendFunc _blendFunc = kite::BlendFunc::ALPHA_PREMULTIPLIED;
    bool _blendDirty = false;
    BaseData* _worldInfo = nullptr;
    Bone* _armatureParentBone = nullptr;
    float _dataVersion = 0.0f;
};

} // namespace studio
