/*
 * Walks two node trees side by side and turns the first mismatch into a gtest failure that says
 * where it was and what differs. It goes from the general to the special: null, dynamic class, the
 * properties of a plain node, the editor's data, widget, text and sprite properties, then the
 * children pair by pair. The class check comes early because later casts of the second node depend
 * on it. A child's failure is passed up unchanged, since its path already starts at the root.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "2d/Node.h"
#include "2d/Sprite.h"
#include "editor/ObjectExtensionData.h"
#include "ui/Text.h"
#include "ui/Widget.h"

namespace kite::test {

// Whether two node trees came out the same: class, the common node properties, what the editor
// keeps on a node, the widget and text and sprite specifics, and every child in order. The first
// difference is reported with the path of names down to it.
inline ::testing::AssertionResult sameNodeTree(Node* a, Node* b, const std::string& path = "")
{
    // Two nulls are equal and one null is a failure. This has to come before the path is built,
    // because that calls a->getName(); the message therefore carries the parent's path.
    if (!a || !b)
        return (a == b) ? ::testing::AssertionSuccess()
                        : ::testing::AssertionFailure() << path << ": one of the nodes is null";
    // The path uses names from a: "box" under "root" gives "/root/box".
    const std::string here = path + "/" + a->getName();
    auto fail = [&here](const char* what) {
        return ::testing::AssertionFailure() << here << ": " << what << " differ";
    };
    if (typeid(*a) != typeid(*b))
        return fail("classes");
    if (a->getName() != b->getName())
        return fail("names");
    if (a->getTag() != b->getTag())
        return fail("tags");
    if (!a->getPosition().equals(b->getPosition()))
        return fail("positions");
    // Scales and rotations are compared exactly, without a tolerance.
    if (a->getScaleX() != b->getScaleX() || a->getScaleY() != b->getScaleY())
        return fail("scales");
    if (a->getRotationSkewX() != b->getRotationSkewX() || a->getRotationSkewY() != b->getRotationSkewY())
        return fail("rotations");
    if (!a->getAnchorPoint().equals(b->getAnchorPoint()))
        return fail("anchor points");
    if (!a->getContentSize().equals(b->getContentSize()))
        return fail("content sizes");
    if (!(a->getColor() == b->getColor()) || a->getOpacity() != b->getOpacity())
        return fail("colours");
    if (a->isVisible() != b->isVisible() || a->getLocalZOrder() != b->getLocalZOrder())
        return fail("visibility or z orders");
    auto* extensionA = dynamic_cast<studio::ObjectExtensionData*>(a->getUserObject());
    auto* extensionB = dynamic_cast<studio::ObjectExtensionData*>(b->getUserObject());
    // A user object of another class casts to null and counts as no editor data. Past this check
    // both are null or both are set, so testing extensionA covers extensionB too.
    if ((extensionA == nullptr) != (extensionB == nullptr))
        return fail("editor data");
    if (extensionA && (extensionA->getActionTag() != extensionB->getActionTag() ||
                       extensionA->getCustomProperty() != extensionB->getCustomProperty()))
        return fail("action tags or custom properties");
    if (auto* widget = dynamic_cast<ui::Widget*>(a)) {
        // Needs no checked cast: the classes are already known to be identical.
        auto* other = static_cast<ui::Widget*>(b);
        if (widget->getCallbackName() != other->getCallbackName() ||
            widget->getCallbackType() != other->getCallbackType() ||
            widget->isTouchEnabled() != other->isTouchEnabled())
            return fail("widget callbacks or touch");
    }
    if (auto* text = dynamic_cast<ui::Text*>(a)) {
        if (text->getString() != static_cast<ui::Text*>(b)->getString())
            return fail("texts");
    }
    if (auto* sprite = dynamic_cast<Sprite*>(a)) {
        auto* other = static_cast<Sprite*>(b);
        if (!sprite->getTextureRect().equals(other->getTextureRect()) || sprite->isFlippedX() != other->isFlippedX() ||
            sprite->isFlippedY() != other->isFlippedY() || sprite->getBlendFunc().src != other->getBlendFunc().src ||
            sprite->getBlendFunc().dst != other->getBlendFunc().dst)
            return fail("sprite images");
    }
    // The loop below indexes both child lists by a's count, so the counts must agree first.
    if (a->getChildrenCount() != b->getChildrenCount())
        return fail("child counts");
    for (ssize_t i = 0; i < a->getChildrenCount(); ++i) {
        const ::testing::AssertionResult child = sameNodeTree(a->getChildren().at(i), b->getChildren().at(i), here);
        if (!child)
            return child;
    }
    return ::testing::AssertionSuccess();
}

} // namespace kite::test
