/*
 * Turns the pose a tween writes into a bone's world pose and matrix, and keeps the bone's links to
 * its parent, armature and displays. On update the tween data is copied, combined with the setup
 * pose for newer data, adjusted by the node's own transform, and then placed under the parent bone
 * or, for a top bone of a nested armature, under the bone holding that armature. The display is
 * refreshed next, and the child bones after it. A dirty flag carries movement down the hierarchy,
 * so a parent has to update before its children. Init must have succeeded before the other methods
 * are used.
 */
#include "editor/armature/Bone.h"

#include <new>

#include "editor/armature/Armature.h"
#include "editor/armature/ArmatureAnimation.h"
#include "editor/armature/ArmatureData.h"
#include "editor/armature/BoneData.h"
#include "editor/armature/DecorativeDisplay.h"
#include "editor/armature/DisplayFactory.h"
#include "editor/armature/DisplayManager.h"
#include "editor/armature/FrameData.h"
#include "editor/armature/TransformHelp.h"
#include "editor/armature/Tween.h"
#include "math/AffineTransform.h"

namespace studio {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// Takes over value (already owned) in place of what field held, which goes last.
template <class T> void replaceOwned(T*& field, T* value)
{
    // The field already holds the new value when the old object is released, so code run by that
    // release does not meet a dangling pointer here.
    T* const old = field;
    field = value;
    if (old)
        old->release();
}

} // namespace

Bone* Bone::create()
{
    return create("");
}

Bone* Bone::create(const std::string& name)
{
    auto* bone = new (std::nothrow) Bone();
    if (bone && bone->init(name)) {
        bone->autorelease();
        return bone;
    }
    delete bone;
    return nullptr;
}

Bone::Bone() = default;

Bone::~Bone()
{
    // Child bones are not this node's scene-graph children: their node parent, the armature, stays.
    // Those still listed (a bone removed without recursion) outlive it and must not point back.
    for (kite::Node* child : _children) {
        auto* bone = static_cast<Bone*>(child);
        if (bone->_parentBone == this)
            bone->_parentBone = nullptr;
    }
    // Emptied before the base destructor runs, because these entries are child bones and not
    // scene-graph children.
    _children.clear();
    replaceOwned(_tweenData, static_cast<FrameData*>(nullptr));
    replaceOwned(_tween, static_cast<Tween*>(nullptr));
    // A manager retained elsewhere would outlive this bone, so it drops its link before the
    // reference goes.
    if (_displayManager)
        _displayManager->forgetBone();
    replaceOwned(_displayManager, static_cast<DisplayManager*>(nullptr));
    replaceOwned(_worldInfo, static_cast<BaseData*>(nullptr));
    if (_boneData)
        _boneData->release();
    if (_childArmature)
        _childArmature->release();
}

std::string Bone::keptPartReason(const kite::Node* part) const
{
    (void)part;
    return "the node is a display of the bone \"" + getName() + "\"; take it out with the bone's removeDisplay first";
}

bool Bone::init()
{
    return init("");
}

// Each part goes into its field as soon as it is ready, so a failure halfway leaves the earlier
// ones to the destructor. A second call replaces them one by one.
bool Bone::init(const std::string& name)
{
    if (!Node::init())
        return false;
    setName(name);

    auto* tweenData = new (std::nothrow) FrameData();
    if (!tweenData)
        return false;
    replaceOwned(_tweenData, tweenData);

    auto* tween = new (std::nothrow) Tween();
    // The frame record is stored before this, so getTweenData already returns it while the tween
    // initialises.
    if (!tween || !tween->init(this)) {
        delete tween;
        return false;
    }
    replaceOwned(_tween, tween);

    auto* displayManager = new (std::nothrow) DisplayManager();
    if (!displayManager)
        return false;
    displayManager->initForOwnBone(this);
    // A second init drops the first manager: its displays are no longer this bone's.
    if (_displayManager)
        _displayManager->forgetBone();
    replaceOwned(_displayManager, displayManager);

    auto* worldInfo = new (std::nothrow) BaseData();
    if (!worldInfo)
        return false;
    replaceOwned(_worldInfo, worldInfo);

    auto* boneData = new (std::nothrow) BoneData();
    if (!boneData || !boneData->init()) {
        delete boneData;
        return false;
    }
    replaceOwned(_boneData, boneData);
    return true;
}

// Null is ignored and keeps the present data. Otherwise the bone takes its name and z order from
// the new data before the display list is rebuilt from it.
void Bone::setBoneData(BoneData* boneData)
{
    if (!boneData)
        return;
    // The old data is let go once this bone is done with itself.
    kite::KtReleaseLast<BoneData> swap(_boneData, boneData);
    setName(_boneData->name);
    setLocalZOrder(_boneData->zOrder);
    _displayManager->initDisplayList(boneData);
}

void Bone::setArmature(Armature* armature)
{
    // Displays leave the old armature while _armature still points at it; after the assignment
    // below the old one could no longer be reached from here.
    if (_armature && _armature != armature && _displayManager)
        _displayManager->unplaceAll();
    _armature = armature;
    if (_armature) {
        _tween->setAnimation(_armature->getAnimation());
        // Selects in update and updateZOrder whether key frames are combined with the setup pose.
        // An armature without data counts as version 0.
        _dataVersion = _armature->getArmatureData() ? _armature->getArmatureData()->dataVersion : 0.0f;
        // Copied here and not looked up again on each update.
        _armatureParentBone = _armature->getParentBone();
    } else {
        _armatureParentBone = nullptr;
        if (_tween)
            _tween->setAnimation(nullptr);
    }
}

void Bone::update(float delta)
{
    // A moved parent makes this bone dirty even when its own pose stands still. This relies on the
    // parent's flag still being set while its children update.
    if (_parentBone)
        _boneTransformDirty = _boneTransformDirty || _parentBone->isTransformDirty();
    if (_armatureParentBone && !_boneTransformDirty)
        _boneTransformDirty = _armatureParentBone->isTransformDirty();

    if (_boneTransformDirty) {
        // Rebuilt from the tween data each time, so the adjustments below do not pile up from one
        // update to the next.
        _worldInfo->copy(_tweenData);
        if (_dataVersion >= CombinedDataVersion) {
            // Key frames are relative to the setup pose.
            TransformHelp::nodeConcat(*_worldInfo, *_boneData);
            _worldInfo->scaleX -= 1;
            _worldInfo->scaleY -= 1;
        }

        _worldInfo->x += getPositionX();
        _worldInfo->y += getPositionY();
        _worldInfo->scaleX *= getScaleX();
        _worldInfo->scaleY *= getScaleY();
        // The node's skews are added as stored; its rotations are degrees.
        _worldInfo->skewX = _worldInfo->skewX + getSkewX() + getRotationSkewX() * kDegreesToRadians;
        // A node rotation of 90 degrees adds about 1.5708 to skewX and takes the same from skewY,
        // which is how the record expresses a plain rotation.
        _worldInfo->skewY = _worldInfo->skewY + getSkewY() - getRotationSkewY() * kDegreesToRadians;

        // The armature's parent bone applies to top bones only; a child bone receives it through
        // its own parent, and applying it here as well would count it twice.
        if (_parentBone)
            applyParentTransform(_parentBone);
        else if (_armatureParentBone)
            applyParentTransform(_armatureParentBone);

        TransformHelp::nodeToMatrix(*_worldInfo, _worldTransform);
        // In a nested armature the matrix also takes in the armature's own node transform; the
        // pose in _worldInfo does not.
        if (_armatureParentBone)
            _worldTransform = kite::TransformConcat(_worldTransform, _armature->getNodeToParentTransform());
    }

    // Runs on every update, since the display needs delta even when nothing moved. The last
    // argument is true when the bone or the whole armature moved.
    DisplayFactory::updateDisplay(this, delta,
                                  _boneTransformDirty || (_armature && _armature->getArmatureTransformDirty()));

    for (Node* child : _children)
        static_cast<Bone*>(child)->update(delta);

    // Cleared last, because the children have just read it through isTransformDirty; clearing it
    // earlier would leave them at their old place.
    _boneTransformDirty = false;
}

// With a parent matrix that scales by 2 and a parent position of (10, 5), a child at (3, 4) lands
// at (3·2 + 10, 4·2 + 5) = (16, 13). Scales multiply and skews add.
void Bone::applyParentTransform(Bone* parent)
{
    // Both coordinates are saved first, as the new x is written before y is computed from the old
    // one.
    const float x = _worldInfo->x;
    const float y = _worldInfo->y;
    const kite::Mat4& m = parent->_worldTransform;
    const BaseData* w = parent->_worldInfo;
    // The parent's linear part turns the position; the translation is the parent's world position.
    _worldInfo->x = x * m.m[0] + y * m.m[4] + w->x;
    _worldInfo->y = x * m.m[1] + y * m.m[5] + w->y;
    _worldInfo->scaleX = _worldInfo->scaleX * w->scaleX;
    _worldInfo->scaleY = _worldInfo->scaleY * w->scaleY;
    _worldInfo->skewX = _worldInfo->skewX + w->skewX;
    _worldInfo->skewY = _worldInfo->skewY + w->skewY;
}

void Bone::updateDisplayedColor(const kite::Color3B& parentColor)
{
    // A bone's colour comes from its armature and its key frames only.
    _color = kite::Color3B::WHITE;
    Node::updateDisplayedColor(parentColor);
}

void Bone::updateDisplayedOpacity(uint8_t parentOpacity)
{
    // Full opacity is neutral here, so a value set on the bone itself drops out, as its colour
    // does above.
    _opacity = 255;
    Node::updateDisplayedOpacity(parentOpacity);
}

// Mixes the displayed colour with the key frame's by integer arithmetic: 200 with a frame value of
// 128 gives 25600 / 255 = 100, rounded down. Without a display there is nothing to tint.
void Bone::updateColor()
{
    kite::Node* display = _displayManager ? _displayManager->getDisplayRenderNode() : nullptr;
    if (!display)
        return;
    display->setColor(kite::Color3B(static_cast<uint8_t>(_displayedColor.r * _tweenData->r / 255),
                                    static_cast<uint8_t>(_displayedColor.g * _tweenData->g / 255),
                                    static_cast<uint8_t>(_displayedColor.b * _tweenData->b / 255)));
    display->setOpacity(static_cast<uint8_t>(_displayedOpacity * _tweenData->a / 255));
}

// A frame order of 2 on a setup order of 5 gives 7 for combined data, but 2 for older data, whose
// frames hold the full order.
void Bone::updateZOrder()
{
    if (_dataVersion >= CombinedDataVersion)
        setLocalZOrder(_tweenData->zOrder + _boneData->zOrder);
    else
        setLocalZOrder(_tweenData->zOrder);
}

void Bone::setLocalZOrder(int zOrder)
{
    // Re-sorting the armature's children only when the order really changes.
    if (_localZOrder != zOrder)
        Node::setLocalZOrder(zOrder);
}

void Bone::addChildBone(Bone* child)
{
    if (!child)
        return;
    if (_children.empty())
        _children.reserve(4);
    // A bone already listed is left as it is. The child's link back to this bone is a plain
    // pointer, which the destructor clears.
    if (_children.getIndex(child) == -1) {
        _children.pushBack(child);
        child->setParentBone(this);
    }
}

void Bone::removeChildBone(Bone* bone, bool recursion)
{
    if (!bone || _children.getIndex(bone) == -1)
        return;
    if (recursion) {
        // A copy, because each removal erases from the list that would otherwise be walked.
        const kite::Vector<Node*> grandChildren = bone->_children;
        for (Node* child : grandChildren)
            bone->removeChildBone(static_cast<Bone*>(child), true);
    }
    // The links are cut before the erase, which may drop the last reference to the bone.
    bone->setParentBone(nullptr);
    bone->getDisplayManager()->setCurrentDecorativeDisplay(nullptr);
    _children.eraseObject(bone);
}

// Leaves the bone hierarchy only and does not touch the node parent. A top bone has no parent
// bone, so nothing happens.
void Bone::removeFromParent(bool recursion)
{
    if (_parentBone)
        _parentBone->removeChildBone(this, recursion);
}

void Bone::setChildArmature(Armature* childArmature)
{
    if (_childArmature == childArmature)
        return;
    if (!childArmature && _childArmature)
        _childArmature->setParentBone(nullptr);
    kite::ktRetainAssign(_childArmature, childArmature);
}

// Null when no display is current.
ColliderDetector* Bone::getColliderDetector() const
{
    DecorativeDisplay* display = _displayManager->getCurrentDecorativeDisplay();
    return display ? display->getColliderDetector() : nullptr;
}

void Bone::setBlendFunc(const kite::BlendFunc& blendFunc)
{
    // An equal function leaves the dirty flag as it was, so repeated calls cause no extra work.
    if (_blendFunc.src != blendFunc.src || _blendFunc.dst != blendFunc.dst) {
        _blendFunc = blendFunc;
        _blendDirty = true;
    }
}

kite::Mat4 Bone::getNodeToWorldTransform() const
{
    // A bone of no armature (made alone, or removed) has only its own pose to go by.
    if (!_armature)
        return _worldTransform;
    return kite::TransformConcat(_worldTransform, _armature->getNodeToWorldTransform());
}

// This and the forwarders below use the display manager that init made.
void Bone::addDisplay(DisplayData* displayData, int index)
{
    _displayManager->addDisplay(displayData, index);
}

void Bone::addDisplay(kite::Node* display, int index)
{
    _displayManager->addDisplay(display, index);
}

void Bone::removeDisplay(int index)
{
    _displayManager->removeDisplay(index);
}

void Bone::changeDisplayWithIndex(int index, bool force)
{
    _displayManager->changeDisplayWithIndex(index, force);
}

void Bone::changeDisplayWithName(const std::string& name, bool force)
{
    _displayManager->changeDisplayWithName(name, force);
}

kite::Node* Bone::getDisplayRenderNode()
{
    return _displayManager->getDisplayRenderNode();
}

int Bone::getDisplayRenderNodeType()
{
    return static_cast<int>(_displayManager->getDisplayRenderNodeType());
}

} // namespace studio
