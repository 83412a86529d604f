#pragma once

#include <string>
#include <vector>

#include "2d/BlendProtocol.h"
#include "2d/Node.h"
#include "base/Map.h"
#include "base/Types.h"
#include "base/Vector.h"
#include "editor/armature/Bone.h"

namespace studio {

class ArmatureAnimation;
class ArmatureData;
class BatchNode;

// The node that shows one skeletal armature: bones built from registered data, the movement player, and
// the bones' displays, which it draws itself (bones are never visited as ordinary nodes). An armature
// can be the display of another armature's bone; the outer armature then draws it.
class Armature : public kite::Node, public kite::BlendProtocol
{
public:
    // Ceilings of one build, the armatures its bones show included: armatures nest at most this deep
    // below the one being made, and all of them together make at most this many bones and displays.
    // Past them, and for a display naming an armature already being built above it, the display
    // stays empty (or the bone is not made) with a log line.
    static constexpr int kMaxNestingDepth = 16;
    static constexpr int kMaxBuildParts = 8192;

    static Armature* create();
    // Null, with a log line, when no armature data or no animation data is registered under the name.
    static Armature* create(const std::string& name);
    static Armature* create(const std::string& name, Bone* parentBone);

    Armature();
    ~Armature() override;

    bool init() override;
    virtual bool init(const std::string& name);
    virtual bool init(const std::string& name, Bone* parentBone);

    // The bone of that name from the armature data, its parent chain first; made unless it exists.
    Bone* createBone(const std::string& boneName);
    virtual void addBone(Bone* bone, const std::string& parentName);
    virtual Bone* getBone(const std::string& name) const;
    virtual void changeBoneParent(Bone* bone, const std::string& parentName);
    virtual void removeBone(Bone* bone, bool recursion);
    const kite::Map<std::string, Bone*>& getBoneDic() const { return _boneDic; }
    const kite::Vector<Bone*>& getTopBones() const { return _topBones; }
    Bone* getBoneAtPoint(float x, float y) const;

    void update(float dt) override;
    void draw(kite::Renderer* renderer, const kite::Mat4& transform, uint32_t flags) override;
    void visit(kite::Renderer* renderer, const kite::Mat4& parentTransform, uint32_t parentFlags) override;
    using kite::Node::draw;
    using kite::Node::visit;
    void onEnter() override;
    void onExit() override;
    kite::Rect getBoundingBox() const override;
    const kite::Mat4& getNodeToParentTransform() const override;
    void setAnchorPoint(const kite::Vec2& point) override;
    const kite::Vec2& getAnchorPointInPoints() const override { return _realAnchorPointInPoints; }

    void setBlendFunc(const kite::BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const kite::BlendFunc& getBlendFunc() const override { return _blendFunc; }

    virtual void updateOffsetPoint();
    virtual const kite::Vec2& getOffsetPoints() const { return _offsetPoint; }
    virtual void setAnimation(ArmatureAnimation* animation);
    virtual ArmatureAnimation* getAnimation() const { return _animation; }
    virtual bool getArmatureTransformDirty() const { return _armatureTransformDirty; }
    // Debug drawing of every shown collider contour.
    virtual void drawContour();
    // Retained: the manager may drop or replace the record while the armature still reads it.
    virtual void setArmatureData(ArmatureData* armatureData);
    virtual ArmatureData* getArmatureData() const { return _armatureData; }
    virtual void setParentBone(Bone* parentBone);
    virtual Bone* getParentBone() const { return _parentBone; }
    virtual void setVersion(float version) { _version = version; }
    virtual float getVersion() const { return _version; }
    virtual void setBatchNode(BatchNode* batchNode) { _batchNode = batchNode; }
    virtual BatchNode* getBatchNode() const { return _batchNode; }

protected:
    Bone* createBoneInChain(const std::string& boneName, std::vector<std::string>& chain);

    ArmatureData* _armatureData = nullptr;
    BatchNode* _batchNode = nullptr;
    Bone* _parentBone = nullptr;
    float _version = 0.0f;
    mutable bool _armatureTransformDirty = true;
    kite::Map<std::string, Bone*> _boneDic;
    kite::Vector<Bone*> _topBones;
    kite::BlendFunc _blendFunc = kite::BlendFunc::ALPHA_PREMULTIPLIED;
    kite::Vec2 _offsetPoint;
    kite::Vec2 _realAnchorPointInPoints;
    ArmatureAnimation* _animation = nullptr;
};

} // namespace studio
