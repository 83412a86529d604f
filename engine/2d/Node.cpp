#include "2d/Node.h"

#include <new>

namespace kite {

Node* Node::create()
{
    Node* node = new (std::nothrow) Node();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

void Node::onEnter() { _running = true; }

void Node::onExit() { _running = false; }

} // namespace kite
