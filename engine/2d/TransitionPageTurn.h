#pragma once

#include "2d/TransitionScene.h"

namespace kite {

class NodeGrid;

// Turns the outgoing scene away like a page, or, backwards, lays the incoming scene's page down
// over the outgoing one. Both scenes draw through grid nodes so the page can bend.
class TransitionPageTurn : public TransitionScene
{
public:
    static TransitionPageTurn* create(float t, Scene* scene, bool backwards);

    // Null scene: false.
    bool initWithDuration(float t, Scene* scene, bool backwards);
    // The page turn over a grid of this size, reversed in time when turning backwards.
    ActionInterval* actionWithSize(const Size& vector);

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onEnter() override;
    void onExit() override;

protected:
    TransitionPageTurn();
    ~TransitionPageTurn() override;
    void sceneOrder() override;

    NodeGrid* _inSceneProxy = nullptr;  // retained
    NodeGrid* _outSceneProxy = nullptr; // retained
    bool _back = false;
};

} // namespace kite
