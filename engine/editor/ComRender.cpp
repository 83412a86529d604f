/*
 * Fills a component from an editor's scene entry: serialize reads the entry into a ComponentEntry,
 * picks a loader by resource type, class and file name, and hands the resulting node to setNode.
 * The component keeps its own reference to that node, while onEnter and onExit move it in and out
 * of the owner's children. Type 1 takes a sprite frame from a sheet; type 0 goes through
 * nodeFromFile, which leaves armatures to armatureFromFile. A load that gives no node ends in a
 * false result, and the node held before stays in place.
 */
#include "editor/ComRender.h"

#include <new>

#include "2d/Node.h"
#include "2d/ParticleSystemQuad.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "2d/TMXObjectGroup.h"
#include "2d/TMXTiledMap.h"
#include "base/Log.h"
#include "editor/BinaryLoader.h"
#include "editor/ComponentEntry.h"
#include "editor/DictionaryHelper.h"
#include "editor/GUIReader.h"
#include "editor/armature/Armature.h"
#include "editor/armature/ArmatureAnimation.h"
#include "editor/armature/ArmatureDataManager.h"
#include "platform/FileUtils.h"
#include "ui/Widget.h"

extern "C" {
// A const at namespace scope has internal linkage by default; declaring it extern first gives the
// symbol external linkage, so other object files can refer to it.
extern const char kite_editor_keep_ComRender;
const char kite_editor_keep_ComRender = 0;
}

namespace studio {

namespace {

// Matches anywhere in the text and minds case: "a/hero.png" contains ".png", "a/hero.PNG" does
// not.
bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The armature name of a binary armature file: "name" of the first element of "armature_data".
bool armatureNameFromContainer(const std::string& filePath, std::string* name)
{
    kite::Data data = kite::FileUtils::getInstance()->getDataFromFile(filePath);
    if (data.isNull())
        return false;
    // Declared after data, so the loader is destroyed first and the bytes it was given outlive it.
    BinaryLoader loader;
    if (!loader.ReadBinaryBuffer(reinterpret_cast<char*>(data.getBytes()), static_cast<size_t>(data.getSize())))
        return false;
    stExpBinNode* root = loader.GetRootNode();
    if (!root || root->GetType(&loader) != rapidjson::kObjectType || root->GetChildNum() < 1)
        return false;
    stExpBinNode* children = root->GetChildArray(&loader);
    for (int i = 0; i < root->GetChildNum(); ++i) {
        // The first child with this name decides: if it is empty, or its first element has no
        // usable name, the search ends in false without looking at later children.
        if (std::string(children[i].GetName(&loader)) != "armature_data")
            continue;
        if (children[i].GetChildNum() < 1)
            return false;
        stExpBinNode* first = children[i].GetChildArray(&loader);
        stExpBinNode* members = first ? first->GetChildArray(&loader) : nullptr;
        // A null members array skips the loop, so a missing first element also ends in false.
        for (int j = 0; members && j < first->GetChildNum(); ++j) {
            if (std::string(members[j].GetName(&loader)) == "name" &&
                members[j].GetType(&loader) != rapidjson::kNullType) {
                *name = members[j].GetValue(&loader);
                return true;
            }
        }
        return false;
    }
    return false;
}

} // namespace

kite::ObjectFactory::TInfo ComRender::Type("ComRender", &ComRender::createInstance);

ComRender::ComRender()
{
    _name = "KTComRender";
}

ComRender::~ComRender()
{
    // Gives back the reference that setNode took.
    if (_render)
        _render->release();
}

ComRender* ComRender::create()
{
    return kite::ktCreate(new (std::nothrow) ComRender(), [](ComRender* render) { return render->init(); });
}

ComRender* ComRender::create(kite::Node* node, const char* componentName)
{
    return kite::ktCreate(new (std::nothrow) ComRender(), [&](ComRender* render) {
        if (!render->init())
            return false;
        render->setNode(node);
        // A null componentName keeps the name the constructor set.
        if (componentName)
            render->setName(componentName);
        return true;
    });
}

kite::Ref* ComRender::createInstance()
{
    return create();
}

void ComRender::setNode(kite::Node* node)
{
    // The old node may hold the only reference to this component: it is let go last.
    kite::ktRetainAssign(_render, node);
}

void ComRender::onEnter()
{
    if (_owner && _render)
        _owner->addChild(_render);
}

// The component's own reference keeps the node alive after the owner lets go of it, so a later
// onEnter can add the same node again.
void ComRender::onExit()
{
    if (_owner && _render)
        _owner->removeChild(_render, true);
}

bool ComRender::readJson(const std::string& fileName, rapidjson::Document& doc)
{
    // An empty text is a parse error to rapidjson, so an empty file fails here just like a
    // malformed one.
    const std::string text = kite::FileUtils::getInstance()->getStringFromFile(fileName);
    doc.Parse(text.c_str());
    return !doc.HasParseError();
}

// Armatures are created by name, not by path, so the name of the file's first armature is read out
// of the file before the file is registered. The extension is compared in upper case, so ".json"
// and ".JSON" take the same branch.
kite::Node* ComRender::armatureFromFile(const std::string& filePath, bool hasActionName, const std::string& actionName)
{
    const std::string extension = upperExtension(filePath);
    std::string name;
    if (extension == ".JSON" || extension == ".EXPORTJSON") {
        rapidjson::Document doc;
        if (!readJson(filePath, doc)) {
            kite::log("read json file[%s] error!\n", filePath.c_str());
            return nullptr;
        }
        DictionaryHelper* d = DictionaryHelper::getInstance();
        // A missing or empty "armature_data" gives the shared null value, from which the string
        // lookup returns its null default; no separate check is needed between the two calls.
        const char* found = d->getStringValue_json(d->getSubDictionary_json(doc, "armature_data", 0), "name");
        if (!found)
            return nullptr;
        // Copied into name because found points into doc, which is destroyed at the end of this
        // block.
        name = found;
    } else if (extension == ".CSB") {
        if (!armatureNameFromContainer(filePath, &name))
            return nullptr;
    } else {
        return nullptr;
    }
    // The file's data has to be registered before the armature is created, since create is given
    // nothing but the name.
    ArmatureDataManager::getInstance()->addArmatureFileInfo(filePath);
    Armature* armature = Armature::create(name);
    if (armature && hasActionName && armature->getAnimation())
        armature->getAnimation()->play(actionName, -1, -1);
    return armature;
}

kite::Node* ComRender::nodeFromFile(const std::string& className, const std::string& filePath, bool hasActionName,
                                    const std::string& actionName)
{
    if (className == "KTSprite") {
        if (contains(filePath, ".png") || contains(filePath, ".pvr.ktz"))
            return kite::Sprite::create(filePath);
        return nullptr;
    }
    if (className == "KTTMXTiledMap") {
        if (contains(filePath, ".tmx"))
            return kite::TMXTiledMap::create(filePath);
        return nullptr;
    }
    if (className == "KTParticleSystemQuad") {
        if (!contains(filePath, ".plist"))
            return nullptr;
        kite::ParticleSystemQuad* particles = kite::ParticleSystemQuad::create(filePath);
        if (particles)
            particles->setPosition(0.0f, 0.0f);
        return particles;
    }
    if (className == "KTArmature")
        return armatureFromFile(filePath, hasActionName, actionName);
    if (className == "GUIComponent") {
        const std::string extension = upperExtension(filePath);
        if (extension == ".JSON" || extension == ".EXPORTJSON")
            return GUIReader::getInstance()->widgetFromJsonFile(filePath.c_str());
        if (extension == ".CSB")
            return GUIReader::getInstance()->widgetFromBinaryFile(filePath.c_str());
        return nullptr;
    }
    return nullptr;
}

// The name is set before the node is made, so it changes even when a later step returns false.
// Position 4 is where a binary entry of this component keeps its file member.
bool ComRender::serialize(void* data)
{
    ComponentEntry entry;
    if (!entry.read(static_cast<const SerializeRecord*>(data), 4))
        return false;
    // Either name is enough to go on; the branches below decide which of the two they need.
    if (!entry.hasFile || (!entry.hasPath && !entry.hasPlist))
        return false;
    setName(entry.componentName);
    kite::FileUtils* files = kite::FileUtils::getInstance();
    // A name the entry lacks stays empty, which none of the type 0 branches accepts as a file.
    const std::string filePath = entry.hasPath ? files->fullPathForFilename(entry.path) : std::string();
    const std::string plistPath = entry.hasPlist ? files->fullPathForFilename(entry.plist) : std::string();

    kite::Node* node = nullptr;
    if (entry.resourceType == 1) {
        if (entry.className != "KTSprite")
            return false;
        const std::string::size_type at = plistPath.find(".plist");
        if (at == std::string::npos)
            return false;
        // The texture is looked for beside the sheet under the same base name: "ui/hero.plist" has
        // ".plist" at 7, so "ui/hero" becomes "ui/hero.png".
        const std::string texture = plistPath.substr(0, at) + ".png";
        // The sheet's frames go into the cache first, because the sprite below is found there by
        // frame name.
        kite::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plistPath, texture);
        // Frames are named as the sheet names them, never by a resolved file path.
        node = kite::Sprite::createWithSpriteFrameName(entry.path);
    } else if (entry.resourceType == 0) {
        node = nodeFromFile(entry.className, filePath, entry.hasActionName, entry.actionName);
    }
    // Also reached with null for a resource type other than 0 and 1, such as the default -1 of an
    // entry that names none.
    if (!node)
        return false;
    setNode(node);
    return true;
}

} // namespace studio
