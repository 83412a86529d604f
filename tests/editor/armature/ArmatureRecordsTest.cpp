/*
 * Exercises the plain records that armatures are built from, with no scene, file or data manager
 * involved. The tests fill public fields, call a method and read the fields back, which pins down
 * what a method takes over and what it leaves alone: pose differences, copies between records of
 * the same and of different kinds, and lookups by name or index. Records come from create() and
 * are held by the fixture's pool, so the test bodies use raw pointers and do not delete them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/AutoreleasePool.h"
#include "editor/armature/AnimationData.h"
#include "editor/armature/ArmatureData.h"
#include "editor/armature/ArmatureDisplayData.h"
#include "editor/armature/BoneData.h"
#include "editor/armature/ContourData.h"
#include "editor/armature/FrameData.h"
#include "editor/armature/MovementData.h"
#include "editor/armature/ParticleDisplayData.h"
#include "editor/armature/SpriteDisplayData.h"
#include "editor/armature/TextureData.h"
#include "support/PrintCase.h"

using namespace studio;

namespace {

constexpr float kTwoPi = 6.2831855f;

class ArmatureRecordsTest : public ::testing::Test
{
protected:
    kite::AutoreleasePool pool{"ArmatureRecordsTest"};
};

struct SkewCase
{
    const char* name;
    float fromSkew;
    float toSkew;
    float extraTurns;
    bool limit;
    float expectedSkewX; // skewY moves the opposite way (from −fromSkew to −toSkew)
};
KITE_PRINT_CASE_BY_NAME(SkewCase)

} // namespace

// The limit picks the shorter way round: 3 to -3 is a difference of -6, beyond half a turn, so one
// turn is added and 0.283 is left. Without the limit -6 stays. A difference of 1.5 is under half a
// turn and passes unchanged.
TEST_F(ArmatureRecordsTest, SubtractWrapsSkewsOnceAndAddsExtraTurnsAfterwards)
{
    const SkewCase cases[] = {
        {"shorter way back", 3.0f, -3.0f, 0.0f, true, -6.0f + kTwoPi},
        {"without limit", 3.0f, -3.0f, 0.0f, false, -6.0f},
        {"shorter way forward", -3.0f, 3.0f, 0.0f, true, 6.0f - kTwoPi},
        {"inside half a turn", 0.5f, 2.0f, 0.0f, true, 1.5f},
        {"one extra turn", 1.0f, 1.0f, 1.0f, false, kTwoPi},
        // The extra turn is added after the wrap, so it survives the limit.
        {"extra turn with limit", 3.0f, -3.0f, 1.0f, true, -6.0f + 2.0f * kTwoPi},
        {"negative extra turns", 0.0f, 0.0f, -2.0f, true, -2.0f * kTwoPi},
    };
    for (const SkewCase& c : cases) {
        BaseData* from = BaseData::create();
        BaseData* to = BaseData::create();
        from->skewX = c.fromSkew;
        from->skewY = -c.fromSkew;
        to->skewX = c.toSkew;
        to->skewY = -c.toSkew;
        // The extra turns enter skewY with the opposite sign: one turn gives skewX 6.283 and skewY
        // -6.283, which keeps the two skews a plain rotation.
        to->extraTurns = c.extraTurns;
        BaseData* between = BaseData::create();
        between->subtract(from, to, c.limit);
        EXPECT_NEAR(between->skewX, c.expectedSkewX, 1e-5f) << c.name;
        EXPECT_NEAR(between->skewY, -c.expectedSkewX, 1e-5f) << c.name;
    }
}

TEST_F(ArmatureRecordsTest, SubtractTakesPositionsScalesAndColourDifferences)
{
    BaseData* from = BaseData::create();
    BaseData* to = BaseData::create();
    from->x = 10.0f;
    from->y = -4.0f;
    from->scaleX = 2.0f;
    to->x = 3.0f;
    to->y = 6.0f;
    to->scaleY = 0.25f;
    // Colour fields that differ but that neither side claims.
    from->r = 10;
    to->r = 200;
    to->a = 7;

    BaseData* between = BaseData::create();
    between->subtract(from, to, true);
    // Target minus start: 3 - 10 = -7 and 6 - (-4) = 10. Each scale is set on one side only and
    // the other side keeps its default of 1, hence 1 - 2 = -1 and 0.25 - 1 = -0.75.
    EXPECT_FLOAT_EQ(between->x, -7.0f);
    EXPECT_FLOAT_EQ(between->y, 10.0f);
    EXPECT_FLOAT_EQ(between->scaleX, -1.0f);
    EXPECT_FLOAT_EQ(between->scaleY, -0.75f);
    EXPECT_FALSE(between->hasColor);
    // A new record's alpha is 255, as the difference 7 - 255 below shows, so a 0 here means that
    // subtract clears the channels when neither side has colour and does not just skip them.
    EXPECT_EQ(between->a, 0);
    EXPECT_EQ(between->r, 0);
    EXPECT_EQ(between->g, 0);
    EXPECT_EQ(between->b, 0);

    // One side with colour is enough, and the differences may be negative.
    to->hasColor = true;
    between->subtract(from, to, true);
    EXPECT_TRUE(between->hasColor);
    EXPECT_EQ(between->r, 190);
    EXPECT_EQ(between->a, 7 - 255);
    EXPECT_EQ(between->g, 0);

    // A record that already carries colour keeps taking differences.
    to->hasColor = false;
    // The same result record is used again on purpose: its flag from the last call keeps colour on
    // now that neither input claims it. A fresh record would come out without colour.
    between->subtract(from, to, false);
    EXPECT_TRUE(between->hasColor);
    EXPECT_EQ(between->r, 190);
}

TEST_F(ArmatureRecordsTest, ColourNarrowsToBytes)
{
    BaseData* data = BaseData::create();
    data->setColor(kite::Color4B(1, 2, 3, 4));
    EXPECT_EQ(data->r, 1);
    EXPECT_EQ(data->g, 2);
    EXPECT_EQ(data->b, 3);
    EXPECT_EQ(data->a, 4);
    // The record holds 265 in full; getColor keeps just the low byte, 265 - 256 = 9.
    data->r = 256 + 9;
    const kite::Color4B color = data->getColor();
    EXPECT_EQ(color.r, 9);
    EXPECT_EQ(color.a, 4);
}

TEST_F(ArmatureRecordsTest, FrameCopyOwnsItsEasingParameters)
{
    FrameData* source = FrameData::create();
    source->x = 4.0f;
    source->frameIndex = 12;
    source->event = "hit";
    source->movement = "run";
    source->sound = "s";
    source->duration = 6;
    source->displayIndex = -1;
    source->tweenFrame = false;
    source->easing = kite::tweenfunc::CUSTOM_EASING;
    source->blendFunc = kite::BlendFunc::ADDITIVE;
    source->easingParamCount = 3;
    // Count and array go together, as the count is what tells the array's length. The test leaves
    // the array to the record and does not delete it.
    source->easingParams = new float[3]{0.1f, 0.2f, 0.3f};

    FrameData* frame = FrameData::create();
    frame->copy(source);
    EXPECT_FLOAT_EQ(frame->x, 4.0f);
    EXPECT_EQ(frame->duration, 6);
    EXPECT_EQ(frame->displayIndex, -1);
    EXPECT_FALSE(frame->tweenFrame);
    EXPECT_EQ(frame->easing, kite::tweenfunc::CUSTOM_EASING);
    EXPECT_EQ(frame->blendFunc.src, kite::BlendFunc::ADDITIVE.src);
    EXPECT_EQ(frame->blendFunc.dst, kite::BlendFunc::ADDITIVE.dst);
    // Its place on the time line and its names stay its own.
    EXPECT_EQ(frame->frameIndex, 0);
    EXPECT_TRUE(frame->event.empty());
    EXPECT_TRUE(frame->movement.empty());
    EXPECT_TRUE(frame->sound.empty());

    ASSERT_EQ(frame->easingParamCount, 3);
    ASSERT_NE(frame->easingParams, nullptr);
    EXPECT_NE(frame->easingParams, source->easingParams);
    // Written after the copy: if both records shared one array, the 9 would show up in the frame
    // as well.
    source->easingParams[1] = 9.0f;
    EXPECT_FLOAT_EQ(frame->easingParams[0], 0.1f);
    EXPECT_FLOAT_EQ(frame->easingParams[1], 0.2f);
    EXPECT_FLOAT_EQ(frame->easingParams[2], 0.3f);

    FrameData* plain = FrameData::create();
    // Copying from a frame without parameters has to drop the old array and reset the count, or
    // the frame would keep easing values of its former source.
    frame->copy(plain);
    EXPECT_EQ(frame->easingParamCount, 0);
    EXPECT_EQ(frame->easingParams, nullptr);

    // From a plain pose only the pose fields come.
    BaseData* pose = BaseData::create();
    pose->y = 8.0f;
    source->copy(pose);
    EXPECT_FLOAT_EQ(source->y, 8.0f);
    EXPECT_EQ(source->easingParamCount, 3);
    EXPECT_EQ(source->duration, 6);
}

// The cut falls on the last dot, so a.b.png keeps a.b. A name with no dot comes back unchanged, a
// leading dot leaves nothing, and a trailing dot is dropped by itself.
TEST_F(ArmatureRecordsTest, DisplayToTextureCutsTheLastExtension)
{
    const struct
    {
        const char* name;
        const char* expected;
    } cases[] = {
        {"arm.png", "arm"}, {"a.b.png", "a.b"}, {"arm", "arm"}, {"", ""}, {".png", ""}, {"arm.", "arm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DisplayData::changeDisplayToTexture(c.name), c.expected) << c.name;
}

TEST_F(ArmatureRecordsTest, DisplayKindsAndTheirCopies)
{
    EXPECT_EQ(DisplayData::create()->displayType, DisplayType::None);
    EXPECT_EQ(SpriteDisplayData::create()->displayType, DisplayType::Sprite);
    EXPECT_EQ(ArmatureDisplayData::create()->displayType, DisplayType::Armature);
    EXPECT_EQ(ParticleDisplayData::create()->displayType, DisplayType::Particle);

    SpriteDisplayData* source = SpriteDisplayData::create();
    source->displayName = "arm.png";
    source->skinData.x = 5.0f;
    source->skinData.scaleY = 3.0f;
    SpriteDisplayData* sprite = SpriteDisplayData::create();
    sprite->copy(source);
    EXPECT_EQ(sprite->displayName, "arm.png");
    EXPECT_FLOAT_EQ(sprite->skinData.x, 5.0f);
    EXPECT_FLOAT_EQ(sprite->skinData.scaleY, 3.0f);

    // From another kind: name and type only, the skin transform stays.
    ParticleDisplayData* particle = ParticleDisplayData::create();
    particle->displayName = "fire.plist";
    sprite->copy(particle);
    EXPECT_EQ(sprite->displayName, "fire.plist");
    // The tag now says particle while the object is still a SpriteDisplayData, so after such a
    // copy displayType does not tell the object's C++ class.
    EXPECT_EQ(sprite->displayType, DisplayType::Particle);
    EXPECT_FLOAT_EQ(sprite->skinData.x, 5.0f);
}

TEST_F(ArmatureRecordsTest, RepeatedMovementNamesListTwiceButCountOnce)
{
    AnimationData* animation = AnimationData::create();
    MovementData* first = MovementData::create();
    first->name = "walk";
    MovementData* second = MovementData::create();
    second->name = "walk";
    MovementData* other = MovementData::create();
    other->name = "run";
    // An extra hold keeps the record alive for the count below. The count is 2 now, one for the
    // pool and one for the test; the map takes it to 3 and gives its share back when the second
    // walk arrives.
    first->retain();
    animation->addMovement(first);
    animation->addMovement(other);
    animation->addMovement(second);

    EXPECT_EQ(animation->getMovementCount(), 2);
    // The name list keeps the order of adding, repeats included, so its length of 3 must not be
    // taken for the movement count of 2.
    EXPECT_EQ(animation->movementNames, (std::vector<std::string>{"walk", "run", "walk"}));
    EXPECT_EQ(animation->getMovement("walk"), second);
    EXPECT_EQ(animation->getMovement("jump"), nullptr);
    // The replaced movement was released by the map: only the autorelease and our hold remain.
    EXPECT_EQ(first->getReferenceCount(), 2u);
    first->release();
}

TEST_F(ArmatureRecordsTest, NamedRecordsReplaceByName)
{
    ArmatureData* armature = ArmatureData::create();
    EXPECT_FLOAT_EQ(armature->dataVersion, 0.1f);
    BoneData* early = BoneData::create();
    early->name = "arm";
    BoneData* late = BoneData::create();
    late->name = "arm";
    armature->addBoneData(early);
    armature->addBoneData(late);
    EXPECT_EQ(armature->bones.size(), 1u);
    EXPECT_EQ(armature->getBoneData("arm"), late);
    EXPECT_EQ(armature->getBoneData("leg"), nullptr);

    MovementData* movement = MovementData::create();
    MovementBoneData* track = MovementBoneData::create();
    track->name = "arm";
    // The track is filed under its own name, so the name has to be set before the track is added.
    movement->addMovementBoneData(track);
    EXPECT_EQ(movement->getMovementBoneData("arm"), track);
    EXPECT_EQ(movement->getMovementBoneData("leg"), nullptr);
}

// Index getters answer null outside the list rather than reading past it.
TEST_F(ArmatureRecordsTest, IndexGettersAnswerNullOutsideTheList)
{
    BoneData* bone = BoneData::create();
    DisplayData* display = SpriteDisplayData::create();
    bone->addDisplayData(display);
    EXPECT_EQ(bone->getDisplayData(0), display);

    MovementBoneData* track = MovementBoneData::create();
    FrameData* frame0 = FrameData::create();
    FrameData* frame1 = FrameData::create();
    track->addFrameData(frame0);
    track->addFrameData(frame1);
    EXPECT_EQ(track->getFrameData(0), frame0);
    EXPECT_EQ(track->getFrameData(1), frame1);

    TextureData* texture = TextureData::create();
    ContourData* contour = ContourData::create();
    contour->addVertex(kite::Vec2(1, 2));
    texture->addContourData(contour);
    EXPECT_EQ(texture->getContourData(0), contour);
    EXPECT_EQ(texture->getContourData(0)->vertices.size(), 1u);

    // Before the first and at or beyond the end of each list.
    for (int past : {-1, 0, 1000}) {
        // Negative values go in as they are; the others are shifted by the list's length. So 0
        // becomes the first index past the end, 1 for the displays and 2 for the frames, and 1000
        // lies far beyond it.
        EXPECT_EQ(bone->getDisplayData(past < 0 ? past : 1 + past), nullptr) << past;
        EXPECT_EQ(track->getFrameData(past < 0 ? past : 2 + past), nullptr) << past;
        EXPECT_EQ(texture->getContourData(past < 0 ? past : 1 + past), nullptr) << past;
    }
}
