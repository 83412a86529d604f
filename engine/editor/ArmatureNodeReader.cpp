/*
 * Turns an armature element of the editor's XML into a FlatBuffers table, and such a table into an
 * armature node. On loading, the stored path is resolved, its folder joins the search paths, the
 * file goes to the armature data manager, and the armature is then initialised by a name taken
 * from the file name. That order matters, because init receives only the name and not the path.
 * Animation starts last, once the armature has been initialised.
 */
#include "editor/ArmatureNodeReader.h"

#include <algorithm>
#include <cstring>

#include <tinyxml2.h>

#include "2d/Label.h"
#include "editor/NodeOptions3D_generated.h"
#include "editor/NodeReader.h"
#include "editor/armature/Armature.h"
#include "editor/armature/ArmatureAnimation.h"
#include "editor/armature/ArmatureDataManager.h"
#include "platform/FileUtils.h"

namespace nt = kite::nodetree;

namespace studio {

namespace {

// The folder the way addSearchPath stores it, so it can be looked for in the search paths.
std::string searchPathForm(const std::string& folder)
{
    // A relative folder is put under the default resource root. With a root of "/res/", the folder
    // "hero" becomes "/res/hero/", and "/data/hero" becomes "/data/hero/".
    kite::FileUtils* files = kite::FileUtils::getInstance();
    std::string path = files->isAbsolutePath(folder) ? folder : files->getDefaultResourceRootPath() + folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

} // namespace

std::string ArmatureNodeReader::getArmatureName(const std::string& path)
{
    // Both separators count, and a dot before the last one belongs to a folder.
    // "armatures/hero.v2.json" gives "hero.v2", since only the last extension goes, and "a.b/hero"
    // gives "hero", since its dot at 1 lies before the start at 4.
    const size_t slash = path.find_last_of("/\\");
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    const size_t end = dot == std::string::npos || dot < start ? path.size() : dot;
    return path.substr(start, end - start);
}

flatbuffers::Offset<flatbuffers::Table>
ArmatureNodeReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                                 flatbuffers::FlatBufferBuilder* builder)
{
    const auto nodeOptions = flatbuffers::Offset<nt::WidgetOptions>(
        NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder).o);
    // Absent switches write false, although the fields default to true.
    bool isLoop = false;
    bool isAutoPlay = false;
    std::string animationName;
    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        const std::string name = a->Name();
        if (name == "IsLoop")
            isLoop = std::strcmp(a->Value(), "True") == 0;
        else if (name == "IsAutoPlay")
            isAutoPlay = std::strcmp(a->Value(), "True") == 0;
        else if (name == "CurrentAnimationName")
            animationName = a->Value();
    }
    std::string path;
    if (const tinyxml2::XMLElement* file = objectData ? objectData->FirstChildElement("FileData") : nullptr) {
        if (const char* value = file->Attribute("Path"))
            path = value;
    }
    // FlatBuffers does not allow a string or table to be built while another table is open, so the
    // parts are finished first and the options table comes last.
    const auto pathText = builder->CreateString(path);
    const auto fileData = nt::CreateResourceItemData(*builder, 0, pathText);
    const auto animationText = builder->CreateString(animationName);
    const auto options =
        nt::CreateArmatureNodeOptions(*builder, nodeOptions, fileData, isLoop, isAutoPlay, animationText);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ArmatureNodeReader::setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* table)
{
    auto* armature = dynamic_cast<Armature*>(node);
    if (!armature || !table)
        return;
    // The cast checks nothing: the caller must pass a table that was built as ArmatureNodeOptions.
    const auto* options = reinterpret_cast<const nt::ArmatureNodeOptions*>(table);
    const std::string path =
        options->fileData() && options->fileData()->path() ? options->fileData()->path()->str() : std::string();

    kite::FileUtils* files = kite::FileUtils::getInstance();
    if (!files->isFileExist(path)) {
        auto* label = kite::Label::create();
        label->setString(path + " missed");
        armature->addChild(label);
        // Without the file nothing is registered, initialised or played; the label is the only
        // change made to the armature.
        return;
    }

    const std::string fullPath = files->fullPathForFilename(path);
    const size_t slash = fullPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? fullPath : fullPath.substr(0, slash);
    // Each load would otherwise append the folder again, and every later lookup would walk the copies.
    const auto& searchPaths = files->getSearchPaths();
    if (std::find(searchPaths.begin(), searchPaths.end(), searchPathForm(folder)) == searchPaths.end())
        files->addSearchPath(folder, false);

    // The data has to be registered before init, which is given only the bare name. Both come from
    // the same path, so renaming the file also changes the name that init is given.
    ArmatureDataManager::getInstance()->addArmatureFileInfo(fullPath);
    armature->init(getArmatureName(path));

    const std::string animationName =
        options->currentAnimationName() ? options->currentAnimationName()->str() : std::string();
    ArmatureAnimation* animation = armature->getAnimation();
    if (!animation)
        return;
    if (options->isAutoPlay()) {
        animation->play(animationName, -1, options->isLoop() ? 1 : 0);
    } else {
        // The animation is played first so that there is a current one for gotoAndPause to hold at
        // frame 0.
        animation->play(animationName, -1, -1);
        animation->gotoAndPause(0);
    }
}

// Unlike setPropsWithFlatBuffers, which handles only the armature's own options, this also applies
// the common node options, and does so after them. A null table passes null on to the node reader.
kite::Node* ArmatureNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* table)
{
    Armature* armature = Armature::create();
    setPropsWithFlatBuffers(armature, table);
    const auto* options = reinterpret_cast<const nt::ArmatureNodeOptions*>(table);
    NodeReader::getInstance()->setPropsWithFlatBuffers(
        armature, options ? reinterpret_cast<const flatbuffers::Table*>(options->nodeOptions()) : nullptr);
    return armature;
}

} // namespace studio

KITE_EDITOR_READER_DEFINE(ArmatureNodeReader, kite::nodetree::ArmatureNodeOptions)
