#pragma once

namespace kite {

class Node;

// The checks of the children operations, asked before any work of their own.

// A node another keeps as its own part (a widget's renderer or inner container, a bone's display)
// goes on being used by its keeper, so only the keeper's own code moves it: a caller's removal of
// it, or add of it elsewhere, is refused with the keeper's reason, naming the part and the keeper.
// The keeper marks the part once it holds it, and clears its mark before it lets go.
void markKeptPart(Node* part, Node* keeper);
void unmarkKeptPart(Node* part, const Node* keeper);
// Whether a caller may move part; otherwise the move is refused under the name call.
bool mayMovePart(const Node* part, const char* call);
bool isKeptPart(const Node* node);

// Whether child may be added under parent: not null, no other node's part, without a parent, and
// neither parent nor a node above it. Otherwise the add is refused under the name call (base/Refusal.h) and must change
// nothing: every add path, a subclass's own lists included, asks this first.
bool acceptsChild(const Node* parent, const Node* child, const char* call);

// Whether a setter may put child under parent: it is there already, or acceptsChild says so. A
// setter that swaps a child in asks this before it lets the old one go.
bool keepsOrAcceptsChild(const Node* parent, const Node* child, const char* call);

// Whether child is one of parent's children; logged under the name call when it is not.
bool isChildOf(const Node* parent, const Node* child, const char* call);

} // namespace kite
