#pragma once

#include "2d/GridBase.h"
#include "base/Types.h"

namespace kite {

// Independent quads, one per tile, that effects move as whole tiles. Tile (x, y) has index
// x * rows + y.
class TiledGrid3D : public GridBase
{
public:
    static TiledGrid3D* create(const Size& gridSize);
    static TiledGrid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);

    ~TiledGrid3D() override;

    Quad3 getOriginalTile(const Vec2& pos) const;
    void setTile(const Vec2& pos, const Quad3& coords);

    const float* getVertices() const { return _vertices; }
    const float* getTexCoordinates() const { return _texCoordinates; }
    const unsigned short* getIndices() const { return _indices; }

    // Counted in the renderer's draw statistics.
    void blit() override;
    void calculateVertexPoints() override;

    // Public for scripts' new; such a grid stays inert until initWithSize.
    TiledGrid3D() = default;
};

} // namespace kite
