/*
 * Places widgets in a row, in element order, with a running left edge that starts at 0. Gravity
 * picks the vertical position, and the margins then shift the widget and space it from the next
 * one.
 */
#include "ui/LinearHorizontalLayoutManager.h"

#include <new>

#include "ui/LayoutProtocol.h"
#include "ui/LinearLayoutParameter.h"
#include "ui/Widget.h"

namespace kite::ui {

LinearHorizontalLayoutManager* LinearHorizontalLayoutManager::create()
{
    return ktCreate(new (std::nothrow) LinearHorizontalLayoutManager());
}

void LinearHorizontalLayoutManager::doLayout(LayoutProtocol* layout)
{
    const Size layoutSize = layout->getLayoutContentSize();
    const Vector<Node*> elements = layout->getLayoutElements();
    float left = 0.f;
    for (ssize_t i = 0; i < elements.size(); ++i) {
        // Elements that are no widget, or have no linear parameter, are skipped and take up no
        // room.
        auto* child = dynamic_cast<Widget*>(elements.at(i));
        if (!child)
            continue;
        auto* parameter = dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter());
        if (!parameter)
            continue;
        const Vec2 anchor = child->getAnchorPoint();
        const Size size = child->getContentSize();
        float x = left + anchor.x * size.width;
        float y;
        switch (parameter->getGravity()) {
        case LinearLayoutParameter::LinearGravity::BOTTOM:
            y = anchor.y * size.height;
            break;
        case LinearLayoutParameter::LinearGravity::CENTER_VERTICAL:
            // Centers the box whatever its anchor: in a layout 100 high, an item 40 high with
            // anchor 0 gets y = 50 - 20 = 30 and covers 30 to 70.
            y = layoutSize.height / 2.f - (0.5f - anchor.y) * size.height;
            break;
        default:
            y = layoutSize.height - (1.f - anchor.y) * size.height;
            break;
        }
        const Margin& margin = parameter->getMargin();
        x += margin.left;
        // The y axis points up, so a top margin lowers the item.
        y -= margin.top;
        child->setPosition(Vec2(x, y));
        // Read after setPosition, so the left margin is already part of the boundary.
        left = child->getRightBoundary() + margin.right;
    }
}

} // namespace kite::ui
