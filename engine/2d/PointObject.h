/*
 * Pairs a child node with the two vectors that place it under parallax.
 */
#pragma once

#include "base/Ref.h"
#include "math/Vec2.h"

namespace kite {

class Node;

// A parallax child's speed ratio and resting offset.
class PointObject : public Ref
{
public:
    static PointObject* create(Vec2 ratio, Vec2 offset);

    const Vec2& getRatio() const { return _ratio; }
    void setRatio(const Vec2& ratio) { _ratio = ratio; }
    const Vec2& getOffset() const { return _offset; }
    void setOffset(const Vec2& offset) { _offset = offset; }
    Node* getChild() const { return _child; }
    void setChild(Node* child) { _child = child; }

private:
    Vec2 _ratio;
    Vec2 _offset;
    // Not retained: setChild only stores the pointer, so whoever sets it must keep the child alive
    // or clear it.
    Node* _child = nullptr;
};

} // namespace kite
