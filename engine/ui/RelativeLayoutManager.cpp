/*
 * Places widgets by their alignment and margin, either against the layout or against another
 * widget found by name. doLayout gathers the widgets, clears their placed marks and runs passes
 * until those that wait for a reference have had their chance. For each widget,
 * positionAgainstReference works out a point in _finalX and _finalY, applyMargin shifts it, and
 * the widget is then moved and marked. The members are scratch state for one layout run, so the
 * helpers depend on doLayout having set _widget and _widgetChildren.
 */
#include "ui/RelativeLayoutManager.h"

#include <new>

#include "ui/LayoutProtocol.h"
#include "ui/Widget.h"

namespace kite::ui {

using Align = RelativeLayoutParameter::RelativeAlign;

RelativeLayoutManager* RelativeLayoutManager::create()
{
    return ktCreate(new (std::nothrow) RelativeLayoutManager());
}

Vector<Widget*> RelativeLayoutManager::getAllWidgets(LayoutProtocol* layout)
{
    const Vector<Node*> elements = layout->getLayoutElements();
    Vector<Widget*> widgets;
    for (ssize_t i = 0; i < elements.size(); ++i) {
        auto* widget = dynamic_cast<Widget*>(elements.at(i));
        if (!widget)
            continue;
        // Marks left by an earlier run would make doLayout skip the widget, so they are cleared
        // first.
        if (auto* parameter = dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter()))
            parameter->setPlaced(false);
        // Counts widgets without a relative parameter too; the total only has to be an upper limit
        // for the passes.
        ++_pendingCount;
        widgets.pushBack(widget);
    }
    return widgets;
}

Widget* RelativeLayoutManager::findReference(Widget* widget)
{
    // Needs a widget with a relative parameter, which doLayout checks before coming here.
    auto* parameter = dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter());
    const std::string& name = parameter->getRelativeToWidgetName();
    if (name.empty())
        return nullptr;
    for (ssize_t i = 0; i < _widgetChildren.size(); ++i) {
        Widget* candidate = _widgetChildren.at(i);
        auto* candidateParameter = dynamic_cast<RelativeLayoutParameter*>(candidate->getLayoutParameter());
        // The first widget with the name wins. Its parameter is stored as well, so that the caller
        // can ask whether it is placed yet.
        if (candidateParameter && candidateParameter->getRelativeName() == name) {
            _referenceParameter = candidateParameter;
            return candidate;
        }
    }
    return nullptr;
}

// Works out where the widget's anchor point goes, before margins. Returns false only when the
// widget it aligns to is still unplaced, so that a later pass tries again.
bool RelativeLayoutManager::positionAgainstReference(LayoutProtocol* layout)
{
    const Vec2 anchor = _widget->getAnchorPoint();
    const Size size = _widget->getContentSize();
    const float w = size.width;
    const float h = size.height;
    const Size layoutSize = layout->getLayoutContentSize();
    const float W = layoutSize.width;
    const float H = layoutSize.height;

    _finalX = 0.f;
    _finalY = 0.f;
    _referenceParameter = nullptr;
    Widget* reference = findReference(_widget);
    const Align align = static_cast<RelativeLayoutParameter*>(_widget->getLayoutParameter())->getAlign();
    // Relies on the enum listing the alignments against a widget from ABOVE_LEFT onwards.
    // Alignments against the layout never wait, even if a reference is named.
    const bool againstWidget = static_cast<int>(align) >= static_cast<int>(Align::ABOVE_LEFT);
    if (againstWidget && reference && _referenceParameter && !_referenceParameter->isPlaced())
        return false;

    // Positions refer to the anchor, so each formula adds the anchor's share of the size to the
    // left or bottom edge, or takes the rest from the right or top one. In a 400 by 300 layout, a
    // 100 by 40 widget anchored at its middle goes to (350, 280) for PARENT_TOP_RIGHT.
    switch (align) {
    case Align::NONE:
    case Align::PARENT_TOP_LEFT:
        _finalX = anchor.x * w;
        _finalY = H - (1.f - anchor.y) * h;
        break;
    case Align::PARENT_TOP_CENTER:
        // Centres the widget whatever its anchor: at W 400 and w 100, anchor 0.5 gives 200 and
        // anchor 0 gives 150.
        _finalX = W / 2.f - (0.5f - anchor.x) * w;
        _finalY = H - (1.f - anchor.y) * h;
        break;
    case Align::PARENT_TOP_RIGHT:
        _finalX = W - (1.f - anchor.x) * w;
        _finalY = H - (1.f - anchor.y) * h;
        break;
    case Align::PARENT_LEFT_CENTER:
        _finalX = anchor.x * w;
        _finalY = H / 2.f - (0.5f - anchor.y) * h;
        break;
    case Align::PARENT_CENTER:
        _finalX = W / 2.f - (0.5f - anchor.x) * w;
        _finalY = H / 2.f - (0.5f - anchor.y) * h;
        break;
    case Align::PARENT_RIGHT_CENTER:
        _finalX = W - (1.f - anchor.x) * w;
        _finalY = H / 2.f - (0.5f - anchor.y) * h;
        break;
    case Align::PARENT_BOTTOM_LEFT:
        _finalX = anchor.x * w;
        _finalY = anchor.y * h;
        break;
    case Align::PARENT_BOTTOM_CENTER:
        _finalX = W / 2.f - (0.5f - anchor.x) * w;
        _finalY = anchor.y * h;
        break;
    case Align::PARENT_BOTTOM_RIGHT:
        _finalX = W - (1.f - anchor.x) * w;
        _finalY = anchor.y * h;
        break;
    default:
        // Without a reference the point stays at (0, 0), and the widget still counts as placed.
        if (!reference)
            break;
        {
            const float L = reference->getLeftBoundary();
            const float R = reference->getRightBoundary();
            const float B = reference->getBottomBoundary();
            const float T = reference->getTopBoundary();
            const Size referenceSize = reference->getContentSize();
            const float rw = referenceSize.width;
            const float rh = referenceSize.height;
            switch (align) {
            case Align::ABOVE_LEFT:
                _finalX = L + anchor.x * w;
                _finalY = T + anchor.y * h;
                break;
            case Align::ABOVE_CENTER:
                // Lines up the two middles: with L 100, rw 200 and w 80, anchor 0.5 gives 200 and
                // anchor 0 gives 160.
                _finalX = L + rw / 2.f + anchor.x * w - w / 2.f;
                _finalY = T + anchor.y * h;
                break;
            case Align::ABOVE_RIGHT:
                _finalX = R - (1.f - anchor.x) * w;
                _finalY = T + anchor.y * h;
                break;
            case Align::LEFT_OF_TOP:
                // The widget's right edge meets the reference's left edge, and their tops are
                // level.
                _finalX = L - (1.f - anchor.x) * w;
                _finalY = T - (1.f - anchor.y) * h;
                break;
            case Align::LEFT_OF_CENTER:
                _finalX = L - (1.f - anchor.x) * w;
                // The same centring as for ABOVE_CENTER, done vertically from the bottom edge.
                _finalY = B + rh / 2.f + anchor.y * h - h / 2.f;
                break;
            case Align::LEFT_OF_BOTTOM:
                _finalX = L - (1.f - anchor.x) * w;
                _finalY = B + anchor.y * h;
                break;
            case Align::RIGHT_OF_TOP:
                _finalX = R + anchor.x * w;
                _finalY = T - (1.f - anchor.y) * h;
                break;
            case Align::RIGHT_OF_CENTER:
                _finalX = R + anchor.x * w;
                _finalY = B + rh / 2.f + anchor.y * h - h / 2.f;
                break;
            case Align::RIGHT_OF_BOTTOM:
                _finalX = R + anchor.x * w;
                _finalY = B + anchor.y * h;
                break;
            case Align::BELOW_LEFT:
                _finalX = L + anchor.x * w;
                _finalY = B - (1.f - anchor.y) * h;
                break;
            case Align::BELOW_CENTER:
                _finalX = L + rw / 2.f + anchor.x * w - w / 2.f;
                _finalY = B - (1.f - anchor.y) * h;
                break;
            case Align::BELOW_RIGHT:
                _finalX = R - (1.f - anchor.x) * w;
                _finalY = B - (1.f - anchor.y) * h;
                break;
            default:
                break;
            }
        }
        break;
    }
    return true;
}

// Moves the point away from the edges the widget is aligned to. An axis that is centred gets no
// margin. Since y grows upwards, a top margin is subtracted and a bottom one added.
void RelativeLayoutManager::applyMargin()
{
    auto* parameter = static_cast<RelativeLayoutParameter*>(_widget->getLayoutParameter());
    const Margin& m = parameter->getMargin();
    switch (parameter->getAlign()) {
    case Align::NONE:
    case Align::PARENT_TOP_LEFT:
    case Align::RIGHT_OF_TOP:
    case Align::BELOW_LEFT:
        // With left 10 and top 5, a point of (50, 280) becomes (60, 275).
        _finalX += m.left;
        _finalY -= m.top;
        break;
    case Align::PARENT_TOP_CENTER:
    case Align::BELOW_CENTER:
        _finalY -= m.top;
        break;
    case Align::PARENT_TOP_RIGHT:
    case Align::LEFT_OF_TOP:
    case Align::BELOW_RIGHT:
        _finalX -= m.right;
        _finalY -= m.top;
        break;
    case Align::PARENT_LEFT_CENTER:
    case Align::RIGHT_OF_CENTER:
        _finalX += m.left;
        break;
    case Align::PARENT_CENTER:
        break;
    case Align::PARENT_RIGHT_CENTER:
    case Align::LEFT_OF_CENTER:
        _finalX -= m.right;
        break;
    case Align::PARENT_BOTTOM_LEFT:
    case Align::ABOVE_LEFT:
    case Align::RIGHT_OF_BOTTOM:
        _finalX += m.left;
        _finalY += m.bottom;
        break;
    case Align::PARENT_BOTTOM_CENTER:
    case Align::ABOVE_CENTER:
        _finalY += m.bottom;
        break;
    case Align::PARENT_BOTTOM_RIGHT:
    case Align::ABOVE_RIGHT:
    case Align::LEFT_OF_BOTTOM:
        _finalX -= m.right;
        _finalY += m.bottom;
        break;
    }
}

void RelativeLayoutManager::doLayout(LayoutProtocol* layout)
{
    _pendingCount = 0;
    _widgetChildren = getAllWidgets(layout);
    // One pass per widget covers the worst order. If C hangs on B and B on A, the list C, B, A
    // places one widget in each of 3 passes, while A, B, C is done in the first. Widgets that
    // refer to each other in a ring, or to themselves, are never placed and keep their old
    // position, but the loop still ends.
    const int passes = _pendingCount;
    for (int pass = 0; pass < passes; ++pass) {
        for (ssize_t i = 0; i < _widgetChildren.size(); ++i) {
            _widget = _widgetChildren.at(i);
            auto* parameter = dynamic_cast<RelativeLayoutParameter*>(_widget->getLayoutParameter());
            // A widget without a relative parameter stays where it is.
            if (!parameter || parameter->isPlaced())
                continue;
            if (!positionAgainstReference(layout))
                continue;
            applyMargin();
            _widget->setPosition(Vec2(_finalX, _finalY));
            // Marked only after the move, because dependants read this widget's boundaries, margin
            // included, once the mark is set.
            parameter->setPlaced(true);
        }
    }
    // Nothing from this run is kept, as the widgets may be gone before the next one.
    _widgetChildren.clear();
    _widget = nullptr;
    _referenceParameter = nullptr;
}

} // namespace kite::ui
