// The XML armature decoder of DataReaderHelper.
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include <tinyxml2.h>

#include "base/SaturatingConversions.h"
#include "editor/armature/AnimationData.h"
#include "editor/armature/ArmatureData.h"
#include "editor/armature/ArmatureDisplayData.h"
#include "editor/armature/ArmatureFileDecoding.h"
#include "editor/armature/BoneData.h"
#include "editor/armature/ContourData.h"
#include "editor/armature/DataReaderHelper.h"
#include "editor/armature/FrameData.h"
#include "editor/armature/MovementBoneData.h"
#include "editor/armature/MovementData.h"
#include "editor/armature/SpriteDisplayData.h"
#include "editor/armature/TextureData.h"
#include "editor/armature/TransformHelp.h"

namespace studio {

namespace {

using tinyxml2::XMLElement;

// Pi divided by 180: 90 degrees become about 1.5708 radians.
constexpr float kDegreesToRadians = 0.017453292f;
// From this version on positions and pivots carry a prefix of their own.
constexpr float kPrefixedNamesVersion = 2.0f;

// GL blend factors, by value: this layer does not see GL's headers.
constexpr uint32_t kOne = 1;
constexpr uint32_t kOneMinusSrcColor = 0x0301;
constexpr uint32_t kSrcAlpha = 0x0302;
constexpr uint32_t kOneMinusSrcAlpha = 0x0303;
constexpr uint32_t kDstColor = 0x0306;

// Records are made with new, not create(): the decoder also runs on the loader thread, which has no
// autorelease pool. Each is handed on, then released.
template <typename T> T* make()
{
    T* made = new T();
    made->init();
    return made;
}

// Leaves the target as it was when the attribute is missing, so a record keeps its default text.
void readText(const XMLElement& element, const char* name, std::string* out)
{
    if (const char* text = element.Attribute(name))
        *out = text;
}

void readFloat(const XMLElement& element, const char* name, float* out)
{
    // tinyxml2 does not write the output when the attribute is missing or is not a number, so
    // whatever the target already holds acts as the default. The decoder counts on this when it
    // passes fields of fresh records, and so do readInt() and its callers.
    element.QueryFloatAttribute(name, out);
}

void readInt(const XMLElement& element, const char* name, int* out)
{
    element.QueryIntAttribute(name, out);
}

// "NaN" is linear; 2 became 3 when the editor renumbered its easings; numbers the enumeration does
// not hold are left at the default rather than cast into it.
void readEasing(const XMLElement& element, kite::tweenfunc::TweenType* out)
{
    const char* text = element.Attribute("twE");
    if (!text)
        return;
    // Compared as text first, since the integer query below would reject it and leave the default
    // in place.
    if (std::strcmp(text, "NaN") == 0) {
        *out = kite::tweenfunc::Linear;
        return;
    }
    int value = 0;
    if (element.QueryIntAttribute("twE", &value) != tinyxml2::XML_SUCCESS)
        return;
    // Both 2 and 3 in a file therefore end up as 3.
    if (value == 2)
        value = 3;
    if (value >= kite::tweenfunc::CUSTOM_EASING && value <= kite::tweenfunc::TWEEN_EASING_MAX)
        *out = static_cast<kite::tweenfunc::TweenType>(value);
}

int channel(int multiplier, int offset)
{
    return kite::detail::toIntSaturating(2.55 * offset + multiplier);
}

// A running frame count as a frame index, saturating where the sum of hostile durations overflows.
int frameIndexOf(long long total)
{
    return total > INT_MAX ? INT_MAX : total < INT_MIN ? INT_MIN : static_cast<int>(total);
}

// Builds records from XML elements; each public method handles one top-level element and the
// private ones the elements nested in it. It keeps no state besides the attribute naming chosen
// from the version, so its methods are const. Unlike the JSON decoder it flips y, turns degrees
// into radians and expresses each track's frames relative to the parent bone, for which movement()
// pairs every track with its parent's element.
class XmlDecoder
{
public:
    explicit XmlDecoder(float version) : _prefixed(version >= kPrefixedNamesVersion) {}

    ArmatureData* armature(const XMLElement& element) const
    {
        ArmatureData* armature = make<ArmatureData>();
        readText(element, "name", &armature->name);
        for (const XMLElement* b = element.FirstChildElement("b"); b; b = b->NextSiblingElement("b")) {
            // bone() returns null for an element without a name, and such an element is skipped.
            if (BoneData* bone = this->bone(*b)) {
                armature->addBoneData(bone);
                bone->release();
            }
        }
        return armature;
    }

    AnimationData* animation(const XMLElement& element) const
    {
        // The name is required because the bone parents are looked up by it; without one there is
        // no animation and the result is null.
        const char* name = element.Attribute("name");
        if (!name)
            return nullptr;
        AnimationData* animation = make<AnimationData>();
        animation->name = name;
        std::unordered_map<std::string, std::string> parents;
        // The map leads from a bone's name to its parent's name. Without it no track could be
        // placed relative to its parent, so the animation is returned with a name but no
        // movements.
        if (!DataReaderHelper::boneParentsOf(animation->name, &parents))
            return animation;
        for (const XMLElement* mov = element.FirstChildElement("mov"); mov; mov = mov->NextSiblingElement("mov")) {
            MovementData* movement = this->movement(*mov, parents);
            animation->addMovement(movement);
            movement->release();
        }
        return animation;
    }

    TextureData* texture(const XMLElement& element) const
    {
        TextureData* texture = make<TextureData>();
        readText(element, "name", &texture->name);
        float pivotX = 0.0f;
        float pivotY = 0.0f;
        // The prefixed spelling applies to pivots here and to positions in track() and frame();
        // sizes, scales and skews have one spelling in all versions.
        readFloat(element, _prefixed ? "kite_pX" : "pX", &pivotX);
        readFloat(element, _prefixed ? "kite_pY" : "pY", &pivotY);
        readFloat(element, "width", &texture->width);
        readFloat(element, "height", &texture->height);
        // A side of 0 has no pivot to divide out: the centre.
        texture->pivotX = texture->width != 0.0f ? pivotX / texture->width : 0.5f;
        // The file gives the pivot in pixels and measures y from the top, while the record wants a
        // fraction from the bottom: height 100 and pivot y 30 give (100 - 30) / 100 = 0.7.
        texture->pivotY = texture->height != 0.0f ? (texture->height - pivotY) / texture->height : 0.5f;
        for (const XMLElement* con = element.FirstChildElement("con"); con; con = con->NextSiblingElement("con")) {
            ContourData* contour = make<ContourData>();
            for (const XMLElement* vertex = con->FirstChildElement("con_vt"); vertex;
                 vertex = vertex->NextSiblingElement("con_vt")) {
                float x = 0.0f;
                float y = 0.0f;
                readFloat(*vertex, "x", &x);
                readFloat(*vertex, "y", &y);
                // Negated for the same reason as the other y values: y points down in the file and
                // up in the engine.
                contour->addVertex(kite::Vec2(x, -y));
            }
            texture->addContourData(contour);
            contour->release();
        }
        return texture;
    }

private:
    BoneData* bone(const XMLElement& element) const
    {
        // Tracks and child bones refer to a bone by its name, so an element without one yields
        // null, which armature() skips.
        const char* name = element.Attribute("name");
        if (!name)
            return nullptr;
        BoneData* bone = make<BoneData>();
        bone->name = name;
        readText(element, "parent", &bone->parent);
        readInt(element, "z", &bone->zOrder);
        for (const XMLElement* d = element.FirstChildElement("d"); d; d = d->NextSiblingElement("d")) {
            int isArmature = 0;
            readInt(*d, "isArmature", &isArmature);
            DisplayData* display = nullptr;
            // Any nonzero value selects an armature display; a missing or unreadable attribute
            // leaves 0 and thus a sprite.
            if (isArmature != 0)
                display = new ArmatureDisplayData();
            else
                display = new SpriteDisplayData();
            readText(*d, "name", &display->displayName);
            bone->addDisplayData(display);
            display->release();
        }
        return bone;
    }

    MovementData* movement(const XMLElement& element, const std::unordered_map<std::string, std::string>& parents) const
    {
        MovementData* movement = make<MovementData>();
        readText(element, "name", &movement->name);
        readInt(element, "dr", &movement->duration);
        readInt(element, "to", &movement->durationTo);
        readInt(element, "drTW", &movement->durationTween);
        // The file holds a number and the record a bool. Starting from the record's own value
        // keeps its default when "lp" is missing.
        int loop = movement->loop ? 1 : 0;
        readInt(element, "lp", &loop);
        movement->loop = loop != 0;
        readEasing(element, &movement->easing);

        for (const XMLElement* b = element.FirstChildElement("b"); b; b = b->NextSiblingElement("b")) {
            const char* name = b->Attribute("name");
            // Tracks are keyed by bone name: elements without a name are skipped, and of several
            // with the same name the first wins.
            if (!name || movement->getMovementBoneData(name))
                continue;
            // A track for a bone that the armature does not have is dropped.
            const auto bone = parents.find(name);
            if (bone == parents.end())
                continue;
            const XMLElement* parentElement = nullptr;
            if (!bone->second.empty()) {
                // The search starts from the first element again because the parent's track may
                // stand before or after this one. A root bone, or a parent that is not animated in
                // this movement, leaves parentElement null, and track() then keeps the frames as
                // they are.
                for (const XMLElement* p = element.FirstChildElement("b"); p; p = p->NextSiblingElement("b")) {
                    const char* parentName = p->Attribute("name");
                    if (parentName && bone->second == parentName) {
                        parentElement = p;
                        break;
                    }
                }
            }
            MovementBoneData* track = this->track(*b, parentElement);
            movement->addMovementBoneData(track);
            track->release();
        }
        return movement;
    }

    MovementBoneData* track(const XMLElement& element, const XMLElement* parentElement) const
    {
        MovementBoneData* track = make<MovementBoneData>();
        readFloat(element, "sc", &track->scale);
        readFloat(element, "dl", &track->delay);
        // A positive delay is stored one lower, so 1 becomes 0 and 3 becomes 2; 0 stays 0.
        if (track->delay > 0.0f)
            track->delay -= 1.0f;
        readText(element, "name", &track->name);

        // Walks the parent's frames alongside this track's own. Both lists are in time order, so
        // the walk just moves forward and each parent frame is visited at most once.
        const XMLElement* nextParentFrame = parentElement ? parentElement->FirstChildElement("f") : nullptr;
        const XMLElement* parentFrame = nullptr;
        // Sums of int durations are kept in 64 bits so that adding them up cannot overflow the way
        // an int would.
        long long total = 0;
        long long parentStart = 0;
        long long parentDuration = 0;
        for (const XMLElement* f = element.FirstChildElement("f"); f; f = f->NextSiblingElement("f")) {
            // The parent frame whose span holds this frame's start, or the last one.
            while (nextParentFrame && (!parentFrame || total < parentStart || total >= parentStart + parentDuration)) {
                // Take parent frames lasting 5 and 5 and own frames lasting 3, 4 and 3, which
                // start at 0, 3 and 7. The first two fall in the parent span 0 to 5; for 7 the
                // loop moves on once, to the span 5 to 10. When the parent's frames run out, the
                // last one stays in use.
                parentFrame = nextParentFrame;
                nextParentFrame = nextParentFrame->NextSiblingElement("f");
                // Has to happen before the new duration is read: the old duration is what
                // separates the two starts. It is 0 for the first parent frame, which therefore
                // starts at 0.
                parentStart += parentDuration;
                int duration = 0;
                readInt(*parentFrame, "dr", &duration);
                parentDuration = duration;
            }
            FrameData* frame = this->frame(*f);
            if (parentFrame) {
                // Made afresh for each frame, with just position and skew filled in; the parent's
                // scale is not read.
                BaseData parentPose;
                float x = 0.0f;
                float y = 0.0f;
                float skewX = 0.0f;
                float skewY = 0.0f;
                readFloat(*parentFrame, _prefixed ? "kite_x" : "x", &x);
                readFloat(*parentFrame, _prefixed ? "kite_y" : "y", &y);
                readFloat(*parentFrame, "kX", &skewX);
                readFloat(*parentFrame, "kY", &skewY);
                parentPose.x = x;
                // Signs and units follow frame(): y and skewY are negated and the skews are in
                // radians. The transform needs both poses in the same convention.
                parentPose.y = -y;
                parentPose.skewX = skewX * kDegreesToRadians;
                parentPose.skewY = -skewY * kDegreesToRadians;
                TransformHelp::transformFromParent(*frame, parentPose);
            }
            // The index is the sum of the durations before this frame, so it must be set before
            // the frame's own is added. Durations 3, 4 and 3 give the indices 0, 3 and 7 and a
            // track duration of 10.
            frame->frameIndex = frameIndexOf(total);
            total += frame->duration;
            track->duration = static_cast<float>(total);
            track->addFrameData(frame);
            frame->release();
        }

        // Both calls get the complete track, after the parent transform has had its effect on the
        // skews. closeTrack() also receives the total length, as the index just past the last
        // frame.
        unwrapSkews(*track);
        closeTrack(*track, frameIndexOf(total));
        return track;
    }

    FrameData* frame(const XMLElement& element) const
    {
        FrameData* frame = new FrameData();
        readText(element, "mov", &frame->movement);
        readText(element, "evt", &frame->event);
        readText(element, "sd", &frame->sound);
        readText(element, "sdE", &frame->soundEffect);
        element.QueryBoolAttribute("tweenFrame", &frame->tweenFrame);

        float value = 0.0f;
        // The value is converted only after a successful read, so a missing attribute leaves the
        // record's default unscaled. The skews below follow the same pattern.
        if (element.QueryFloatAttribute(_prefixed ? "kite_x" : "x", &value) == tinyxml2::XML_SUCCESS)
            frame->x = value * s_PositionReadScale;
        if (element.QueryFloatAttribute(_prefixed ? "kite_y" : "y", &value) == tinyxml2::XML_SUCCESS)
            frame->y = -(value * s_PositionReadScale);
        readFloat(element, "cX", &frame->scaleX);
        readFloat(element, "cY", &frame->scaleY);
        if (element.QueryFloatAttribute("kX", &value) == tinyxml2::XML_SUCCESS)
            frame->skewX = value * kDegreesToRadians;
        // skewY changes sign together with y, skewX does not: 90 in both attributes gives about
        // 1.5708 for skewX and -1.5708 for skewY.
        if (element.QueryFloatAttribute("kY", &value) == tinyxml2::XML_SUCCESS)
            frame->skewY = -value * kDegreesToRadians;
        readInt(element, "dr", &frame->duration);
        readInt(element, "dI", &frame->displayIndex);
        readInt(element, "z", &frame->zOrder);
        readFloat(element, "twR", &frame->extraTurns);
        int blend = 0;
        // Without a readable "bd" the record's own blend function stays; a number not listed here
        // gets the premultiplied alpha pair of the default case.
        if (element.QueryIntAttribute("bd", &blend) == tinyxml2::XML_SUCCESS) {
            switch (blend) {
            case 3:
                frame->blendFunc = {kDstColor, kOneMinusSrcAlpha};
                break;
            case 5:
                frame->blendFunc = {kOne, kOneMinusSrcColor};
                break;
            case 8:
                frame->blendFunc = {kSrcAlpha, kOne};
                break;
            default:
                frame->blendFunc = {kOne, kOneMinusSrcAlpha};
                break;
            }
        }
        readEasing(element, &frame->easing);

        if (const XMLElement* color = element.FirstChildElement("colorTransform")) {
            // A missing multiplier keeps the channel, a missing offset adds nothing.
            int multipliers[4] = {100, 100, 100, 100};
            int offsets[4] = {0, 0, 0, 0};
            const char* const multiplierNames[4] = {"a", "r", "g", "b"};
            const char* const offsetNames[4] = {"aM", "rM", "gM", "bM"};
            for (int i = 0; i < 4; ++i) {
                readInt(*color, multiplierNames[i], &multipliers[i]);
                readInt(*color, offsetNames[i], &offsets[i]);
            }
            frame->a = channel(multipliers[0], offsets[0]);
            frame->r = channel(multipliers[1], offsets[1]);
            frame->g = channel(multipliers[2], offsets[2]);
            frame->b = channel(multipliers[3], offsets[3]);
            // Set only when the element exists, so that a frame without a colour can be told from
            // one that has it.
            frame->hasColor = true;
        }
        return frame;
    }

    bool _prefixed;
};

} // namespace

void DataReaderHelper::addDataFromCache(const std::string& content, DataInfo* dataInfo)
{
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // Parsing stops at the first null character, as the text is passed as a C string. Malformed
    // text ends the call before anything is handed over.
    if (document.Parse(content.c_str()) != tinyxml2::XML_SUCCESS)
        return;
    const XMLElement* root = document.RootElement();
    if (!root)
        return;
    // A root without a version counts as 0, which selects the unprefixed names.
    float version = 0.0f;
    root->QueryFloatAttribute("version", &version);
    // dataInfo may be null here, so the decoder takes the version from the local variable and not
    // from the record.
    if (dataInfo)
        dataInfo->xmlVersion = version;
    const XmlDecoder decoder(version);

    // Each of the three sections is optional, and a missing one does not stop those after it.
    // Every finished record goes to handOver() at once, before the next element is decoded.
    if (const XMLElement* armatures = root->FirstChildElement("armatures")) {
        for (const XMLElement* element = armatures->FirstChildElement("armature"); element;
             element = element->NextSiblingElement("armature"))
            handOver(dataInfo, decoder.armature(*element));
    }
    if (const XMLElement* animations = root->FirstChildElement("animations")) {
        for (const XMLElement* element = animations->FirstChildElement("animation"); element;
             element = element->NextSiblingElement("animation"))
            handOver(dataInfo, decoder.animation(*element));
    }
    if (const XMLElement* atlas = root->FirstChildElement("TextureAtlas")) {
        for (const XMLElement* element = atlas->FirstChildElement("SubTexture"); element;
             element = element->NextSiblingElement("SubTexture"))
            handOver(dataInfo, decoder.texture(*element));
    }
}

} // namespace studio
