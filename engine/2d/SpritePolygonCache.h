#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "base/Ref.h"
#include "math/Rect.h"
#include "renderer/TrianglesCommand.h"

namespace kite {

// One mesh of an image (or of a rectangle of it). The arrays belong to the entry. The cache holds
// one reference and every sprite drawing the entry another, so removing it from the cache never
// pulls the mesh from under a sprite.
struct _SpritePolygonInfo
{
    Rect rect;
    TrianglesCommand::Triangles triangles;

    void retain() { ++_references; }
    // Frees the entry with its arrays when the last holder lets go.
    void release();

    static _SpritePolygonInfo* create(const Rect& rect, const TrianglesCommand::Triangles& source);
    // Replaces the arrays with copies of the source's.
    void setTriangles(const TrianglesCommand::Triangles& source);

private:
    _SpritePolygonInfo() = default;
    ~_SpritePolygonInfo();
    void freeArrays();

    int _references = 1;
};

// The meshes of polygon sprites by image file and rectangle, so that sprites of the same image share
// one traced mesh. Main thread only.
class SpritePolygonCache : public Ref
{
public:
    static SpritePolygonCache* getInstance();
    static void destroyInstance();

    ~SpritePolygonCache() override;

    // Stores copies of the triangles under the file name as given. An entry of an equal rect takes the
    // new mesh in place (its sprites draw it from then on); otherwise a new entry is added.
    _SpritePolygonInfo* addSpritePolygonCache(const std::string& filePath, const Rect& rect,
                                              const TrianglesCommand::Triangles& triangles);
    // The first entry under the file name as given whose rect equals rect; null when there is none.
    _SpritePolygonInfo* getSpritePolygonCache(const std::string& filePath, const Rect& rect);
    // These two resolve the file name to its full path first and look under that.
    void removeSpritePolygonCache(const std::string& filePath, const Rect* rect);
    bool isSpritePolygonCachExist(const std::string& filePath, const Rect& rect);
    void removeAllSpritePolygonCache();

private:
    SpritePolygonCache() = default;

    std::unordered_map<std::string, std::vector<_SpritePolygonInfo*>> _spritePolygonCacheMap;
};

} // namespace kite
