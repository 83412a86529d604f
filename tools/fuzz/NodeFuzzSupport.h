#pragma once

// Helpers shared by the fuzz targets whose input becomes a node tree. Include it from one source
// of a target only: it defines the target's leak suppressions.
#include <cstddef>

#include "2d/Node.h"
#include "2d/SpriteFrameCache.h"
#include "FuzzSupport.h"
#include "platform/FileUtils.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"

// Text widgets reach fontconfig, which keeps a few hundred bytes of its own until the process
// ends; that is not a fault of the code under test.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace kite::fuzz {

// Visits every node and reads its name, so a tree that is only half sound shows.
inline size_t walkTree(kite::Node* node)
{
    size_t count = 1 + node->getName().size();
    for (kite::Node* child : node->getChildren())
        count += walkTree(child);
    return count;
}

// Files an input names beside itself (nested projects, sub-graphs) are found in the scratch folder.
inline void searchScratchFolder()
{
    static const bool added = [] {
        kite::FileUtils::getInstance()->addSearchPath(scratchFolder(), true);
        return true;
    }();
    (void)added;
}

// Each input starts without the sheets and images of the one before.
inline void forgetSheetsAndImages()
{
    kite::SpriteFrameCache::getInstance()->removeSpriteFrames();
    kite::Director::getInstance()->getTextureCache()->removeAllTextures();
}

} // namespace kite::fuzz
