/*
 * Stores triangle meshes by file name and rectangle and counts the references to them. Adding a
 * mesh copies its arrays into an entry whose first reference belongs to the cache; sprites take
 * their own, and the entry is deleted when the last one is released. Arrays that are replaced or
 * dropped go through Renderer::disposeAfterDraw, because a queued draw command may still point at
 * them.
 */
#include "2d/SpritePolygonCache.h"

#include <algorithm>
#include <new>

#include "platform/FileUtils.h"
#include "renderer/Renderer.h"

namespace kite {

namespace {

SpritePolygonCache* s_instance = nullptr;

} // namespace

_SpritePolygonInfo* _SpritePolygonInfo::create(const Rect& rect, const TrianglesCommand::Triangles& source)
{
    _SpritePolygonInfo* info = new (std::nothrow) _SpritePolygonInfo();
    if (!info)
        return nullptr;
    info->rect = rect;
    info->setTriangles(source);
    return info;
}

_SpritePolygonInfo::~_SpritePolygonInfo()
{
    freeArrays();
}

// The caller must not touch the entry afterwards, as this may have deleted it. The count is a
// plain int, in keeping with use on one thread.
void _SpritePolygonInfo::release()
{
    if (--_references == 0)
        delete this;
}

void _SpritePolygonInfo::freeArrays()
{
    // A sprite's triangles command queued in a frame being drawn still reads them.
    Renderer::disposeAfterDraw(triangles.verts, [](void* verts) { delete[] static_cast<V3F_C4B_T2F*>(verts); });
    Renderer::disposeAfterDraw(triangles.indices,
                               [](void* indices) { delete[] static_cast<unsigned short*>(indices); });
    // Forgets the old pointers and counts at once, although the arrays themselves may be deleted
    // later.
    triangles = TrianglesCommand::Triangles();
}

// Null pointers and negative counts are read as empty. The source must not be this entry's own
// triangles, because freeArrays resets them before the copy.
void _SpritePolygonInfo::setTriangles(const TrianglesCommand::Triangles& source)
{
    freeArrays();
    const int64_t vertCount = source.verts ? std::max<int64_t>(source.vertCount, 0) : 0;
    const int64_t indexCount = source.indices ? std::max<int64_t>(source.indexCount, 0) : 0;
    if (vertCount > 0) {
        triangles.verts = new (std::nothrow) V3F_C4B_T2F[static_cast<size_t>(vertCount)];
        if (triangles.verts) {
            std::copy(source.verts, source.verts + vertCount, triangles.verts);
            triangles.vertCount = vertCount;
        }
    }
    if (indexCount > 0) {
        triangles.indices = new (std::nothrow) unsigned short[static_cast<size_t>(indexCount)];
        if (triangles.indices) {
            std::copy(source.indices, source.indices + indexCount, triangles.indices);
            triangles.indexCount = indexCount;
        }
    }
    // The mesh is either whole or empty: 4 vertices without indices, or a failed allocation of
    // either array, leave both counts at 0, which a sprite takes as nothing to draw.
    if (!triangles.verts || !triangles.indices)
        triangles.vertCount = triangles.indexCount = 0;
}

SpritePolygonCache* SpritePolygonCache::getInstance()
{
    if (!s_instance)
        s_instance = new (std::nothrow) SpritePolygonCache();
    return s_instance;
}

void SpritePolygonCache::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

SpritePolygonCache::~SpritePolygonCache()
{
    removeAllSpritePolygonCache();
}

// The returned entry is borrowed, so a caller that keeps it must retain it. It is null when a new
// entry could not be allocated.
_SpritePolygonInfo* SpritePolygonCache::addSpritePolygonCache(const std::string& filePath, const Rect& rect,
                                                              const TrianglesCommand::Triangles& triangles)
{
    std::vector<_SpritePolygonInfo*>& entries = _spritePolygonCacheMap[filePath];
    for (_SpritePolygonInfo* info : entries) {
        if (info->rect.equals(rect)) {
            info->setTriangles(triangles);
            return info;
        }
    }
    _SpritePolygonInfo* info = _SpritePolygonInfo::create(rect, triangles);
    if (info)
        entries.push_back(info);
    return info;
}

_SpritePolygonInfo* SpritePolygonCache::getSpritePolygonCache(const std::string& filePath, const Rect& rect)
{
    // Uses find rather than operator[], so that a miss does not leave an empty list under the
    // path.
    const auto found = _spritePolygonCacheMap.find(filePath);
    if (found == _spritePolygonCacheMap.end())
        return nullptr;
    for (_SpritePolygonInfo* info : found->second)
        if (info->rect.equals(rect))
            return info;
    return nullptr;
}

void SpritePolygonCache::removeSpritePolygonCache(const std::string& filePath, const Rect* rect)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filePath);
    if (fullPath.empty() || !rect)
        return;
    const auto found = _spritePolygonCacheMap.find(fullPath);
    if (found == _spritePolygonCacheMap.end())
        return;
    std::vector<_SpritePolygonInfo*>& entries = found->second;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if ((*it)->rect.equals(*rect)) {
            (*it)->release();
            entries.erase(it);
            // The erase has invalidated the iterator, so the loop must end here.
            return;
        }
    }
}

bool SpritePolygonCache::isSpritePolygonCachExist(const std::string& filePath, const Rect& rect)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filePath);
    if (fullPath.empty())
        return false;
    return getSpritePolygonCache(fullPath, rect) != nullptr;
}

// Drops the cache's references; entries that sprites still hold live on until those are released.
void SpritePolygonCache::removeAllSpritePolygonCache()
{
    for (auto& entry : _spritePolygonCacheMap)
        for (_SpritePolygonInfo* info : entry.second)
            info->release();
    _spritePolygonCacheMap.clear();
}

} // namespace kite
