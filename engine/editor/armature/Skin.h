#pragma once

#include <string>

#include "2d/Sprite.h"
#include "editor/armature/BaseData.h"
#include "renderer/QuadCommand.h"

namespace studio {

class Bone;

// The sprite display of a bone. Its transform comes from its bone (the bone's matrix in armature
// space times the skin's fixed offset), and the armature draws it directly in armature space.
class Skin : public kite::Sprite
{
public:
    static Skin* create();
    static Skin* createWithSpriteFrameName(const std::string& spriteFrameName);
    static Skin* create(const std::string& fileName);

    Skin();

    using kite::Sprite::initWithFile;
    // The name is kept even when the frame is missing (and the result false).
    bool initWithSpriteFrameName(const std::string& spriteFrameName) override;
    bool initWithFile(const std::string& fileName) override;

    // The skin's pose relative to its bone; places the skin at once.
    virtual void setSkinData(const BaseData& data);
    virtual const BaseData& getSkinData() const { return _skinData; }
    virtual void setBone(Bone* bone) { _bone = bone; }
    virtual Bone* getBone() const { return _bone; }
    virtual const std::string& getDisplayName() const { return _displayName; }

    // Follows the bone: the node-to-parent matrix becomes bone × skin until the skin moves itself.
    void updateArmatureTransform();
    // Builds the quad in armature space; a hidden skin gets a quad collapsed at the origin.
    void updateTransform() override;
    void draw(kite::Renderer* renderer, const kite::Mat4& transform, uint32_t flags) override;

    kite::Mat4 getNodeToWorldTransform() const override;
    // The world matrix of the anchor point.
    kite::Mat4 getNodeToWorldTransformAR() const;

    // The quad as the last updateTransform built it.
    const kite::V3F_C4B_T2F_Quad& getSkinQuad() const { return _skinQuad; }

protected:
    BaseData _skinData;
    Bone* _bone = nullptr;
    kite::Mat4 _skinTransform;
    std::string _displayName;
    kite::QuadCommand _skinCommand;
    kite::V3F_C4B_T2F_Quad _skinQuad;
};

} // namespace studio
