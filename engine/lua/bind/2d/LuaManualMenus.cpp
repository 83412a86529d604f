/*
 * Binds menu items and menus to Lua: constructors that turn script arguments into engine objects,
 * tap handlers, and row and column alignment. A binding checks the argument count first, then
 * resolves self or the node arguments, calls the engine and pushes the result. Tap handlers live
 * in ScriptHandlerMgr, keyed by the item and the MenuClicked type, so registering and
 * unregistering must name the same pair. registerMenuBindings adds the functions to the kt classes
 * by name.
 */
#include "lua/bind/2d/LuaManual2d.h"
#include "lua/bind/LuaManualSupport.h"

#include <string>

#include "2d/ChildChecks.h"
#include "2d/Menu.h"
#include "2d/MenuItem.h"
#include "2d/MenuItemFont.h"
#include "2d/MenuItemImage.h"
#include "2d/MenuItemLabel.h"
#include "2d/MenuItemSprite.h"
#include "2d/MenuItemToggle.h"
#include "base/Value.h"
#include "lua/core/ScriptHandlerMgr.h"
#include "lua/core/ToluaFix.h"

using namespace kite;
using namespace kite::lua_manual;
using HandlerType = ScriptHandlerMgr::HandlerType;

namespace {

// ---- tap handlers ----

int itemRegisterScriptTapHandler(lua_State* L)
{
    // The count leaves out self or the class table at index 1, so script argument n sits at stack
    // index n + 1.
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L, kCountError, "kt.MenuItem:registerScriptTapHandler", argc, 1);
    MenuItem* item = selfOrRaise<MenuItem>(L, "kt.MenuItem", "tolua_kite_MenuItem_registerScriptTapHandler");
    // The function is referenced only after the count and self checks have passed, so a bad call
    // leaves no reference behind in the registry.
    ScriptHandlerMgr::getInstance()->addObjectHandler(item, toluafix_ref_function(L, 2, 0), HandlerType::MenuClicked);
    return 0;
}

int itemUnregisterScriptTapHandler(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 0)
        return luaL_error(L, kCountError, "kt.MenuItem:unregisterScriptTapHandler", argc, 0);
    MenuItem* item = selfOrRaise<MenuItem>(L, "kt.MenuItem", "tolua_kite_MenuItem_unregisterScriptTapHandler");
    // Removal goes by item and handler type, so the script does not have to pass the function
    // again.
    ScriptHandlerMgr::getInstance()->removeObjectHandler(item, HandlerType::MenuClicked);
    return 0;
}

// ---- items without native callbacks ----

// A node argument the item cannot do without: nil, foreign or destroyed raises.
Node* nodeOrRaise(lua_State* L, int lo, const char* native)
{
    Node* node = objectAt<Node>(L, lo);
    if (!node)
        lua_binding::invalidArguments(L, native);
    // Reached only with a node, since invalidArguments raises; callers can use the result without
    // a null check.
    return node;
}

// Takes no arguments, or two or three strings. A single string falls to the default branch and
// raises, as does a count above three.
int itemImageCreate(lua_State* L)
{
    const int argc = argumentCount(L);
    MenuItemImage* item = nullptr;
    switch (argc) {
    case 0:
        item = MenuItemImage::create();
        break;
    case 2:
        item = MenuItemImage::create(stringArgument(L, 2), stringArgument(L, 3));
        break;
    case 3:
        item = MenuItemImage::create(stringArgument(L, 2), stringArgument(L, 3), stringArgument(L, 4));
        break;
    default:
        return luaL_error(L, kCountError, "kt.MenuItemImage:create", argc, 0);
    }
    object_to_luaval<MenuItemImage>(L, "kt.MenuItemImage", item);
    return 1;
}

int itemLabelCreate(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L, kCountError, "kt.MenuItemLabel:create", argc, 1);
    // The label may be any Node; its kind is not tested here, only that it exists.
    Node* label = nodeOrRaise(L, 2, "tolua_kite_MenuItemLabel_create");
    object_to_luaval<MenuItemLabel>(L, "kt.MenuItemLabel", MenuItemLabel::create(label));
    return 1;
}

int itemFontCreate(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L, kCountError, "kt.MenuItemFont:create", argc, 1);
    object_to_luaval<MenuItemFont>(L, "kt.MenuItemFont", MenuItemFont::create(stringArgument(L, 2)));
    return 1;
}

int itemSpriteCreate(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 2 && argc != 3)
        return luaL_error(L, kCountError, "kt.MenuItemSprite:create", argc, 3);
    // Both looks are resolved before the item is created, so a bad argument raises with nothing
    // constructed.
    Node* normal = nodeOrRaise(L, 2, "tolua_kite_MenuItemSprite_create");
    Node* selected = nodeOrRaise(L, 3, "tolua_kite_MenuItemSprite_create");
    // The disabled look is optional: nil means none, anything else must be a node.
    Node* disabled = nullptr;
    if (argc == 3 && !lua_isnil(L, 4))
        disabled = nodeOrRaise(L, 4, "tolua_kite_MenuItemSprite_create");
    object_to_luaval<MenuItemSprite>(L, "kt.MenuItemSprite", MenuItemSprite::create(normal, selected, disabled));
    return 1;
}

// Builds the toggle first and empty, because acceptsChild needs it as the prospective parent of
// the items being tested.
int itemToggleCreate(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc < 1)
        return luaL_error(L, kCountError, "kt.MenuItemToggle:create", argc, 1);
    MenuItemToggle* toggle = MenuItemToggle::create();
    if (!toggle)
        return 0;
    // Each item is added when shown: one held elsewhere fails the toggle before it lists any, and
    // the refusal is the script's error.
    Vector<MenuItem*> items;
    // The items occupy indices 2 to argc + 1: with three arguments the loop visits 2, 3 and 4.
    for (int i = 2; i <= argc + 1; ++i) {
        MenuItem* item = objectAt<MenuItem>(L, i);
        // An argument that is no live MenuItem is skipped without an error, so the toggle may hold
        // fewer items than the script passed.
        if (!item)
            continue;
        if (!acceptsChild(toggle, item, "MenuItemToggle::create"))
            return 0;
        items.pushBack(item);
    }
    // The items go in before the selection, since index 0 refers to the list set here.
    toggle->setSubItems(items);
    toggle->setSelectedIndex(0);
    object_to_luaval<MenuItemToggle>(L, "kt.MenuItemToggle", toggle);
    return 1;
}

// ---- menus ----

int menuCreate(lua_State* L)
{
    // No arguments is a valid call and gives an empty menu.
    const int argc = argumentCount(L);
    if (argc < 0)
        return luaL_error(L, "create wrong number of arguments: %d, was expecting %d\n", argc, 0);
    // Gathers the arguments that resolve to menu items, in script order, and passes over the
    // others.
    Vector<MenuItem*> items;
    for (int i = 2; i <= argc + 1; ++i)
        if (MenuItem* item = objectAt<MenuItem>(L, i))
            items.pushBack(item);
    // When no argument gave an item, the plain create is used and no empty list is passed on.
    object_to_luaval<Menu>(L, "kt.Menu", items.empty() ? Menu::create() : Menu::createWithArray(items));
    return 1;
}

// Shared body of the two alignment bindings. The Menu method is a template argument, so each
// instantiation calls one fixed method, while the texts for the count error and the self error
// come from the caller.
template <void (Menu::*align)(const ValueVector&)> int menuAlign(lua_State* L, const char* format, const char* native)
{
    const int argc = argumentCount(L);
    if (argc < 1)
        return luaL_error(L, format, argc, 1);
    Menu* menu = selfOrRaise<Menu>(L, "kt.Menu", native);
    ValueVector counts;
    // The variadic arguments become one ValueVector. If one does not convert, the menu keeps its
    // present layout and the script gets no result.
    if (luavals_variadic_to_ktvaluevector(L, argc, &counts))
        (menu->*align)(counts);
    return 0;
}

int menuAlignItemsInRows(lua_State* L)
{
    return menuAlign<&Menu::alignItemsInRowsWithArray>(
        L,
        "'alignItemsInRows' has wrong number of arguments in tolua_kite_Menu_alignItemsInRows: %d, was expecting %d\n",
        "tolua_kite_Menu_alignItemsInRows");
}

int menuAlignItemsInColumns(lua_State* L)
{
    return menuAlign<&Menu::alignItemsInColumnsWithArray>(
        L,
        "'alignItemsInColumns' has wrong number of arguments in tolua_kite_Menu_alignItemsInColumns: %d, was "
        "expecting %d\n",
        "tolua_kite_Menu_alignItemsInColumns");
}

} // namespace

namespace kite::lua_manual {

// The kt classes named here have to be registered in L beforehand, as this only adds functions to
// them. The tables are static and end with a null entry that marks where the list stops.
void registerMenuBindings(lua_State* L)
{
    static const luaL_Reg item[] = {{"registerScriptTapHandler", itemRegisterScriptTapHandler},
                                    {"unregisterScriptTapHandler", itemUnregisterScriptTapHandler},
                                    {nullptr, nullptr}};
    static const luaL_Reg image[] = {{"create", itemImageCreate}, {nullptr, nullptr}};
    static const luaL_Reg label[] = {{"create", itemLabelCreate}, {nullptr, nullptr}};
    static const luaL_Reg font[] = {{"create", itemFontCreate}, {nullptr, nullptr}};
    static const luaL_Reg sprite[] = {{"create", itemSpriteCreate}, {nullptr, nullptr}};
    static const luaL_Reg toggle[] = {{"create", itemToggleCreate}, {nullptr, nullptr}};
    static const luaL_Reg menu[] = {{"create", menuCreate},
                                    {"alignItemsInRows", menuAlignItemsInRows},
                                    {"alignItemsInColumns", menuAlignItemsInColumns},
                                    {nullptr, nullptr}};
    addFunctions(L, "kt.MenuItem", item);
    addFunctions(L, "kt.MenuItemImage", image);
    addFunctions(L, "kt.MenuItemLabel", label);
    addFunctions(L, "kt.MenuItemFont", font);
    addFunctions(L, "kt.MenuItemSprite", sprite);
    addFunctions(L, "kt.MenuItemToggle", toggle);
    addFunctions(L, "kt.Menu", menu);
}

} // namespace kite::lua_manual
