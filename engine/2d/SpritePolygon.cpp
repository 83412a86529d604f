/*
 * Makes sprites that draw an image through a triangle mesh. A create overload picks an init path,
 * which loads the texture and either reuses a cached mesh or builds one and stores a copy in the
 * SpritePolygonCache; the sprite keeps the resulting shared entry. Texture and entry must both be
 * in place before calculateUVandContentSize, which writes texture coordinates into that entry.
 * draw passes the entry's arrays to the renderer, and a sprite lacking a texture, an entry or
 * indices draws nothing.
 */
#include "2d/SpritePolygon.h"

#include <algorithm>
#include <limits>
#include <new>

#include "2d/DrawNode.h"
#include "2d/MarchingSquare.h"
#include "2d/PolygonTriangulation.h"
#include "2d/SpritePolygonCache.h"
#include "runtime/Director.h"
#include "base/Log.h"
#include "platform/Image.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace kite {
namespace experimental {

namespace {

const char* const kWhiteTextureKey = "/kt_2x2_white_image";

float scaleFactor()
{
    return Director::getInstance()->getContentScaleFactor();
}

TextureCache* textureCache()
{
    return Director::getInstance()->getTextureCache();
}

// Looks up the 2 x 2 white texture by its key and makes it on a miss, so later calls share it.
// Null when there is no cache or the image cannot be made.
Texture2D* whiteTexture()
{
    TextureCache* cache = textureCache();
    if (!cache)
        return nullptr;
    Texture2D* texture = cache->getTextureForKey(kWhiteTextureKey);
    if (texture)
        return texture;
    unsigned char pixels[16];
    std::fill(pixels, pixels + 16, 0xFF);
    Image* image = new (std::nothrow) Image();
    if (!image)
        return nullptr;
    if (image->initWithRawData(pixels, 16, 2, 2, 8, false))
        texture = cache->addImage(image, kWhiteTextureKey);
    image->release();
    return texture;
}

// Wraps the vectors without copying, so the pointers hold only until a vector grows or goes out of
// scope. That suffices here because the cache copies the arrays.
TrianglesCommand::Triangles viewOf(std::vector<V3F_C4B_T2F>& verts, std::vector<unsigned short>& indices)
{
    TrianglesCommand::Triangles triangles;
    triangles.verts = verts.data();
    triangles.indices = indices.data();
    triangles.vertCount = static_cast<int64_t>(verts.size());
    triangles.indexCount = static_cast<int64_t>(indices.size());
    return triangles;
}

V3F_C4B_T2F whiteVertex(float x, float y)
{
    V3F_C4B_T2F vertex;
    vertex.vertices = Vec3(x, y, 0);
    vertex.colors = Color4B::WHITE;
    vertex.texCoords = Tex2F(0, 0);
    return vertex;
}

} // namespace

SpritePolygon* SpritePolygon::create(const std::string& file, std::vector<V3F_C4B_T2F>& verts,
                                     std::vector<unsigned short>& indices)
{
    return ktCreate(new (std::nothrow) SpritePolygon(),
                    [&](SpritePolygon* s) { s->initWithVerts(file, verts, indices); });
}

SpritePolygon* SpritePolygon::create(const std::string& file, std::vector<Vec2>& verts,
                                     std::vector<unsigned short>& indices, const Rect& rect)
{
    return ktCreate(new (std::nothrow) SpritePolygon(),
                    [&](SpritePolygon* s) { s->initWithRect(file, verts, indices, rect); });
}

SpritePolygon* SpritePolygon::create(const std::string& file, std::vector<Vec2>& verts, const Rect& rect)
{
    return ktCreate(new (std::nothrow) SpritePolygon(),
                    [&](SpritePolygon* s) { s->initWithPoly2tri(file, verts, rect); });
}

// A cached mesh wins over tracing, and optimization then has no effect: a second sprite of the
// same file and rect takes the stored mesh whatever tolerance it asks for.
SpritePolygon* SpritePolygon::create(const std::string& file, const Rect& rect, float optimization)
{
    return ktCreate(new (std::nothrow) SpritePolygon(), [&](SpritePolygon* s) {
        SpritePolygonCache* cache = SpritePolygonCache::getInstance();
        _SpritePolygonInfo* info = cache ? cache->getSpritePolygonCache(file, rect) : nullptr;
        if (info)
            s->initWithCache(file, info);
        else
            s->initWithMarching(file, rect, optimization);
    });
}

SpritePolygon::~SpritePolygon()
{
    if (_debugDrawNode)
        _debugDrawNode->release();
    if (_texture)
        _texture->release();
    if (_polygonInfo)
        _polygonInfo->release();
}

// First step of the init paths: sets the shader state and blend function, then the texture. A null
// texture is allowed, since setTexture puts the white one in its place.
bool SpritePolygon::initWithTexture(Texture2D* texture)
{
    Node::init();
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setTexture(texture);
    return true;
}

void SpritePolygon::setTexture(const std::string& filename)
{
    TextureCache* cache = textureCache();
    setTexture(cache ? cache->addImage(filename) : nullptr);
}

// Swaps the texture and nothing else: the mesh, its texture coordinates and the content size stay
// as they were. If the white texture cannot be made either, _texture ends up null and draw skips
// the sprite.
void SpritePolygon::setTexture(Texture2D* texture)
{
    if (!texture)
        texture = whiteTexture();
    ktRetainAssign(_texture, texture);
}

void SpritePolygon::setPolygonInfo(_SpritePolygonInfo* info)
{
    ktRetainAssign(_polygonInfo, info);
}

// Points into the shared entry, whose arrays are replaced when a mesh is stored again under the
// same file and rect, so do not keep it.
const TrianglesCommand::Triangles* SpritePolygon::getTriangles() const
{
    return _polygonInfo ? &_polygonInfo->triangles : nullptr;
}

// Keeps the given texture coordinates. The rectangle they span is the cache key and, divided by
// the scale factor, the content size, so the texture must be set first. On a 100 x 50 pixel
// texture, u from 0.25 to 0.75 and v from 0 to 1 give (25, 0, 50, 50), a content size of 25 x 25
// at scale factor 2.
bool SpritePolygon::initWithVerts(const std::string& file, std::vector<V3F_C4B_T2F>& verts,
                                  std::vector<unsigned short>& indices)
{
    TextureCache* cache = textureCache();
    initWithTexture(cache ? cache->addImage(file) : nullptr);
    const Rect rect = getTextRectFromTriangles(verts);
    setContentSize(rect.size / scaleFactor());
    setAnchorPoint(Vec2(0.5f, 0.5f));
    markTransformDirty();
    if (SpritePolygonCache* polygons = SpritePolygonCache::getInstance())
        setPolygonInfo(polygons->addSpritePolygonCache(file, rect, viewOf(verts, indices)));
    return true;
}

bool SpritePolygon::initWithRect(const std::string& file, std::vector<Vec2>& points,
                                 std::vector<unsigned short>& indices, const Rect& rect)
{
    TextureCache* cache = textureCache();
    initWithTexture(cache ? cache->addImage(file) : nullptr);
    std::vector<V3F_C4B_T2F> verts;
    verts.reserve(points.size());
    for (const Vec2& p : points)
        verts.push_back(whiteVertex(p.x, p.y));
    if (SpritePolygonCache* polygons = SpritePolygonCache::getInstance())
        setPolygonInfo(polygons->addSpritePolygonCache(file, rect, viewOf(verts, indices)));
    // Runs after setPolygonInfo because it works on the entry's copies, not on the local verts.
    calculateUVandContentSize();
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

bool SpritePolygon::initWithPoly2tri(const std::string& file, std::vector<Vec2>& points, const Rect& rect)
{
    TextureCache* cache = textureCache();
    initWithTexture(cache ? cache->addImage(file) : nullptr);
    std::vector<V3F_C4B_T2F> verts;
    std::vector<unsigned short> indices;
    // A failed triangulation leaves both vectors empty. The entry is stored all the same, with
    // zero counts, and draw passes over it.
    if (!triangulate(points, verts, indices))
        log("SpritePolygon: the outline given for %s encloses no area", file.c_str());
    if (SpritePolygonCache* polygons = SpritePolygonCache::getInstance())
        setPolygonInfo(polygons->addSpritePolygonCache(file, rect, viewOf(verts, indices)));
    setAnchorPoint(Vec2(0.5f, 0.5f));
    calculateUVandContentSize();
    return true;
}

// The entry already has its texture coordinates, so just the content size is worked out: the whole
// texture in points for a zero rect, otherwise the rect's own size.
bool SpritePolygon::initWithCache(const std::string& file, _SpritePolygonInfo* info)
{
    TextureCache* cache = textureCache();
    initWithTexture(cache ? cache->addImage(file) : nullptr);
    setPolygonInfo(info);
    if (info->rect.equals(Rect::ZERO) && _texture) {
        const float f = scaleFactor();
        setContentSize(Size(_texture->getPixelsWide() / f, _texture->getPixelsHigh() / f));
    } else {
        setContentSize(info->rect.size);
    }
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

bool SpritePolygon::initWithMarching(const std::string& file, const Rect& rect, float optimization)
{
    TextureCache* cache = textureCache();
    initWithTexture(cache ? cache->addImage(file) : nullptr);
    const float f = scaleFactor();
    const float pixelsWide = _texture ? static_cast<float>(_texture->getPixelsWide()) : 0.f;
    const float pixelsHigh = _texture ? static_cast<float>(_texture->getPixelsHigh()) : 0.f;
    float level;
    // The default tolerance grows with the image: 200 x 100 pixels give 20000 * 0.00015 = 3 at
    // scale factor 1 and 1.5 at scale factor 2.
    if (optimization < 0) {
        const float area = pixelsHigh * pixelsWide;
        level = static_cast<float>(area * 0.00015 / f);
    } else {
        level = optimization / f;
    }

    std::vector<V3F_C4B_T2F> verts;
    std::vector<unsigned short> indices;
    MarchingSquare marcher(file, 0);
    if (marcher.trace()) {
        marcher.optimize(level);
        if (!triangulate(marcher.getPoints(), verts, indices))
            log("SpritePolygon: the traced outline of %s gives no triangles", file.c_str());
    }
    // Empty indices cover both a failed trace and a failed triangulation, since triangulate clears
    // its output on failure.
    if (indices.empty()) {
        // Whatever went wrong, the image still shows: as its whole quad.
        const float w = pixelsWide / f;
        const float h = pixelsHigh / f;
        verts = {whiteVertex(0, 0), whiteVertex(w, 0), whiteVertex(w, h), whiteVertex(0, h)};
        indices = {0, 1, 2, 0, 2, 3};
    }
    if (SpritePolygonCache* polygons = SpritePolygonCache::getInstance())
        setPolygonInfo(polygons->addSpritePolygonCache(file, rect, viewOf(verts, indices)));
    setAnchorPoint(Vec2(0.5f, 0.5f));
    calculateUVandContentSize();
    return true;
}

// Turns the flat corner list, three per triangle, into indexed vertices by merging corners with
// equal coordinates. Corners A, B, C, A, C, D become four vertices and the indices 0, 1, 2, 0, 2,
// 3. The search is linear, so time grows with corners times vertices.
bool SpritePolygon::triangulate(const std::vector<Vec2>& points, std::vector<V3F_C4B_T2F>& verts,
                                std::vector<unsigned short>& indices) const
{
    verts.clear();
    indices.clear();
    std::vector<Vec2> corners;
    if (!triangulateOutline(points, corners))
        return false;
    for (const Vec2& corner : corners) {
        const Vec3 position(corner.x, corner.y, 0);
        size_t index = 0;
        while (index < verts.size() && !(verts[index].vertices.x == position.x &&
                                         verts[index].vertices.y == position.y && verts[index].vertices.z == 0))
            ++index;
        if (index == verts.size()) {
            // With 65536 vertices stored, indices 0 to 65535 are used up, and the next would wrap
            // to 0 as an unsigned short. Clearing both outputs keeps half a mesh from reaching the
            // caller.
            if (verts.size() > std::numeric_limits<unsigned short>::max()) {
                verts.clear();
                indices.clear();
                return false;
            }
            verts.push_back(whiteVertex(position.x, position.y));
        }
        indices.push_back(static_cast<unsigned short>(index));
    }
    return true;
}

// Positions are in points from the texture's bottom-left corner while v runs down from the top,
// hence the flip. A 100 x 50 pixel texture at scale factor 2 is 50 x 25 points, so vertex (25, 5)
// gets u = 0.5 and v = (25 - 5) / 25 = 0.8. Coordinates relate to the whole texture even when the
// entry's rect is smaller.
void SpritePolygon::calculateUVandContentSize()
{
    if (!_texture || !_polygonInfo)
        return;
    const float f = scaleFactor();
    const float texWidth = _texture->getPixelsWide() / f;
    const float texHeight = _texture->getPixelsHigh() / f;
    if (_polygonInfo->rect.equals(Rect::ZERO))
        setContentSize(Size(texWidth, texHeight));
    else
        setContentSize(_polygonInfo->rect.size);
    TrianglesCommand::Triangles& triangles = _polygonInfo->triangles;
    for (int64_t i = 0; i < triangles.vertCount; ++i) {
        V3F_C4B_T2F& vertex = triangles.verts[i];
        vertex.texCoords.u = vertex.vertices.x / texWidth;
        vertex.texCoords.v = (texHeight - vertex.vertices.y) / texHeight;
    }
}

Rect SpritePolygon::getTextRectFromTriangles(const std::vector<V3F_C4B_T2F>& verts) const
{
    if (verts.empty() || !_texture)
        return Rect::ZERO;
    // Starting from the first vertex rather than from 0 keeps a mesh that lies away from the
    // origin from being stretched to it.
    float minU = verts[0].texCoords.u, maxU = minU;
    float minV = verts[0].texCoords.v, maxV = minV;
    for (const V3F_C4B_T2F& vertex : verts) {
        minU = std::min(minU, vertex.texCoords.u);
        maxU = std::max(maxU, vertex.texCoords.u);
        minV = std::min(minV, vertex.texCoords.v);
        maxV = std::max(maxV, vertex.texCoords.v);
    }
    const float w = static_cast<float>(_texture->getPixelsWide());
    const float h = static_cast<float>(_texture->getPixelsHigh());
    return Rect(w * minU, h * minV, w * (maxU - minU), h * (maxV - minV));
}

// Sums half the cross product of each index triple: (0, 0), (4, 0), (0, 3) give 4 * 3 / 2 = 6 and
// the reverse order -6, so triangles of opposite winding cancel out. One or two leftover indices
// are ignored.
float SpritePolygon::getArea() const
{
    if (!_polygonInfo)
        return 0.f;
    const TrianglesCommand::Triangles& triangles = _polygonInfo->triangles;
    float area = 0.f;
    for (int64_t i = 0; i + 2 < triangles.indexCount; i += 3) {
        const Vec3& a = triangles.verts[triangles.indices[i]].vertices;
        const Vec3& b = triangles.verts[triangles.indices[i + 1]].vertices;
        const Vec3& c = triangles.verts[triangles.indices[i + 2]].vertices;
        area += (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y)) / 2;
    }
    return area;
}

void SpritePolygon::debugDraw()
{
    if (!_debugDrawNode) {
        _debugDrawNode = DrawNode::create();
        if (!_debugDrawNode)
            return;
        _debugDrawNode->retain();
        addChild(_debugDrawNode);
    } else {
        _debugDrawNode->clear();
    }
    // Tested after the clear, so a sprite without a mesh shows an empty debug node instead of
    // stale lines.
    if (!_polygonInfo)
        return;
    const TrianglesCommand::Triangles& triangles = _polygonInfo->triangles;
    std::vector<Vec2> points;
    points.reserve(static_cast<size_t>(triangles.vertCount));
    for (int64_t i = 0; i < triangles.vertCount; ++i)
        points.emplace_back(triangles.verts[i].vertices.x, triangles.verts[i].vertices.y);
    _debugDrawNode->drawPoints(points.data(), static_cast<unsigned int>(points.size()), 8, Color4F(0, 1, 1, 1));
    for (int64_t i = 0; i + 2 < triangles.indexCount; i += 3) {
        // Given meshes are not checked against their vertex count.
        if (std::max({triangles.indices[i], triangles.indices[i + 1], triangles.indices[i + 2]}) >= points.size())
            continue;
        const Vec2& a = points[triangles.indices[i]];
        const Vec2& b = points[triangles.indices[i + 1]];
        const Vec2& c = points[triangles.indices[i + 2]];
        _debugDrawNode->drawLine(a, b, Color4F::GREEN);
        _debugDrawNode->drawLine(b, c, Color4F::GREEN);
        _debugDrawNode->drawLine(c, a, Color4F::GREEN);
    }
}

// Hiding before anything was drawn makes no node. Showing again does not redraw, so call debugDraw
// after the mesh has changed.
void SpritePolygon::showDebug(bool show)
{
    if (!_debugDrawNode) {
        if (show)
            debugDraw();
        return;
    }
    _debugDrawNode->setVisible(show);
}

void SpritePolygon::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!_polygonInfo || !_texture || _polygonInfo->triangles.indexCount == 0)
        return;
    // The command is a member because the renderer is given its address and works through its
    // queue after this method has returned.
    _tcmd.init(0, _texture->getName(), getGLProgramState(), _blendFunc, _polygonInfo->triangles, transform, flags);
    renderer->addCommand(&_tcmd);
}

} // namespace experimental
} // namespace kite
