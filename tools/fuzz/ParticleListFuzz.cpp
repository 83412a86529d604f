// libFuzzer entry for particle lists: the bytes as a list file, read into a quad system that then
// runs a few updates (emission, motion, quad writes). A crash or a sanitizer report is a fault; a
// refused list is fine. Seeds: corpus/particle_list/, written by make_particle_seeds.py.
#include <cstddef>
#include <cstdint>
#include <string>

#include "2d/ParticleSystemQuad.h"
#include "FuzzSupport.h"
#include "base/AutoreleasePool.h"
#include "platform/FileUtils.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = kite::fuzz::writeScratchFile("list.plist", data, size);
    {
        kite::AutoreleasePool pool("fuzz");
        if (kite::ParticleSystemQuad* system = kite::ParticleSystemQuad::create(path)) {
            for (int i = 0; i < 4; ++i)
                system->update(0.25f);
            system->setTotalParticles(system->getTotalParticles() + 8);
            system->update(0.25f);
            system->updateWithNoTime();
        }
        // The same content without a file: an embedded image is then kept out of the cache.
        const kite::ValueMap dictionary = kite::FileUtils::getInstance()->getValueMapFromFile(path);
        if (kite::ParticleSystemQuad* system = kite::ParticleSystemQuad::create(dictionary))
            system->update(0.25f);
    }
    // Every input decodes its own image: nothing stays cached under the scratch path.
    kite::Director::getInstance()->getTextureCache()->removeAllTextures();
    return 0;
}
