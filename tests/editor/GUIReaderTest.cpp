#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "2d/SpriteFrameCache.h"
#include "base/AutoreleasePool.h"
#include "base/ObjectFactory.h"
#include "editor/BinaryLoader.h"
#include "editor/DictionaryHelper.h"
#include "editor/GUIReader.h"
#include "editor/WidgetReaderProtocol.h"
#include "platform/FileUtils.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/TempFolder.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/PageView.h"

using namespace kite;
using namespace kite::ui;
using namespace studio;

namespace {

void expectAt(const Vec2& actual, float x, float y)
{
    EXPECT_FLOAT_EQ(actual.x, x);
    EXPECT_FLOAT_EQ(actual.y, y);
}

// Widget classes the layouts below name; registered here so the tests do not depend on which
// widget readers a build carries.
class ProbePanel : public Layout
{
public:
    static Ref* createInstance()
    {
        auto* panel = new ProbePanel();
        panel->init();
        return panel->autorelease();
    }
};

class ProbeWidget : public Widget
{
public:
    static Ref* createInstance()
    {
        auto* widget = new ProbeWidget();
        widget->init();
        return widget->autorelease();
    }
};

class ProbeCustom : public ProbeWidget
{
public:
    static Ref* createInstance()
    {
        auto* widget = new ProbeCustom();
        widget->init();
        return widget->autorelease();
    }
};

// Applies a few common keys from either form, so a test sees which widget got which options.
class ProbeReader : public Ref, public WidgetReaderProtocol
{
public:
    static Ref* createInstance()
    {
        static ProbeReader reader;
        return &reader;
    }

    void setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) override
    {
        auto* dict = DictionaryHelper::getInstance();
        apply(widget, [&](const char* key) -> std::string {
            if (!dict->checkObjectExist_json(options, key))
                return "";
            if (const char* text = dict->getStringValue_json(options, key))
                return text;
            return std::to_string(dict->getFloatValue_json(options, key));
        });
    }

    void setPropsFromBinary(Widget* widget, BinaryLoader* loader, stExpBinNode* optionsNode) override
    {
        apply(widget, [&](const char* key) -> std::string {
            stExpBinNode* children = optionsNode->GetChildArray(loader);
            for (int i = 0; children && i < optionsNode->GetChildNum(); ++i)
                if (std::string(children[i].GetName(loader)) == key)
                    return children[i].GetValue(loader);
            return "";
        });
    }

private:
    template <class Lookup> static void apply(Widget* widget, Lookup value)
    {
        auto number = [&](const char* key) { return static_cast<float>(std::atof(value(key).c_str())); };
        if (!value("name").empty())
            widget->setName(value("name"));
        widget->setContentSize(Size(number("width"), number("height")));
        if (!value("anchorPointX").empty())
            widget->setAnchorPoint(Vec2(number("anchorPointX"), number("anchorPointY")));
        if (number("positionType") == 1) {
            widget->setPositionType(Widget::PositionType::PERCENT);
            widget->setPositionPercent(Vec2(number("positionPercentX"), number("positionPercentY")));
        } else {
            widget->setPosition(Vec2(number("x"), number("y")));
        }
    }
};

const ObjectFactory::TInfo kProbeTypes[] = {
    {"ProbePanel", &ProbePanel::createInstance},         {"ProbeWidget", &ProbeWidget::createInstance},
    {"ProbeCustom", &ProbeCustom::createInstance},       {"ProbePanelReader", &ProbeReader::createInstance},
    {"ProbeWidgetReader", &ProbeReader::createInstance},
};

// A custom widget class's handler: keeps what its parse callback was given.
class CustomHandler : public Ref
{
public:
    void parse(const std::string& className, Ref* widget, const rapidjson::Value& options)
    {
        calls.push_back(
            {className, widget,
             options.IsObject() && options.HasMember("a") && options["a"].IsInt() ? options["a"].GetInt() : -1});
    }
    struct Call
    {
        std::string className;
        Ref* widget;
        int a;
    };
    std::vector<Call> calls;
};

class GlGUIReaderTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlGUIReaderTest() : HeadlessDirectorFixture("GlGUIReaderTest", 64, 48) {}

    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        savedPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(std::string(KITE_TEST_FIXTURES) + "/layout/", true);
        reader = GUIReader::getInstance();
    }
    void TearDown() override
    {
        FileUtils::getInstance()->setSearchPaths(savedPaths);
        SpriteFrameCache::getInstance()->removeSpriteFrames();
        pool.clear();
        GUIReader::destroyInstance();
        HeadlessDirectorFixture::TearDown();
    }

    Widget* load(const std::string& name, bool binary)
    {
        return binary ? reader->widgetFromBinaryFile(name.c_str()) : reader->widgetFromJsonFile(name.c_str());
    }
    Widget* child(Widget* parent, const char* name) { return static_cast<Widget*>(parent->getChildByName(name)); }

    kite::AutoreleasePool pool{"GlGUIReaderTest"};
    GUIReader* reader = nullptr;
    std::vector<std::string> savedPaths;
    kite::test::TempFolder folder;
};

// Both forms of a layout, as a test parameter.
class GlGUIReaderFormTest : public GlGUIReaderTest, public ::testing::WithParamInterface<bool>
{
protected:
    std::string file(const std::string& stem) const { return stem + (GetParam() ? ".csb" : ".json"); }
};

} // namespace

TEST(GUIReaderVersion, FieldsAndSaturation)
{
    GUIReader* reader = GUIReader::getInstance();
    struct Row
    {
        const char* text;
        int expected;
    };
    const Row rows[] = {
        {"0.2.5.0", 250},
        {"1.6.0.0", 1600},
        {"10.2.3.4", 10234},
        {"1.2.3", 0}, // shorter than seven characters
        {"", 0},
        {nullptr, 0},
        {"0.2.345", 3650}, // three fields: the fourth reads 0
        {"1234567", 1234567000},
        {"1.2.3.4.5", 1234}, // text past a fourth "." is not read
        {"1.x.3.4", 1034},   // a field without digits is 0
        {"7a.2.3b.4", 7234}, // leading digits only
        {"abcdefg", 0},
        {"9999999999.0.0.0", INT_MAX},
        {"3000000.0.0.0", INT_MAX},
        {"0.0.0.99999999999999999999", INT_MAX},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text ? row.text : "(null)");
        EXPECT_EQ(reader->getVersionInteger(row.text), row.expected);
    }
    GUIReader::destroyInstance();
}

TEST_F(GlGUIReaderTest, VersionChoosesTheFormatReader)
{
    // A ProbePanel is known only to the newer reader; a Panel named "old" is built by both.
    struct Row
    {
        const char* version; // null: no "version" member
        bool newer;
    };
    const Row rows[] = {{"0.2.4.0", false}, {nullptr, false}, {"1.2.3", false}, {"0.2.5.0", true}, {"1.6.0.0", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version ? row.version : "(none)");
        const std::string version = row.version ? std::string("\"version\":\"") + row.version + "\"," : "";
        const std::string probe =
            folder.write("probe.json", "{" + version + R"("widgetTree":{"classname":"ProbePanel"}})");
        EXPECT_EQ(reader->widgetFromJsonFile(probe.c_str()) != nullptr, row.newer);

        const std::string old =
            folder.write("old.json", "{" + version + R"("widgetTree":{"classname":"Panel","options":{"name":"old"}}})");
        Widget* panel = reader->widgetFromJsonFile(old.c_str());
        ASSERT_NE(panel, nullptr);
        EXPECT_NE(dynamic_cast<Layout*>(panel), nullptr);
        // Only the old reader applies options itself; the newer one needs the class's reader.
        if (!row.newer) {
            EXPECT_EQ(panel->getName(), "old");
        }
    }
}

TEST_P(GlGUIReaderFormTest, DesignSizeAndRootSize)
{
    // Zero width: the window size is stored, but the root takes the file's own (0, 600).
    Widget* root = load(file("zero_width"), GetParam());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(reader->getFileDesignSize(file("zero_width").c_str()), Size(64, 48));
    EXPECT_EQ(root->getContentSize(), Size(0, 600));

    // A root with a size of its own keeps it; the file's design size is stored.
    root = load(file("ui/panel"), GetParam());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(reader->getFileDesignSize(file("ui/panel").c_str()), Size(480, 320));
    EXPECT_EQ(root->getContentSize(), Size(200, 100));
}

TEST_P(GlGUIReaderFormTest, ChildrenShiftedByTheParentAnchor)
{
    Widget* root = load(file("ui/panel"), GetParam());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(reader->getFilePath(), "ui/");
    ASSERT_EQ(root->getChildrenCount(), 2);

    // Percent (0.5, 0.5) under anchor (0.5, 0.5): (1.0, 1.0).
    Widget* percent = child(root, "percent");
    ASSERT_NE(percent, nullptr);
    expectAt(percent->getPositionPercent(), 1.0f, 1.0f);

    // An absolute child moves by the anchor in points: (10, 20) + (100, 50).
    Widget* plain = child(root, "plain");
    ASSERT_NE(plain, nullptr);
    expectAt(plain->getPosition(), 110, 70);

    // The sheet is found next to the layout in JSON and as written in the container.
    EXPECT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName("bag_item.png"), nullptr);
}

TEST_P(GlGUIReaderFormTest, PagesAndItemsAreNotShifted)
{
    Widget* root = load(file("ui/pages"), GetParam());
    ASSERT_NE(root, nullptr);
    std::vector<Widget*> holders;
    for (Node* node : root->getChildren())
        holders.push_back(static_cast<Widget*>(node));
    ASSERT_EQ(holders.size(), 2u);

    auto* pageView = dynamic_cast<PageView*>(holders[0]);
    ASSERT_NE(pageView, nullptr);
    ASSERT_EQ(pageView->getPages().size(), 1u);
    expectAt(pageView->getPages().at(0)->getPosition(), 5, 6);

    auto* listView = dynamic_cast<ListView*>(holders[1]);
    ASSERT_NE(listView, nullptr);
    ASSERT_EQ(listView->getItems().size(), 1u);
    EXPECT_EQ(listView->getItems().at(0)->getName(), "item");
    expectAt(listView->getItems().at(0)->getPosition(), 5, 6);
}

TEST_P(GlGUIReaderFormTest, CustomWidgetParserGetsItsJson)
{
    // Without a reader of its own, the custom class goes to the reader of its widget type: here
    // the common reader, which applies the name.
    CustomHandler handler;
    reader->registerCustomWidget("ProbeCustom", &handler,
                                 static_cast<GUIReader::SEL_ParseEvent>(&CustomHandler::parse));
    Widget* custom = load(file("custom"), GetParam());
    ASSERT_NE(custom, nullptr);
    ASSERT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(handler.calls[0].className, "ProbeCustom");
    EXPECT_EQ(handler.calls[0].widget, custom);
    EXPECT_EQ(handler.calls[0].a, 1);
    EXPECT_EQ(custom->getName(), "custom");

    // A replaced registration is what the next load calls.
    CustomHandler other;
    reader->registerCustomWidget("ProbeCustom", &other, static_cast<GUIReader::SEL_ParseEvent>(&CustomHandler::parse));
    ASSERT_NE(load(file("custom"), GetParam()), nullptr);
    EXPECT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(other.calls.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(GlForms, GlGUIReaderFormTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Container" : "Json"; });

TEST_F(GlGUIReaderTest, FilePathIsTheFolderOfTheLastLoad)
{
    ASSERT_NE(reader->widgetFromJsonFile("ui/panel.json"), nullptr);
    EXPECT_EQ(reader->getFilePath(), "ui/");
    reader->widgetFromJsonFile("zero_width.json");
    EXPECT_EQ(reader->getFilePath(), "");
}

TEST_F(GlGUIReaderTest, ContainerOrderingRows)
{
    // The design size counts only before the tree: the window size, and the root stays (0, 0).
    Widget* root = reader->widgetFromBinaryFile("design_after_tree.csb");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(reader->getFileDesignSize("design_after_tree.csb"), Size(64, 48));
    EXPECT_EQ(root->getContentSize(), Size(0, 0));

    // Below 250 there is no container reader, while the same tree as JSON loads the old way.
    EXPECT_EQ(reader->widgetFromBinaryFile("old_version.csb"), nullptr);
    Widget* old = reader->widgetFromJsonFile("old_version.json");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->getName(), "old");

    // "children" that is an object adds nothing.
    root = reader->widgetFromBinaryFile("children_object.csb");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getChildrenCount(), 0);
}

TEST_F(GlGUIReaderTest, ContainerTexturesAreNotBelowTheFileFolder)
{
    // The container names "ui/bag.plist"; read below "ui/" it would be ui/ui/bag.plist.
    ASSERT_NE(reader->widgetFromBinaryFile("ui/panel.csb"), nullptr);
    EXPECT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName("bag_item.png"), nullptr);
}
