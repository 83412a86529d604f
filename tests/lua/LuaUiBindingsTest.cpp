/*
 * Checks the ktui bindings from two sides. The first test reads the generator's configuration and
 * its JSON manifest and holds both against a table of expected classes and bases. The second runs
 * the real module registration on a bare Lua state, without the engine, and looks at the stack
 * height and at functions scripts call. The two share no state.
 */
#include <gtest/gtest.h>

#include "LuaTestSupport.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "lua.hpp"
#include "rapidjson/document.h"

#include "lua/bind/LuaModules.h"
#include "lua/bind/ui/LuaManualUi.h"
#include "lua/core/ToluaFix.h"

namespace {

// A file that cannot be opened gives an empty string, which the first test then shows as a missing
// class line for each expected class.
std::string readFile(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The class lines of the UI module's configuration are the ktui classes the generator wrote, with
// the Lua bases the widget tree needs.
TEST(LuaUiBindings, ClassLinesMatchTheManifest)
{
    std::set<std::string> lines;
    std::istringstream config(readFile(KITE_SOURCE_DIR "/tools/bindgen/kite_ui.bindings"));
    std::string line;
    while (std::getline(config, line)) {
        std::istringstream words(line);
        std::string keyword, name;
        // Takes the first two words and ignores the rest of the line. A line with fewer than two
        // words fails the extraction and is skipped.
        if (words >> keyword >> name && keyword == "class")
            lines.insert(name);
    }

    // Keys are short names and values are full Lua names, since a base may lie in another module.
    // An empty value means the class has no base.
    const std::map<std::string, std::string> bases = {
        {"Widget", "kt.ProtectedNode"},
        {"Layout", "ktui.Widget"},
        {"HBox", "ktui.Layout"},
        {"VBox", "ktui.Layout"},
        {"RelativeBox", "ktui.Layout"},
        {"LayoutParameter", "kt.Ref"},
        {"LinearLayoutParameter", "ktui.LayoutParameter"},
        {"RelativeLayoutParameter", "ktui.LayoutParameter"},
        {"LayoutComponent", "kt.Component"},
        {"Helper", ""},
        {"Scale9Sprite", "kt.Node"},
        {"ImageView", "ktui.Widget"},
        {"ScrollView", "ktui.Layout"},
        {"ListView", "ktui.ScrollView"},
        {"PageView", "ktui.Layout"},
        {"Button", "ktui.Widget"},
        {"CheckBox", "ktui.Widget"},
        {"Slider", "ktui.Widget"},
        {"LoadingBar", "ktui.Widget"},
        {"RichElement", "kt.Ref"},
        {"RichElementText", "ktui.RichElement"},
        {"RichElementImage", "ktui.RichElement"},
        {"RichElementCustomNode", "ktui.RichElement"},
        {"RichText", "ktui.Widget"},
        {"Text", "ktui.Widget"},
        {"TextAtlas", "ktui.Widget"},
        {"TextBMFont", "ktui.Widget"},
        {"TextField", "ktui.Widget"},
        {"EditBox", "ktui.Widget"},
    };
    rapidjson::Document manifest;
    ASSERT_TRUE(kite::test::readJsonObject(KITE_BINDINGS_MANIFEST, manifest)) << KITE_BINDINGS_MANIFEST;
    const auto& classes = manifest["classes"];
    for (const auto& entry : bases) {
        EXPECT_TRUE(lines.count(entry.first)) << entry.first << " has no class line";
        const std::string luaName = "ktui." + entry.first;
        // Fatal, because rapidjson does not allow operator[] on a member that is absent.
        ASSERT_TRUE(classes.HasMember(luaName.c_str())) << luaName;
        EXPECT_EQ(std::string(classes[luaName.c_str()]["base"].GetString()), entry.second) << luaName;
    }
    // Nothing in ktui that the configuration does not list.
    for (auto it = classes.MemberBegin(); it != classes.MemberEnd(); ++it) {
        const std::string luaName = it->name.GetString();
        // rfind with position 0 matches only at the start, and substr(5) cuts the prefix:
        // "ktui.Button" is looked up as "Button".
        if (luaName.rfind("ktui.", 0) == 0) {
            EXPECT_TRUE(lines.count(luaName.substr(5))) << luaName;
        }
    }
}

TEST(LuaUiBindings, ModuleEntryLeavesTheStackAsItFoundIt)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    toluafix_open(L);
    // The core classes go in before the UI module, whose classes name kt bases such as
    // kt.ProtectedNode.
    register_all_kite(L);
    // Starts from zero so that the height measured below is due to register_ui_moudle alone.
    lua_settop(L, 0);
    EXPECT_EQ(register_ui_moudle(L), 1);
    EXPECT_EQ(lua_gettop(L), 0);
    // A null state is accepted and reported as 0.
    EXPECT_EQ(register_all_kite_ui_manual(nullptr), 0);
    const char* const present[] = {
        "return type(ktui.Widget.addTouchEventListener)",
        "return type(ktui.Widget.addClickEventListener)",
        "return type(ktui.LayoutParameter.setMargin)",
        "return type(ktui.LayoutParameter.getMargin)",
        "return type(kt.EventListenerFocus.registerScriptHandler)",
        "return type(kt.EventListenerFocus.clone)",
        "return type(kt.EventListenerFocus.create)",
        "return type(ktui.ScrollView.addEventListener)",
        "return type(ktui.ListView.addEventListener)",
        "return type(ktui.ListView.addScrollViewEventListener)",
        "return type(ktui.PageView.addEventListener)",
        "return type(ktui.TextField.addEventListener)",
        "return type(ktui.EditBox.registerScriptEditBoxHandler)",
        "return type(ktui.EditBox.unregisterScriptEditBoxHandler)",
    };
    for (const char* code : present) {
        // A missing class table raises a Lua error and ends the test here; a missing function in
        // an existing table yields "nil" and fails the comparison below, after which the loop goes
        // on.
        ASSERT_EQ(luaL_dostring(L, code), 0) << lua_tostring(L, -1);
        EXPECT_STREQ(lua_tostring(L, -1), "function") << code;
        lua_settop(L, 0);
    }
    lua_close(L);
}

} // namespace
