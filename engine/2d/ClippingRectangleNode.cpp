/*
 * Limits what a node and its children draw to a rectangle by queueing a command that turns the
 * scissor test on before Node::visit and one that turns it off after it. The rectangle is worked
 * out when the first command runs, not during visit(), so it follows the region, position and
 * scale the node has at that moment. _open tells the destructor whether the scissor is still on.
 */
#include "2d/ClippingRectangleNode.h"

#include <new>

#include "runtime/Director.h"
#include "platform/GLView.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace kite {

ClippingRectangleNode* ClippingRectangleNode::create()
{
    return ktCreate(new (std::nothrow) ClippingRectangleNode(),
                    [&](ClippingRectangleNode* node) { return node->init(); });
}

ClippingRectangleNode* ClippingRectangleNode::create(const Rect& clippingRegion)
{
    return ktCreate(new (std::nothrow) ClippingRectangleNode(), [&](ClippingRectangleNode* node) {
        if (!node->init())
            return false;
        node->setClippingRegion(clippingRegion);
        return true;
    });
}

ClippingRectangleNode::ClippingRectangleNode() = default;

ClippingRectangleNode::~ClippingRectangleNode()
{
    // The closing work captures nothing, since it has to run after this node is gone.
    if (_open && _clippingEnabled)
        Renderer::closeInPlaceOf(&_afterVisitCmdScissor, [] { GL::enableScissorTest(false); });
}

void ClippingRectangleNode::onBeforeVisitScissor()
{
    if (!_clippingEnabled)
        return;
    _open = true;
    GL::enableScissorTest(true);

    // Scales are multiplied up to the root: a region 100 wide on a node scaled by 2 under a parent
    // scaled by 1.5 gives a scissor 300 wide.
    float scaleX = _scaleX;
    float scaleY = _scaleY;
    for (Node* parent = _parent; parent; parent = parent->getParent()) {
        scaleX *= parent->getScaleX();
        scaleY *= parent->getScaleY();
    }
    // The world position already carries the ancestors' scale; only the size needs it.
    const Vec2 origin = convertToWorldSpace(_clippingRegion.origin);
    GLView* view = Director::getInstance()->getOpenGLView();
    if (view)
        view->setScissorInPoints(origin.x, origin.y, _clippingRegion.size.width * scaleX,
                                 _clippingRegion.size.height * scaleY);
}

void ClippingRectangleNode::onAfterVisitScissor()
{
    _open = false;
    if (_clippingEnabled)
        GL::enableScissorTest(false);
}

void ClippingRectangleNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    _beforeVisitCmdScissor.init(_globalZOrder);
    _beforeVisitCmdScissor.func = [this]() { onBeforeVisitScissor(); };
    renderer->addCommand(&_beforeVisitCmdScissor);

    // Everything queued in here falls between the two scissor commands.
    Node::visit(renderer, parentTransform, parentFlags);

    _afterVisitCmdScissor.init(_globalZOrder);
    _afterVisitCmdScissor.func = [this]() { onAfterVisitScissor(); };
    renderer->addCommand(&_afterVisitCmdScissor);
}

} // namespace kite
