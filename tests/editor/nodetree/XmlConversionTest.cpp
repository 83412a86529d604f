/*
 * Runs whole project files through the XML converter and reads back the node tree, timelines,
 * animation ranges and sheet list it writes. A test builds its text, usually with project(), and
 * hands it to Converted, which saves it to a temporary folder, converts it and verifies the
 * buffer; root() then gives access to the result. The converter is one shared object, so its
 * simulator flag, project version and texture list outlast a single conversion. The fixture turns
 * the simulator flag on before a test and puts the old value back afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/FlatBuffersSerialize.h"
#include "editor/LayoutReader.h"
#include "editor/NodeOptions_generated.h"
#include "editor/NodeReader.h"
#include "editor/NodeTree_generated.h"
#include "editor/WidgetOptions_generated.h"
#include "support/PrintCase.h"
#include "support/TempFolder.h"

namespace nt = kite::nodetree;
using studio::FlatBuffersSerialize;

namespace {

// An editor project around one body: the root's property group names the version, and the body is
// the attribute-free "Content" inside the project's own "Content".
std::string project(const std::string& body, const std::string& version = "2.1.0.0")
{
    // A Content with attributes is passed over, which is why the body sits one level deeper in a
    // second, bare one. The body may be empty or hold several sibling elements, such as Animation,
    // AnimationList and ObjectData. It is pasted in unescaped, so it has to be well-formed XML
    // itself.
    return "<GameFile>\n"
           "  <PropertyGroup Name=\"scene\" Type=\"Node\" Version=\"" +
           version +
           "\" />\n"
           "  <Content ctype=\"GameProjectContent\">\n"
           "    <Content>\n" +
           body +
           "    </Content>\n"
           "  </Content>\n"
           "</GameFile>\n";
}

// One file converted, its buffer checked as a whole node-tree buffer before anything is read.
class Converted
{
public:
    // The conversion happens in this constructor, so the converter's flags at that moment decide
    // the result. A null builder isn't reported here, since for some inputs it is the expected
    // outcome; a test has to check builder before it calls root().
    Converted(const kite::test::TempFolder& folder, const std::string& name, const std::string& text)
    {
        builder =
            FlatBuffersSerialize::getInstance()->createFlatBuffersWithXMLFileForSimulator(folder.write(name, text));
        if (!builder)
            return;
        flatbuffers::Verifier verifier(builder->GetBufferPointer(), builder->GetSize());
        // The ASSERT macros can't be used in a constructor, so a bad buffer is recorded and the
        // test goes on.
        EXPECT_TRUE(nt::VerifyStudioParseBinaryBuffer(verifier)) << name;
    }
    // The pointer looks straight into the builder's memory, so it is valid while this object
    // lives. Builder must not be null here.
    const nt::StudioParseBinary* root() const { return nt::GetStudioParseBinary(builder->GetBufferPointer()); }

    std::unique_ptr<flatbuffers::FlatBufferBuilder> builder;
};

class XmlConversionTest : public ::testing::Test
{
protected:
    // The converter outlives the test, so the flag is saved before it is overwritten. A test may
    // change the flag again, as the sheet test does, because TearDown restores the saved value
    // either way.
    void SetUp() override
    {
        _savedSimulator = converter->isSimulator;
        converter->isSimulator = true;
    }
    void TearDown() override { converter->isSimulator = _savedSimulator; }

    FlatBuffersSerialize* converter = FlatBuffersSerialize::getInstance();
    kite::test::TempFolder folder;

private:
    bool _savedSimulator = false;
};

struct DocumentCase
{
    const char* name;
    std::string text;
    bool converts;
    const char* version;
};

KITE_PRINT_CASE_BY_NAME(DocumentCase)

const DocumentCase kDocumentCases[] = {
    {"BodyInsideContentWithAttributes", project("<ObjectData Name=\"root\" />\n"), true, "2.1.0.0"},
    // The walk goes down first children and along siblings, never back up.
    {"BodyAsFirstChildOfRoot", "<GameFile><Content><ObjectData /></Content></GameFile>", true, ""},
    {"NoAttributeFreeContent",
     "<GameFile><PropertyGroup Version=\"2.1.0.0\" /><Content ctype=\"x\"><ObjectData /></Content></GameFile>", false,
     ""},
    {"EmptyBodyStillConverts", project(""), true, "2.1.0.0"},
    {"NotXml", "<GameFile><Content>", false, ""},
    {"EmptyFile", "", false, ""},
    {"OnlyARoot", "<GameFile/>", false, ""},
};

class XmlDocumentTest : public XmlConversionTest, public ::testing::WithParamInterface<DocumentCase>
{
};

TEST_P(XmlDocumentTest, FindsTheBodyAndVersion)
{
    const DocumentCase& c = GetParam();
    Converted converted(folder, "doc.csd", c.text);
    ASSERT_EQ(converted.builder != nullptr, c.converts);
    if (!c.converts)
        return;
    // A file with no version still gets an empty string in the buffer, not an absent field.
    ASSERT_NE(converted.root()->version(), nullptr);
    EXPECT_EQ(converted.root()->version()->str(), c.version);
    EXPECT_EQ(converter->projectVersion, c.version);
    EXPECT_EQ(converted.root()->textures()->size(), 0u);
    EXPECT_NE(converted.root()->nodeTree(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Documents, XmlDocumentTest, ::testing::ValuesIn(kDocumentCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(XmlConversionTest, MissingFileGivesNoBuilder)
{
    EXPECT_EQ(converter->createFlatBuffersWithXMLFileForSimulator(folder.path() + "absent.csd"), nullptr);
}

TEST_F(XmlConversionTest, NodeTreeTakesClassesFromCtypeAndOptionsFromTheirReaders)
{
    // The three children cover a missing ctype, a ctype with the ObjectData suffix and one without
    // it. The panel adds a grandchild, which shows that the walk goes down through a widget as
    // well.
    Converted converted(folder, "tree.csd",
                        project("<ObjectData Name=\"root\" ctype=\"GameNodeObjectData\" CustomClassName=\"Hero\">\n"
                                "  <Children>\n"
                                "    <AbstractNodeData Name=\"plain\" />\n"
                                "    <AbstractNodeData Name=\"panel\" ActionTag=\"9\" ctype=\"PanelObjectData\">\n"
                                "      <Size X=\"40\" Y=\"30\" />\n"
                                "      <Children>\n"
                                "        <AbstractNodeData Name=\"inner\" ctype=\"MysteryObjectData\" />\n"
                                "      </Children>\n"
                                "    </AbstractNodeData>\n"
                                "    <AbstractNodeData Name=\"odd\" ctype=\"Frame\" />\n"
                                "  </Children>\n"
                                "</ObjectData>\n"));
    ASSERT_NE(converted.builder, nullptr);
    const nt::NodeTree* root = converted.root()->nodeTree();
    // The body's node is a "Node" whatever its ctype says; its custom class name is kept.
    EXPECT_EQ(root->classname()->str(), "Node");
    EXPECT_EQ(root->customClassName()->str(), "Hero");
    ASSERT_EQ(root->children()->size(), 3u);

    const nt::NodeTree* plain = root->children()->Get(0);
    EXPECT_EQ(plain->classname()->str(), "Node");
    // Absent text is written as an empty string, not left out.
    EXPECT_EQ(plain->customClassName()->str(), "");

    // "Panel" is kept in the tree and its options come from the layout reader.
    const nt::NodeTree* panel = root->children()->Get(1);
    EXPECT_EQ(panel->classname()->str(), "Panel");
    // The class name decides which table type the options are read as, and the cast itself checks
    // nothing. The layout reader's verifyOptions therefore has to accept the table before its
    // fields are touched.
    const auto* data = reinterpret_cast<const flatbuffers::Table*>(panel->options()->data());
    flatbuffers::Verifier verifier(converted.builder->GetBufferPointer(), converted.builder->GetSize());
    ASSERT_TRUE(studio::LayoutReader::getInstance()->verifyOptions(verifier, data));
    const auto* layout = reinterpret_cast<const nt::LayoutOptions*>(data);
    EXPECT_EQ(layout->widgetOptions()->name()->str(), "panel");
    EXPECT_EQ(layout->widgetOptions()->actionTag(), 9);
    EXPECT_FLOAT_EQ(layout->widgetOptions()->size()->width(), 40);

    // A class no reader knows still gets an options table, an empty one.
    ASSERT_EQ(panel->children()->size(), 1u);
    const nt::NodeTree* mystery = panel->children()->Get(0);
    EXPECT_EQ(mystery->classname()->str(), "Mystery");
    ASSERT_NE(mystery->options()->data(), nullptr);
    EXPECT_EQ(mystery->children()->size(), 0u);

    // Without "ObjectData" in the class type the whole text is the class name.
    EXPECT_EQ(root->children()->Get(2)->classname()->str(), "Frame");
}

TEST_F(XmlConversionTest, ProjectNodesKeepTheNestedFileAsWritten)
{
    Converted converted(folder, "project.csd",
                        project("<ObjectData Name=\"root\">\n"
                                "  <Children>\n"
                                "    <AbstractNodeData Name=\"nested\" InnerActionSpeed=\"0.5\" "
                                "ctype=\"ProjectNodeObjectData\">\n"
                                "      <Position X=\"12\" Y=\"34\" />\n"
                                "      <FileData Type=\"Normal\" Path=\"first.csd\" />\n"
                                "      <FileData Type=\"Normal\" Path=\"ui/inner.csd\" />\n"
                                "    </AbstractNodeData>\n"
                                "    <AbstractNodeData Name=\"bare\" ctype=\"ProjectNodeObjectData\" />\n"
                                "  </Children>\n"
                                "</ObjectData>\n"));
    ASSERT_NE(converted.builder, nullptr);
    const nt::NodeTree* root = converted.root()->nodeTree();
    flatbuffers::Verifier verifier(converted.builder->GetBufferPointer(), converted.builder->GetSize());
    // The root is a plain node, its options the common table itself.
    ASSERT_TRUE(studio::NodeReader::getInstance()->verifyOptions(
        verifier, reinterpret_cast<const flatbuffers::Table*>(root->options()->data())));
    EXPECT_EQ(reinterpret_cast<const nt::WidgetOptions*>(root->options()->data())->name()->str(), "root");

    ASSERT_EQ(root->children()->size(), 2u);
    // Checks the class name and verifies the table before returning it. The EXPECT macros are
    // needed because the lambda returns a value, which the ASSERT macros don't allow.
    const auto projectOf = [&](flatbuffers::uoffset_t index) {
        const nt::NodeTree* node = root->children()->Get(index);
        EXPECT_EQ(node->classname()->str(), "ProjectNode");
        const auto* options = reinterpret_cast<const nt::ProjectNodeOptions*>(node->options()->data());
        EXPECT_TRUE(options->Verify(verifier));
        return options;
    };
    const nt::ProjectNodeOptions* nested = projectOf(0);
    // The last "FileData" wins, and its extension stays: the nested file is another project file.
    EXPECT_EQ(nested->fileName()->str(), "ui/inner.csd");
    EXPECT_FLOAT_EQ(nested->innerActionSpeed(), 0.5f);
    // The common node fields sit one level down, in nodeOptions; for a plain node they are the
    // options table itself.
    EXPECT_EQ(nested->nodeOptions()->name()->str(), "nested");
    EXPECT_FLOAT_EQ(nested->nodeOptions()->position()->x(), 12.0f);
    const nt::ProjectNodeOptions* bare = projectOf(1);
    EXPECT_EQ(bare->fileName()->str(), "");
    // A missing speed reads 1, not 0 as a missing coordinate does.
    EXPECT_FLOAT_EQ(bare->innerActionSpeed(), 1.0f);
}

TEST_F(XmlConversionTest, GUIClassNamesRenameOnlyTheOlderNames)
{
    // The last two pairs must come back unchanged: Sprite has no newer name, and lower-case panel
    // shows that the match is case-sensitive. Two older names can share a new one, as TextArea and
    // Label both give Text, so the mapping can't be reversed.
    const std::pair<const char*, const char*> names[] = {
        {"Panel", "Layout"},         {"TextArea", "Text"},          {"TextButton", "Button"}, {"Label", "Text"},
        {"LabelAtlas", "TextAtlas"}, {"LabelBMFont", "TextBMFont"}, {"Sprite", "Sprite"},     {"panel", "panel"},
    };
    for (const auto& [from, to] : names)
        EXPECT_EQ(FlatBuffersSerialize::getGUIClassName(from), to) << from;
}

// Finds a track by its property, so the checks don't depend on the order of the tracks. The first
// match wins, which is enough because the document below uses each property once. A miss is
// recorded as a failure that names the property, and gives null.
const nt::TimeLine* trackOf(const nt::StudioParseBinary* root, const std::string& property)
{
    for (const nt::TimeLine* track : *root->action()->timeLines())
        if (track->property()->str() == property)
            return track;
    ADD_FAILURE() << "no track " << property;
    return nullptr;
}

TEST_F(XmlConversionTest, TimelineFramesAndEasing)
{
    // One document holds tracks for the different kinds of frame, with some attributes left out,
    // so that defaults show up beside plain values. The second AnimationList comes after
    // ObjectData, so the converter has to go on past the body to find it.
    Converted converted(
        folder, "anim.csd",
        project("<Animation Duration=\"20\" Speed=\"0.5\" ActivedAnimationName=\"walk\">\n"
                "  <Timeline ActionTag=\"7\" Property=\"Position\">\n"
                "    <PointFrame FrameIndex=\"0\" X=\"1.5\" Y=\"-2\">\n"
                "      <EasingData Type=\"-1\"><Points><PointF X=\"0.1\" Y=\"0.2\" /><PointF X=\"0.3\" "
                "Y=\"0.4\" /></Points></EasingData>\n"
                "    </PointFrame>\n"
                "    <PointFrame FrameIndex=\"10\" Tween=\"False\" X=\"100\" />\n"
                "  </Timeline>\n"
                "  <Timeline ActionTag=\"7\" Property=\"Scale\"><ScaleFrame FrameIndex=\"3\" Tween=\"true\" "
                "/></Timeline>\n"
                "  <Timeline ActionTag=\"7\" Property=\"CColor\"><ColorFrame FrameIndex=\"4\"><Color A=\"9\" "
                "R=\"300\" G=\"20\" B=\"30\" /></ColorFrame></Timeline>\n"
                "  <Timeline ActionTag=\"7\" Property=\"VisibleForFrame\"><BoolFrame Value=\"False\" /><BoolFrame "
                "/></Timeline>\n"
                "  <Timeline ActionTag=\"7\" Property=\"Alpha\"><IntFrame FrameIndex=\"2\" Value=\"128\" "
                "/></Timeline>\n"
                "  <Timeline ActionTag=\"7\" Property=\"FrameEvent\"><EventFrame Value=\"hit\" /></Timeline>\n"
                "  <Timeline ActionTag=\"8\" Property=\"FileData\">\n"
                "    <TextureFrame FrameIndex=\"1\"><TextureFile Type=\"Normal\" Path=\"a.png\" /></TextureFrame>\n"
                "    <TextureFrame FrameIndex=\"2\"><TextureFile Type=\"PlistSubImage\" Path=\"b.png\" "
                "Plist=\"sheet.plist\" /></TextureFrame>\n"
                "    <TextureFrame FrameIndex=\"3\"><TextureFile Type=\"MarkedSubImage\" Path=\"c.png\" "
                "Plist=\"marked.plist\" /></TextureFrame>\n"
                "  </Timeline>\n"
                "  <Timeline ActionTag=\"9\" Property=\"ActionValue\"><InnerActionFrame FrameIndex=\"5\" "
                "InnerActionType=\"SingleFrame\" CurrentAniamtionName=\"run\" SingleFrameIndex=\"6\" "
                "/></Timeline>\n"
                "  <Timeline ActionTag=\"9\" Property=\"Bogus\"><IntFrame Value=\"1\" /></Timeline>\n"
                "</Animation>\n"
                "<AnimationList><AnimationInfo Name=\"walk\" StartIndex=\"0\" EndIndex=\"20\" /></AnimationList>\n"
                "<ObjectData Name=\"root\" />\n"
                "<AnimationList><AnimationInfo Name=\"run\" StartIndex=\"x\" EndIndex=\"5\" /></AnimationList>\n"));
    ASSERT_NE(converted.builder, nullptr);
    const nt::StudioParseBinary* root = converted.root();
    const nt::NodeAction* action = root->action();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->duration(), 20);
    EXPECT_FLOAT_EQ(action->speed(), 0.5f);
    EXPECT_EQ(action->activedAnimationName()->str(), "walk");
    ASSERT_EQ(action->timeLines()->size(), 9u);

    // A second list adds its ranges; an unparsable index reads 0.
    ASSERT_EQ(root->animationList()->size(), 2u);
    EXPECT_EQ(root->animationList()->Get(0)->name()->str(), "walk");
    EXPECT_EQ(root->animationList()->Get(0)->endIndex(), 20);
    EXPECT_EQ(root->animationList()->Get(1)->name()->str(), "run");
    EXPECT_EQ(root->animationList()->Get(1)->startIndex(), 0);

    const nt::TimeLine* position = trackOf(root, "Position");
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->actionTag(), 7);
    ASSERT_EQ(position->frames()->size(), 2u);
    const nt::PointFrame* first = position->frames()->Get(0)->pointFrame();
    const nt::PointFrame* second = position->frames()->Get(1)->pointFrame();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // A frame entry has a slot per kind of frame; a Position entry fills pointFrame and leaves
    // scaleFrame null.
    EXPECT_EQ(position->frames()->Get(0)->scaleFrame(), nullptr);
    EXPECT_FLOAT_EQ(first->position()->x(), 1.5f);
    EXPECT_FLOAT_EQ(first->position()->y(), -2.0f);
    // An absent "Tween" is not written, so it reads as true; "False" is written.
    EXPECT_FALSE(reinterpret_cast<const flatbuffers::Table*>(first)->CheckField(nt::PointFrame::VT_TWEEN));
    // The accessor falls back to the schema's default, so by itself it couldn't tell an absent
    // field from one stored as true; CheckField above can.
    EXPECT_TRUE(first->tween());
    EXPECT_FALSE(second->tween());
    EXPECT_EQ(second->frameIndex(), 10);
    // The second frame has no Y, and the gap reads 0 instead of carrying over -2 from the frame
    // before.
    EXPECT_FLOAT_EQ(second->position()->y(), 0.0f);
    ASSERT_NE(first->easingData(), nullptr);
    EXPECT_EQ(first->easingData()->type(), -1);
    ASSERT_EQ(first->easingData()->points()->size(), 2u);
    EXPECT_FLOAT_EQ(first->easingData()->points()->Get(1)->x(), 0.3f);
    EXPECT_FLOAT_EQ(first->easingData()->points()->Get(1)->y(), 0.4f);
    // This frame has no child element, so there is nothing to make an easing table from.
    EXPECT_EQ(second->easingData(), nullptr);

    // Only the exact "True" is true; scale X and Y default to 0, not 1.
    const nt::ScaleFrame* scale = trackOf(root, "Scale")->frames()->Get(0)->scaleFrame();
    ASSERT_NE(scale, nullptr);
    EXPECT_FALSE(scale->tween());
    EXPECT_FLOAT_EQ(scale->scale()->x(), 0.0f);

    // The colour's alpha is always 255 and each channel keeps its low 8 bits; its element, being
    // the frame's first child, also gives the easing: no type and no points.
    const nt::ColorFrame* color = trackOf(root, "CColor")->frames()->Get(0)->colorFrame();
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->color()->a(), 255);
    // 300 is 256 + 44, so red is stored as 44; clamping would give 255.
    EXPECT_EQ(color->color()->r(), 300 & 0xff);
    EXPECT_EQ(color->color()->g(), 20);
    EXPECT_EQ(color->color()->b(), 30);
    ASSERT_NE(color->easingData(), nullptr);
    EXPECT_EQ(color->easingData()->type(), -1);
    // An absent vector and an empty one both count as no points, so the check holds whichever is
    // written.
    EXPECT_TRUE(!color->easingData()->points() || color->easingData()->points()->size() == 0);

    const nt::TimeLine* visible = trackOf(root, "VisibleForFrame");
    EXPECT_FALSE(visible->frames()->Get(0)->boolFrame()->value());
    // The second BoolFrame has no Value, and that reads as true.
    EXPECT_TRUE(visible->frames()->Get(1)->boolFrame()->value());
    EXPECT_EQ(trackOf(root, "Alpha")->frames()->Get(0)->intFrame()->value(), 128);
    EXPECT_EQ(trackOf(root, "FrameEvent")->frames()->Get(0)->eventFrame()->value()->str(), "hit");

    // A texture frame's resource element is its first child, so its "Type" text is the easing
    // type and reads 0. Only a sheet frame adds its sheet; a marked image is a file in the simulator.
    const nt::TimeLine* texture = trackOf(root, "FileData");
    ASSERT_EQ(texture->frames()->size(), 3u);
    const nt::TextureFrame* local = texture->frames()->Get(0)->textureFrame();
    EXPECT_EQ(local->textureFile()->path()->str(), "a.png");
    // 0 marks a plain file and 1 an image that lives in a sheet.
    EXPECT_EQ(local->textureFile()->resourceType(), 0);
    EXPECT_EQ(local->easingData()->type(), 0);
    EXPECT_EQ(texture->frames()->Get(1)->textureFrame()->textureFile()->resourceType(), 1);
    EXPECT_EQ(texture->frames()->Get(1)->textureFrame()->textureFile()->plistFile()->str(), "sheet.plist");
    EXPECT_EQ(texture->frames()->Get(2)->textureFrame()->textureFile()->resourceType(), 0);
    // Three images give one entry: a.png has no sheet, sheet.plist is listed, and marked.plist is
    // left out while the simulator flag is on.
    ASSERT_EQ(root->textures()->size(), 1u);
    EXPECT_EQ(root->textures()->Get(0)->str(), "sheet.plist");

    const nt::InnerActionFrame* inner = trackOf(root, "ActionValue")->frames()->Get(0)->innerActionFrame();
    ASSERT_NE(inner, nullptr);
    // The type is stored as a number, and SingleFrame is 2.
    EXPECT_EQ(inner->innerActionType(), 2);
    // The XML attribute is spelt CurrentAniamtionName and has to stay that way to be found; the
    // buffer's field is spelt differently.
    EXPECT_EQ(inner->currentAnimationName()->str(), "run");
    EXPECT_EQ(inner->singleFrameIndex(), 6);
    EXPECT_EQ(inner->frameIndex(), 5);

    // A property outside the format keeps its track, without frames.
    const nt::TimeLine* bogus = trackOf(root, "Bogus");
    EXPECT_EQ(bogus->actionTag(), 9);
    // The IntFrame inside the track is dropped, but the vector is still there with size 0.
    EXPECT_EQ(bogus->frames()->size(), 0u);
}

TEST_F(XmlConversionTest, OnlySheetImagesAddTheirSheetAndMarkedOnesNotInTheSimulator)
{
    struct Case
    {
        const char* type;
        bool simulator;
        // Sheets expected from the whole file. The same image element appears twice, in the sprite
        // and in the texture frame, and duplicates aren't merged, so a type that adds its sheet
        // gives 1 + 1 = 2.
        size_t sheets;
    };
    // MarkedSubImage is listed in both modes because its result depends on the flag: no sheets
    // with the simulator, two without. A type text that isn't recognised is treated like a sheet
    // image.
    const Case cases[] = {
        {"MarkedSubImage", true, 0}, {"MarkedSubImage", false, 2}, {"PlistSubImage", true, 2},
        {"Normal", false, 0},        {"Default", false, 0},        {"Unknown", true, 2},
    };
    for (const Case& c : cases) {
        // A sprite's image through its reader, and a texture frame through the converter.
        const std::string file = std::string("<FileData Type=\"") + c.type + "\" Path=\"c.png\" Plist=\"s.plist\" />";
        // Has to be set before Converted is built, because that is when the file is converted.
        // TearDown restores the flag, also when an ASSERT ends the loop early.
        converter->isSimulator = c.simulator;
        Converted converted(folder, "sheets.csd",
                            project("<Animation Duration=\"1\"><Timeline Property=\"FileData\"><TextureFrame>" + file +
                                    "</TextureFrame></Timeline></Animation><ObjectData><Children>"
                                    "<AbstractNodeData Name=\"sprite\" ctype=\"SpriteObjectData\">" +
                                    file + "</AbstractNodeData></Children></ObjectData>"));
        ASSERT_NE(converted.builder, nullptr);
        EXPECT_EQ(converted.root()->textures()->size(), c.sheets) << c.type << (c.simulator ? " simulator" : "");
        EXPECT_EQ(converted.root()->nodeTree()->children()->Get(0)->classname()->str(), "Sprite");
    }
}

TEST_F(XmlConversionTest, NestedConversionLeavesTheOuterBufferIntact)
{
    // The outer buffer is read after another conversion has run, as the simulator's loader reads
    // an outer tree while it converts the project files nested in it.
    const std::string outerText =
        project("<Animation Duration=\"30\"><Timeline ActionTag=\"1\" Property=\"FileData\"><TextureFrame>"
                "<TextureFile Type=\"PlistSubImage\" Path=\"o.png\" Plist=\"outer.plist\" /></TextureFrame>"
                "</Timeline></Animation><ObjectData Name=\"outer\" />",
                "1.0");
    Converted outer(folder, "outer.csd", outerText);
    ASSERT_NE(outer.builder, nullptr);
    // A real copy of the bytes; a second view of the builder's memory would change along with it
    // and hide the damage.
    const std::vector<uint8_t> before(outer.builder->GetBufferPointer(),
                                      outer.builder->GetBufferPointer() + outer.builder->GetSize());

    // Sheets collected by a conversion in progress stay where they were.
    flatbuffers::FlatBufferBuilder elsewhere;
    // Plays the part of a sheet that an outer conversion has already gathered. If the inner
    // conversion wrote out the shared list as it found it, its texture count would be 2 and not 1.
    // The offset belongs to another builder, so it has no meaning in the inner buffer.
    converter->textureList.push_back(elsewhere.CreateString("pending.plist"));
    const size_t pending = converter->textureList.size();
    {
        // The scope destroys the inner builder before the outer buffer is compared, so the
        // comparison also covers what its release might disturb.
        Converted inner(folder, "inner.csd",
                        project("<Animation Duration=\"5\"><Timeline ActionTag=\"2\" Property=\"FileData\">"
                                "<TextureFrame><TextureFile Type=\"PlistSubImage\" Path=\"i.png\" "
                                "Plist=\"inner.plist\" /></TextureFrame></Timeline></Animation>"
                                "<ObjectData Name=\"inner\" />",
                                "2.0"));
        ASSERT_NE(inner.builder, nullptr);
        ASSERT_EQ(inner.root()->textures()->size(), 1u);
        EXPECT_EQ(inner.root()->textures()->Get(0)->str(), "inner.plist");
    }
    // The inner conversion must neither leave its own sheet behind nor clear the one that was
    // waiting.
    EXPECT_EQ(converter->textureList.size(), pending);
    // Without this the shared converter would carry an offset from a destroyed builder into later
    // tests.
    converter->textureList.pop_back();

    ASSERT_EQ(outer.builder->GetSize(), before.size());
    EXPECT_EQ(std::vector<uint8_t>(outer.builder->GetBufferPointer(),
                                   outer.builder->GetBufferPointer() + outer.builder->GetSize()),
              before);
    flatbuffers::Verifier verifier(outer.builder->GetBufferPointer(), outer.builder->GetSize());
    ASSERT_TRUE(nt::VerifyStudioParseBinaryBuffer(verifier));
    // The version is read from the outer buffer, so it is still 1.0 although the converter's own
    // projectVersion has moved on to the inner file's 2.0.
    EXPECT_EQ(outer.root()->version()->str(), "1.0");
    EXPECT_EQ(outer.root()->action()->duration(), 30);
    ASSERT_EQ(outer.root()->textures()->size(), 1u);
    EXPECT_EQ(outer.root()->textures()->Get(0)->str(), "outer.plist");
}

} // namespace
