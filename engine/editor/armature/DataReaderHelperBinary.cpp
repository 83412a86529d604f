// The binary armature decoder of DataReaderHelper: the JSON document's tree in the editor's
// container, some records read by member position.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "base/SaturatingConversions.h"
#include "base/Utils.h"
#include "editor/BinaryLoader.h"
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

namespace studio {

namespace {

// The container gives every value to this decoder as text, so each number passes through floatOf
// or intOf, and flags are compared with the text "1" instead.
float floatOf(const char* text)
{
    return kite::detail::toFloatSaturating(kite::utils::atof(text));
}

int intOf(const char* text)
{
    return kite::detail::parseIntSaturating(text);
}

// Records are made with new, not create(): the decoder also runs on the loader thread, which has no
// autorelease pool. Each is handed on and then released.
class BinaryDecoder
{
public:
    // Child runs may be shared between parents, so a small file can describe a huge tree; the walk
    // therefore visits at most as many nodes as the body can hold, and what lies past that is absent.
    BinaryDecoder(BinaryLoader& loader, std::uint64_t nodeBudget, float& contentScale, float& dataVersion,
                  const std::string& basePath)
        : _loader(&loader), _budget(nodeBudget), _contentScale(contentScale), _dataVersion(dataVersion),
          _basePath(basePath)
    {
    }

    // A node's children; none once the budget is spent.
    struct Children
    {
        // The defaults form an empty range, so a loop over the children of a missing node runs
        // zero times and callers need no null check of their own.
        stExpBinNode* first = nullptr;
        int count = 0;
        stExpBinNode* begin() const { return first; }
        stExpBinNode* end() const { return first + count; }
        // Member i, or null when the node has no such member.
        stExpBinNode* at(int i) const { return i >= 0 && i < count ? first + i : nullptr; }
    };

    // Each call charges the node's whole child count to the budget, even when the same node was
    // asked before. Callers that need the children twice therefore keep the returned value. With
    // 10 left, a node of 4 children leaves 6; a node of 12 then comes back empty and sets the
    // budget to 0. A null node is accepted and costs nothing.
    Children children(const stExpBinNode* node)
    {
        Children result;
        if (!node)
            return result;
        stExpBinNode* first = node->GetChildArray(_loader);
        const int count = first ? node->GetChildNum() : 0;
        // The cast also turns a negative count into a huge one, so it lands in this branch and
        // never reaches the pointer arithmetic in end().
        if (static_cast<std::uint64_t>(count) > _budget) {
            // Overrunning ends the walk for good: from here on every node that has children reads
            // as empty, not just the one that was too large.
            _budget = 0;
            return result;
        }
        _budget -= static_cast<std::uint64_t>(count);
        result.first = first;
        result.count = count;
        return result;
    }

    // A member's name, looked up once and then compared with each key of the dispatch.
    struct Key
    {
        const char* text;
        bool operator==(const char* other) const { return std::strcmp(text, other) == 0; }
    };

    Key keyOf(const stExpBinNode& node) const { return Key{node.GetName(_loader)}; }
    const char* value(stExpBinNode& node) const { return node.GetValue(_loader); }
    rapidjson::Type type(const stExpBinNode& node) const { return node.GetType(_loader); }

    // Reads by position, not by key: member 1 is the version, 2 the name, 3 the list of bones. The
    // caller receives the creating reference and has to pass it on or release it.
    ArmatureData* armature(stExpBinNode& node)
    {
        ArmatureData* armature = new ArmatureData();
        const Children members = children(&node);
        if (stExpBinNode* version = members.at(1))
            armature->dataVersion = floatOf(value(*version));
        // Has to be set before the bones are read, because their colour handling depends on it. It
        // is a reference into the DataInfo, so the value also governs the animations read after
        // this armature, until another armature replaces it.
        _dataVersion = armature->dataVersion;
        if (stExpBinNode* name = members.at(2))
            armature->name = value(*name);
        // If member 3 is absent, at() gives null and children() turns that into an empty range,
        // leaving an armature without bones.
        for (stExpBinNode& element : children(members.at(3))) {
            BoneData* bone = this->bone(element);
            armature->addBoneData(bone);
            bone->release();
        }
        return armature;
    }

    // Goes by key, so member order is free and unknown keys are skipped. The movements below it
    // use the content scale and data version in force at this moment.
    AnimationData* animation(stExpBinNode& node)
    {
        AnimationData* animation = new AnimationData();
        for (stExpBinNode& member : children(&node)) {
            const Key key = keyOf(member);
            if (key == "name") {
                animation->name = value(member);
            } else if (key == "mov_data") {
                for (stExpBinNode& element : children(&member)) {
                    MovementData* movement = this->movement(element);
                    animation->addMovement(movement);
                    movement->release();
                }
            }
        }
        return animation;
    }

    // Width, height, pivot and contour points are taken as written; the content scale that bone
    // and frame positions get is not applied here.
    TextureData* texture(stExpBinNode& node)
    {
        TextureData* texture = new TextureData();
        for (stExpBinNode& member : children(&node)) {
            const Key key = keyOf(member);
            if (key == "name") {
                texture->name = value(member);
            } else if (key == "width") {
                texture->width = floatOf(value(member));
            } else if (key == "height") {
                texture->height = floatOf(value(member));
            } else if (key == "pX") {
                texture->pivotX = floatOf(value(member));
            } else if (key == "pY") {
                texture->pivotY = floatOf(value(member));
            } else if (key == "contour_data") {
                for (stExpBinNode& element : children(&member)) {
                    ContourData* contour = this->contour(element);
                    texture->addContourData(contour);
                    contour->release();
                }
            }
        }
        return texture;
    }

private:
    // A pose member; false for any other key.
    bool readPoseMember(stExpBinNode& member, const Key& key, BaseData& node)
    {
        // Only x and y are multiplied by the content scale: "10" at a scale of 0.5 becomes 5.
        // Skew, scale and z order are kept as they stand.
        if (key == "x") {
            node.x = floatOf(value(member)) * _contentScale;
        } else if (key == "y") {
            node.y = floatOf(value(member)) * _contentScale;
        } else if (key == "z") {
            node.zOrder = intOf(value(member));
        } else if (key == "kX") {
            node.skewX = floatOf(value(member));
        } else if (key == "kY") {
            node.skewY = floatOf(value(member));
        } else if (key == "cX") {
            node.scaleX = floatOf(value(member));
        } else if (key == "cY") {
            node.scaleY = floatOf(value(member));
        } else if (key == "color") {
            // In files older than VersionColor the key is still consumed, so the caller does not
            // dispatch it further, but its value is ignored; readOldColor() supplies the colour
            // for those files.
            if (_dataVersion >= VersionColor) {
                node.hasColor = true;
                readColor(member, node);
            }
        } else {
            return false;
        }
        return true;
    }

    // a, r, g, b by position, from an object of exactly four members.
    void readColor(const stExpBinNode& color, BaseData& node)
    {
        // The shape is checked on the node itself first, so an unsuitable one costs no budget.
        if (type(color) != rapidjson::kObjectType || color.GetChildNum() != 4)
            return;
        const Children channels = children(&color);
        // Needed even after the check above: children() returns an empty range once the budget is
        // spent, and the four at() results below are dereferenced without a test.
        if (channels.count != 4)
            return;
        node.a = intOf(value(*channels.at(0)));
        node.r = intOf(value(*channels.at(1)));
        node.g = intOf(value(*channels.at(2)));
        node.b = intOf(value(*channels.at(3)));
    }

    // Before the colour member existed it was the object's first member.
    void readOldColor(const Children& members, BaseData& node)
    {
        if (_dataVersion >= VersionColor)
            return;
        const stExpBinNode* first = members.at(0);
        // Having children is what tells a nested colour from a plain first member such as a name,
        // which is left alone.
        if (first && first->GetChildNum() > 0) {
            node.hasColor = true;
            readColor(*first, node);
        }
    }

    // Pose keys are tried first through the reader shared with frames, then the bone's own keys.
    // The members are kept in a variable because readOldColor() needs them again at the end, and a
    // second children() call would be charged to the budget once more.
    BoneData* bone(stExpBinNode& node)
    {
        BoneData* bone = new BoneData();
        const Children members = children(&node);
        for (stExpBinNode& member : members) {
            const Key key = keyOf(member);
            if (readPoseMember(member, key, *bone))
                continue;
            if (key == "name") {
                bone->name = value(member);
            } else if (key == "parent") {
                bone->parent = value(member);
            } else if (key == "display_data") {
                for (stExpBinNode& element : children(&member)) {
                    // An element that display() does not recognise gives null and is left out,
                    // while the rest of the list is still read.
                    if (DisplayData* display = this->display(element)) {
                        bone->addDisplayData(display);
                        display->release();
                    }
                }
            }
        }
        readOldColor(members, *bone);
        return bone;
    }

    // Mostly positional: member 0 holds the name, member 1 must be called "displayType", and
    // member 2 holds the skin list. Returns null when the second member is missing or has another
    // name; otherwise the caller owns the creating reference.
    DisplayData* display(stExpBinNode& node)
    {
        const Children members = children(&node);
        stExpBinNode* typeMember = members.at(1);
        if (!typeMember || !(keyOf(*typeMember) == "displayType"))
            return nullptr;
        const int displayType = intOf(value(*typeMember));
        DisplayData* display = nullptr;
        if (displayType == static_cast<int>(DisplayType::Sprite)) {
            SpriteDisplayData* sprite = new SpriteDisplayData();
            // Member 0 cannot be null here, since member 1 was found above and the children are
            // contiguous.
            sprite->displayName = value(*members.at(0));
            // Only the first skin of the list is used. Without member 2, or with an empty list,
            // skinData keeps what its constructor gave it.
            const Children skins = children(members.at(2));
            if (stExpBinNode* skin = skins.at(0))
                readSkin(*skin, sprite->skinData);
            display = sprite;
        } else if (displayType == static_cast<int>(DisplayType::Armature)) {
            display = new ArmatureDisplayData();
            display->displayName = value(node);
        } else if (displayType == static_cast<int>(DisplayType::Particle)) {
            display = new ParticleDisplayData();
            // The particle's file is looked up by key and stored with the armature file's
            // directory in front, so "fire.plist" next to "fx/hero.csb" becomes "fx/fire.plist".
            for (stExpBinNode& member : members) {
                const Key key = keyOf(member);
                if (key == "plist")
                    display->displayName = _basePath + value(member);
            }
        } else {
            // A number outside the three known types still yields a record, with neither name nor
            // skin read, and the line after the branches stores that number as its type.
            display = new SpriteDisplayData();
        }
        display->displayType = static_cast<DisplayType>(displayType);
        return display;
    }

    // Accepts fewer keys than readPoseMember(): z order and colour are ignored for a skin. Its
    // positions also take s_PositionReadScale, which is 1 and so leaves them equal to the
    // content-scaled value.
    void readSkin(stExpBinNode& node, BaseData& skin)
    {
        for (stExpBinNode& member : children(&node)) {
            const Key key = keyOf(member);
            if (key == "x")
                skin.x = floatOf(value(member)) * s_PositionReadScale * _contentScale;
            else if (key == "y")
                skin.y = floatOf(value(member)) * s_PositionReadScale * _contentScale;
            else if (key == "cX")
                skin.scaleX = floatOf(value(member));
            else if (key == "cY")
                skin.scaleY = floatOf(value(member));
            else if (key == "kX")
                skin.skewX = floatOf(value(member));
            else if (key == "kY")
                skin.skewY = floatOf(value(member));
        }
    }

    MovementData* movement(stExpBinNode& node)
    {
        MovementData* movement = new MovementData();
        // Set before the loop so that a movement without an "sc" member has a scale of 1.
        movement->scale = 1.0f;
        for (stExpBinNode& member : children(&node)) {
            const Key key = keyOf(member);
            if (key == "name") {
                movement->name = value(member);
            } else if (key == "lp") {
                // Only the exact text "1" turns looping on; "0", "true" or an empty text turn it
                // off.
                movement->loop = std::strcmp(value(member), "1") == 0;
            } else if (key == "drTW") {
                movement->durationTween = intOf(value(member));
            } else if (key == "to") {
                movement->durationTo = intOf(value(member));
            } else if (key == "dr") {
                movement->duration = intOf(value(member));
            } else if (key == "sc") {
                movement->scale = floatOf(value(member));
            } else if (key == "twE") {
                movement->easing = easingFrom(intOf(value(member)));
            } else if (key == "mov_bone_data") {
                for (stExpBinNode& element : children(&member)) {
                    MovementBoneData* track = this->track(element);
                    movement->addMovementBoneData(track);
                    track->release();
                }
            }
        }
        return movement;
    }

    // Collects the frames in file order. Both helpers called here get the data version, so the
    // version must already be known when animations are decoded.
    MovementBoneData* track(stExpBinNode& node)
    {
        MovementBoneData* track = new MovementBoneData();
        for (stExpBinNode& member : children(&node)) {
            const Key key = keyOf(member);
            if (key == "name") {
                track->name = value(member);
            } else if (key == "dl") {
                track->delay = floatOf(value(member));
            } else if (key == "frame_data") {
                for (stExpBinNode& element : children(&member)) {
                    FrameData* frame = this->frame(element);
                    // No release follows, unlike in the other loops: the frame goes to
                    // appendFrame() together with its creating reference and must not be used here
                    // afterwards.
                    appendFrame(*track, frame, _dataVersion);
                }
            }
        }
        // Runs once after the loop, when all frames are in, wherever "frame_data" stood among the
        // members and even if it was absent.
        finishTrack(*track, _dataVersion);
        return track;
    }

    // Timing depends on the file's version: below VersionCombined a frame takes its duration from
    // "dr" and ignores "fi"; from that version on it takes its index from "fi" and ignores "dr".
    FrameData* frame(stExpBinNode& node)
    {
        FrameData* frame = new FrameData();
        const Children members = children(&node);
        for (stExpBinNode& member : members) {
            const Key key = keyOf(member);
            if (readPoseMember(member, key, *frame))
                continue;
            if (key == "twE") {
                frame->easing = easingFrom(intOf(value(member)));
            } else if (key == "dI") {
                frame->displayIndex = intOf(value(member));
            } else if (key == "bd_src") {
                frame->blendFunc.src = static_cast<std::uint32_t>(intOf(value(member)));
            } else if (key == "bd_dst") {
                frame->blendFunc.dst = static_cast<std::uint32_t>(intOf(value(member)));
            } else if (key == "tweenFrame") {
                frame->tweenFrame = std::strcmp(value(member), "1") == 0;
            } else if (key == "evt") {
                frame->event = value(member);
            } else if (key == "dr") {
                if (_dataVersion < VersionCombined)
                    frame->duration = intOf(value(member));
            } else if (key == "fi") {
                if (_dataVersion >= VersionCombined)
                    frame->frameIndex = intOf(value(member));
            } else if (key == "twEP") {
                const Children params = children(&member);
                if (params.count > 0) {
                    // Frees the array of an earlier "twEP" member, should the key occur twice; on
                    // a null pointer this does nothing.
                    delete[] frame->easingParams;
                    // At least EasingParamStorage floats are allocated, and the trailing
                    // parentheses zero them, so a file giving fewer parameters leaves the rest at
                    // 0. The count set next is the number in the file, not the size of the array.
                    frame->easingParams = new float[std::max(params.count, FrameData::EasingParamStorage)]();
                    frame->easingParamCount = params.count;
                    for (int i = 0; i < params.count; ++i)
                        frame->easingParams[i] = floatOf(value(*params.at(i)));
                }
            }
        }
        readOldColor(members, *frame);
        return frame;
    }

    // Only the first "vertex" member is read. A missing coordinate counts as 0, so a vertex
    // without children is still added, as (0, 0).
    ContourData* contour(stExpBinNode& node)
    {
        ContourData* contour = new ContourData();
        for (stExpBinNode& member : children(&node)) {
            const Key key = keyOf(member);
            if (!(key == "vertex"))
                continue;
            const Children vertices = children(&member);
            // Walks from the last vertex to the first: with three in the file, i takes 2, 1, 0 and
            // they are added in the reverse of file order.
            for (int i = vertices.count; i-- > 0;) {
                const Children xy = children(vertices.at(i));
                const float x = xy.at(0) ? floatOf(value(*xy.at(0))) : 0.0f;
                const float y = xy.at(1) ? floatOf(value(*xy.at(1))) : 0.0f;
                contour->addVertex(kite::Vec2(x, y));
            }
            break;
        }
        return contour;
    }

    BinaryLoader* _loader;
    // Nodes that may still be visited; it only ever shrinks, and one decoder serves the whole
    // file.
    std::uint64_t _budget;
    // This and the next two refer to fields of the caller's DataInfo, which must outlive the
    // decoder. A content scale stored there by the root loop is seen by the decoder at once.
    float& _contentScale;
    float& _dataVersion;
    const std::string& _basePath;
};

} // namespace

// Hands over each record as soon as it is decoded, then deals with the sprite sheets. A buffer the
// loader rejects, or a root that is not an object, adds nothing. The loader has to live until the
// end, since the nodes are read through it throughout.
void DataReaderHelper::addDataFromBinaryCache(std::string& content, DataInfo* dataInfo)
{
    BinaryLoader loader;
    if (!loader.ReadBinaryBuffer(content.data(), content.size()))
        return;
    stExpBinNode* root = loader.GetRootNode();
    if (!root || root->GetType(&loader) != rapidjson::kObjectType)
        return;

    // The body's size (checked by the loader) bounds the number of distinct nodes.
    const std::uint32_t bodySize =
        kite::fromLittleEndian<std::uint32_t>(reinterpret_cast<const unsigned char*>(content.data()) + 64);
    dataInfo->contentScale = 1.0f;
    // A body of 1600 bytes gives a budget of 1600 / 16 + 1 = 101 nodes; the added 1 keeps the
    // budget above zero for very small bodies.
    BinaryDecoder decoder(loader, bodySize / 16 + 1, dataInfo->contentScale, dataInfo->dataVersion, dataInfo->basePath);
    std::vector<stExpBinNode*> sheetLists;

    // Members take effect in file order: a content scale applies to the records that follow it,
    // not to those already handed over.
    for (stExpBinNode& member : decoder.children(root)) {
        const BinaryDecoder::Key key = decoder.keyOf(member);
        if (key == "content_scale") {
            dataInfo->contentScale = floatOf(decoder.value(member));
        } else if (key == "armature_data") {
            for (stExpBinNode& element : decoder.children(&member)) {
                ArmatureData* armature = decoder.armature(element);
                // The decoder's reference is released inside handOver(), so the record must not be
                // released or touched after this call, here and in the two loops below.
                handOver(dataInfo, armature);
            }
        } else if (key == "animation_data") {
            for (stExpBinNode& element : decoder.children(&member)) {
                AnimationData* animation = decoder.animation(element);
                handOver(dataInfo, animation);
            }
        } else if (key == "texture_data") {
            for (stExpBinNode& element : decoder.children(&member)) {
                TextureData* texture = decoder.texture(element);
                handOver(dataInfo, texture);
            }
        } else if (key == "config_file_path") {
            // Only remembered for now. The list is walked after all records are handed over, and
            // its entries are charged to whatever budget is then left.
            sheetLists.push_back(&member);
        }
    }

    // On the worker the request carries the flag, and the sheets wait for the main thread: the manager
    // itself is only reached on the main thread.
    ArmatureDataManager* manager = dataInfo->request ? nullptr : ArmatureDataManager::getInstance();
    // Records handed over before this return stay where they are; only the sheets are skipped.
    if (!dataInfo->request && !manager)
        return;
    const bool autoLoad = dataInfo->request ? dataInfo->request->autoLoadSpriteFile : manager->isAutoLoadSpriteFile();
    if (!autoLoad)
        return;
    for (stExpBinNode* list : sheetLists) {
        for (stExpBinNode& element : decoder.children(list)) {
            // One name stands for a pair of files: "walk" with the base path "hero/" gives
            // "hero/walk.plist" and "hero/walk.png". The worker queues just the name.
            const std::string name = sheetNameOf(decoder.value(element));
            if (dataInfo->request)
                dataInfo->configFileQueue.push(name);
            else
                manager->addSpriteFrameFromFile(dataInfo->basePath + name + ".plist",
                                                dataInfo->basePath + name + ".png", dataInfo->filePath);
        }
    }
}

} // namespace studio
