#pragma once

#include <vector>

#include "2d/Layer.h"

namespace kite {
class Scene;
class Sprite;
} // namespace kite

// The native demo shown until scripts take over: a few hundred balls from the demo sheet bouncing around
// the window, and a spinner stepping through the "spin" animation of the animation cache.
class SpriteDemo : public kite::Layer
{
public:
    static constexpr int kBalls = 300;

    // Null when the demo sheet cannot be read.
    static kite::Scene* createScene();

    void update(float delta) override;

private:
    bool build();

    struct Ball
    {
        kite::Sprite* sprite;
        float vx;
        float vy;
    };
    std::vector<Ball> balls;
    kite::Sprite* spinner = nullptr;
    float clock = 0.0f;
};
