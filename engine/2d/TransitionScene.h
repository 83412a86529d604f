#pragma once

#include "2d/Scene.h"

namespace kite {

// A scene that drives the entering and leaving scenes itself; the director only tests the type.
class TransitionScene : public Scene
{
protected:
    TransitionScene() = default;
};

} // namespace kite
