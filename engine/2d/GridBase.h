#pragma once

#include <cstddef>

#include "runtime/Director.h"
#include "base/Ref.h"
#include "math/Size.h"
#include "math/Vec2.h"

namespace kite {

class GLProgram;
class Grabber;
class Node;
class Texture2D;

// A picture of a node tree, captured into a texture while the grid is active and drawn back as a
// mesh that effects distort. Owns the texture, the capture and the projection switching; the mesh
// belongs to the subclasses.
class GridBase : public Ref
{
public:
    // Null on failure.
    static GridBase* create(const Size& gridSize);
    static GridBase* create(const Size& gridSize, Texture2D* texture, bool flipped);

    ~GridBase() override;

    // With a texture of its own, the window's pixel size rounded up to powers of two.
    bool initWithSize(const Size& gridSize);
    bool initWithSize(const Size& gridSize, Texture2D* texture, bool flipped);

    bool isActive() const { return _active; }
    // Deactivating re-applies the director's projection.
    void setActive(bool active);
    int getReuseGrid() const { return _reuseGrid; }
    void setReuseGrid(int reuseGrid) { _reuseGrid = reuseGrid; }
    const Size& getGridSize() const { return _gridSize; }
    void setGridSize(const Size& gridSize) { _gridSize = gridSize; }
    const Vec2& getStep() const { return _step; }
    void setStep(const Vec2& step) { _step = step; }
    bool isTextureFlipped() const { return _isTextureFlipped; }
    void setTextureFlipped(bool flipped);
    Texture2D* getTexture() const { return _texture; }

    // One unit per pixel over the whole window, identity model-view.
    void set2DProjection();
    // Starts the capture (render time).
    void beforeDraw();
    // Ends the capture and draws the mesh (render time).
    void afterDraw(Node* target);

    virtual void beforeBlit() {}
    virtual void afterBlit() {}
    // Draws the mesh with the captured picture (nothing without one).
    virtual void blit();
    // With reuses left, the current vertices become the original ones of the next effect.
    virtual void reuse();
    virtual void calculateVertexPoints() {}

protected:
    GridBase() = default;

    // The mesh of the subclasses: positions (three floats a vertex), texture coordinates (two a
    // vertex) and 16-bit triangle indices.
    int meshColumns() const;
    int meshRows() const;
    // Room for a mesh, all zero, in place of the one before. False, with the grid left unusable, past
    // what 16-bit indices reach (logged under gridName) or without memory.
    bool allocateMesh(const char* gridName, size_t vertexCount, size_t indexCount);
    void freeMesh();
    // Puts vertex at (x, y) of the picture, with the texture coordinate that shows the picture there.
    void setMeshVertex(size_t vertex, float x, float y);
    // The vertices as they are now become the original ones.
    void keepOriginalVertices();
    // False without a mesh.
    bool drawMesh();

    bool _active = false;
    int _reuseGrid = 0;
    Size _gridSize;
    Texture2D* _texture = nullptr;
    Vec2 _step;
    Grabber* _grabber = nullptr;
    bool _isTextureFlipped = false;
    GLProgram* _shaderProgram = nullptr;
    Director::Projection _directorProjection = Director::Projection::DEFAULT;
    // Pixels of the texture that hold the picture: a texture keeps only its storage size, so the
    // grid remembers the window size for a texture it made itself.
    Size _pictureSizeInPixels;
    // False when the mesh arrays could not be made (too many vertices for 16-bit indices, or no
    // memory); the grid is then unusable and its creation fails.
    bool _meshReady = true;
    float* _vertices = nullptr;
    float* _originalVertices = nullptr;
    float* _texCoordinates = nullptr;
    unsigned short* _indices = nullptr;
    size_t _vertexCount = 0;
    size_t _indexCount = 0;
};

} // namespace kite
