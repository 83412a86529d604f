#pragma once

#include "base/Vector.h"
#include "math/Size.h"

namespace kite {

class Node;

namespace ui {

class LayoutManager;

// What a layout manager works on: the container's size and its elements.
class LayoutProtocol
{
public:
    virtual ~LayoutProtocol() = default;

    virtual LayoutManager* createLayoutManager() = 0;
    virtual Size getLayoutContentSize() const = 0;
    virtual const Vector<Node*>& getLayoutElements() const = 0;
    virtual void doLayout() = 0;
};

} // namespace ui
} // namespace kite
