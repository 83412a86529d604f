#pragma once

#include "base/Vector.h"
#include "editor/armature/ColliderBody.h"
#include "math/Mat4.h"

namespace studio {

class Bone;

// Keeps a display's contours placed in the armature's parent space while the display is shown,
// for hit tests and debug drawing.
class ColliderDetector : public kite::Ref
{
public:
    static ColliderDetector* create();
    static ColliderDetector* create(Bone* bone);

    ColliderDetector() = default;
    ~ColliderDetector() override = default;

    virtual bool init();
    virtual bool init(Bone* bone);

    void addContourData(ContourData* contourData);
    void addContourDataList(kite::Vector<ContourData*>& contourDataList);

    // Places every contour vertex through the transform; nothing while inactive.
    void updateTransform(kite::Mat4& transform);

    void setActive(bool active);
    bool getActive() const { return _active; }

    const kite::Vector<ColliderBody*>& getColliderBodyList() const { return _colliderBodyList; }

    virtual void setBone(Bone* bone) { _bone = bone; }
    virtual Bone* getBone() const { return _bone; }

protected:
    kite::Vector<ColliderBody*> _colliderBodyList;
    bool _active = false;
    Bone* _bone = nullptr;
};

} // namespace studio
