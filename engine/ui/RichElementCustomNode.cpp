/*
 * Wraps a caller's node as a rich text element, holding one reference to it until the element is
 * destroyed or given another node.
 */
#include "ui/RichElementCustomNode.h"

#include <new>

#include "2d/Node.h"

namespace kite::ui {

RichElementCustomNode* RichElementCustomNode::create(int tag, const Color3B& color, uint8_t opacity, Node* customNode)
{
    return ktCreate(new (std::nothrow) RichElementCustomNode(),
                    [&](RichElementCustomNode* made) { return made->init(tag, color, opacity, customNode); });
}

bool RichElementCustomNode::init(int tag, const Color3B& color, uint8_t opacity, Node* customNode)
{
    RichElement::init(tag, color, opacity);
    // RichText casts the element by this value, so it must match the class.
    _type = Type::CUSTOM;
    // Last: the old node may hold the only reference to this element.
    ktRetainAssign(_customNode, customNode);
    return true;
}

RichElementCustomNode::~RichElementCustomNode()
{
    // Still null when init never ran.
    if (_customNode)
        _customNode->release();
}

} // namespace kite::ui
