#pragma once

#include "2d/Node.h"

namespace kite {

class Renderer;

// Root of a node tree. Cameras and visiting arrive with the scene graph; render() is the
// director's per-frame entry point.
class Scene : public Node
{
public:
    static Scene* create();

    virtual void render(Renderer* renderer);

protected:
    Scene() = default;
    ~Scene() override = default;
};

} // namespace kite
