/*
 * Static helpers for widget trees, UTF-8 text and screen geometry. The three tree searches share
 * one recursive walk and differ only in the test they pass to it, while the substring function
 * steps through a string one lead byte at a time. The layout refresh runs only while a shared
 * static switch is on. The cap-inset and window-frame functions are plain arithmetic on sizes.
 */
#include "ui/Helper.h"

#include <functional>
#include <limits>

#include "platform/GLView.h"
#include "runtime/Director.h"
#include "ui/LayoutComponent.h"
#include "ui/Widget.h"

namespace kite::ui {

bool Helper::_activeLayout = true;

namespace {

Widget* seek(Widget* root, const std::function<bool(Widget*)>& matches)
{
    // The first match in depth-first order ends the walk, so with duplicate tags or names the
    // earliest widget wins.
    if (!root)
        return nullptr;
    if (matches(root))
        return root;
    for (Node* child : root->getChildren()) {
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            if (Widget* found = seek(widget, matches))
                return found;
        }
    }
    return nullptr;
}

// Bytes of the character that starts with this byte; 0 when no character starts with it.
size_t characterBytes(unsigned char first)
{
    // The high bits of a lead byte give the length: 0xC3 & 0xE0 is 0xC0, so 2 bytes. A
    // continuation byte such as 0xA9 fits no pattern and falls through to 0.
    if (first < 0x80)
        return 1;
    if ((first & 0xE0) == 0xC0)
        return 2;
    if ((first & 0xF0) == 0xE0)
        return 3;
    if ((first & 0xF8) == 0xF0)
        return 4;
    return 0;
}

} // namespace

Widget* Helper::seekWidgetByTag(Widget* root, int tag)
{
    return seek(root, [tag](Widget* w) { return w->getTag() == tag; });
}

Widget* Helper::seekWidgetByName(Widget* root, const std::string& name)
{
    return seek(root, [&name](Widget* w) { return w->getName() == name; });
}

Widget* Helper::seekActionWidgetByActionTag(Widget* root, int tag)
{
    return seek(root, [tag](Widget* w) { return w->getActionTag() == tag; });
}

std::string Helper::getSubStringOfUTF8String(const std::string& str, std::string::size_type start,
                                             std::string::size_type length)
{
    if (length == 0)
        return std::string();
    const bool toTheEnd = length == std::numeric_limits<std::string::size_type>::max();
    // The end character's number, unless the sum would wrap.
    const std::string::size_type end =
        toTheEnd || length > std::numeric_limits<std::string::size_type>::max() - start ? 0 : start + length;

    // The whole string is walked: a bad first byte anywhere gives "" rather than a partial result.
    size_t min = std::string::npos;
    // Stays npos when the end lies past the last character. For "aéb" with start 1 and length 1,
    // min becomes 1 and max 3, which gives the two bytes of é.
    size_t max = std::string::npos;
    size_t at = 0;
    std::string::size_type index = 0;
    while (at < str.size()) {
        if (index == start)
            min = at;
        if (!toTheEnd && end != 0 && index == end)
            max = at;
        const size_t bytes = characterBytes(static_cast<unsigned char>(str[at]));
        if (bytes == 0)
            return std::string();
        at += bytes;
        ++index;
    }
    if (min == std::string::npos)
        return std::string();
    // A last character cut short by the string's end ends the result at the string's end.
    if (max == std::string::npos || max > str.size())
        max = str.size();
    return str.substr(min, max - min);
}

void Helper::changeLayoutSystemActiveState(bool active)
{
    _activeLayout = active;
}

void Helper::doLayout(Node* rootNode)
{
    if (!_activeLayout || !rootNode)
        return;
    for (Node* child : rootNode->getChildren()) {
        if (auto* component = dynamic_cast<LayoutComponent*>(child->getComponent(LayoutComponent::kName)))
            component->refreshLayout();
    }
}

Rect Helper::restrictCapInsetRect(const Rect& capInsets, const Size& textureSize)
{
    float x = capInsets.origin.x;
    float y = capInsets.origin.y;
    float width = capInsets.size.width;
    float height = capInsets.size.height;
    // A 20 by 20 texture with insets (5, 5, 30, 10) gives (0, 5, 0, 10): only the width is too
    // large.
    if (textureSize.width < width) {
        x = 0.f;
        width = 0.f;
    }
    if (textureSize.height < height) {
        y = 0.f;
        height = 0.f;
    }
    return Rect(x, y, width, height);
}

bool Helper::convertBoxToWindowFrame(const Node* node, float contentScale, Rect* frame)
{
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    if (!view)
        return false;
    const Size frameSize = view->getFrameSize();
    const Size winSize = director->getWinSize();
    const float sx = view->getScaleX();
    const float sy = view->getScaleY();
    const Size& size = node->getContentSize();
    // World y grows upwards and the frame's y downwards, so the top edge comes from rt.y. With a
    // 960x640 frame, a 480x320 window, scale 2 and contentScale 1, a box from (100, 50) to (200,
    // 100) gives x 200, y 440, width 200 and height 100.
    const Vec2 lb = node->convertToWorldSpace(Vec2(0, 0));
    const Vec2 rt = node->convertToWorldSpace(Vec2(size.width, size.height));
    *frame = Rect((frameSize.width / 2 + (lb.x - winSize.width / 2) * sx) / contentScale,
                  (frameSize.height / 2 - (rt.y - winSize.height / 2) * sy) / contentScale,
                  (rt.x - lb.x) * sx / contentScale, (rt.y - lb.y) * sy / contentScale);
    return true;
}

} // namespace kite::ui
