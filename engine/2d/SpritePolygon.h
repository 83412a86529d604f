#pragma once

#include <string>
#include <vector>

#include "2d/Node.h"
#include "base/Types.h"
#include "math/Rect.h"
#include "renderer/TrianglesCommand.h"

namespace kite {

class DrawNode;
class Texture2D;
struct _SpritePolygonInfo;

namespace experimental {

// An image drawn as a mesh of triangles rather than one quad, so that its transparent parts cost
// nothing. The mesh comes from given vertices, a given outline, or an outline traced from the
// image's alpha; it lives in the SpritePolygonCache and is shared by every sprite of the same file
// and rectangle. Drawn with one triangles command.
class SpritePolygon : public Node
{
public:
    // Given vertices (positions and texture coordinates) and indices.
    static SpritePolygon* create(const std::string& file, std::vector<V3F_C4B_T2F>& verts,
                                 std::vector<unsigned short>& indices);
    // Given positions and indices; texture coordinates follow from the positions.
    static SpritePolygon* create(const std::string& file, std::vector<Vec2>& verts,
                                 std::vector<unsigned short>& indices, const Rect& rect = Rect::ZERO);
    // A given outline, triangulated.
    static SpritePolygon* create(const std::string& file, std::vector<Vec2>& verts, const Rect& rect = Rect::ZERO);
    // The cached mesh of (file, rect), else the image's traced outline. A negative optimization picks
    // a tolerance from the image's area; 0 keeps every traced corner. An image that cannot be traced
    // is drawn as its whole quad.
    static SpritePolygon* create(const std::string& file, const Rect& rect = Rect::ZERO, float optimization = -1);

    virtual void setTexture(const std::string& filename);
    // Null shows the built-in white texture. The blend function stays.
    virtual void setTexture(Texture2D* texture);
    virtual Texture2D* getTexture() const { return _texture; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // Signed area of the mesh: positive for counter-clockwise triangles, 0 when empty.
    float getArea() const;
    // Rectangle in pixels that the texture coordinates of verts span.
    Rect getTextRectFromTriangles(const std::vector<V3F_C4B_T2F>& verts) const;

    // Draws the mesh over the sprite: every vertex as a cyan point, every triangle's edges in green.
    // The first call adds the debug node as a child; later calls redraw it.
    void debugDraw();
    // The first showing draws the mesh; later calls only show or hide the debug node.
    void showDebug(bool show);

    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    // The mesh the sprite draws (shared through the cache).
    const TrianglesCommand::Triangles* getTriangles() const;
    const _SpritePolygonInfo* getPolygonInfo() const { return _polygonInfo; }

protected:
    SpritePolygon() = default;
    ~SpritePolygon() override;

    bool initWithTexture(Texture2D* texture);
    bool initWithVerts(const std::string& file, std::vector<V3F_C4B_T2F>& verts, std::vector<unsigned short>& indices);
    bool initWithRect(const std::string& file, std::vector<Vec2>& verts, std::vector<unsigned short>& indices,
                      const Rect& rect);
    bool initWithPoly2tri(const std::string& file, std::vector<Vec2>& verts, const Rect& rect);
    bool initWithCache(const std::string& file, _SpritePolygonInfo* info);
    bool initWithMarching(const std::string& file, const Rect& rect, float optimization);

    // Triangulates the outline into white vertices with texture coordinates still zero and indices;
    // false (both empty) when the outline encloses nothing or needs more vertices than indices reach.
    bool triangulate(const std::vector<Vec2>& points, std::vector<V3F_C4B_T2F>& verts,
                     std::vector<unsigned short>& indices) const;
    // Texture coordinates of every vertex of the entry from its position, and the content size.
    void calculateUVandContentSize();
    void setPolygonInfo(_SpritePolygonInfo* info);

    // Retained besides being a child, so that removing the sprite's children cannot leave it dangling.
    DrawNode* _debugDrawNode = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    TrianglesCommand _tcmd;
    Texture2D* _texture = nullptr;
    _SpritePolygonInfo* _polygonInfo = nullptr;
};

} // namespace experimental
} // namespace kite
