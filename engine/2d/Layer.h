#pragma once

#include "2d/Node.h"

namespace kite {

// A node the size of the window.
class Layer : public Node
{
public:
    static Layer* create();

    Layer();
    ~Layer() override = default;

    bool init() override;
    std::string getDescription() const override;
};

} // namespace kite
