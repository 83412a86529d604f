/*
 * Turns display data into nodes held by a DecorativeDisplay, and moves the shown node along with
 * its bone. The add functions put a copy of the given data in the entry and then call the matching
 * create function, which reads the data back from the entry, so the data has to be set first.
 * DisplayManager calls in when its list is built or filled. After that, updateDisplay works on
 * whichever node the manager shows, placing the node first and its collider second.
 */
#include "editor/armature/DisplayFactory.h"

#include "2d/ParticleSystemQuad.h"
#include "editor/armature/Armature.h"
#include "editor/armature/ArmatureDataManager.h"
#include "editor/armature/ArmatureDisplayData.h"
#include "editor/armature/Bone.h"
#include "editor/armature/ColliderDetector.h"
#include "editor/armature/DecorativeDisplay.h"
#include "editor/armature/DisplayManager.h"
#include "editor/armature/ParticleDisplayData.h"
#include "editor/armature/Skin.h"
#include "editor/armature/SpriteDisplayData.h"
#include "editor/armature/TransformHelp.h"
#include "math/AffineTransform.h"

namespace studio {

// The type field, not the class of the data, decides the kind. With type None the entry stays as
// it was, even one that DisplayManager::addDisplay has just appended empty.
void DisplayFactory::addDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData)
{
    switch (displayData->displayType) {
    case DisplayType::Sprite:
        addSpriteDisplay(bone, decoDisplay, displayData);
        break;
    case DisplayType::Armature:
        addArmatureDisplay(bone, decoDisplay, displayData);
        break;
    case DisplayType::Particle:
        addParticleDisplay(bone, decoDisplay, displayData);
        break;
    default:
        break;
    }
}

// Makes no copy, unlike addDisplay: DisplayManager::initDisplayList has already given the entry
// the bone data's own display data.
void DisplayFactory::createDisplay(Bone* bone, DecorativeDisplay* decoDisplay)
{
    DisplayData* data = decoDisplay->getDisplayData();
    if (!data)
        return;
    switch (data->displayType) {
    case DisplayType::Sprite:
        createSpriteDisplay(bone, decoDisplay);
        break;
    case DisplayType::Armature:
        createArmatureDisplay(bone, decoDisplay);
        break;
    case DisplayType::Particle:
        createParticleDisplay(bone, decoDisplay);
        break;
    default:
        break;
    }
}

// Time has to pass for particles and child armatures even when the bone stands still, so they are
// updated before the dirty test. A sprite depends on transforms alone and is skipped in a clean
// frame, collider included.
void DisplayFactory::updateDisplay(Bone* bone, float dt, bool dirty)
{
    kite::Node* display = bone->getDisplayRenderNode();
    if (!display)
        return;
    DisplayManager* manager = bone->getDisplayManager();

    switch (manager->getDisplayRenderNodeType()) {
    case DisplayType::Sprite:
        if (!dirty)
            return;
        if (auto* skin = dynamic_cast<Skin*>(display))
            skin->updateArmatureTransform();
        break;
    case DisplayType::Particle:
        updateParticleDisplay(bone, display, dt);
        break;
    case DisplayType::Armature:
        // A child armature is never in the scene, so its bone advances it.
        if (auto* armature = dynamic_cast<Armature*>(display)) {
            armature->sortAllChildren();
            armature->update(dt);
        }
        break;
    // Reached by plain nodes, whose data keeps type None: they have no link to a bone, so the
    // bone's matrix is handed to them as an additional transform.
    default: {
        kite::Mat4 toArmature = bone->getNodeToArmatureTransform();
        display->setAdditionalTransform(&toArmature);
        break;
    }
    }

    if (!dirty)
        return;
    // Comes after the switch so that the contours follow this frame's placement, not the previous
    // one.
    DecorativeDisplay* shown = manager->getCurrentDecorativeDisplay();
    ColliderDetector* detector = shown ? shown->getColliderDetector() : nullptr;
    if (!detector)
        return;
    // Contours are relative to the texture's pivot: move the translation onto the anchor point.
    kite::Mat4 placed = display->getNodeToParentTransform();
    // With a translation of (100, 50), no rotation or scale, and an anchor at (20, 10) points, the
    // anchor lands on (120, 60). That point replaces the translation in elements 12 and 13;
    // rotation and scale stay as they are.
    const kite::Vec2 anchor = kite::PointApplyTransform(display->getAnchorPointInPoints(), placed);
    placed.m[12] = anchor.x;
    placed.m[13] = anchor.y;
    if (Armature* armature = bone->getArmature())
        placed = kite::TransformConcat(armature->getNodeToParentTransform(), placed);
    detector->updateTransform(placed);
}

void DisplayFactory::addSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData)
{
    SpriteDisplayData* data = SpriteDisplayData::create();
    data->copy(displayData);
    decoDisplay->setDisplayData(data);
    createSpriteDisplay(bone, decoDisplay);
}

void DisplayFactory::createSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay)
{
    DisplayData* data = decoDisplay->getDisplayData();
    // A display named "hero.psd" asks for the frame "hero.png"; an empty name gives a skin without
    // a frame.
    const std::string textureName = DisplayData::changeDisplayToTexture(data->displayName);
    // Whatever the file's extension, the sheets name their frames .png.
    Skin* skin = textureName.empty() ? Skin::create() : Skin::createWithSpriteFrameName(textureName + ".png");
    // Stored even when null, so an entry that is filled again does not keep the node of its former
    // data.
    decoDisplay->setDisplay(skin);
    if (!skin)
        return;
    skin->setBone(bone);
    initSpriteDisplay(bone, decoDisplay, data->displayName, skin);

    Armature* armature = bone ? bone->getArmature() : nullptr;
    if (!armature)
        return;
    // From CombinedDataVersion on, each sprite display carries its own skin placement; older data
    // has it on the bone. Without armature data neither is applied.
    ArmatureData* armatureData = armature->getArmatureData();
    auto* spriteData = dynamic_cast<SpriteDisplayData*>(data);
    if (armatureData && armatureData->dataVersion >= CombinedDataVersion && spriteData)
        skin->setSkinData(spriteData->skinData);
    else if (armatureData && armatureData->dataVersion < CombinedDataVersion && bone->getBoneData())
        skin->setSkinData(*bone->getBoneData());
}

// Also called by DisplayManager for skins made by the caller. Without a texture record the skin
// keeps its anchor point and the entry gets no collider.
void DisplayFactory::initSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay, const std::string& displayName,
                                       Skin* skin)
{
    const std::string textureName = DisplayData::changeDisplayToTexture(displayName);
    TextureData* textureData = ArmatureDataManager::getInstance()->getTextureData(textureName);
    if (!textureData)
        return;
    skin->setAnchorPoint(kite::Vec2(textureData->pivotX, textureData->pivotY));
    if (textureData->contours.empty())
        return;
    // Belongs to the entry, not the skin: DisplayManager::setCurrentDecorativeDisplay switches it
    // on and off as the entry is shown or replaced.
    ColliderDetector* detector = ColliderDetector::create(bone);
    detector->addContourDataList(textureData->contours);
    decoDisplay->setColliderDetector(detector);
}

void DisplayFactory::addArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData)
{
    ArmatureDisplayData* data = ArmatureDisplayData::create();
    data->copy(displayData);
    decoDisplay->setDisplayData(data);
    createArmatureDisplay(bone, decoDisplay);
}

void DisplayFactory::createArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay)
{
    // The display name is the name of the armature to build, and the bone becomes its parent bone.
    decoDisplay->setDisplay(Armature::create(decoDisplay->getDisplayData()->displayName, bone));
}

void DisplayFactory::addParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData)
{
    ParticleDisplayData* data = ParticleDisplayData::create();
    data->copy(displayData);
    decoDisplay->setDisplayData(data);
    createParticleDisplay(bone, decoDisplay);
}

void DisplayFactory::createParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay)
{
    kite::ParticleSystemQuad* system = kite::ParticleSystemQuad::create(decoDisplay->getDisplayData()->displayName);
    if (!system)
        return;
    // Not scheduled by itself: its bone advances it.
    system->removeFromParent();
    system->cleanup();
    // Sets the parent link without joining the armature's child list; DisplayManager::unplace
    // recognises such a node by that and clears the link when the display is let go.
    if (Armature* armature = bone ? bone->getArmature() : nullptr)
        system->setParent(armature);
    decoDisplay->setDisplay(system);
}

// Breaks the bone's matrix into a pose and applies part of it before the update, so the particles
// advance from the bone's current place.
void DisplayFactory::updateParticleDisplay(Bone* bone, kite::Node* node, float dt)
{
    BaseData pose;
    TransformHelp::matrixToNode(bone->getNodeToArmatureTransform(), pose);
    node->setPosition(pose.x, pose.y);
    node->setScaleX(pose.scaleX);
    node->setScaleY(pose.scaleY);
    node->update(dt);
}

} // namespace studio
