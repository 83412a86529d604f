#pragma once

#include <cstddef>

namespace kite {

struct Color4F;

// Clears the frame and owns the per-frame draw counters. Render queues, sorting and batching
// arrive with the command renderer; until then render() has nothing to draw.
class Renderer
{
public:
    Renderer();
    ~Renderer();

    void initGLView();
    void clear();
    void render();

    void setClearColor(const Color4F& clearColor);
    void setDepthTest(bool enable);

    void clearDrawStats()
    {
        _drawnBatches = 0;
        _drawnVertices = 0;
    }
    size_t getDrawnBatches() const { return _drawnBatches; }
    size_t getDrawnVertices() const { return _drawnVertices; }

private:
    float _clearColor[4];
    bool _glViewAssigned = false;
    size_t _drawnBatches = 0;
    size_t _drawnVertices = 0;
};

} // namespace kite
