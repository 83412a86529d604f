#pragma once

#include <string>

#include "2d/Node.h"
#include "base/Vector.h"
#include "editor/armature/DecorativeDisplay.h"
#include "editor/armature/DisplayData.h"
#include "math/Rect.h"

namespace kite {
class Sprite;
}

namespace studio {

class Bone;
class BoneData;

// Whether the point lies on the sprite's content rectangle (edges included); outPoint is the point in
// the sprite's space.
bool isSpriteContainPoint(kite::Sprite* sprite, kite::Vec2 point, kite::Vec2& outPoint);

// A bone's displays, one of which (or none) is shown at a time.
class DisplayManager : public kite::Ref
{
public:
    static DisplayManager* create(Bone* bone);

    DisplayManager() = default;
    ~DisplayManager() override;

    // A manager made for a bone keeps the bone alive until it is pointed elsewhere or goes. A bone's
    // own manager serves that bone only: another bone is refused.
    bool init(Bone* bone);

    // One entry per display of the data. A display still shown is dropped first.
    virtual void initDisplayList(BoneData* boneData);

    // Fills the entry at index, or a new one appended when index is outside the list; the entry
    // shown is replaced at once.
    void addDisplay(DisplayData* displayData, int index);
    void addDisplay(kite::Node* display, int index);
    void removeDisplay(int index);

    // force: the game chose the display, and key frames leave it until a call without force.
    void changeDisplayWithIndex(int index, bool force);
    void changeDisplayWithName(const std::string& name, bool force);

    virtual void setCurrentDecorativeDisplay(DecorativeDisplay* decoDisplay);
    virtual DecorativeDisplay* getCurrentDecorativeDisplay() const { return _currentDecoDisplay; }
    virtual DecorativeDisplay* getDecorativeDisplayByIndex(int index) const;
    const kite::Vector<DecorativeDisplay*>& getDecorativeDisplayList() const { return _decoDisplayList; }

    kite::Node* getDisplayRenderNode() const { return _displayRenderNode; }
    DisplayType getDisplayRenderNodeType() const { return _displayType; }
    int getCurrentDisplayIndex() const { return _displayIndex; }

    // Only while a display is shown; otherwise the call is forgotten.
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }

    kite::Size getContentSize() const;
    kite::Rect getBoundingBox() const;
    kite::Vec2 getAnchorPoint() const;
    kite::Vec2 getAnchorPointInPoints() const;

    // Hit test against the shown sprite display's child of tag 0.
    virtual bool containPoint(kite::Vec2& point);
    virtual bool containPoint(float x, float y);

    virtual void setForceChangeDisplay(bool force) { _forceChangeDisplay = force; }
    virtual bool isForceChangeDisplay() const { return _forceChangeDisplay; }

protected:
    friend class Bone;

    // Made by the bone as its own manager: it holds no reference on the bone, which owns it.
    void initForOwnBone(Bone* bone);
    // The bone is going while this manager is held elsewhere, or this manager is dropped or pointed
    // elsewhere: its displays and this manager must not point at the bone any more.
    void forgetBone();
    // The bone no longer shows display through this manager: a skin or child armature that points
    // at the bone points at no bone, unless the bone's own manager still lists it.
    void cutFromBone(kite::Node* display);
    // A particle display is placed in its armature's space without being listed there: the bone
    // that lets the display go, or leaves that armature, takes the link away.
    static void unplace(kite::Node* display);
    void unplaceAll();
    // The displays listed by a bone's own manager are the bone's parts (2d/ChildChecks.h): nothing
    // else places or moves them while it keeps them. A manager a script made for the bone shows
    // nothing and keeps nothing.
    bool keepsForBone() const { return _keepsForBone; }
    bool lists(const kite::Node* display) const;
    void keepListed();
    // No entry shows display any more: the bone lets it go, placement, mark and pointer.
    void letGo(kite::Node* display);
    // The entry at index, or a new one appended.
    DecorativeDisplay* entryFor(int index);
    // After an entry at index was filled: shows it again when it is the one shown.
    void refreshIfShown(int index);

    kite::Vector<DecorativeDisplay*> _decoDisplayList;
    kite::Node* _displayRenderNode = nullptr;
    DisplayType _displayType = DisplayType::None;
    DecorativeDisplay* _currentDecoDisplay = nullptr;
    int _displayIndex = -1;
    bool _forceChangeDisplay = false;
    bool _visible = true;
    // Retained unless this is the bone's own manager: a bone tells only its own manager of its end.
    Bone* _bone = nullptr;
    // This is the bone's own manager (set by the bone, read without reaching the bone, which may be
    // gone while a script holds its manager).
    bool _keepsForBone = false;
};

} // namespace studio
