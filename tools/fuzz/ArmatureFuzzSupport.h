#pragma once

// Helpers shared by the armature file fuzz targets.
#include <cstddef>
#include <string>
#include <vector>

#include "base/AutoreleasePool.h"
#include "editor/armature/Armature.h"
#include "editor/armature/ArmatureDataManager.h"

namespace kite::fuzz {

// Builds armatures of the records an input registered, as a game does after loading the file, and
// advances each one frame: bones, displays and the armatures they show. A few names are enough to
// reach every path; building all of a file's armatures would only repeat the work.
inline size_t buildArmatures(size_t most = 8)
{
    std::vector<std::string> names;
    for (const auto& entry : studio::ArmatureDataManager::getInstance()->getArmatureDatas()) {
        if (names.size() == most)
            break;
        names.push_back(entry.first);
    }
    size_t bones = 0;
    kite::AutoreleasePool pool("fuzz-armatures");
    for (const std::string& name : names) {
        if (studio::Armature* armature = studio::Armature::create(name)) {
            armature->update(1.0f / 60.0f);
            bones += armature->getBoneDic().size();
        }
    }
    return bones;
}

} // namespace kite::fuzz
