/*
 * Places elements in a column, in element order, with a running top edge that starts at the
 * layout's height and moves down. Gravity picks the horizontal position, and margins are added
 * after it.
 */
#include "ui/LinearVerticalLayoutManager.h"

#include <new>

#include "ui/LayoutProtocol.h"
#include "ui/LinearLayoutParameter.h"
#include "ui/Widget.h"

namespace kite::ui {

LinearVerticalLayoutManager* LinearVerticalLayoutManager::create()
{
    return ktCreate(new (std::nothrow) LinearVerticalLayoutManager());
}

void LinearVerticalLayoutManager::doLayout(LayoutProtocol* layout)
{
    const Size layoutSize = layout->getLayoutContentSize();
    // A copy holds every element for the pass, whatever a position change does to the container.
    const Vector<Node*> elements = layout->getLayoutElements();
    float top = layoutSize.height;
    for (ssize_t i = 0; i < elements.size(); ++i) {
        // Asks for the interface, not for Widget, so another kind of node that implements it is
        // placed too.
        auto* child = dynamic_cast<LayoutParameterProtocol*>(elements.at(i));
        if (!child)
            continue;
        auto* parameter = dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter());
        if (!parameter)
            continue;
        Node* node = elements.at(i);
        const Vec2 anchor = node->getAnchorPoint();
        const Size size = node->getContentSize();
        float x;
        switch (parameter->getGravity()) {
        case LinearLayoutParameter::LinearGravity::RIGHT:
            x = layoutSize.width - (1.f - anchor.x) * size.width;
            break;
        case LinearLayoutParameter::LinearGravity::CENTER_HORIZONTAL:
            // For a layout 200 wide and an item 60 wide with anchor 0.5, x = 100 - 0 = 100; with
            // anchor 0 it is 100 - 30 = 70.
            x = layoutSize.width / 2.f - (0.5f - anchor.x) * size.width;
            break;
        default:
            x = anchor.x * size.width;
            break;
        }
        float y = top - (1.f - anchor.y) * size.height;
        const Margin& margin = parameter->getMargin();
        x += margin.left;
        y -= margin.top;
        node->setPosition(Vec2(x, y));
        // Uses the node's position as it reads after the move. From top 100, an item 40 high with
        // anchor 0.5 and no top margin sits at y = 80, so its lower edge is 60; a bottom margin of
        // 5 makes the next top 55.
        top = node->getPosition().y - anchor.y * size.height - margin.bottom;
    }
}

} // namespace kite::ui
