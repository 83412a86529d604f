/*
 * Hands small XML documents to the armature reader as strings and checks the records it leaves in
 * the shared ArmatureDataManager. decode() runs the reader, and the tests then fetch bones, tracks
 * and textures by name. skeleton() supplies a common set of bones around a test's own movements.
 * The checks fix the reader's conversions: y and kY change sign, degrees become radians, durations
 * add up to frame positions, and a child's frames are read relative to its parent's.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/AutoreleasePool.h"
#include "editor/armature/ArmatureDataManager.h"
#include "editor/armature/ArmatureDisplayData.h"
#include "editor/armature/BoneData.h"
#include "editor/armature/ContourData.h"
#include "editor/armature/DataReaderHelper.h"
#include "editor/armature/FrameData.h"
#include "editor/armature/MovementBoneData.h"
#include "editor/armature/MovementData.h"
#include "editor/armature/TransformHelp.h"
#include "editor/armature/ArmatureTestSupport.h"

using namespace studio;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kRadians = 0.017453292f;

class ArmatureXmlTest : public ::testing::Test
{
protected:
    // The manager outlives a fixture, so without this a later test would find this one's hero.
    void TearDown() override { ArmatureDataManager::destroyInstance(); }

    void decode(const std::string& xml)
    {
        DataReaderHelper::DataInfo info;
        info.filePath = "hero.xml";
        DataReaderHelper::addDataFromCache(xml, &info);
        // Kept in the fixture because info ends with this call. The file path above is the key
        // under which the manager files what the document added.
        xmlVersion = info.xmlVersion;
    }

    // The walk's track of a bone in armature "hero"; null when absent.
    MovementBoneData* track(const std::string& bone, const std::string& movement = "walk")
    {
        AnimationData* animation = ArmatureDataManager::getInstance()->getAnimationData("hero");
        MovementData* data = animation ? animation->getMovement(movement) : nullptr;
        return data ? data->getMovementBoneData(bone) : nullptr;
    }

    // An armature "hero" with bones body, arm (child of body) and hand (child of arm), and
    // movements given as XML.
    static std::string skeleton(const std::string& movements, const std::string& rootAttributes = "")
    {
        // The attributes are pasted straight behind the tag name, so they must begin with a space
        // of their own.
        return "<skeleton" + rootAttributes +
               "><armatures><armature name=\"hero\"><b name=\"body\" z=\"2\"><d name=\"body.png\"/>"
               "<d name=\"sword\" isArmature=\"1\"/><d name=\"cape.png\" isArmature=\"0\"/></b>"
               "<b name=\"arm\" parent=\"body\"/><b name=\"hand\" parent=\"arm\"/><b z=\"9\"/></armature></armatures>"
               "<animations><animation name=\"hero\">" +
               movements + "</animation></animations></skeleton>";
    }

    kite::AutoreleasePool pool{"ArmatureXmlTest"};
    float xmlVersion = -1.0f;
};

} // namespace

TEST_F(ArmatureXmlTest, ArmatureBonesAndDisplays)
{
    decode(skeleton("", " version=\"1.5\""));
    EXPECT_FLOAT_EQ(xmlVersion, 1.5f);
    ArmatureData* armature = ArmatureDataManager::getInstance()->getArmatureData("hero");
    ASSERT_NE(armature, nullptr);
    // The bone without a name is left out.
    EXPECT_EQ(armature->bones.size(), 3u);
    BoneData* body = armature->getBoneData("body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->zOrder, 2);
    ASSERT_EQ(body->displays.size(), 3);
    // An isArmature of 1 makes an armature display; 0 and a missing attribute both give a sprite.
    const DisplayType types[] = {DisplayType::Sprite, DisplayType::Armature, DisplayType::Sprite};
    const char* names[] = {"body.png", "sword", "cape.png"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(body->getDisplayData(i)->displayType, types[i]) << i;
        EXPECT_EQ(body->getDisplayData(i)->displayName, names[i]) << i;
    }
    EXPECT_EQ(armature->getBoneData("hand")->parent, "arm");
    EXPECT_EQ(ArmatureDataManager::getInstance()->getRelativeData("hero.xml")->armatureNames,
              std::vector<std::string>{"hero"});
}

TEST_F(ArmatureXmlTest, FrameAttributes)
{
    decode(skeleton("<mov name=\"walk\" dr=\"12\" to=\"3\" drTW=\"10\" lp=\"0\" twE=\"2\">"
                    "<b name=\"body\" sc=\"2\" dl=\"0.5\">"
                    "<f x=\"5\" y=\"10\" cX=\"2\" cY=\"3\" kX=\"30\" kY=\"90\" dr=\"2\" dI=\"1\" z=\"4\" twR=\"1.5\" "
                    "mov=\"m\" evt=\"e\" sd=\"s\" sdE=\"se\" tweenFrame=\"false\" bd=\"3\" twE=\"NaN\"/>"
                    "<f dr=\"3\" bd=\"5\" twE=\"7\"/><f bd=\"8\" twE=\"abc\"/><f bd=\"0\" twE=\"2\"/></b>"
                    "<b name=\"arm\" dl=\"0\"/><b name=\"arm\" dl=\"9\"/><b name=\"ghost\"/></mov>"
                    "<mov name=\"run\" lp=\"1\" twE=\"NaN\"><b name=\"body\" dl=\"-0.2\"/></mov>"));
    AnimationData* animation = ArmatureDataManager::getInstance()->getAnimationData("hero");
    ASSERT_NE(animation, nullptr);
    MovementData* walk = animation->getMovement("walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->duration, 12);
    EXPECT_EQ(walk->durationTo, 3);
    EXPECT_EQ(walk->durationTween, 10);
    EXPECT_FALSE(walk->loop);
    // An easing of 2 is read as 3, here on the movement and again on the fourth frame.
    EXPECT_EQ(walk->easing, 3);
    EXPECT_TRUE(animation->getMovement("run")->loop);
    EXPECT_EQ(animation->getMovement("run")->easing, kite::tweenfunc::Linear);
    // Tracks of unknown bones and repeated tracks are left out.
    EXPECT_EQ(walk->boneMovements.size(), 2u);
    // The arm has two tracks, with delays 0 and 9; reading 0 shows that the first is kept. A
    // positive delay comes out negative, 0.5 as -0.5, while 0 and -0.2 stay as they are.
    EXPECT_FLOAT_EQ(track("arm")->delay, 0.0f);
    EXPECT_FLOAT_EQ(track("body", "run")->delay, -0.2f);

    MovementBoneData* body = track("body");
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->scale, 2.0f);
    EXPECT_FLOAT_EQ(body->delay, -0.5f);
    // Four frames are written and five are stored: the reader closes the track with a copy of its
    // last frame.
    ASSERT_EQ(body->frames.size(), 5);
    FrameData* first = body->getFrameData(0);
    EXPECT_FLOAT_EQ(first->x, 5.0f);
    // y and kY change sign on the way in: y 10 gives -10, and a kY of 90 degrees gives -kPi / 2,
    // while x and kX keep theirs.
    EXPECT_FLOAT_EQ(first->y, -10.0f);
    EXPECT_FLOAT_EQ(first->scaleX, 2.0f);
    EXPECT_FLOAT_EQ(first->scaleY, 3.0f);
    EXPECT_FLOAT_EQ(first->skewX, 30 * kRadians);
    EXPECT_FLOAT_EQ(first->skewY, -kPi / 2);
    EXPECT_EQ(first->displayIndex, 1);
    EXPECT_EQ(first->zOrder, 4);
    EXPECT_FLOAT_EQ(first->extraTurns, 1.5f);
    EXPECT_EQ(first->movement, "m");
    EXPECT_EQ(first->event, "e");
    EXPECT_EQ(first->sound, "s");
    EXPECT_EQ(first->soundEffect, "se");
    EXPECT_FALSE(first->tweenFrame);
    EXPECT_FALSE(first->hasColor);

    // Frame positions are running sums of dr: 0, then 0 + 2 = 2, 2 + 3 = 5 and 5 + 1 = 6, a
    // missing dr counting as 1. A twE that is no number, such as abc, reads 0, and so does NaN.
    struct Expect
    {
        int frameIndex;
        int easing;
        uint32_t src;
        uint32_t dst;
    };
    // GL_DST_COLOR 0x306, GL_ONE_MINUS_SRC_ALPHA 0x303, GL_ONE_MINUS_SRC_COLOR 0x301, GL_SRC_ALPHA 0x302.
    const Expect rows[] = {{0, 0, 0x306, 0x303}, {2, 7, 1, 0x301}, {5, 0, 0x302, 1}, {6, 3, 1, 0x303}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        FrameData* frame = body->getFrameData(i);
        EXPECT_EQ(frame->frameIndex, rows[i].frameIndex);
        EXPECT_EQ(frame->easing, rows[i].easing);
        EXPECT_EQ(frame->blendFunc.src, rows[i].src);
        EXPECT_EQ(frame->blendFunc.dst, rows[i].dst);
    }
    // Durations 2, 3, 1, 1: the closing copy of the last frame stands at the track's end.
    EXPECT_FLOAT_EQ(body->duration, 7.0f);
    EXPECT_EQ(body->getFrameData(4)->frameIndex, 7);
    EXPECT_EQ(body->getFrameData(4)->easing, 3);
    EXPECT_TRUE(track("arm")->frames.empty());
}

TEST_F(ArmatureXmlTest, RotationsTakeTheShortWayRound)
{
    // From 170 to -170 is 340 degrees one way and 20 the other. The earlier frame is moved by a
    // whole turn, to -190, and the later one stays, so tweening from -190 to -170 covers just the
    // 20 degrees.
    decode(skeleton("<mov name=\"walk\"><b name=\"body\"><f kX=\"170\" kY=\"-170\"/><f kX=\"-170\" kY=\"170\"/>"
                    "<f kX=\"-170\" kY=\"100\"/></b></mov>"));
    MovementBoneData* body = track("body");
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->frames.size(), 4);
    EXPECT_NEAR(body->getFrameData(0)->skewX, (170.0f - 360.0f) * kRadians, 1e-5f);
    EXPECT_NEAR(body->getFrameData(1)->skewX, -170.0f * kRadians, 1e-5f);
    // skewY is the negated kY: -170 after 170 moves the earlier one down a turn.
    EXPECT_NEAR(body->getFrameData(0)->skewY, (170.0f - 360.0f) * kRadians, 1e-5f);
    EXPECT_NEAR(body->getFrameData(1)->skewY, -170.0f * kRadians, 1e-5f);
    EXPECT_NEAR(body->getFrameData(2)->skewY, -100.0f * kRadians, 1e-5f);
}

TEST_F(ArmatureXmlTest, ColourTransforms)
{
    // A channel is its plain attribute plus 2.55 times its M attribute, cut to a whole number. In
    // the second row alpha is 50 + 51 = 101, red 10 - 10.2 gives 0 and blue 30 + 2.55 gives 32.
    // Missing attributes count as 100 for the plain one and 0 for M; a result past the int range
    // stops at 2147483647.
    struct Row
    {
        const char* attributes;
        int a, r, g, b;
    };
    // 2.55 x 100 is 254.99... in double arithmetic: truncated to 254.
    const Row rows[] = {
        {"a=\"100\" aM=\"0\"", 100, 100, 100, 100},
        {"a=\"50\" aM=\"20\" r=\"10\" rM=\"-4\" g=\"0\" gM=\"100\" b=\"30\" bM=\"1\"", 101, 0, 254, 32},
        {"", 100, 100, 100, 100},
        {"aM=\"2000000000\"", 2147483647, 100, 100, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.attributes);
        // Each row starts with an empty manager, so that track() cannot return the frame of the
        // row before.
        ArmatureDataManager::destroyInstance();
        decode(skeleton(std::string("<mov name=\"walk\"><b name=\"body\"><f><colorTransform ") + row.attributes +
                        "/></f></b></mov>"));
        ASSERT_NE(track("body"), nullptr);
        FrameData* frame = track("body")->getFrameData(0);
        // The element's presence sets the flag: the row without attributes has colour too.
        EXPECT_TRUE(frame->hasColor);
        EXPECT_EQ(frame->a, row.a);
        EXPECT_EQ(frame->r, row.r);
        EXPECT_EQ(frame->g, row.g);
        EXPECT_EQ(frame->b, row.b);
    }
}

TEST_F(ArmatureXmlTest, ChildFramesAreReadInTheirParentsFrame)
{
    // Parent frames span [0, 2) at x 10 and [2, 5) at x 20 turned 90 degrees; the child's frames
    // start at 0, 1, 2, 3 and 6 (past the parent's last span: its last frame).
    const std::string xml =
        skeleton("<mov name=\"walk\"><b name=\"arm\"><f dr=\"1\" x=\"1\"/><f dr=\"1\" x=\"1\"/>"
                 "<f dr=\"1\" x=\"1\"/><f dr=\"3\" x=\"1\"/><f dr=\"1\" x=\"1\"/></b>"
                 "<b name=\"body\"><f dr=\"2\" x=\"10\" y=\"4\"/><f dr=\"3\" x=\"20\" kX=\"90\" kY=\"90\"/></b></mov>");
    // The arm's track stands before its parent's in the document, so the reader cannot rely on
    // having met the parent's frames first.
    decode(xml);
    MovementBoneData* arm = track("arm");
    ASSERT_NE(arm, nullptr);
    ASSERT_EQ(arm->frames.size(), 6);
    BaseData first;
    first.x = 10.0f;
    first.y = -4.0f;
    BaseData second;
    second.x = 20.0f;
    second.skewX = 90 * kRadians;
    second.skewY = -90 * kRadians;
    // The second frame starts at 1, halfway to the parent's next key, and still takes the first
    // key unblended.
    const BaseData* parents[] = {&first, &first, &second, &second, &second};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        BaseData expected;
        expected.x = 1.0f;
        // The expected pose comes from TransformHelp itself, so this checks the choice of parent
        // frame, not the helper's arithmetic.
        TransformHelp::transformFromParent(expected, *parents[i]);
        EXPECT_NEAR(arm->getFrameData(i)->x, expected.x, 1e-4f);
        EXPECT_NEAR(arm->getFrameData(i)->y, expected.y, 1e-4f);
    }
    // The parent's own track is read as it is.
    EXPECT_FLOAT_EQ(track("body")->getFrameData(1)->x, 20.0f);
}

TEST_F(ArmatureXmlTest, VersionTwoNamesAndSubTextures)
{
    decode("<skeleton version=\"2.0\"><armatures><armature name=\"hero\"><b name=\"body\"/></armature></armatures>"
           "<animations><animation name=\"hero\"><mov name=\"walk\"><b name=\"body\"><f x=\"9\" kite_x=\"3\" "
           "kite_y=\"4\"/>"
           "</b></mov></animation></animations><TextureAtlas>"
           "<SubTexture name=\"a.png\" width=\"10\" height=\"20\" kite_pX=\"2\" kite_pY=\"5\" pX=\"7\">"
           "<con><con_vt x=\"1\" y=\"2\"/><con_vt x=\"3\" y=\"-4\"/></con></SubTexture>"
           "<SubTexture name=\"bare.png\" width=\"10\" height=\"20\"/>"
           "<SubTexture name=\"flat.png\" width=\"0\" kite_pX=\"3\" kite_pY=\"3\"/></TextureAtlas></skeleton>");
    // With version 2.0 the kite_ attributes win over the plain ones: x is 3, not 9, and the pivot
    // of a.png uses 2, not 7.
    EXPECT_FLOAT_EQ(track("body")->getFrameData(0)->x, 3.0f);
    EXPECT_FLOAT_EQ(track("body")->getFrameData(0)->y, -4.0f);

    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    // The pivot is a share of the size, with y counted from the other side: a.png has 2 / 10 = 0.2
    // and (20 - 5) / 20 = 0.75. For the same reason a missing pivot gives 0 across but 1 up.
    struct Row
    {
        const char* name;
        float pivotX, pivotY;
    };
    // No pivot reads 0; a side of 0 or none gives the centre on that axis.
    const Row rows[] = {{"a.png", 0.2f, 0.75f}, {"bare.png", 0.0f, 1.0f}, {"flat.png", 0.5f, 0.5f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TextureData* texture = manager->getTextureData(row.name);
        ASSERT_NE(texture, nullptr);
        EXPECT_FLOAT_EQ(texture->pivotX, row.pivotX);
        EXPECT_FLOAT_EQ(texture->pivotY, row.pivotY);
    }
    TextureData* a = manager->getTextureData("a.png");
    ASSERT_EQ(a->contours.size(), 1);
    const std::vector<kite::Vec2>& vertices = a->getContourData(0)->vertices;
    ASSERT_EQ(vertices.size(), 2u);
    EXPECT_POINT(vertices[0], 1.0f, -2.0f);
    EXPECT_POINT(vertices[1], 3.0f, 4.0f);
}

TEST_F(ArmatureXmlTest, DocumentsWithoutWhatIsReadAddNothing)
{
    const char* documents[] = {
        "",
        "not xml at all",
        "<skeleton><armatures><armature name=\"x\">",
        "<?xml version=\"1.0\"?>",
        "<skeleton/>",
        "<skeleton><animations><animation><mov name=\"walk\"/></animation></animations></skeleton>",
    };
    // The manager is not reset between documents, so anything one of them added would also show in
    // the rounds after it. The last document is well formed, but its animation has no name to be
    // filed under.
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        decode(document);
        ArmatureDataManager* manager = ArmatureDataManager::getInstance();
        EXPECT_EQ(manager->getArmatureDatas().size(), 0u);
        EXPECT_EQ(manager->getAnimationDatas().size(), 0u);
        EXPECT_EQ(manager->getTextureDatas().size(), 0u);
    }
    // An animation whose armature is unknown is kept without movements.
    decode("<skeleton><animations><animation name=\"stray\"><mov name=\"walk\"/></animation></animations></skeleton>");
    AnimationData* stray = ArmatureDataManager::getInstance()->getAnimationData("stray");
    ASSERT_NE(stray, nullptr);
    // The count of 0 means that walk is skipped as a whole, not kept without tracks.
    EXPECT_EQ(stray->getMovementCount(), 0);
}
