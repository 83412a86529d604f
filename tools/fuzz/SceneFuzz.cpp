// libFuzzer entry for editor scene files: the bytes as a scene, JSON (KITE_FUZZ_SCENE_JSON) or the
// binary container (KITE_FUZZ_SCENE_BINARY), loaded with their components and triggers (native
// triggers: no script engine), walked, searched by tag, freed and searched again. A crash or a
// sanitizer report is a fault; null or a partial tree is fine. Component files resolve against
// the scene test fixtures (KITE_FUZZ_SCENE_RESOURCES). Seeds: corpus/scene_json/ and
// corpus/scene_binary/, written by make_scene_seeds.py.
#include <cstddef>
#include <cstdint>
#include <string>

#include "2d/Node.h"
#include "2d/SpriteFrameCache.h"
#include "FuzzSupport.h"
#include "base/AutoreleasePool.h"
#include "runtime/EventDispatcher.h"
#include "editor/SceneReader.h"
#include "platform/FileUtils.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"

// Text widgets reach fontconfig, which keeps a few hundred bytes of its own until the process
// ends; that is not a fault of the reader.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

size_t walk(kite::Node* node)
{
    size_t count = 1 + node->getName().size();
    for (kite::Node* child : node->getChildren())
        count += walk(child);
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool searchPath = [] {
        kite::FileUtils::getInstance()->addSearchPath(KITE_FUZZ_SCENE_RESOURCES, true);
        return true;
    }();
    (void)searchPath;
#if defined(KITE_FUZZ_SCENE_BINARY)
    const std::string path = kite::fuzz::writeScratchFile("scene.csb", data, size);
#else
    const std::string path = kite::fuzz::writeScratchFile("scene.json", data, size);
#endif
    size_t count = 0;
    auto* reader = studio::SceneReader::getInstance();
    {
        kite::AutoreleasePool pool("fuzz");
        for (auto attach : {studio::SceneReader::EMPTY_NODE, studio::SceneReader::RENDER_NODE}) {
            kite::Node* root = reader->createNodeWithSceneFile(path, attach);
            if (root)
                count += walk(root) + (reader->getNodeByTag(root->getTag()) == root ? 1 : 0);
        }
        // Custom events the native triggers may listen for.
        for (const char* name : {"0", "1", "3", "7"})
            kite::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(name);
    }
    // The scene is gone with the pool: the reader must not find it.
    if (reader->getNodeByTag(-1))
        __builtin_trap();
    // Each input starts without the triggers, sheets, images and sounds of the one before.
    studio::SceneReader::destroyInstance();
    kite::SpriteFrameCache::getInstance()->removeSpriteFrames();
    kite::Director::getInstance()->getTextureCache()->removeAllTextures();
    return count == SIZE_MAX ? 1 : 0;
}
