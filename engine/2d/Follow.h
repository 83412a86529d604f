#pragma once

#include "2d/Action.h"
#include "math/Rect.h"
#include "math/Vec2.h"

namespace kite {

class Node;

// Keeps a followed node at the centre of the screen by moving the target (typically the layer
// that holds the world). A world rectangle keeps the view from showing what lies beyond it.
// The screen size is read once, at creation.
class Follow : public Action
{
public:
    // Rect::ZERO means no boundary.
    static Follow* create(Node* followedNode, const Rect& rect = Rect::ZERO);

    bool isBoundarySet() const { return _boundarySet; }
    void setBoundarySet(bool value) { _boundarySet = value; }

    Follow* clone() const override;
    Follow* reverse() const override;
    void step(float dt) override;
    // Done once the followed node leaves the running scene.
    bool isDone() const override;

protected:
    Follow() = default;
    ~Follow() override;
    bool initWithTarget(Node* followedNode, const Rect& rect);

    Node* _followedNode = nullptr; // retained
    bool _boundarySet = false;
    bool _boundaryFullyCovered = false;
    Vec2 _halfScreenSize;
    Vec2 _fullScreenSize;
    float _leftBoundary = 0.0f;
    float _rightBoundary = 0.0f;
    float _topBoundary = 0.0f;
    float _bottomBoundary = 0.0f;
    Rect _worldRect;
};

} // namespace kite
