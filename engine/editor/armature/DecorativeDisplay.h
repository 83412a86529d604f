/*
 * Ties together, as one reference-counted object, what a bone needs for one display. The three
 * members start out null; the setters replace them through ktRetainAssign, and the destructor
 * releases those that are set. The getters hand out the bare pointer without retaining it, so a
 * caller that keeps it longer must retain it.
 */
#pragma once

#include "2d/Node.h"
#include "editor/armature/ColliderDetector.h"
#include "editor/armature/DisplayData.h"

namespace studio {

// One entry of a bone's display list: the node, its data and its optional collider detector.
class DecorativeDisplay : public kite::Ref
{
public:
    static DecorativeDisplay* create();

    DecorativeDisplay() = default;
    ~DecorativeDisplay() override;

    virtual bool init() { return true; }

    virtual void setDisplay(kite::Node* display) { kite::ktRetainAssign(_display, display); }
    virtual kite::Node* getDisplay() const { return _display; }
    virtual void setDisplayData(DisplayData* data) { kite::ktRetainAssign(_displayData, data); }
    virtual DisplayData* getDisplayData() const { return _displayData; }
    virtual void setColliderDetector(ColliderDetector* detector) { kite::ktRetainAssign(_colliderDetector, detector); }
    virtual ColliderDetector* getColliderDetector() const { return _colliderDetector; }

protected:
    kite::Node* _display = nullptr;
    DisplayData* _displayData = nullptr;
    ColliderDetector* _colliderDetector = nullptr;
};

} // namespace studio
