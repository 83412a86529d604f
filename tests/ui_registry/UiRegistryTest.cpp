#include <gtest/gtest.h>

#include "2d/Node.h"
#include "base/ObjectFactory.h"
#include "support/HeadlessDirectorFixture.h"

using namespace kite;

namespace {

// This program names no widget class: whatever it creates by name must have kept its registration
// through the static link on its own.
class GlUiRegistry : public test::HeadlessDirectorFixture
{
protected:
    GlUiRegistry() : HeadlessDirectorFixture("ui-registry", 32, 32) {}
};

TEST_F(GlUiRegistry, WidgetsAreCreatedByName)
{
    // A text describes itself as a label.
    struct Case
    {
        const char* name;
        const char* description;
    };
    for (const Case& c : {Case{"Layout", "Layout"}, Case{"ImageView", "ImageView"}, Case{"Text", "Label"},
                          Case{"TextAtlas", "TextAtlas"}, Case{"TextBMFont", "TextBMFont"},
                          Case{"TextField", "TextField"}, Case{"ScrollView", "ScrollView"},
                          Case{"ListView", "ListView"}, Case{"PageView", "PageView"}, Case{"Button", "Button"},
                          Case{"CheckBox", "CheckBox"}, Case{"Slider", "Slider"}, Case{"LoadingBar", "LoadingBar"}}) {
        SCOPED_TRACE(c.name);
        auto* node = dynamic_cast<Node*>(ObjectFactory::getInstance()->createObject(c.name));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getDescription(), c.description);
        EXPECT_EQ(node->getReferenceCount(), 1u) << "autoreleased, like every create";
    }
}

} // namespace
