/*
 * Binds the ktui functions that take Lua functions, the margin accessors of layout parameters and
 * the script side of kt.EventListenerFocus. A binding checks its argument count first, then takes
 * self, and only then reads its argument at stack index 2. Widget listeners hold the Lua function
 * as a share inside the C++ callback, whereas edit boxes and focus listeners work with an integer
 * handler id. The module opener runs the generated registration before the hand-written one,
 * because the functions here go into the class tables the former makes and replace some of their
 * entries.
 */
#include "lua/bind/ui/LuaManualUi.h"

#include "lua/bind/ui/LuaManualMedia.h"

#include "lua/bind/LuaManualSupport.h"

#include "base/EventListenerFocus.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "lua/core/ScriptHandlerMgr.h"
#include "lua/core/ToluaFix.h"
#include "lua/bind/LuaModules.h"
#include "ui/CheckBox.h"
#include "ui/EditBox.h"
#include "ui/LayoutParameter.h"
#include "ui/ListView.h"
#include "ui/Margin.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/TextField.h"
#include "ui/Widget.h"

using namespace kite;
using namespace kite::lua_manual;
using HandlerType = ScriptHandlerMgr::HandlerType;

namespace {

// ---- widget listeners ----

int widgetAddTouchEventListener(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L,
                          "'addTouchEventListener' function of Widget has wrong number of arguments: %d, was "
                          "expecting %d\n",
                          argc, 1);
    ui::Widget* widget = selfOrRaise<ui::Widget>(L, "ktui.Widget", "tolua_kite_ui_Widget_addTouchEventListener");
    // The function is the first argument after self, hence index 2. The callback owns a share of
    // it, so the function stays referenced for as long as the widget keeps this listener.
    widget->addTouchEventListener(eventCallback<ui::Widget::TouchEventType>(sharedFunction(L, 2)));
    return 0;
}

// Differs from the touch listener in that a click carries no event type: the callback passes on
// the sender alone, so it is written out here and not built by eventCallback.
int widgetAddClickEventListener(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L,
                          "'addClickEventListener' function of Widget has wrong number of arguments: %d, was "
                          "expecting %d\n",
                          argc, 1);
    ui::Widget* widget = selfOrRaise<ui::Widget>(L, "ktui.Widget", "tolua_kite_ui_Widget_addClickEventListener");
    widget->addClickEventListener(
        [function = sharedFunction(L, 2)](Ref* sender) { callWithSender(*function, sender); });
    return 0;
}

// ---- scroll, list and page view listeners ----

// Checks the count (1) with the method's own text and takes self; null after raising.
template <class T>
T* listenerSelf(lua_State* L, const char* method, const char* className, const char* luaType, const char* function)
{
    // The count is tested before self, so a call that is wrong in both ways reports the count.
    const int argc = argumentCount(L);
    if (argc != 1) {
        luaL_error(L, "'%s' function of %s has wrong number of arguments: %d, was expecting %d\n", method, className,
                   argc, 1);
        // luaL_error leaves by unwinding to the enclosing protected call, so this line only
        // satisfies the compiler. That is also why the callers use the result without a null test.
        return nullptr;
    }
    return selfOrRaise<T>(L, luaType, function);
}

int scrollViewAddEventListener(lua_State* L)
{
    auto* view = listenerSelf<ui::ScrollView>(L, "addEventListener", "ScrollView", "ktui.ScrollView",
                                              "tolua_kite_ui_ScrollView_addEventListener");
    // The event type named here must be the one that the view's addEventListener expects, since it
    // fixes the signature of the callback. For this reason the views below have a binding each,
    // though the bodies look alike.
    view->addEventListener(eventCallback<ui::ScrollView::EventType>(sharedFunction(L, 2)));
    return 0;
}

int listViewAddEventListener(lua_State* L)
{
    auto* view = listenerSelf<ui::ListView>(L, "addEventListener", "ListView", "ktui.ListView",
                                            "tolua_kite_ui_ListView_addEventListener");
    view->addEventListener(eventCallback<ui::ListView::EventType>(sharedFunction(L, 2)));
    return 0;
}

// Gives scripts the scrolling events of a list view, apart from the item events that
// addEventListener reports. Both listeners can be set on the same list.
int listViewAddScrollViewEventListener(lua_State* L)
{
    auto* view = listenerSelf<ui::ListView>(L, "addScrollViewEventListener", "ListView", "ktui.ListView",
                                            "tolua_kite_ui_ListView_addScrollViewEventListener");
    // The qualified name is needed: a plain addEventListener call would find ListView's own
    // function, which takes ListView's event type and hides the one inherited from ScrollView.
    view->ui::ScrollView::addEventListener(eventCallback<ui::ScrollView::EventType>(sharedFunction(L, 2)));
    return 0;
}

int pageViewAddEventListener(lua_State* L)
{
    auto* view = listenerSelf<ui::PageView>(L, "addEventListener", "PageView", "ktui.PageView",
                                            "tolua_kite_ui_PageView_addEventListener");
    view->addEventListener(eventCallback<ui::PageView::EventType>(sharedFunction(L, 2)));
    return 0;
}

int textFieldAddEventListener(lua_State* L)
{
    auto* field = listenerSelf<ui::TextField>(L, "addEventListener", "TextField", "ktui.TextField",
                                              "tolua_kite_ui_TextField_addEventListener");
    field->addEventListener(eventCallback<ui::TextField::EventType>(sharedFunction(L, 2)));
    return 0;
}

// ---- edit box handler ----

// The edit box keeps the id and hands it to the script engine with each of its events.
constexpr char kEditBoxCountError[] = "%s function of EditBox  has wrong number of arguments: %d, was expecting %d\n";

// Turns the Lua function into an integer id and hands that to the box, in place of a callback
// object. The count and self are checked first, so a refused call leaves no reference behind.
int editBoxRegisterScriptEditBoxHandler(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L, kEditBoxCountError, "ktui.EditBox:registerScriptEditBoxHandler", argc, 1);
    ui::EditBox* box =
        selfOrRaise<ui::EditBox>(L, "ktui.EditBox", "tolua_kite_ui_EditBox_registerScriptEditBoxHandler");
    box->registerScriptEditBoxHandler(toluafix_ref_function(L, 2, 0));
    return 0;
}

// Takes no argument, because the box itself knows the id it was given by
// registerScriptEditBoxHandler.
int editBoxUnregisterScriptEditBoxHandler(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 0)
        return luaL_error(L, kEditBoxCountError, "ktui.EditBox:unregisterScriptEditBoxHandler", argc, 0);
    ui::EditBox* box =
        selfOrRaise<ui::EditBox>(L, "ktui.EditBox", "tolua_kite_ui_EditBox_unregisterScriptEditBoxHandler");
    box->unregisterScriptEditBoxHandler();
    return 0;
}

// ---- margins ----

// A field of the margin table; nil and non-numbers read 0.
float marginField(lua_State* L, int table, const char* name)
{
    lua_getfield(L, table, name);
    // lua_tonumber also converts numeric text, so left = "12" reads 12. The pop that follows keeps
    // the stack level, which lets the caller read four fields in a row.
    const float value = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return value;
}

int layoutParameterSetMargin(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L,
                          "'setMargin' function of LayoutParameter has wrong number of arguments: %d, was "
                          "expecting %d\n",
                          argc, 1);
    ui::LayoutParameter* parameter =
        selfOrRaise<ui::LayoutParameter>(L, "ktui.LayoutParameter", "tolua_kite_ui_LayoutParameter_setMargin");
    // The margin is replaced as a whole: {left = 4} gives 4, 0, 0, 0 and does not keep the old
    // top, right and bottom. The fields are read before setMargin is called, so an argument that
    // cannot be indexed raises a Lua error while the parameter is still unchanged.
    const float left = marginField(L, 2, "left");
    const float top = marginField(L, 2, "top");
    const float right = marginField(L, 2, "right");
    const float bottom = marginField(L, 2, "bottom");
    parameter->setMargin(ui::Margin(left, top, right, bottom));
    return 0;
}

int layoutParameterGetMargin(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 0)
        return luaL_error(L,
                          "'getMargin' function of LayoutParameter has wrong number of arguments: %d, was "
                          "expecting %d\n",
                          argc, 0);
    ui::LayoutParameter* parameter =
        selfOrRaise<ui::LayoutParameter>(L, "ktui.LayoutParameter", "tolua_kite_ui_LayoutParameter_getMargin");
    const ui::Margin& margin = parameter->getMargin();
    // Returns a fresh table, so a script that edits it does not change the layout parameter until
    // it passes the table to setMargin. With a value pushed on top, the table is at -2, and
    // lua_setfield pops the value again.
    lua_newtable(L);
    lua_pushnumber(L, margin.left);
    lua_setfield(L, -2, "left");
    lua_pushnumber(L, margin.top);
    lua_setfield(L, -2, "top");
    lua_pushnumber(L, margin.right);
    lua_setfield(L, -2, "right");
    lua_pushnumber(L, margin.bottom);
    lua_setfield(L, -2, "bottom");
    return 1;
}

// ---- focus listener ----

// A focus-change callback that calls the Lua function of the handler id with the widget that lost
// the focus and the one that got it (nil for none).
std::function<void(ui::Widget*, ui::Widget*)> focusCallback(int handler)
{
    // Captures only the id, not a share of the function, so the id must stay valid for as long as
    // the listener can fire.
    return [handler](ui::Widget* lost, ui::Widget* gained) {
        // Looked up at the time of the event and not captured, so a focus change that arrives when
        // there is no script stack is dropped quietly.
        LuaStack* stack = engineStack();
        if (!stack)
            return;
        lua_State* L = stack->luaState();
        // The order of the pushes is the order of the Lua parameters: the widget that lost the
        // focus first. The 2 given to executeFunctionByHandler has to match the number of values
        // pushed here.
        object_to_luaval<ui::Widget>(L, "ktui.Widget", lost);
        object_to_luaval<ui::Widget>(L, "ktui.Widget", gained);
        stack->executeFunctionByHandler(handler, 2);
        stack->clean();
    };
}

int focusListenerCreate(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 0)
        return luaL_error(L, kCountError, "kt.EventListenerFocus:create", argc, 0);
    EventListenerFocus* listener = EventListenerFocus::create();
    // Returning 0 results makes the call yield no value in the script, which reads as nil when
    // assigned.
    if (!listener)
        return 0;
    object_to_luaval<EventListenerFocus>(L, "kt.EventListenerFocus", listener);
    return 1;
}

int focusListenerRegisterScriptHandler(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L, kCountError, "kt.EventListenerFocus:registerScriptHandler", argc, 1);
    EventListenerFocus* listener = selfOrRaise<EventListenerFocus>(
        L, "kt.EventListenerFocus", "tolua_kite_EventListenerFocus_registerScriptHandler");
    // One id serves two purposes. The handler manager files it under the listener, where
    // focusListenerClone later finds it, and the callback captures it to make the call.
    // Registering it in only one of the two places would break either cloning or calling.
    const int handler = toluafix_ref_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->addObjectHandler(listener, handler, HandlerType::FocusListener);
    listener->onFocusChanged = focusCallback(handler);
    return 0;
}

int focusListenerClone(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 0)
        return luaL_error(L, kCountError, "kt.EventListenerFocus:clone", argc, 0);
    EventListenerFocus* listener =
        selfOrRaise<EventListenerFocus>(L, "kt.EventListenerFocus", "tolua_kite_EventListenerFocus_clone");
    // Starts from a new listener instead of copying the C++ callback, because a copied callback
    // would carry the first listener's id.
    EventListenerFocus* copy = EventListenerFocus::create();
    if (!copy)
        return 0;
    // An id of 0 stands for no registered handler. The copy is then returned without a callback,
    // as it also is when no engine exists to allocate the second id.
    const int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(listener, HandlerType::FocusListener);
    if (handler != 0) {
        // A second id of the same function, so the copy outlives the first listener's handler.
        if (LuaEngine* engine = LuaEngine::peekInstance()) {
            const int copyHandler = engine->reallocateScriptHandler(handler);
            ScriptHandlerMgr::getInstance()->addObjectHandler(copy, copyHandler, HandlerType::FocusListener);
            copy->onFocusChanged = focusCallback(copyHandler);
        }
    }
    object_to_luaval<EventListenerFocus>(L, "kt.EventListenerFocus", copy);
    return 1;
}

// ---- check box and slider listeners ----

int checkBoxAddEventListener(lua_State* L)
{
    auto* box = listenerSelf<ui::CheckBox>(L, "addEventListener", "CheckBox", "ktui.CheckBox",
                                           "tolua_kite_ui_CheckBox_addEventListener");
    box->addEventListener(eventCallback<ui::CheckBox::EventType>(sharedFunction(L, 2)));
    return 0;
}

int sliderAddEventListener(lua_State* L)
{
    auto* slider = listenerSelf<ui::Slider>(L, "addEventListener", "Slider", "ktui.Slider",
                                            "tolua_kite_ui_Slider_addEventListener");
    slider->addEventListener(eventCallback<ui::Slider::EventType>(sharedFunction(L, 2)));
    return 0;
}

} // namespace

// Has to run after register_all_kite_ui, which sets up the class tables extended here. A null
// state is ignored.
int register_all_kite_ui_manual(lua_State* L)
{
    if (!L)
        return 0;
    // The pair of null pointers ends the list, as luaL_Reg arrays carry no length. A new binding
    // must be placed before it.
    const luaL_Reg widget[] = {{"addTouchEventListener", widgetAddTouchEventListener},
                               {"addClickEventListener", widgetAddClickEventListener},
                               {nullptr, nullptr}};
    addFunctions(L, "ktui.Widget", widget);
    const luaL_Reg parameter[] = {
        {"setMargin", layoutParameterSetMargin}, {"getMargin", layoutParameterGetMargin}, {nullptr, nullptr}};
    addFunctions(L, "ktui.LayoutParameter", parameter);
    const luaL_Reg pageView[] = {{"addEventListener", pageViewAddEventListener}, {nullptr, nullptr}};
    addFunctions(L, "ktui.PageView", pageView);
    const luaL_Reg scrollView[] = {{"addEventListener", scrollViewAddEventListener}, {nullptr, nullptr}};
    addFunctions(L, "ktui.ScrollView", scrollView);
    // Two names lead to two kinds of events here: addEventListener reports the list's own,
    // addScrollViewEventListener those of the scroll view beneath it.
    const luaL_Reg listView[] = {{"addEventListener", listViewAddEventListener},
                                 {"addScrollViewEventListener", listViewAddScrollViewEventListener},
                                 {nullptr, nullptr}};
    addFunctions(L, "ktui.ListView", listView);
    const luaL_Reg checkBox[] = {{"addEventListener", checkBoxAddEventListener}, {nullptr, nullptr}};
    addFunctions(L, "ktui.CheckBox", checkBox);
    const luaL_Reg slider[] = {{"addEventListener", sliderAddEventListener}, {nullptr, nullptr}};
    addFunctions(L, "ktui.Slider", slider);
    const luaL_Reg textField[] = {{"addEventListener", textFieldAddEventListener}, {nullptr, nullptr}};
    addFunctions(L, "ktui.TextField", textField);
    // Replace the generated entries, which take the handler as a plain number.
    const luaL_Reg editBox[] = {{"registerScriptEditBoxHandler", editBoxRegisterScriptEditBoxHandler},
                                {"unregisterScriptEditBoxHandler", editBoxUnregisterScriptEditBoxHandler},
                                {nullptr, nullptr}};
    addFunctions(L, "ktui.EditBox", editBox);
    return 0;
}

int register_ui_moudle(lua_State* L)
{
    lua_getglobal(L, "_G");
    // The modules are opened only when the global _G is still a table. A script host that replaced
    // it with something else gets none of them.
    if (lua_istable(L, -1)) {
        // In each pair the generated registration comes first and the manual one second. Swapped,
        // the manual functions would find no class table to join, or the generated entries would
        // take their place.
        register_all_kite_ui(L);
        register_all_kite_ui_manual(L);
        register_all_kite_experimental_video(L);
        register_all_kite_experimental_video_manual(L);
        register_all_kite_experimental_webview(L);
        register_all_kite_experimental_webview_manual(L);
    }
    // Removes the value that lua_getglobal pushed, whether or not it was a table.
    lua_pop(L, 1);
    // Registered outside the _G test, since this listener belongs to the kt module and not to the
    // classes opened above.
    const luaL_Reg focus[] = {{"create", focusListenerCreate},
                              {"registerScriptHandler", focusListenerRegisterScriptHandler},
                              {"clone", focusListenerClone},
                              {nullptr, nullptr}};
    addFunctions(L, "kt.EventListenerFocus", focus);
    return 1;
}
