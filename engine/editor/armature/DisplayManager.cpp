#include "editor/armature/DisplayManager.h"

#include <new>
#include <utility>

#include "2d/ChildChecks.h"
#include "2d/ParticleSystemQuad.h"
#include "2d/Sprite.h"
#include "base/Refusal.h"
#include "editor/armature/Armature.h"
#include "editor/armature/ArmatureDisplayData.h"
#include "editor/armature/Bone.h"
#include "editor/armature/BoneData.h"
#include "editor/armature/DisplayFactory.h"
#include "editor/armature/ParticleDisplayData.h"
#include "editor/armature/Skin.h"
#include "editor/armature/SpriteDisplayData.h"

namespace studio {

bool isSpriteContainPoint(kite::Sprite* sprite, kite::Vec2 point, kite::Vec2& outPoint)
{
    outPoint = sprite->convertToNodeSpace(point);
    const kite::Size& size = sprite->getContentSize();
    return kite::Rect(0, 0, size.width, size.height).containsPoint(outPoint);
}

DisplayManager* DisplayManager::create(Bone* bone)
{
    return kite::ktCreate(new (std::nothrow) DisplayManager(),
                          [bone](DisplayManager* made) { return made->init(bone); });
}

DisplayManager::~DisplayManager()
{
    // Displays the caller made may outlive the bone: none of them may keep pointing at it.
    forgetBone();
    unplaceAll();
    _decoDisplayList.clear();
    if (_displayRenderNode) {
        _displayRenderNode->release();
        _displayRenderNode = nullptr;
    }
}

void DisplayManager::forgetBone()
{
    if (!_bone)
        return;
    for (DecorativeDisplay* entry : _decoDisplayList) {
        kite::Node* display = entry->getDisplay();
        if (!display)
            continue;
        if (_keepsForBone)
            kite::unmarkKeptPart(display, _bone);
        cutFromBone(display);
    }
    Bone* bone = _bone;
    const bool held = !_keepsForBone;
    _keepsForBone = false;
    _bone = nullptr;
    if (held)
        bone->release();
}

void DisplayManager::cutFromBone(kite::Node* display)
{
    // A manager a script made for the bone may list what the bone's own manager shows: that stays the
    // bone's. The bone is alive here, held by this manager.
    if (!_keepsForBone) {
        DisplayManager* own = _bone->getDisplayManager();
        if (own && own->lists(display))
            return;
    }
    if (auto* armature = dynamic_cast<Armature*>(display)) {
        if (armature->getParentBone() == _bone)
            armature->setParentBone(nullptr);
    } else if (auto* skin = dynamic_cast<Skin*>(display)) {
        if (skin->getBone() == _bone)
            skin->setBone(nullptr);
    }
}

void DisplayManager::unplace(kite::Node* display)
{
    kite::Node* parent = display ? display->getParent() : nullptr;
    if (dynamic_cast<Armature*>(parent) && !parent->getChildren().contains(display))
        display->setParent(nullptr);
}

void DisplayManager::unplaceAll()
{
    for (DecorativeDisplay* entry : _decoDisplayList)
        unplace(entry->getDisplay());
}

bool DisplayManager::lists(const kite::Node* display) const
{
    for (DecorativeDisplay* entry : _decoDisplayList) {
        if (entry->getDisplay() == display)
            return true;
    }
    return false;
}

void DisplayManager::keepListed()
{
    if (!keepsForBone())
        return;
    for (DecorativeDisplay* entry : _decoDisplayList) {
        if (kite::Node* display = entry->getDisplay())
            kite::markKeptPart(display, _bone);
    }
}

void DisplayManager::letGo(kite::Node* display)
{
    if (!display || lists(display))
        return;
    unplace(display);
    if (!_bone)
        return;
    if (keepsForBone())
        kite::unmarkKeptPart(display, _bone);
    cutFromBone(display);
}

bool DisplayManager::init(Bone* bone)
{
    // A bone draws what its own manager shows, and tells it of its own end only: no other bone's.
    if (_keepsForBone && bone != _bone) {
        kite::refuseCall("DisplayManager::init", "this is the display manager of the bone \"" + _bone->getName() +
                                                     "\" and serves no other bone; create one for the other bone");
        return false;
    }
    const bool own = _keepsForBone;
    // Taken before the old one is let go: it may be the same bone.
    if (bone && !own)
        bone->retain();
    forgetBone();
    _bone = bone;
    _keepsForBone = own;
    initDisplayList(bone ? bone->getBoneData() : nullptr);
    return true;
}

void DisplayManager::initForOwnBone(Bone* bone)
{
    _bone = bone;
    _keepsForBone = true;
    initDisplayList(bone->getBoneData());
}

void DisplayManager::initDisplayList(BoneData* boneData)
{
    // The list is about to let go of the shown entry: stop showing it, so no switch later reads a
    // freed entry.
    if (_currentDecoDisplay || _displayRenderNode) {
        setCurrentDecorativeDisplay(nullptr);
        _displayIndex = -1;
    }
    const kite::Vector<DecorativeDisplay*> dropped(std::move(_decoDisplayList));
    _decoDisplayList.clear();
    for (DecorativeDisplay* entry : dropped)
        letGo(entry->getDisplay());
    if (!boneData)
        return;
    for (DisplayData* displayData : boneData->displays) {
        DecorativeDisplay* entry = DecorativeDisplay::create();
        entry->setDisplayData(displayData);
        DisplayFactory::createDisplay(_bone, entry);
        _decoDisplayList.pushBack(entry);
    }
    keepListed();
}

DecorativeDisplay* DisplayManager::entryFor(int index)
{
    if (index >= 0 && index < _decoDisplayList.size())
        return _decoDisplayList.at(index);
    DecorativeDisplay* entry = DecorativeDisplay::create();
    _decoDisplayList.pushBack(entry);
    return entry;
}

void DisplayManager::refreshIfShown(int index)
{
    if (index != _displayIndex)
        return;
    _displayIndex = -1;
    changeDisplayWithIndex(index, false);
}

void DisplayManager::addDisplay(DisplayData* displayData, int index)
{
    DecorativeDisplay* entry = entryFor(index);
    kite::Node* old = entry->getDisplay();
    if (old)
        old->retain();
    DisplayFactory::addDisplay(_bone, entry, displayData);
    keepListed();
    if (old) {
        letGo(old);
        old->release();
    }
    refreshIfShown(index);
}

void DisplayManager::addDisplay(kite::Node* display, int index)
{
    // Shown by the bone and held elsewhere too, a node would be drawn twice a frame and taken from
    // there at the next switch: a display is a free node, or one this bone already keeps. A
    // particle system is moved out of its parent into the armature's space, as it always was.
    static const char* const kCall = "DisplayManager::addDisplay";
    const bool particles = dynamic_cast<kite::ParticleSystemQuad*>(display) != nullptr;
    const bool listed = display && lists(display);
    if (display && !listed) {
        if (!kite::mayMovePart(display, kCall))
            return;
        if (!particles && _bone && !kite::acceptsChild(_bone, display, kCall))
            return;
    }
    DecorativeDisplay* entry = entryFor(index);
    kite::Node* old = entry->getDisplay();
    if (old)
        old->retain();
    DisplayData* displayData = nullptr;

    if (auto* skin = dynamic_cast<Skin*>(display)) {
        skin->setBone(_bone);
        SpriteDisplayData* spriteData = SpriteDisplayData::create();
        DisplayFactory::initSpriteDisplay(_bone, entry, skin->getDisplayName(), skin);

        // The skin keeps the place of the sprite it stands in for, else of the nearest sprite before.
        const BaseData* skinData = nullptr;
        if (auto* current = dynamic_cast<SpriteDisplayData*>(entry->getDisplayData())) {
            skinData = &current->skinData;
        } else {
            for (ssize_t i = _decoDisplayList.size() - 2; i >= 0; --i) {
                if (auto* earlier = dynamic_cast<SpriteDisplayData*>(_decoDisplayList.at(i)->getDisplayData())) {
                    skinData = &earlier->skinData;
                    break;
                }
            }
        }
        BaseData origin;
        if (!skinData)
            skinData = &origin;
        skin->setSkinData(*skinData);
        spriteData->skinData.copy(skinData);
        displayData = spriteData;
    } else if (particles) {
        displayData = ParticleDisplayData::create();
        // Listed already, it is placed already.
        if (!listed) {
            display->removeFromParent();
            display->cleanup();
        }
        // Placed in the armature's space without being one of its children.
        if (Armature* armature = _bone ? _bone->getArmature() : nullptr)
            display->setParent(armature);
    } else if (auto* armature = dynamic_cast<Armature*>(display)) {
        displayData = ArmatureDisplayData::create();
        displayData->displayName = armature->getName();
        armature->setParentBone(_bone);
    } else {
        displayData = DisplayData::create();
    }

    entry->setDisplay(display);
    entry->setDisplayData(displayData);
    keepListed();
    if (old) {
        letGo(old);
        old->release();
    }
    refreshIfShown(index);
}

void DisplayManager::removeDisplay(int index)
{
    if (index < 0 || index >= _decoDisplayList.size())
        return;
    if (index == _displayIndex) {
        setCurrentDecorativeDisplay(nullptr);
        _displayIndex = -1;
    } else if (index < _displayIndex) {
        // The shown entry moves down one place with the list.
        --_displayIndex;
    }
    // The entry may be all that holds the display.
    kite::Node* display = _decoDisplayList.at(index)->getDisplay();
    if (display)
        display->retain();
    _decoDisplayList.erase(index);
    if (display) {
        letGo(display);
        display->release();
    }
}

void DisplayManager::changeDisplayWithIndex(int index, bool force)
{
    _forceChangeDisplay = force;
    if (index >= _decoDisplayList.size() || index == _displayIndex)
        return;
    _displayIndex = index;

    if (index < 0) {
        if (_displayRenderNode || _currentDecoDisplay)
            setCurrentDecorativeDisplay(nullptr);
        return;
    }
    setCurrentDecorativeDisplay(_decoDisplayList.at(index));
}

void DisplayManager::changeDisplayWithName(const std::string& name, bool force)
{
    for (ssize_t i = 0; i < _decoDisplayList.size(); ++i) {
        DisplayData* data = _decoDisplayList.at(i)->getDisplayData();
        if (data && data->displayName == name) {
            changeDisplayWithIndex(static_cast<int>(i), force);
            return;
        }
    }
}

void DisplayManager::setCurrentDecorativeDisplay(DecorativeDisplay* decoDisplay)
{
    if (_currentDecoDisplay && _currentDecoDisplay->getColliderDetector())
        _currentDecoDisplay->getColliderDetector()->setActive(false);
    _currentDecoDisplay = decoDisplay;
    if (_currentDecoDisplay && _currentDecoDisplay->getColliderDetector())
        _currentDecoDisplay->getColliderDetector()->setActive(true);

    kite::Node* renderNode = _currentDecoDisplay ? _currentDecoDisplay->getDisplay() : nullptr;
    // The old display is let go last, once this manager is done with itself. The armature draws its
    // displays without listing them: a display in a parent's list is where a script put a node its
    // own manager shows, and stays there.
    kite::Node* const old = _displayRenderNode;
    if (old && dynamic_cast<Armature*>(old) && _bone)
        _bone->setChildArmature(nullptr);
    _displayRenderNode = renderNode;
    _displayType = DisplayType::None;
    if (_displayRenderNode) {
        _displayRenderNode->retain();
        if (auto* armature = dynamic_cast<Armature*>(_displayRenderNode)) {
            if (_bone) {
                _bone->setChildArmature(armature);
                armature->setParentBone(_bone);
            }
        } else if (auto* particles = dynamic_cast<kite::ParticleSystemQuad*>(_displayRenderNode)) {
            particles->resetSystem();
        }
        if (_bone) {
            _displayRenderNode->setColor(_bone->getDisplayedColor());
            _displayRenderNode->setOpacity(_bone->getDisplayedOpacity());
        }
        _displayRenderNode->setVisible(_visible);
        // The node may have been made before the bone was last placed: place it again next update,
        // or a bone that does not move would show it where it was made.
        if (_bone)
            _bone->setTransformDirty(true);
        DisplayData* data = _currentDecoDisplay->getDisplayData();
        _displayType = data ? data->displayType : DisplayType::None;
    }
    if (old)
        old->release();
}

DecorativeDisplay* DisplayManager::getDecorativeDisplayByIndex(int index) const
{
    if (index < 0 || index >= _decoDisplayList.size())
        return nullptr;
    return _decoDisplayList.at(index);
}

void DisplayManager::setVisible(bool visible)
{
    if (!_displayRenderNode)
        return;
    _visible = visible;
    _displayRenderNode->setVisible(visible);
}

kite::Size DisplayManager::getContentSize() const
{
    return _displayRenderNode ? _displayRenderNode->getContentSize() : kite::Size::ZERO;
}

kite::Rect DisplayManager::getBoundingBox() const
{
    return _displayRenderNode ? _displayRenderNode->getBoundingBox() : kite::Rect::ZERO;
}

kite::Vec2 DisplayManager::getAnchorPoint() const
{
    return _displayRenderNode ? _displayRenderNode->getAnchorPoint() : kite::Vec2::ZERO;
}

kite::Vec2 DisplayManager::getAnchorPointInPoints() const
{
    return _displayRenderNode ? _displayRenderNode->getAnchorPointInPoints() : kite::Vec2::ZERO;
}

bool DisplayManager::containPoint(kite::Vec2& point)
{
    if (!_visible || _displayIndex < 0 || !_currentDecoDisplay)
        return false;
    DisplayData* data = _currentDecoDisplay->getDisplayData();
    if (!data || data->displayType != DisplayType::Sprite)
        return false;
    kite::Node* display = _currentDecoDisplay->getDisplay();
    auto* sprite = display ? dynamic_cast<kite::Sprite*>(display->getChildByTag(0)) : nullptr;
    if (!sprite)
        return false;
    kite::Vec2 outPoint;
    return isSpriteContainPoint(sprite, point, outPoint);
}

bool DisplayManager::containPoint(float x, float y)
{
    kite::Vec2 point(x, y);
    return containPoint(point);
}

} // namespace studio
