/*
 * Holds the placement rules for one node: an edge and four margins, percentages for position and
 * size, and a stretch flag per axis. Each rule is a value plus, where it can be switched off, a
 * flag of its own, so a percentage can be stored while its rule is off. The inline setters just
 * store what they are given, and refreshLayout is the call that turns the stored rules into a
 * position and a size. Callers normally reach the component through bindLayoutComponent, so that a
 * node keeps a single one under kName.
 */
#pragma once

#include "2d/Component.h"
#include "math/Size.h"
#include "math/Vec2.h"

namespace kite::ui {

// Keeps its owner's position and size relative to the owner's parent: pinned to an edge with a
// margin, at a percentage of the parent, sized to a percentage, or stretched between two margins.
// refreshLayout applies the rules again after the parent changed size.
class LayoutComponent : public Component
{
public:
    enum class HorizontalEdge
    {
        NONE,
        LEFT,
        RIGHT,
        CENTER
    };
    enum class VerticalEdge
    {
        NONE,
        BOTTOM,
        TOP,
        CENTER
    };

    // The component name a node keeps it under.
    static const char* const kName;

    // Does not run init; that is a separate step after construction.
    LayoutComponent() = default;
    static LayoutComponent* create();
    // The node's layout component, made and added when it has none.
    static LayoutComponent* bindLayoutComponent(Node* node);

    bool init() override;

    HorizontalEdge getHorizontalEdge() const { return _horizontalEdge; }
    void setHorizontalEdge(HorizontalEdge edge);
    VerticalEdge getVerticalEdge() const { return _verticalEdge; }
    void setVerticalEdge(VerticalEdge edge);

    float getLeftMargin() const { return _leftMargin; }
    // Stores the number and nothing else, as do the other three margin setters: the owner stays
    // where it is until the rules are applied again.
    void setLeftMargin(float margin) { _leftMargin = margin; }
    float getRightMargin() const { return _rightMargin; }
    void setRightMargin(float margin) { _rightMargin = margin; }
    float getBottomMargin() const { return _bottomMargin; }
    void setBottomMargin(float margin) { _bottomMargin = margin; }
    float getTopMargin() const { return _topMargin; }
    void setTopMargin(float margin) { _topMargin = margin; }

    const Vec2& getPosition() const;
    void setPosition(const Vec2& position);
    bool isPositionPercentXEnabled() const { return _usingPositionPercentX; }
    void setPositionPercentXEnabled(bool enabled);
    float getPositionPercentX() const { return _positionPercentX; }
    void setPositionPercentX(float percent);
    bool isPositionPercentYEnabled() const { return _usingPositionPercentY; }
    void setPositionPercentYEnabled(bool enabled);
    float getPositionPercentY() const { return _positionPercentY; }
    void setPositionPercentY(float percent);

    const Vec2& getAnchorPosition() const;
    void setAnchorPosition(const Vec2& point);

    const Size& getSize() const;
    void setSize(const Size& size);
    float getSizeWidth() const;
    void setSizeWidth(float width);
    float getSizeHeight() const;
    void setSizeHeight(float height);

    // True when both axes are on. With the width rule on and the height rule off this is false, so
    // ask isPercentWidthEnabled or isPercentHeightEnabled about a single axis.
    bool getUsingPercentContentSize() const { return _usingPercentWidth && _usingPercentHeight; }
    void setUsingPercentContentSize(bool enabled);
    // Returns the stored values even while the percentage rules are off.
    Vec2 getPercentContentSize() const { return Vec2(_percentWidth, _percentHeight); }
    void setPercentContentSize(const Vec2& percent);

    bool isPercentWidthEnabled() const { return _usingPercentWidth; }
    void setPercentWidthEnabled(bool enabled);
    float getPercentWidth() const { return _percentWidth; }
    void setPercentWidth(float percent);
    bool isPercentHeightEnabled() const { return _usingPercentHeight; }
    void setPercentHeightEnabled(bool enabled);
    float getPercentHeight() const { return _percentHeight; }
    void setPercentHeight(float percent);

    // Separate from the percentage flag of the same axis, so reading one says nothing about the
    // other.
    bool isStretchWidthEnabled() const { return _usingStretchWidth; }
    void setStretchWidthEnabled(bool enabled);
    bool isStretchHeightEnabled() const { return _usingStretchHeight; }
    void setStretchHeightEnabled(bool enabled);

    void setPercentOnlyEnabled(bool enabled) { _percentOnly = enabled; }
    void setActiveEnabled(bool enabled) { _actived = enabled; }

    void refreshLayout();

protected:
    // Protected, so outside code can neither delete a component directly nor place one on the
    // stack.
    ~LayoutComponent() override = default;

private:
    Node* ownerParent() const;
    void refreshHorizontalMargin();
    void refreshVerticalMargin();

    // The defaults describe a component without a rule: no edge, no percentage and no stretch,
    // until a setter turns one on.
    HorizontalEdge _horizontalEdge = HorizontalEdge::NONE;
    VerticalEdge _verticalEdge = VerticalEdge::NONE;
    float _leftMargin = 0.f;
    float _rightMargin = 0.f;
    float _bottomMargin = 0.f;
    float _topMargin = 0.f;
    bool _usingPositionPercentX = false;
    float _positionPercentX = 0.f;
    bool _usingPositionPercentY = false;
    float _positionPercentY = 0.f;
    bool _usingStretchWidth = false;
    bool _usingStretchHeight = false;
    float _percentWidth = 0.f;
    bool _usingPercentWidth = false;
    float _percentHeight = 0.f;
    bool _usingPercentHeight = false;
    // On from the start, unlike the other flags here.
    bool _actived = true;
    bool _percentOnly = false;
};

} // namespace kite::ui
