// libFuzzer entry for the armature decoders: the bytes as a JSON armature file (armature_json) or as
// an armature in the editor's binary container (armature_binary), decoded into a fresh manager, then
// armatures built from what it registered. A crash, a sanitizer report or a hang is a fault; a file
// that yields nothing is fine. Seeds:
// corpus/armature_json/ and corpus/armature_binary/, written by make_armature_seeds.py.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ArmatureFuzzSupport.h"
#include "base/AutoreleasePool.h"
#include "editor/armature/ArmatureDataManager.h"
#include "editor/armature/DataReaderHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string content(reinterpret_cast<const char*>(data), size);
    {
        kite::AutoreleasePool pool("fuzz");
        studio::DataReaderHelper::DataInfo info;
        info.basePath = "fuzz/";
#if defined(KITE_FUZZ_ARMATURE_JSON)
        info.filePath = "fuzz/armature.ExportJson";
        studio::DataReaderHelper::addDataFromJsonCache(content, &info);
#else
        info.filePath = "fuzz/armature.csb";
        studio::DataReaderHelper::addDataFromBinaryCache(content, &info);
#endif
    }
    const size_t bones = kite::fuzz::buildArmatures();
    studio::ArmatureDataManager::destroyInstance();
    return bones == SIZE_MAX ? 1 : 0;
}
