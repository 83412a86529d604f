/*
 * Loads one armature from XML, JSON and binary files and checks that the readers agree, where they
 * differ, and what they do with damaged input. describe flattens a loaded manager into lines of
 * text, so whole files can be compared as lists of strings; known differences are checked as
 * single values in a table of rows. Loading goes through the singleton manager, which load
 * destroys first, so pointers into one load must not be kept across the next. The last fixture
 * adds a director, because results from the loader thread are collected by updating its scheduler.
 */
#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/AutoreleasePool.h"
#include "editor/armature/AnimationData.h"
#include "editor/armature/ArmatureData.h"
#include "editor/armature/ArmatureDataManager.h"
#include "editor/armature/BoneData.h"
#include "editor/armature/ContourData.h"
#include "editor/armature/DataReaderHelper.h"
#include "editor/armature/FrameData.h"
#include "editor/armature/MovementBoneData.h"
#include "editor/armature/MovementData.h"
#include "editor/armature/RelativeData.h"
#include "editor/armature/SpriteDisplayData.h"
#include "editor/armature/TextureData.h"
#include "runtime/Director.h"
#include "base/Scheduler.h"

using namespace studio;

namespace {

const std::string kFolder = std::string(KITE_TEST_FIXTURES) + "/armature/";
// The rows below give angles in degrees where that reads better, while the loaded skews are in
// radians.
constexpr double kPi = 3.14159265358979323846;

// The fixture armature in each form (tools/make_armature_fixtures.py writes them all from one model).
// Each test loads one form into a fresh manager.
class ArmatureFormatsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        ArmatureDataManager::destroyInstance();
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Destroying the manager first means a record found afterwards can only come from this file.
    // The returned pointer, and records reached through it, must not be used after the next load
    // or after TearDown.
    ArmatureDataManager* load(const std::string& file)
    {
        ArmatureDataManager::destroyInstance();
        DataReaderHelper::getInstance()->addDataFromFile(kFolder + file);
        return ArmatureDataManager::getInstance();
    }
};

// Rounds to three decimals, so the small float differences between text and binary storage mostly
// vanish from the comparison. Minus zero is folded into zero: -0.0004 prints as "-0.000" and comes
// back as "0.000", where an unfolded sign would make equal poses look different.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return std::string(text) == "-0.000" ? "0.000" : text;
}

void describePose(std::vector<std::string>& lines, const std::string& at, const BaseData& pose)
{
    lines.push_back(at + " pose " + number(pose.x) + " " + number(pose.y) + " z" + std::to_string(pose.zOrder) +
                    " skew " + number(pose.skewX) + " " + number(pose.skewY) + " scale " + number(pose.scaleX) + " " +
                    number(pose.scaleY));
}

// What every form of the armature holds alike, one line per fact. Left out, because the forms differ
// there by design (each difference is a row below): colours, easing parameters, particle displays
// (the XML form has none), skin poses and bone setup poses (nor these).
std::vector<std::string> describe(ArmatureDataManager* manager)
{
    std::vector<std::string> lines;
    // A missing armature becomes a line of its own instead of a null access, so a failed load
    // shows up as a readable difference between the lists.
    for (const char* name : {"sidekick", "hero"}) {
        ArmatureData* armature = manager->getArmatureData(name);
        if (!armature) {
            lines.push_back(std::string("no armature ") + name);
            continue;
        }
        // Bones are listed in the order the container yields them, and so are tracks and textures
        // further down. Equal lists therefore need the same iteration order from both loads, as
        // well as the same values.
        for (const auto& entry : armature->bones) {
            const BoneData* bone = entry.second;
            const std::string at = std::string(name) + "/" + bone->name;
            lines.push_back(at + " parent " + bone->parent + " z" + std::to_string(bone->zOrder));
            for (DisplayData* display : bone->displays) {
                // The hand's second display is a sprite called "spark.plist" from XML but a
                // particle with the folder in front from the other forms. Searching for the
                // substring catches both spellings, so neither side gets a line for it;
                // DisplaysOfEachKind checks the two readings.
                if (display->displayName.find("spark.plist") == std::string::npos)
                    lines.push_back(at + " display " + std::to_string(static_cast<int>(display->displayType)) + " " +
                                    display->displayName);
            }
        }
    }
    AnimationData* animation = manager->getAnimationData("hero");
    if (!animation)
        lines.push_back("no animation");
    // Movements follow the order of movementNames, so that order is part of the comparison too.
    // Without an animation the conditional yields an empty vector, and the loop body is skipped
    // rather than reading through null.
    for (const std::string& movementName : animation ? animation->movementNames : std::vector<std::string>{}) {
        MovementData* movement = animation->getMovement(movementName);
        lines.push_back(movementName + " dr" + std::to_string(movement->duration) + " to" +
                        std::to_string(movement->durationTo) + " tw" + std::to_string(movement->durationTween) +
                        " loop" + std::to_string(movement->loop) + " easing" + std::to_string(movement->easing) +
                        " scale " + number(movement->scale));
        for (const auto& entry : movement->boneMovements) {
            MovementBoneData* track = entry.second;
            const std::string at = movementName + "/" + track->name;
            lines.push_back(at + " delay " + number(track->delay) + " duration " + number(track->duration));
            for (ssize_t i = 0; i < track->frames.size(); ++i) {
                const FrameData* frame = track->frames.at(i);
                const std::string frameAt = at + "/" + std::to_string(i);
                // A frame is passed as its BaseData part, which supplies position, order, skew and
                // scale; the fields that belong to a frame alone follow in the next line.
                describePose(lines, frameAt, *frame);
                lines.push_back(frameAt + " index " + std::to_string(frame->frameIndex) + " dr" +
                                std::to_string(frame->duration) + " easing" + std::to_string(frame->easing) + " dI" +
                                std::to_string(frame->displayIndex) + " blend " + std::to_string(frame->blendFunc.src) +
                                "," + std::to_string(frame->blendFunc.dst) + " tween" +
                                std::to_string(frame->tweenFrame) + " evt " + frame->event);
            }
        }
    }
    for (const auto& entry : manager->getTextureDatas()) {
        const TextureData* texture = entry.second;
        lines.push_back(texture->name + " size " + number(texture->width) + " " + number(texture->height) + " pivot " +
                        number(texture->pivotX) + " " + number(texture->pivotY));
        for (ContourData* contour : texture->contours) {
            std::string vertices = texture->name + " contour";
            // Vertices are joined in stored order into one line per contour, so a changed order or
            // a missing point makes the line differ.
            for (const kite::Vec2& vertex : contour->vertices)
                vertices += " " + number(vertex.x) + "," + number(vertex.y);
            lines.push_back(vertices);
        }
    }
    return lines;
}

// The forms that store the same armature as the XML export, at data version 0.2 (which still has
// the XML's frame durations, closing frames and rotation unwrapping).
TEST_F(ArmatureFormatsTest, EveryFormOfTheArmatureReadsAsTheXmlExport)
{
    const std::vector<std::string> expected = describe(load("hero.xml"));
    // Guards against comparing nothing with nothing. A manager that loaded no data still gives
    // three lines (two missing armatures and no animation), and these would be equal for every
    // form that failed.
    ASSERT_GT(expected.size(), 30u);
    for (const char* file : {"hero.ExportJson", "hero_bom.ExportJson", "hero_scaled.ExportJson", "hero.csb",
                             "hero_z.csb", "hero_scaled.csb"}) {
        SCOPED_TRACE(file);
        // The reference stays valid although load destroys the manager it came from, because
        // describe returns strings of its own and no pointers to records.
        EXPECT_EQ(describe(load(file)), expected);
    }
}

// Walks from animation to movement to track and gives null as soon as one step finds nothing, so
// callers have a single check to make. The animation is always "hero"; rows about another one need
// a reader of their own.
FrameData* frameOf(ArmatureDataManager* manager, const char* movement, const char* bone, int index)
{
    AnimationData* animation = manager->getAnimationData("hero");
    MovementData* mov = animation ? animation->getMovement(movement) : nullptr;
    MovementBoneData* track = mov ? mov->getMovementBoneData(bone) : nullptr;
    return track ? track->getFrameData(index) : nullptr;
}

// Where the forms store a value differently, or a version changes how it reads: one row per
// difference, the value each form's file gives.
struct Row
{
    const char* what;
    // Takes the manager as an argument instead of holding records, since one reader is run against
    // several files and each run has a newly created manager.
    std::function<double(ArmatureDataManager*)> read;
    std::vector<std::pair<const char*, double>> expected;
};

// Lets a reader report an absent record and still return a double. NaN fails any comparison, so
// EXPECT_NEAR cannot pass by chance, even where a row expects 0, and the remaining rows still run.
double missing()
{
    ADD_FAILURE() << "the record is missing";
    return NAN;
}

TEST_F(ArmatureFormatsTest, DifferencesBetweenFormsAndVersions)
{
    // Builds the reader for one frame field. The inner lambda captures by copy because it runs
    // long after this call has returned; the names may be kept as bare pointers since the rows
    // pass string literals. The other two builders do the same for movements and tracks.
    const auto frameField = [](const char* movement, const char* bone, int index,
                               std::function<double(const FrameData&)> field) {
        return [=](ArmatureDataManager* manager) {
            const FrameData* frame = frameOf(manager, movement, bone, index);
            return frame ? field(*frame) : missing();
        };
    };
    const auto movementField = [](const char* movement, std::function<double(const MovementData&)> field) {
        return [=](ArmatureDataManager* manager) {
            AnimationData* animation = manager->getAnimationData("hero");
            const MovementData* mov = animation ? animation->getMovement(movement) : nullptr;
            return mov ? field(*mov) : missing();
        };
    };
    const auto trackField = [](const char* movement, const char* bone,
                               std::function<double(const MovementBoneData&)> field) {
        return [=](ArmatureDataManager* manager) {
            AnimationData* animation = manager->getAnimationData("hero");
            MovementData* mov = animation ? animation->getMovement(movement) : nullptr;
            const MovementBoneData* track = mov ? mov->getMovementBoneData(bone) : nullptr;
            return track ? field(*track) : missing();
        };
    };
    // Hands the reader back unchanged. The rows on late_scale look up "late" instead of "hero", so
    // they cannot use the builders above and bring their whole lookup with them.
    const auto lateField = [](std::function<double(ArmatureDataManager*)> field) { return field; };

    const double deg = kPi / 180;
    // A row lists just the files it has something to say about. For the turn from 170 to -170
    // degrees, the step of 340 is more than half a circle, so below version 1.0 the first angle
    // becomes 170 - 360 = -190 and the turn shrinks to 20 degrees. In the colour row, 101 equals
    // 50 plus 20 percent of 255, which is 51.
    const std::vector<Row> rows = {
        {"XML kY 90 (y down) is a skew of -pi/2; JSON stores the radians",
         frameField("wave", "hand", 2, [](const FrameData& f) { return f.skewY; }),
         {{"hero.xml", -kPi / 2}, {"hero.ExportJson", -kPi / 2}, {"hero.csb", -kPi / 2}}},
        {"XML y 10 (y down) is -10",
         frameField("wave", "hand", 2, [](const FrameData& f) { return f.y; }),
         {{"hero.xml", 10}, {"hero.ExportJson", 10}, {"hero.csb", 10}}},
        {"XML twE 2 reads as 3; JSON keeps the 3 it stores",
         movementField("walk", [](const MovementData& m) { return m.easing; }),
         {{"hero.xml", 3}, {"hero.ExportJson", 3}, {"hero.csb", 3}}},
        {"a frame's twE 2 in XML also reads as 3",
         frameField("walk", "arm", 1, [](const FrameData& f) { return f.easing; }),
         {{"hero.xml", 3}, {"hero.ExportJson", 3}, {"hero.csb", 3}}},
        {"XML dl 1.25 reads as 0.25; JSON stores 0.25",
         trackField("wave", "hand", [](const MovementBoneData& t) { return t.delay; }),
         {{"hero.xml", 0.25}, {"hero.ExportJson", 0.25}, {"hero.csb", 0.25}}},
        {"170 then -170 degrees: below version 1.0 the first turns to -190",
         frameField("wave", "hand", 0, [](const FrameData& f) { return f.skewX; }),
         {{"hero.xml", -190 * deg},
          {"hero.ExportJson", -190 * deg},
          {"hero.csb", -190 * deg},
          {"hero_v03.ExportJson", -190 * deg},
          {"hero_v03.csb", -190 * deg},
          {"hero_v11.ExportJson", 170 * deg},
          {"hero_v11.csb", 170 * deg}}},
        {"XML colour a 50 with aM 20 gives 101; JSON keeps colours from version 1.1",
         frameField("wave", "hand", 2, [](const FrameData& f) { return f.a; }),
         {{"hero.xml", 101},
          {"hero_v11.ExportJson", 101},
          {"hero_v11.csb", 101},
          {"hero.ExportJson", 255},
          {"hero.csb", 255}}},
        {"hasColor follows the colour",
         frameField("wave", "hand", 2, [](const FrameData& f) { return f.hasColor; }),
         {{"hero.xml", 1}, {"hero_v11.ExportJson", 1}, {"hero_v11.csb", 1}, {"hero.ExportJson", 0}, {"hero.csb", 0}}},
        {"content scale 0.5 halves the stored 16",
         frameField("walk", "body", 1, [](const FrameData& f) { return f.x; }),
         {{"hero_scaled.ExportJson", 8}, {"hero_scaled.csb", 8}, {"hero.ExportJson", 8}}},
        {"0.2 tracks close with a copy of the last frame; 0.3 tracks do not",
         trackField("walk", "arm", [](const MovementBoneData& t) { return static_cast<double>(t.frames.size()); }),
         {{"hero.xml", 3}, {"hero.ExportJson", 3}, {"hero.csb", 3}, {"hero_v03.ExportJson", 2}, {"hero_v03.csb", 2}}},
        {"the closing frame sits at the track's length",
         frameField("walk", "arm", 2, [](const FrameData& f) { return f.frameIndex; }),
         {{"hero.xml", 20}, {"hero.ExportJson", 20}, {"hero.csb", 20}}},
        {"0.3 frames take their index from fi",
         frameField("walk", "arm", 1, [](const FrameData& f) { return f.frameIndex; }),
         {{"hero_v03.ExportJson", 10}, {"hero_v03.csb", 10}, {"hero.ExportJson", 10}}},
        {"lp 1 loops (binary text \"1\")",
         movementField("walk", [](const MovementData& m) { return m.loop; }),
         {{"hero.xml", 1}, {"hero.ExportJson", 1}, {"hero.csb", 1}}},
        {"lp 0 does not (binary text \"0\")",
         movementField("wave", [](const MovementData& m) { return m.loop; }),
         {{"hero.xml", 0}, {"hero.ExportJson", 0}, {"hero.csb", 0}}},
        {"tweenFrame false (binary text \"0\")",
         frameField("wave", "hand", 1, [](const FrameData& f) { return f.tweenFrame; }),
         {{"hero.xml", 0}, {"hero.ExportJson", 0}, {"hero.csb", 0}}},
        {"easing parameters exist only in JSON and binary",
         frameField("walk", "body", 1,
                    [](const FrameData& f) {
                        // Folds two parameters and the count into one number, since a row compares
                        // one double. Values of 0.1 and 0.4, for example, give 0.1 + 10 x 0.4 =
                        // 4.1. Any count other than four comes back negated, so three parameters
                        // would read as -3, and the XML form, which has none, reads as 0.
                        return f.easingParamCount == 4 ? f.easingParams[0] + 10 * f.easingParams[3]
                                                       : -f.easingParamCount;
                    }),
         {{"hero.ExportJson", 4.1}, {"hero.csb", 4.1}, {"hero.xml", 0}}},
        {"content_scale after the armature: the binary form reads its bones at scale 1",
         lateField([](ArmatureDataManager* manager) {
             // The JSON file gives 10 x 0.5 = 5 wherever the scale stands in it, while the binary
             // form gives the stored 10 because it has not reached the scale yet.
             ArmatureData* armature = manager->getArmatureData("late");
             return armature && armature->getBoneData("root") ? armature->getBoneData("root")->x : missing();
         }),
         {{"late_scale.ExportJson", 5}, {"late_scale.csb", 10}}},
        {"... and its skins at scale 1",
         lateField([](ArmatureDataManager* manager) {
             ArmatureData* armature = manager->getArmatureData("late");
             BoneData* bone = armature ? armature->getBoneData("root") : nullptr;
             // The cast yields null for a display that is not a sprite, so a wrong kind of display
             // is reported as missing instead of being read as a skin.
             auto* skin = bone ? dynamic_cast<SpriteDisplayData*>(bone->getDisplayData(0)) : nullptr;
             return skin ? skin->skinData.x : missing();
         }),
         {{"late_scale.ExportJson", 2}, {"late_scale.csb", 4}}},
        {"... and the frames after it at 0.5",
         lateField([](ArmatureDataManager* manager) {
             AnimationData* animation = manager->getAnimationData("late");
             MovementData* mov = animation ? animation->getMovement("still") : nullptr;
             MovementBoneData* track = mov ? mov->getMovementBoneData("root") : nullptr;
             // Here both forms agree on 5: by the time the binary form decodes the frames it has
             // passed the scale, unlike for the bones and skins above.
             return track && track->getFrameData(0) ? track->getFrameData(0)->x : missing();
         }),
         {{"late_scale.ExportJson", 5}, {"late_scale.csb", 5}}},
    };
    for (const Row& row : rows) {
        for (const auto& [file, value] : row.expected) {
            SCOPED_TRACE(std::string(row.what) + " | " + file);
            // The file is loaded again for every value, so no row depends on what an earlier one
            // read. The tolerance is far below the differences under test: -190 and 170 degrees
            // are a full turn apart, about 6.28 in radians.
            EXPECT_NEAR(row.read(load(file)), value, 1e-4);
        }
    }
}

// Display records the XML export cannot hold, and the child armature's name, which the binary form
// takes from the display object's own text.
TEST_F(ArmatureFormatsTest, DisplaysOfEachKind)
{
    struct Case
    {
        const char* file;
        DisplayType handSecond;
        std::string handSecondName;
    };
    // The XML form keeps the bare file name and takes it for a sprite, while the other two
    // recognise a particle and put the folder of the data file in front.
    const std::vector<Case> cases = {
        {"hero.xml", DisplayType::Sprite, "spark.plist"},
        {"hero.ExportJson", DisplayType::Particle, kFolder + "spark.plist"},
        {"hero.csb", DisplayType::Particle, kFolder + "spark.plist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ArmatureData* hero = load(c.file)->getArmatureData("hero");
        ASSERT_NE(hero, nullptr);
        ASSERT_NE(hero->getBoneData("hand"), nullptr);
        DisplayData* second = hero->getBoneData("hand")->getDisplayData(1);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->displayType, c.handSecond);
        EXPECT_EQ(second->displayName, c.handSecondName);
        // The arm's second display refers to another armature by name. Both its type and its name
        // must be the same in all three forms, unlike those of the hand.
        DisplayData* child = hero->getBoneData("arm")->getDisplayData(1);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->displayType, DisplayType::Armature);
        EXPECT_EQ(child->displayName, "sidekick");
    }
}

// Looks at armatures, animations and textures together, so a file that was decoded in part before
// its damage was noticed does not pass as having loaded nothing. Relative data is not looked at.
bool empty(ArmatureDataManager* manager)
{
    return manager->getArmatureDatas().empty() && manager->getAnimationDatas().empty() &&
           manager->getTextureDatas().empty();
}

// Damaged files (written by the fixture script, run under the sanitizers in their build) load nothing
// and leave the reader able to load a sound file next.
TEST_F(ArmatureFormatsTest, HostileFilesLoadNothing)
{
    for (const char* file : {"cut_00.csb",
                             "cut_01.csb",
                             "cut_32.csb",
                             "cut_64.csb",
                             "cut_66.csb",
                             "cut_68.csb",
                             "cut_72.csb",
                             "cut_76.csb",
                             "cut_80.csb",
                             "cut_84.csb",
                             "cut_87.csb",
                             "huge_body.csb",
                             "body_past_file.csb",
                             "huge_compressed.csb",
                             "inflates_short.csb",
                             "inflates_long.csb",
                             "not_zlib.csb",
                             "node_table_outside.csb",
                             "string_area_outside.csb",
                             "attribute_area_outside.csb",
                             "missing_nul.csb",
                             "root_child_outside.csb",
                             "root_child_loops.csb",
                             "child_misaligned.csb",
                             "cut_short.ExportJson",
                             "bom_only.ExportJson",
                             "not_object.ExportJson"}) {
        SCOPED_TRACE(file);
        // load starts from a new manager for each name, so a record found here belongs to this
        // file and not to the one before it.
        EXPECT_TRUE(empty(load(std::string("hostile/") + file)));
    }
    EXPECT_NE(load("hero.csb")->getArmatureData("hero"), nullptr);
}

// Indexes and offsets that stay inside the body but point at the wrong things: the damaged node (here
// the root's first member, "armature_data") reads as absent, and the members after it still decode.
TEST_F(ArmatureFormatsTest, ContainerNodesOutOfRangeReadAsAbsent)
{
    for (const char* file : {"object_index_outside.csb", "attribute_index_outside.csb"}) {
        SCOPED_TRACE(file);
        ArmatureDataManager* manager = load(std::string("hostile/") + file);
        EXPECT_EQ(manager->getArmatureData("hero"), nullptr) << "the member has no name";
        // The animation must still be there: a reader that dropped the whole file on finding the
        // bad index would pass the check above but fail this one.
        EXPECT_NE(manager->getAnimationData("hero"), nullptr);
    }
    // An array's value text is not read: an offset outside the string area changes nothing.
    EXPECT_NE(load("hostile/value_outside.csb")->getArmatureData("hero"), nullptr);
}

// Nesting far deeper than any armature: the parser must not run out of stack.
TEST_F(ArmatureFormatsTest, DeeplyNestedJsonLoadsNothing)
{
    const int depth = 200000;
    // Both texts have matching brackets and are valid JSON, so depth is the one unusual thing
    // about them. The second repeats a 17-character opening 200000 times, about 3.4 million
    // characters, and goes down through objects under a key the reader knows instead of through
    // plain arrays.
    for (const std::string& content : {std::string(depth, '[') + std::string(depth, ']'), [&] {
                                           std::string text;
                                           for (int i = 0; i < depth; ++i)
                                               text += "{\"armature_data\":";
                                           return text + "1" + std::string(depth, '}');
                                       }()}) {
        ArmatureDataManager::destroyInstance();
        DataReaderHelper::DataInfo info;
        // Feeds the text straight to the JSON decoder, so no fixture file is needed. The manager
        // was destroyed just before, and whatever the decoder adds would be found in the new one.
        DataReaderHelper::addDataFromJsonCache(content, &info);
        EXPECT_TRUE(empty(ArmatureDataManager::getInstance()));
    }
}

// Child runs shared between parents make a 12 kB container a tree of 255 armatures of 255 bones of
// 255 displays; the decoder reads no more nodes than the body holds (some 800), so it stops inside
// the first armature's bone, before its 255th display.
TEST_F(ArmatureFormatsTest, SharedChildRunsAreReadOnlyAsFarAsTheBodyGoes)
{
    ArmatureDataManager* manager = load("hostile/shared_runs.csb");
    ArmatureData* armature = manager->getArmatureData("shared");
    ASSERT_NE(armature, nullptr) << "the file is a valid container";
    BoneData* bone = armature->getBoneData("b");
    ASSERT_NE(bone, nullptr);
    // Some displays but fewer than 255 shows that decoding began and then stopped inside this
    // bone. Fully expanded, the tree would hold 255 x 255 x 255 displays, over 16 million, from a
    // file of some 12 kB.
    EXPECT_GT(bone->displays.size(), 0);
    EXPECT_LT(bone->displays.size(), 255);
}

// Every key of the wrong type: the defaults, and easing numbers the enumeration cannot hold.
TEST_F(ArmatureFormatsTest, JsonValuesOfTheWrongTypeReadAsDefaults)
{
    ArmatureDataManager* manager = load("hostile/wrong_types.ExportJson");
    EXPECT_TRUE(manager->getArmatureDatas().empty()) << "armature_data is no array";
    AnimationData* animation = manager->getAnimationData("");
    ASSERT_NE(animation, nullptr);
    MovementData* movement = animation->getMovement("");
    ASSERT_NE(movement, nullptr);
    EXPECT_EQ(movement->duration, 0);
    EXPECT_FALSE(movement->loop) << "only the literal true is true";
    EXPECT_FLOAT_EQ(movement->scale, 1.0f);
    MovementBoneData* track = movement->getMovementBoneData("");
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->frames.size(), 3) << "two frames and, below version 0.3, the closing copy";
    const FrameData* frame = track->frames.at(0);
    // An easing number that does not fit the enumeration must end up as a valid member, because
    // the value is later used to choose a tween function.
    EXPECT_EQ(frame->easing, kite::tweenfunc::Sine_EaseInOut);
    EXPECT_FLOAT_EQ(frame->x, 0.0f);
    // The count stays at three although the first and third entries read as 0, so an unusable
    // entry keeps its place and does not shift the ones after it.
    ASSERT_EQ(frame->easingParamCount, 3);
    EXPECT_EQ(frame->easingParams[0], 0.0f);
    EXPECT_EQ(frame->easingParams[2], 0.0f);
    const TextureData* texture = manager->getTextureData("");
    ASSERT_NE(texture, nullptr);
}

// The custom curve reads eight parameters; a file may give fewer, and the rest then read as 0, in the
// decoded frame and in its copies (under ASan a shorter array is a read past its end).
TEST_F(ArmatureFormatsTest, CustomEasingWithFewParametersReadsZerosForTheRest)
{
    ArmatureDataManager::destroyInstance();
    DataReaderHelper::DataInfo info;
    // At version 0.3 no closing copy is added, so the track holds this single frame. Its easing is
    // -1, the custom curve, with two of the eight parameters given.
    DataReaderHelper::addDataFromJsonCache(
        R"({"armature_data": [{"name": "c", "version": 0.3}], "animation_data": [{"name": "c", "mov_data": [
            {"name": "m", "dr": 1, "mov_bone_data": [{"name": "b", "frame_data": [
                {"fi": 0, "twE": -1, "twEP": [0.5, 1.0]}]}]}]}]})",
        &info);
    AnimationData* animation = ArmatureDataManager::getInstance()->getAnimationData("c");
    ASSERT_NE(animation, nullptr);
    FrameData* frame = animation->getMovement("m")->getMovementBoneData("b")->getFrameData(0);
    ASSERT_NE(frame, nullptr);
    // The count tells how many parameters the file gave, not how many may be read: the curve reads
    // eight, so the array behind it must be longer than the count says.
    ASSERT_EQ(frame->easingParamCount, 2);
    EXPECT_EQ(frame->easing, kite::tweenfunc::CUSTOM_EASING);
    // 1.0 x (1 - t)^3 at t = 0.5; the parameters past the second contribute nothing.
    EXPECT_FLOAT_EQ(kite::tweenfunc::tweenTo(0.5f, frame->easing, frame->easingParams), 0.125f);
    // The copy is evaluated as well as counted, since a copy sized by the count of two would agree
    // on the count and still leave the curve without its last six values.
    FrameData copy;
    copy.copy(frame);
    EXPECT_EQ(copy.easingParamCount, 2);
    EXPECT_FLOAT_EQ(kite::tweenfunc::tweenTo(0.5f, copy.easing, copy.easingParams), 0.125f);
}

// Derives from Ref because the loader reports progress to a Ref target through a member function
// pointer. Every value is kept, so the test can tell no call, one call and repeated calls apart.
class ProgressProbe : public kite::Ref
{
public:
    void onProgress(float progress) { values.push_back(progress); }
    std::vector<float> values;
};

class ArmatureFormatsAsyncTest : public kite::test::HeadlessDirectorFixture
{
protected:
    ArmatureFormatsAsyncTest() : HeadlessDirectorFixture("armature-formats-async", 32, 32) {}
    // The manager goes first and the autorelease pool after it, both ahead of the base fixture's
    // own teardown.
    void TearDown() override
    {
        ArmatureDataManager::destroyInstance();
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
        HeadlessDirectorFixture::TearDown();
    }
};

// On the loader thread the JSON and binary decoders give the records of the synchronous path, and
// leave the sheets named inside the files to the main thread's step.
TEST_F(ArmatureFormatsAsyncTest, JsonAndBinaryFilesDecodeOnTheLoaderThread)
{
    ArmatureDataManager::destroyInstance();
    // The reference comes from the synchronous XML path and is held as strings, so it survives the
    // manager being destroyed for each file below.
    DataReaderHelper::getInstance()->addDataFromFile(kFolder + "hero.xml");
    const std::vector<std::string> expected = describe(ArmatureDataManager::getInstance());

    for (const char* file : {"hero.ExportJson", "hero_z.csb"}) {
        SCOPED_TRACE(file);
        ArmatureDataManager::destroyInstance();
        ArmatureDataManager* manager = ArmatureDataManager::getInstance();
        // Made anew for each file, so its list starts empty and the wait below cannot end on a
        // value from the previous load.
        ProgressProbe probe;
        const std::string path = kFolder + file;
        // A pointer to a member of the derived class does not convert to the selector type by
        // itself, hence the cast. Calling through it is valid only because the target passed along
        // is a ProgressProbe.
        manager->addArmatureFileInfoAsync(
            path, &probe, static_cast<ArmatureDataManager::ProgressSelector>(&ProgressProbe::onProgress));
        // Updating the scheduler runs the main thread's part of the load, so the wait has to keep
        // calling it; sleeping alone would never finish. The loop ends at the first progress value
        // or after 2000 rounds, at least 4 seconds of sleep, so a load that never reports fails
        // the test instead of hanging it.
        for (int frame = 0; frame < 2000 && probe.values.empty(); ++frame) {
            director->getScheduler()->update(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // One file is the whole batch, so a single report of 1.0 is due. Comparing the full list
        // also fails on a timeout, which leaves it empty, and on a second report.
        ASSERT_EQ(probe.values, std::vector<float>{1.0f});
        EXPECT_EQ(describe(manager), expected);
        // The sheet is recorded under the data file's path even though decoding took place on the
        // other thread; describe does not cover this, so it is checked on its own.
        EXPECT_EQ(manager->getRelativeData(path)->plistPaths, std::vector<std::string>{kFolder + "parts.plist"});
    }
}

} // namespace
