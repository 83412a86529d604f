/*
 * Declares the element through which a rich text shows a ready-made node.
 */
#pragma once

#include "ui/RichElement.h"

namespace kite {
class Node;
}

namespace kite::ui {

// Any node, retained by the element.
class RichElementCustomNode : public RichElement
{
public:
    static RichElementCustomNode* create(int tag, const Color3B& color, uint8_t opacity, Node* customNode);
    bool init(int tag, const Color3B& color, uint8_t opacity, Node* customNode);
    ~RichElementCustomNode() override;

    // Lent without an extra reference; for null, RichText lays nothing out.
    Node* getCustomNode() const { return _customNode; }

protected:
    Node* _customNode = nullptr;
};

} // namespace kite::ui
