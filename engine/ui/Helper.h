#pragma once

#include <string>

#include "math/Rect.h"
#include "math/Size.h"

namespace kite {

class Node;

namespace ui {

class Widget;

// Searches of a widget tree, UTF-8 substrings, the layout refresh under a node, cap-inset fitting.
class Helper
{
public:
    // Only static functions: nothing to make.
    Helper() = delete;

    // Depth first, the root before its children; children that are not widgets end their branch.
    static Widget* seekWidgetByTag(Widget* root, int tag);
    static Widget* seekWidgetByName(Widget* root, const std::string& name);
    static Widget* seekActionWidgetByActionTag(Widget* root, int tag);

    // start and length count characters; a first byte that starts no character gives "".
    static std::string getSubStringOfUTF8String(const std::string& str, std::string::size_type start,
                                                std::string::size_type length);

    static void changeLayoutSystemActiveState(bool active);
    // Refreshes the layout component of every child of root that has one (each refresh goes on down).
    static void doLayout(Node* rootNode);

    // An axis on which the texture is smaller than the insets' centre has no insets.
    static Rect restrictCapInsetRect(const Rect& capInsets, const Size& textureSize);

    // The node's box in the window's points, origin top left, for a native view laid over the GL
    // surface; false while there is no GL view.
    static bool convertBoxToWindowFrame(const Node* node, float contentScale, Rect* frame);

private:
    static bool _activeLayout;
};

} // namespace ui
} // namespace kite
