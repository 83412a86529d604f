#pragma once

namespace kite {

class Node;

// The checks of the children operations, asked before any work of their own.

// Whether child may be added under parent: not null, without a parent, and neither parent nor a node
// above it. Otherwise the add is refused under the name call (base/Refusal.h) and must change
// nothing: every add path, a subclass's own lists included, asks this first.
bool acceptsChild(const Node* parent, const Node* child, const char* call);

// Whether a setter may put child under parent: it is there already, or acceptsChild says so. A
// setter that swaps a child in asks this before it lets the old one go.
bool keepsOrAcceptsChild(const Node* parent, const Node* child, const char* call);

// Whether child is one of parent's children; logged under the name call when it is not.
bool isChildOf(const Node* parent, const Node* child, const char* call);

} // namespace kite
