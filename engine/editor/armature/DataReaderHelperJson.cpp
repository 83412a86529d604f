// The JSON armature decoder of DataReaderHelper.
#include <algorithm>
#include <cstdint>
#include <string>

#include <rapidjson/document.h>

#include "base/SaturatingConversions.h"
#include "editor/DictionaryHelper.h"
#include "editor/armature/AnimationData.h"
#include "editor/armature/ArmatureData.h"
#include "editor/armature/ArmatureDataManager.h"
#include "editor/armature/ArmatureDisplayData.h"
#include "editor/armature/ArmatureFileDecoding.h"
#include "editor/armature/BoneData.h"
#include "editor/armature/ContourData.h"
#include "editor/armature/DataReaderHelper.h"
#include "editor/armature/FrameData.h"
#include "editor/armature/MovementBoneData.h"
#include "editor/armature/MovementData.h"
#include "editor/armature/ParticleDisplayData.h"
#include "editor/armature/SpriteDisplayData.h"
#include "editor/armature/TextureData.h"
#include "platform/FileUtils.h"

namespace studio {

namespace {

using Json = rapidjson::Value;

// Records are made with new, not create(): the decoder also runs on the loader thread, which has no
// autorelease pool. Each is handed on and then released.

DictionaryHelper& dict()
{
    return *DictionaryHelper::getInstance();
}

// The member named key when it is an array, else null.
const Json* arrayMember(const Json& object, const char* key)
{
    // rapidjson asserts that FindMember is called on an object, so a number or string where a
    // record was expected is turned away first. The returned pointer leads into the parsed
    // document and is valid only as long as that document lives.
    if (!object.IsObject())
        return nullptr;
    const auto member = object.FindMember(key);
    if (member == object.MemberEnd() || !member->value.IsArray())
        return nullptr;
    return &member->value;
}

// Turns JSON elements into armature, animation and texture records; the public methods build the
// top-level ones and the private methods the records nested in them. The version is shared state:
// armature() writes it, while readPose(), frame() and track() depend on it, so armatures must be
// decoded before animations. Version and base path are held by reference, so their owner must
// outlive the decoder.
class JsonDecoder
{
public:
    JsonDecoder(float contentScale, float& dataVersion, const std::string& basePath)
        : _contentScale(contentScale), _dataVersion(dataVersion), _basePath(basePath)
    {
    }

    // The pose keys shared by bones and frames, and the colour.
    void readPose(const Json& json, BaseData& node) const
    {
        // Only positions take this factor; skews and scales are stored as read. If the product is
        // 2, an "x" of 10 becomes 20.
        const float scale = s_PositionReadScale * _contentScale;
        node.x = dict().getFloatValue_json(json, "x") * scale;
        node.y = dict().getFloatValue_json(json, "y") * scale;
        node.zOrder = dict().getIntValue_json(json, "z");
        node.skewX = dict().getFloatValue_json(json, "kX");
        node.skewY = dict().getFloatValue_json(json, "kY");
        // A missing scale has to read as 1, because 0 would collapse the node to nothing.
        node.scaleX = dict().getFloatValue_json(json, "cX", 1.0f);
        node.scaleY = dict().getFloatValue_json(json, "cY", 1.0f);

        const Json* color = nullptr;
        // From VersionColor on, the colour is looked up by name; older data has it at index 0. If
        // the lookup finds nothing, the pointer stays null, the channels keep their defaults and
        // hasColor is left alone.
        if (_dataVersion >= VersionColor) {
            if (dict().checkObjectExist_json(json, "color"))
                color = &dict().getSubDictionary_json(json, "color");
        } else if (dict().checkObjectExist_json(json, 0)) {
            color = &dict().getSubDictionary_json(json, 0);
        }
        if (color) {
            // A channel the colour object leaves out counts as 255, so an object holding only "a":
            // 128 yields 128, 255, 255, 255.
            node.a = dict().getIntValue_json(*color, "a", 255);
            node.r = dict().getIntValue_json(*color, "r", 255);
            node.g = dict().getIntValue_json(*color, "g", 255);
            node.b = dict().getIntValue_json(*color, "b", 255);
            node.hasColor = true;
        }
    }

    ArmatureData* armature(const Json& json)
    {
        ArmatureData* armature = new ArmatureData();
        armature->name = stringOf(json, "name");
        // The version must be in place before the bones are decoded, since bone() goes through
        // readPose(), which picks the colour layout by it. An armature without one counts as 0.1.
        // With several armatures in a file, the version of the last one is in force when the
        // animations follow.
        armature->dataVersion = dict().getFloatValue_json(json, "version", 0.1f);
        _dataVersion = armature->dataVersion;
        if (const Json* bones = arrayMember(json, "bone_data")) {
            for (const Json& element : bones->GetArray()) {
                // The local variable has the method's name and is already in scope in its own
                // initialiser, so this-> is needed to reach the method. The same holds in the
                // other loops of this class.
                BoneData* bone = this->bone(element);
                armature->addBoneData(bone);
                bone->release();
            }
        }
        return armature;
    }

    AnimationData* animation(const Json& json) const
    {
        AnimationData* animation = new AnimationData();
        animation->name = stringOf(json, "name");
        if (const Json* movements = arrayMember(json, "mov_data")) {
            for (const Json& element : movements->GetArray()) {
                MovementData* movement = this->movement(element);
                animation->addMovement(movement);
                movement->release();
            }
        }
        return animation;
    }

    TextureData* texture(const Json& json) const
    {
        TextureData* texture = new TextureData();
        texture->name = stringOf(json, "name");
        texture->width = dict().getFloatValue_json(json, "width");
        texture->height = dict().getFloatValue_json(json, "height");
        texture->pivotX = dict().getFloatValue_json(json, "pX");
        texture->pivotY = dict().getFloatValue_json(json, "pY");
        if (const Json* contours = arrayMember(json, "contour_data")) {
            for (const Json& element : contours->GetArray()) {
                ContourData* contour = new ContourData();
                if (const Json* vertices = arrayMember(element, "vertex")) {
                    // Vertices are added from last to first: an array of three is read as 2, 1, 0.
                    // The index is unsigned, so the test and the decrement share one expression; a
                    // condition of i >= 0 would never turn false. An empty array fails the test at
                    // once.
                    for (rapidjson::SizeType i = vertices->Size(); i-- > 0;) {
                        const Json& vertex = (*vertices)[i];
                        contour->addVertex(
                            kite::Vec2(dict().getFloatValue_json(vertex, "x"), dict().getFloatValue_json(vertex, "y")));
                    }
                }
                // A contour whose vertex array is missing is added all the same, without vertices,
                // so contours keep the positions they have in the file.
                texture->addContourData(contour);
                contour->release();
            }
        }
        return texture;
    }

private:
    static std::string stringOf(const Json& json, const char* key)
    {
        // The null default marks an absent key. It has to be tested, because building a
        // std::string from a null pointer is undefined; the caller gets an empty string instead.
        const char* text = dict().getStringValue_json(json, key, nullptr);
        return text ? std::string(text) : std::string();
    }

    BoneData* bone(const Json& json) const
    {
        BoneData* bone = new BoneData();
        readPose(json, *bone);
        bone->name = stringOf(json, "name");
        bone->parent = stringOf(json, "parent");
        if (const Json* displays = arrayMember(json, "display_data")) {
            for (const Json& element : displays->GetArray()) {
                DisplayData* display = this->display(element);
                bone->addDisplayData(display);
                display->release();
            }
        }
        return bone;
    }

    DisplayData* display(const Json& json) const
    {
        // This number selects the record class and with it the keys that are read: a sprite takes
        // a name and a skin, an armature just a name, a particle a plist path.
        const int type = dict().getIntValue_json(json, "displayType");
        DisplayData* display = nullptr;
        if (type == static_cast<int>(DisplayType::Sprite)) {
            SpriteDisplayData* sprite = new SpriteDisplayData();
            sprite->displayName = stringOf(json, "name");
            if (const Json* skins = arrayMember(json, "skin_data")) {
                // Just the first skin is used. The existence test has to come before the indexing,
                // because rapidjson's operator[] merely asserts its range. An empty array or a
                // null entry leaves skinData at its defaults.
                if (dict().checkObjectExist_json(*skins, 0) && !(*skins)[0].IsNull()) {
                    const Json& skin = (*skins)[0];
                    // This is a reference, so the values below land directly in the sprite's
                    // record.
                    BaseData& data = sprite->skinData;
                    data.x = dict().getFloatValue_json(skin, "x") * s_PositionReadScale * _contentScale;
                    data.y = dict().getFloatValue_json(skin, "y") * s_PositionReadScale * _contentScale;
                    data.scaleX = dict().getFloatValue_json(skin, "cX", 1.0f);
                    data.scaleY = dict().getFloatValue_json(skin, "cY", 1.0f);
                    data.skewX = dict().getFloatValue_json(skin, "kX", 1.0f);
                    data.skewY = dict().getFloatValue_json(skin, "kY", 1.0f);
                }
            }
            display = sprite;
        } else if (type == static_cast<int>(DisplayType::Armature)) {
            display = new ArmatureDisplayData();
            display->displayName = stringOf(json, "name");
        } else if (type == static_cast<int>(DisplayType::Particle)) {
            display = new ParticleDisplayData();
            const char* plist = dict().getStringValue_json(json, "plist", nullptr);
            // The stored name is a full path: base path "a/" and plist "b.plist" give "a/b.plist".
            // Without a plist the name keeps its default, as appending a null pointer would be
            // undefined.
            if (plist)
                display->displayName = _basePath + plist;
        } else {
            // A number that matches none of the three types still produces a record, so the caller
            // can add and release the result without a null test.
            display = new SpriteDisplayData();
        }
        display->displayType = static_cast<DisplayType>(type);
        return display;
    }

    MovementData* movement(const Json& json) const
    {
        MovementData* movement = new MovementData();
        movement->name = stringOf(json, "name");
        movement->duration = dict().getIntValue_json(json, "dr");
        if (dict().checkObjectExist_json(json, "dr"))
            movement->scale = dict().getFloatValue_json(json, "sc", 1.0f);
        movement->durationTo = dict().getIntValue_json(json, "to");
        movement->durationTween = dict().getIntValue_json(json, "drTW");
        // A movement that does not say otherwise loops.
        movement->loop = dict().getBooleanValue_json(json, "lp", true);
        movement->easing = easingFrom(dict().getIntValue_json(json, "twE"));
        if (const Json* tracks = arrayMember(json, "mov_bone_data")) {
            for (const Json& element : tracks->GetArray()) {
                MovementBoneData* track = this->track(element);
                movement->addMovementBoneData(track);
                track->release();
            }
        }
        return movement;
    }

    MovementBoneData* track(const Json& json) const
    {
        MovementBoneData* track = new MovementBoneData();
        track->name = stringOf(json, "name");
        track->delay = dict().getFloatValue_json(json, "dl");
        if (const Json* frames = arrayMember(json, "frame_data")) {
            for (const Json& element : frames->GetArray()) {
                FrameData* frame = this->frame(element);
                // The version goes along because it decides which timing field frame() has filled
                // in: the duration or the frame index.
                appendFrame(*track, frame, _dataVersion);
            }
        }
        // Runs once after the last frame, and also for a track whose "frame_data" is missing or
        // empty.
        finishTrack(*track, _dataVersion);
        return track;
    }

    FrameData* frame(const Json& json) const
    {
        FrameData* frame = new FrameData();
        readPose(json, *frame);
        frame->easing = easingFrom(dict().getIntValue_json(json, "twE"));
        frame->displayIndex = dict().getIntValue_json(json, "dI");
        // The defaults 1 and 771 (0x0303) are GL_ONE and GL_ONE_MINUS_SRC_ALPHA, the usual pair
        // for premultiplied alpha.
        frame->blendFunc.src = static_cast<std::uint32_t>(dict().getIntValue_json(json, "bd_src", 1));
        frame->blendFunc.dst = static_cast<std::uint32_t>(dict().getIntValue_json(json, "bd_dst", 771));
        frame->tweenFrame = dict().getBooleanValue_json(json, "tweenFrame", true);
        if (const char* event = dict().getStringValue_json(json, "evt", nullptr))
            frame->event = event;
        // Older data says how long a frame lasts, newer data at which index it starts; one of the
        // two fields is set here and the other keeps its default. Two frames lasting 5 and 3 in
        // the old form correspond to the indices 0 and 5 in the new one.
        if (_dataVersion < VersionCombined)
            frame->duration = dict().getIntValue_json(json, "dr", 1);
        else
            frame->frameIndex = dict().getIntValue_json(json, "fi");
        if (const Json* params = arrayMember(json, "twEP")) {
            const int count = static_cast<int>(params->Size());
            if (count > 0) {
                // The buffer has room for at least EasingParamStorage floats, and the trailing
                // parentheses zero them, so a short list is followed by zeros instead of
                // indeterminate values. easingParamCount still tells how many came from the file.
                // An empty list allocates nothing.
                frame->easingParams = new float[std::max(count, FrameData::EasingParamStorage)]();
                frame->easingParamCount = count;
                for (int i = 0; i < count; ++i)
                    frame->easingParams[i] = dict().getFloatValueFromArray_json(json, "twEP", i);
            }
        }
        return frame;
    }

    float _contentScale;
    // Bound to the caller's variable, so the version armature() finds is visible outside the
    // decoder too.
    float& _dataVersion;
    const std::string& _basePath;
};

} // namespace

void DataReaderHelper::addDataFromJsonCache(const std::string& content, DataInfo* dataInfo)
{
    // The byte-order mark is skipped; the iterative parser keeps deep nesting off the stack.
    std::size_t start = 0;
    // Content made up of the mark alone leaves a length of 0, which the parser reports as an error
    // below.
    if (content.size() > 2 && content.compare(0, 3, "\xEF\xBB\xBF") == 0)
        start = 3;
    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag>(content.data() + start, content.size() - start);
    // A failed parse, or a root that is not an object, ends the call before dataInfo is changed.
    if (document.HasParseError() || !document.IsObject())
        return;

    // Has to be read before the decoder is built, since the decoder copies the scale.
    dataInfo->contentScale = dict().getFloatValue_json(document, "content_scale", 1.0f);
    JsonDecoder decoder(dataInfo->contentScale, dataInfo->dataVersion, dataInfo->basePath);

    // Armatures go first because they set the version by which the animations are decoded.
    if (const Json* armatures = arrayMember(document, "armature_data")) {
        for (const Json& element : armatures->GetArray()) {
            ArmatureData* armature = decoder.armature(element);
            handOver(dataInfo, armature);
        }
    }
    if (const Json* animations = arrayMember(document, "animation_data")) {
        for (const Json& element : animations->GetArray()) {
            AnimationData* animation = decoder.animation(element);
            handOver(dataInfo, animation);
        }
    }
    if (const Json* textures = arrayMember(document, "texture_data")) {
        for (const Json& element : textures->GetArray()) {
            TextureData* texture = decoder.texture(element);
            handOver(dataInfo, texture);
        }
    }

    // On the worker the request carries the flag, and the sheets wait for the main thread: the manager
    // itself is only reached on the main thread.
    ArmatureDataManager* manager = dataInfo->request ? nullptr : ArmatureDataManager::getInstance();
    // With a request the manager pointer is null on purpose; code past this point may use it only
    // when there is no request.
    if (!dataInfo->request && !manager)
        return;
    const bool autoLoad = dataInfo->request ? dataInfo->request->autoLoadSpriteFile : manager->isAutoLoadSpriteFile();
    if (!autoLoad)
        return;
    if (const Json* sheets = arrayMember(document, "config_file_path")) {
        for (const Json& element : sheets->GetArray()) {
            // A null entry ends the list, whereas an entry of another non-string type is merely
            // passed over.
            if (element.IsNull())
                break;
            if (!element.IsString())
                continue;
            const std::string name = sheetNameOf(element.GetString());
            // With a request just the name is queued; the file checks and the loading below are
            // not done here.
            if (dataInfo->request) {
                dataInfo->configFileQueue.push(name);
                continue;
            }
            const std::string plist = dataInfo->basePath + name + ".plist";
            const std::string image = dataInfo->basePath + name + ".png";
            kite::FileUtils* files = kite::FileUtils::getInstance();
            if (files->isFileExist(plist) && files->isFileExist(image)) {
                const kite::ValueMap dictionary = files->getValueMapFromFile(plist);
                // A plist with this key describes a particle system and not a sprite sheet, so it
                // must not be registered as one.
                if (dictionary.find("particleLifespan") == dictionary.end())
                    manager->addSpriteFrameFromFile(plist, image, dataInfo->filePath);
            }
        }
    }
}

} // namespace studio
