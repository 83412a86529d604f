/*
 * Places a bone's sprite in armature space and queues it for drawing. setSkinData turns a pose
 * into a fixed offset matrix, updateArmatureTransform multiplies the bone's matrix onto it,
 * updateTransform bakes the result into the vertices of _skinQuad, and draw submits that quad.
 * They need to run in this order, since draw uses the quad as last built and does not look at the
 * bone.
 */
#include "editor/armature/Skin.h"

#include <new>

#include "2d/SpriteFrameCache.h"
#include "editor/armature/Armature.h"
#include "editor/armature/Bone.h"
#include "math/AffineTransform.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "runtime/Director.h"

namespace studio {

namespace {
constexpr float kRadiansToDegrees = 57.29578f;
} // namespace

Skin* Skin::create()
{
    return kite::ktCreate(new (std::nothrow) Skin(), [](Skin* skin) { return skin->init(); });
}

Skin* Skin::createWithSpriteFrameName(const std::string& spriteFrameName)
{
    return kite::ktCreate(new (std::nothrow) Skin(),
                          [&spriteFrameName](Skin* skin) { return skin->initWithSpriteFrameName(spriteFrameName); });
}

Skin* Skin::create(const std::string& fileName)
{
    return kite::ktCreate(new (std::nothrow) Skin(), [&fileName](Skin* skin) { return skin->initWithFile(fileName); });
}

Skin::Skin() : _skinTransform(kite::Mat4::IDENTITY), _skinQuad() {}

bool Skin::initWithSpriteFrameName(const std::string& spriteFrameName)
{
    kite::SpriteFrame* frame = kite::SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    // A null frame stops at the &&, so the base init is not run with it.
    const bool made = frame && initWithSpriteFrame(frame);
    _displayName = spriteFrameName;
    return made;
}

bool Skin::initWithFile(const std::string& fileName)
{
    const bool made = kite::Sprite::initWithFile(fileName);
    _displayName = fileName;
    return made;
}

void Skin::setSkinData(const BaseData& data)
{
    _skinData.copy(&data);
    setScaleX(data.scaleX);
    setScaleY(data.scaleY);
    // Radians to degrees; the node turns y the other way.
    setRotationSkewX(data.skewX * kRadiansToDegrees);
    setRotationSkewY(data.skewY * -kRadiansToDegrees);
    setPosition(data.x, data.y);
    // Read before the bone's matrix goes in, so _skinTransform holds the offset alone; read
    // afterwards, it would bring the bone in twice at the next updateArmatureTransform.
    _skinTransform = getNodeToParentTransform();
    updateArmatureTransform();
}

void Skin::updateArmatureTransform()
{
    if (_bone)
        setNodeToParentTransform(kite::TransformConcat(_bone->getNodeToArmatureTransform(), _skinTransform));
    else
        setNodeToParentTransform(_skinTransform);
}

void Skin::updateTransform()
{
    // Everything but the vertices is taken over from the sprite's own quad.
    _skinQuad = getQuad();
    if (isVisible()) {
        const kite::Mat4& m = getNodeToParentTransform();
        const kite::Rect& rect = getTextureRect();
        const float x1 = getOffsetPosition().x;
        const float y1 = getOffsetPosition().y;
        const float x2 = x1 + rect.size.width;
        const float y2 = y1 + rect.size.height;
        const float z = getPositionZ();
        // The matrix is column-major: with m[0] = m[5] = 2, m[12] = 10 and m[1], m[4] and m[13] at
        // 0, the corner (3, 4) lands at (16, 8).
        auto place = [&m, z](float x, float y) {
            return kite::Vec3(m.m[0] * x + m.m[4] * y + m.m[12], m.m[1] * x + m.m[5] * y + m.m[13], z);
        };
        _skinQuad.bl.vertices = place(x1, y1);
        _skinQuad.br.vertices = place(x2, y1);
        _skinQuad.tl.vertices = place(x1, y2);
        _skinQuad.tr.vertices = place(x2, y2);
    } else {
        _skinQuad.bl.vertices = _skinQuad.br.vertices = _skinQuad.tl.vertices = _skinQuad.tr.vertices =
            kite::Vec3(0, 0, 0);
    }
    // The index is the number of quads already there, so this one goes behind them.
    if (kite::TextureAtlas* atlas = getTextureAtlas())
        atlas->updateQuad(&_skinQuad, atlas->getTotalQuads());
}

void Skin::draw(kite::Renderer* renderer, const kite::Mat4& /*transform*/, uint32_t flags)
{
    // The armature loaded its own model-view matrix for its skins.
    const kite::Mat4& modelView = _director->getMatrix(kite::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    kite::Texture2D* texture = getTexture();
    _skinCommand.init(_globalZOrder, texture ? texture->getName() : 0, getGLProgramState(), getBlendFunc(), &_skinQuad,
                      1, modelView, flags);
    renderer->addCommand(&_skinCommand);
}

kite::Mat4 Skin::getNodeToWorldTransform() const
{
    Armature* armature = _bone ? _bone->getArmature() : nullptr;
    if (!armature)
        return kite::Sprite::getNodeToWorldTransform();
    // The node-to-parent matrix already contains the bone, so the armature's own matrix is all
    // that has to be added.
    return kite::TransformConcat(armature->getNodeToWorldTransform(), getNodeToParentTransform());
}

kite::Mat4 Skin::getNodeToWorldTransformAR() const
{
    // Rotation and scale stay as they are; the translation becomes the place of the anchor point
    // instead of that of the node's origin.
    kite::Mat4 m = getNodeToParentTransform();
    const kite::Vec2 anchor = kite::PointApplyTransform(getAnchorPointInPoints(), m);
    m.m[12] = anchor.x;
    m.m[13] = anchor.y;
    Armature* armature = _bone ? _bone->getArmature() : nullptr;
    if (!armature)
        return m;
    return kite::TransformConcat(armature->getNodeToWorldTransform(), m);
}

} // namespace studio
