/*
 * Keeps a node's position and size tied to the content size of its parent. The setters write to
 * the owner and record the result as fractions of the parent and as margins to its edges.
 * refreshLayout() goes the other way: it works out position and size from those records and the
 * parent's present size, one axis at a time, then passes the owner to Helper::doLayout(). Without
 * a parent there is nothing to measure against, so the records stay as they are or take only the
 * value given.
 */
#include "ui/LayoutComponent.h"

#include <algorithm>
#include <new>

#include "2d/Node.h"
#include "ui/Helper.h"

namespace kite::ui {

// The lookup key in bindLayoutComponent(). init() stores the same text in _name, and the two must
// agree for an attached component to be found again.
const char* const LayoutComponent::kName = "__ui_layout";

namespace {

// part / whole, or 0 for a whole of 0.
float fraction(float part, float whole)
{
    // Results are fractions, not hundredths: 50 of 200 gives 0.25. The zero case keeps infinity
    // and NaN out of the stored values.
    return whole != 0.f ? part / whole : 0.f;
}

} // namespace

LayoutComponent* LayoutComponent::create()
{
    return ktCreate(new (std::nothrow) LayoutComponent(), [](LayoutComponent* made) { return made->init(); });
}

LayoutComponent* LayoutComponent::bindLayoutComponent(Node* node)
{
    // The cast gives null both when nothing has this name and when the component found is of
    // another type; either way a new one is made.
    if (auto* existing = dynamic_cast<LayoutComponent*>(node->getComponent(kName)))
        return existing;
    LayoutComponent* made = create();
    if (made)
        node->addComponent(made);
    // Null when creation failed, so callers have to check.
    return made;
}

bool LayoutComponent::init()
{
    if (!Component::init())
        return false;
    _name = kName;
    return true;
}

Node* LayoutComponent::ownerParent() const
{
    // A non-null result also proves that _owner is set, which is why callers test only the parent
    // before using the owner.
    return _owner ? _owner->getParent() : nullptr;
}

// Measures from the owner's edges, not its position. With a parent 200 wide and an owner 50 wide
// at x 80, anchor 0.5, the left margin is 55 and the right 95; with the width they add up to 200.
// Without a parent the old margins stay.
void LayoutComponent::refreshHorizontalMargin()
{
    Node* parent = ownerParent();
    if (!parent)
        return;
    const float x = _owner->getPosition().x;
    const float anchor = _owner->getAnchorPoint().x;
    const float width = _owner->getContentSize().width;
    _leftMargin = x - anchor * width;
    _rightMargin = parent->getContentSize().width - (x + (1.f - anchor) * width);
}

void LayoutComponent::refreshVerticalMargin()
{
    Node* parent = ownerParent();
    if (!parent)
        return;
    const float y = _owner->getPosition().y;
    const float anchor = _owner->getAnchorPoint().y;
    const float height = _owner->getContentSize().height;
    _bottomMargin = y - anchor * height;
    _topMargin = parent->getContentSize().height - (y + (1.f - anchor) * height);
}

// An edge and a percent position exclude each other, so choosing an edge drops the percent flag.
// As that happens first, the snap to 0 in a parent of zero width can only occur with edge NONE.
void LayoutComponent::setHorizontalEdge(HorizontalEdge edge)
{
    _horizontalEdge = edge;
    if (edge != HorizontalEdge::NONE)
        _usingPositionPercentX = false;
    Node* parent = ownerParent();
    if (!parent)
        return;
    const float width = parent->getContentSize().width;
    Vec2 position = _owner->getPosition();
    // Recorded even when an edge is set, because the centre case of refreshAxis() places the owner
    // by this fraction.
    _positionPercentX = fraction(position.x, width);
    if (width == 0.f && _usingPositionPercentX) {
        position.x = 0.f;
        _owner->setPosition(position);
    }
    refreshHorizontalMargin();
}

void LayoutComponent::setVerticalEdge(VerticalEdge edge)
{
    _verticalEdge = edge;
    if (edge != VerticalEdge::NONE)
        _usingPositionPercentY = false;
    // The edge is already stored at this point, so it holds even if the node gets a parent later.
    Node* parent = ownerParent();
    if (!parent)
        return;
    const float height = parent->getContentSize().height;
    Vec2 position = _owner->getPosition();
    _positionPercentY = fraction(position.y, height);
    if (height == 0.f && _usingPositionPercentY) {
        position.y = 0.f;
        _owner->setPosition(position);
    }
    refreshVerticalMargin();
}

const Vec2& LayoutComponent::getPosition() const
{
    // Needs an attached component: the owner is used without a null test, as in the other plain
    // getters.
    return _owner->getPosition();
}

void LayoutComponent::setPosition(const Vec2& position)
{
    Node* parent = ownerParent();
    if (!parent) {
        _owner->setPosition(position);
        return;
    }
    Vec2 to = position;
    const Size& parentSize = parent->getContentSize();
    // Taken from the position asked for, before a parent of zero size can force the coordinate to
    // 0.
    _positionPercentX = fraction(position.x, parentSize.width);
    if (parentSize.width == 0.f && _usingPositionPercentX)
        to.x = 0.f;
    _positionPercentY = fraction(position.y, parentSize.height);
    if (parentSize.height == 0.f && _usingPositionPercentY)
        to.y = 0.f;
    _owner->setPosition(to);
    // The margins are read back from the owner, so this must follow the move.
    refreshHorizontalMargin();
    refreshVerticalMargin();
}

void LayoutComponent::setPositionPercentXEnabled(bool enabled)
{
    // Changes only the flags; the owner moves at the next refreshLayout() or percent setter.
    // Turning it off does not bring back an earlier edge.
    _usingPositionPercentX = enabled;
    if (enabled)
        _horizontalEdge = HorizontalEdge::NONE;
}

void LayoutComponent::setPositionPercentYEnabled(bool enabled)
{
    _usingPositionPercentY = enabled;
    if (enabled)
        _verticalEdge = VerticalEdge::NONE;
}

void LayoutComponent::setPositionPercentX(float percent)
{
    // Stored even without a parent, for a later refreshLayout(). In a parent 200 wide, 0.25 gives
    // x 50.
    _positionPercentX = percent;
    if (Node* parent = ownerParent()) {
        _owner->setPositionX(parent->getContentSize().width * percent);
        refreshHorizontalMargin();
    }
}

void LayoutComponent::setPositionPercentY(float percent)
{
    _positionPercentY = percent;
    if (Node* parent = ownerParent()) {
        _owner->setPositionY(parent->getContentSize().height * percent);
        refreshVerticalMargin();
    }
}

const Vec2& LayoutComponent::getAnchorPosition() const
{
    return _owner->getAnchorPoint();
}

void LayoutComponent::setAnchorPosition(const Vec2& point)
{
    // Keeps the owner where it is on screen.
    const Rect before = _owner->getBoundingBox();
    _owner->setAnchorPoint(point);
    const Rect after = _owner->getBoundingBox();
    // A new anchor shifts the box under an unchanged position, and this shifts it back. For an
    // unscaled owner 50 wide at x 80, going from anchor 0 to 0.5 moves the left edge from 80 to
    // 55, so x becomes 105. Using setPosition() also renews fractions and margins.
    setPosition(_owner->getPosition() + (before.origin - after.origin));
}

const Size& LayoutComponent::getSize() const
{
    return _owner->getContentSize();
}

float LayoutComponent::getSizeWidth() const
{
    return _owner->getContentSize().width;
}

float LayoutComponent::getSizeHeight() const
{
    return _owner->getContentSize().height;
}

void LayoutComponent::setSize(const Size& size)
{
    Node* parent = ownerParent();
    if (!parent) {
        _owner->setContentSize(size);
        return;
    }
    Size to = size;
    const Size& parentSize = parent->getContentSize();
    _percentWidth = fraction(size.width, parentSize.width);
    if (parentSize.width == 0.f && _usingPercentWidth)
        to.width = 0.f;
    _percentHeight = fraction(size.height, parentSize.height);
    if (parentSize.height == 0.f && _usingPercentHeight)
        to.height = 0.f;
    _owner->setContentSize(to);
    // A new size moves the edges even though the position is unchanged, so both pairs of margins
    // are measured again.
    refreshHorizontalMargin();
    refreshVerticalMargin();
}

void LayoutComponent::setSizeWidth(float width)
{
    // Starts from the present size so that the height is kept; only the horizontal records change.
    Size to = _owner->getContentSize();
    to.width = width;
    Node* parent = ownerParent();
    if (!parent) {
        _owner->setContentSize(to);
        return;
    }
    const float parentWidth = parent->getContentSize().width;
    _percentWidth = fraction(width, parentWidth);
    if (parentWidth == 0.f && _usingPercentWidth)
        to.width = 0.f;
    _owner->setContentSize(to);
    refreshHorizontalMargin();
}

void LayoutComponent::setSizeHeight(float height)
{
    Size to = _owner->getContentSize();
    to.height = height;
    Node* parent = ownerParent();
    if (!parent) {
        _owner->setContentSize(to);
        return;
    }
    const float parentHeight = parent->getContentSize().height;
    _percentHeight = fraction(height, parentHeight);
    if (parentHeight == 0.f && _usingPercentHeight)
        to.height = 0.f;
    _owner->setContentSize(to);
    refreshVerticalMargin();
}

void LayoutComponent::setUsingPercentContentSize(bool enabled)
{
    setPercentWidthEnabled(enabled);
    setPercentHeightEnabled(enabled);
}

void LayoutComponent::setPercentContentSize(const Vec2& percent)
{
    setPercentWidth(percent.x);
    setPercentHeight(percent.y);
}

void LayoutComponent::setPercentWidthEnabled(bool enabled)
{
    // Percent size and stretch exclude each other, so enabling either clears the other; disabling
    // one does not enable the other.
    _usingPercentWidth = enabled;
    if (enabled)
        _usingStretchWidth = false;
}

void LayoutComponent::setPercentHeightEnabled(bool enabled)
{
    _usingPercentHeight = enabled;
    if (enabled)
        _usingStretchHeight = false;
}

void LayoutComponent::setPercentWidth(float percent)
{
    _percentWidth = percent;
    if (Node* parent = ownerParent()) {
        Size size = _owner->getContentSize();
        size.width = parent->getContentSize().width * percent;
        _owner->setContentSize(size);
        refreshHorizontalMargin();
    }
}

void LayoutComponent::setPercentHeight(float percent)
{
    _percentHeight = percent;
    if (Node* parent = ownerParent()) {
        Size size = _owner->getContentSize();
        size.height = parent->getContentSize().height * percent;
        _owner->setContentSize(size);
        refreshVerticalMargin();
    }
}

void LayoutComponent::setStretchWidthEnabled(bool enabled)
{
    _usingStretchWidth = enabled;
    if (enabled)
        _usingPercentWidth = false;
}

void LayoutComponent::setStretchHeightEnabled(bool enabled)
{
    _usingStretchHeight = enabled;
    if (enabled)
        _usingPercentHeight = false;
}

namespace {

// One axis of a refresh. edge: 0 none, 1 the low edge (left, bottom), 2 the high edge (right, top),
// 3 centre.
struct Axis
{
    int edge;
    float parent;
    float anchor;
    float lowMargin;
    float highMargin;
    bool stretch;
    bool usingPercentSize;
    float percentSize;
    bool usingPercentPosition;
    float percentPosition;
};

// position and size come in holding the owner's present values, and whatever a case does not
// assign stays so. With percentOnly, only percent position and percent size under edge 0 have an
// effect.
void refreshAxis(const Axis& a, bool percentOnly, float& position, float& size)
{
    switch (a.edge) {
    case 0:
        if (a.stretch && !percentOnly) {
            size = a.parent * a.percentSize;
            position = a.lowMargin + a.anchor * size;
        } else {
            if (a.usingPercentPosition)
                position = a.parent * a.percentPosition;
            if (a.usingPercentSize)
                size = a.parent * a.percentSize;
        }
        break;
    case 1:
    case 2:
        if (percentOnly)
            break;
        // The size has to be settled first, since the position below depends on it.
        if (a.usingPercentSize || a.stretch)
            size = a.parent * a.percentSize;
        // Keeps the margin on the chosen side fixed. With a high margin of 95, size 50 and anchor
        // 0.5, a parent grown from 200 to 400 moves the position from 80 to 280.
        position = a.edge == 1 ? a.lowMargin + a.anchor * size : a.parent - (a.highMargin + (1.f - a.anchor) * size);
        break;
    case 3:
        if (percentOnly)
            break;
        if (a.stretch) {
            // Both margins hold and the size takes up the rest: a parent of 400 with margins 55
            // and 95 gives 250. A parent of 100 would give -50, which is cut to 0.
            size = std::max(0.f, a.parent - a.lowMargin - a.highMargin);
            position = a.lowMargin + a.anchor * size;
        } else {
            if (a.usingPercentSize)
                size = a.parent * a.percentSize;
            // Centre means the recorded fraction, not the middle: 0.3 puts the position at 120 in
            // a parent of 400.
            position = a.parent * a.percentPosition;
        }
        break;
    default:
        break;
    }
}

} // namespace

void LayoutComponent::refreshLayout()
{
    if (!_actived)
        return;
    Node* parent = ownerParent();
    if (!parent)
        return;

    const Size& parentSize = parent->getContentSize();
    const Vec2& anchor = _owner->getAnchorPoint();
    Size size = _owner->getContentSize();
    Vec2 position = _owner->getPosition();

    // The cast relies on the edge enums using the numbers listed at Axis. The values are matched
    // to fields by order alone, so two swapped floats would still compile.
    refreshAxis({static_cast<int>(_horizontalEdge), parentSize.width, anchor.x, _leftMargin, _rightMargin,
                 _usingStretchWidth, _usingPercentWidth, _percentWidth, _usingPositionPercentX, _positionPercentX},
                _percentOnly, position.x, size.width);
    refreshAxis({static_cast<int>(_verticalEdge), parentSize.height, anchor.y, _bottomMargin, _topMargin,
                 _usingStretchHeight, _usingPercentHeight, _percentHeight, _usingPositionPercentY, _positionPercentY},
                _percentOnly, position.y, size.height);

    // Written straight to the owner, not through this class's setters, so the recorded fractions
    // and margins survive. Otherwise a size cut to 0 in a small parent would spoil the margins
    // needed once the parent grows again.
    _owner->setPosition(position);
    _owner->setContentSize(size);
    // Comes last, so that the owner already has its new size when it is passed on.
    Helper::doLayout(_owner);
}

} // namespace kite::ui
