/*
 * Scrolls children at different speeds by rewriting their local positions whenever the summed
 * position of the node and its ancestors changes. addChild() records a ratio and offset per child
 * in _parallaxArray, visit() places the children again after a move, and onChildDetached() drops
 * the record.
 */
#include "2d/ParallaxNode.h"

#include <new>

#include "2d/ChildChecks.h"
#include "2d/PointObject.h"
#include "base/KtArray.h"
#include "base/Refusal.h"

namespace kite {

namespace {

void place(PointObject* point, const Vec2& p)
{
    const Vec2& r = point->getRatio();
    const Vec2& o = point->getOffset();
    point->getChild()->setPosition(o.x + p.x * r.x - p.x, o.y + p.y * r.y - p.y);
}

} // namespace

ParallaxNode* ParallaxNode::create()
{
    return ktCreate(new (std::nothrow) ParallaxNode());
}

ParallaxNode::ParallaxNode() : _lastPosition(-100, -100), _parallaxArray(ktArrayNew(5)) {}

ParallaxNode::~ParallaxNode()
{
    if (_parallaxArray)
        ktArrayFree(_parallaxArray);
}

void ParallaxNode::addChild(Node* child, int z, const Vec2& ratio, const Vec2& offset)
{
    if (!acceptsChild(this, child, "ParallaxNode::addChild"))
        return;
    PointObject* point = PointObject::create(ratio, offset);
    if (!point)
        return;
    point->setChild(child);
    ktArrayAppendObjectWithResize(_parallaxArray, point);
    // Placed at once, because visit() does nothing for a node that has not moved.
    place(point, absolutePosition());
    // The qualified call bypasses the refusing overrides below. The record is already stored, so a
    // child removed by its own enter handler still finds it.
    Node::addChild(child, z, child->getName());
}

void ParallaxNode::addChild(Node* child, int zOrder, int tag)
{
    (void)child;
    (void)zOrder;
    (void)tag;
    refuseWithoutRatio();
}

void ParallaxNode::addChild(Node* child, int zOrder, const std::string& name)
{
    (void)child;
    (void)zOrder;
    (void)name;
    refuseWithoutRatio();
}

void ParallaxNode::refuseWithoutRatio()
{
    refuseCall("ParallaxNode::addChild",
               "a parallax child needs its ratio and offset; use addChild(child, zOrder, ratio, offset)");
}

void ParallaxNode::onChildDetached(Node* child)
{
    Node::onChildDetached(child);
    // Whichever way the child left (a remove-all included, with children its handlers added on
    // the way), its ratio goes with it: the next move would place it otherwise.
    for (ssize_t i = 0; i < _parallaxArray->num; ++i) {
        if (static_cast<PointObject*>(_parallaxArray->arr[i])->getChild() == child) {
            ktArrayRemoveObjectAtIndex(_parallaxArray, i, true);
            return;
        }
    }
}

// Adds plain positions only: scale and rotation of the ancestors play no part.
Vec2 ParallaxNode::absolutePosition() const
{
    Vec2 position = _position;
    for (const Node* node = _parent; node; node = node->getParent())
        position = position + node->getPosition();
    return position;
}

void ParallaxNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    const Vec2 position = absolutePosition();
    if (!position.equals(_lastPosition)) {
        for (ssize_t i = 0; i < _parallaxArray->num; ++i)
            place(static_cast<PointObject*>(_parallaxArray->arr[i]), position);
        _lastPosition = position;
    }
    Node::visit(renderer, parentTransform, parentFlags);
}

} // namespace kite
