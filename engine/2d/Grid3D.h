#pragma once

#include "2d/GridBase.h"
#include "math/Vec3.h"

namespace kite {

// A mesh of (columns + 1) x (rows + 1) shared vertices that effects move freely. The vertex of grid
// point (x, y) has index x * (rows + 1) + y.
class Grid3D : public GridBase
{
public:
    static Grid3D* create(const Size& gridSize);
    static Grid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);

    ~Grid3D() override;

    Vec3 getOriginalVertex(const Vec2& pos) const;
    void setVertex(const Vec2& pos, const Vec3& vertex);

    bool getNeedDepthTestForBlit() const { return _needDepthTestForBlit; }
    void setNeedDepthTestForBlit(bool neededDepthTest) { _needDepthTestForBlit = neededDepthTest; }

    const float* getVertices() const { return _vertices; }
    const float* getTexCoordinates() const { return _texCoordinates; }
    const unsigned short* getIndices() const { return _indices; }

    void beforeBlit() override;
    void afterBlit() override;
    void calculateVertexPoints() override;

    // Public for scripts' new; such a grid stays inert until initWithSize.
    Grid3D() = default;

protected:
    bool _needDepthTestForBlit = false;
    bool _oldDepthTestValue = false;
    bool _oldDepthWriteValue = false;
};

} // namespace kite
