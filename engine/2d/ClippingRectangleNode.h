#pragma once

#include <cstdint>

#include "2d/Node.h"
#include "renderer/CustomCommand.h"

namespace kite {

// Clips its children to an axis-aligned rectangle of its own space with the scissor test. Nested
// rectangles do not intersect: the inner one replaces the outer one's. Main thread only.
class ClippingRectangleNode : public Node
{
public:
    static ClippingRectangleNode* create();
    static ClippingRectangleNode* create(const Rect& clippingRegion);

    ~ClippingRectangleNode() override;

    const Rect& getClippingRegion() const { return _clippingRegion; }
    void setClippingRegion(const Rect& clippingRegion) { _clippingRegion = clippingRegion; }
    bool isClippingEnabled() const { return _clippingEnabled; }
    void setClippingEnabled(bool enabled) { _clippingEnabled = enabled; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    void onBeforeVisitScissor();
    void onAfterVisitScissor();

protected:
    ClippingRectangleNode();

    Rect _clippingRegion;
    bool _clippingEnabled = true;
    // Between onBeforeVisitScissor and onAfterVisitScissor: freed now, the node still closes its scissor.
    bool _open = false;
    CustomCommand _beforeVisitCmdScissor;
    CustomCommand _afterVisitCmdScissor;

private:
    ClippingRectangleNode(const ClippingRectangleNode&) = delete;
    ClippingRectangleNode& operator=(const ClippingRectangleNode&) = delete;
};

} // namespace kite
