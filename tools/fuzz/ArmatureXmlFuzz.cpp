// libFuzzer entry for armature XML files: the bytes decoded as the loader decodes a file on the
// main thread, then the records read back, armatures built from them and the manager freed. A crash,
// a sanitizer report or a hang is a fault; a document that adds nothing is fine. Seeds: corpus/armature_xml/, written
// by make_armature_seeds.py.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ArmatureFuzzSupport.h"
#include "editor/armature/ArmatureDataManager.h"
#include "editor/armature/DataReaderHelper.h"
#include "editor/armature/MovementBoneData.h"
#include "editor/armature/MovementData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string content(reinterpret_cast<const char*>(data), size);
    studio::ArmatureDataManager* manager = studio::ArmatureDataManager::getInstance();
    if (!manager)
        return 0;
    studio::DataReaderHelper::DataInfo info;
    info.filePath = "fuzz.xml";
    studio::DataReaderHelper::addDataFromCache(content, &info);

    volatile long frames = 0;
    for (const auto& animation : manager->getAnimationDatas())
        for (const auto& movement : animation.second->movements)
            for (const auto& track : movement.second->boneMovements)
                frames = frames + track.second->frames.size();
    frames = frames + kite::fuzz::buildArmatures();
    manager->removeArmatureFileInfo("fuzz.xml");
    studio::ArmatureDataManager::destroyInstance();
    return 0;
}
