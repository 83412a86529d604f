/*
 * Binds the parts of Node that need hand-written argument handling: script callbacks, overloaded
 * setters, enumeration with a Lua function, and a guarded setParent. Calls check their argument
 * count and self before anything changes. Callbacks are kept as integer references made by
 * toluafix_ref_function; the handler manager or the node takes them over, except in
 * enumerateChildren, which drops its own. The bindings for size, anchor, transform, rotation and
 * parent leave self on the stack as their result, so scripts can chain them.
 */
#include "lua/bind/2d/LuaManual2d.h"
#include "lua/bind/LuaManualSupport.h"

#include "lua.hpp"
#include "tolua++.h"

#include <string>

#include "2d/Node.h"
#include "base/Refusal.h"
#include "lua/core/LuaBasicConversions.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "lua/core/ScriptHandlerMgr.h"
#include "lua/core/ToluaFix.h"
#include "math/AffineTransform.h"
#include "math/Mat4.h"
#include "math/Quaternion.h"
#include "math/Size.h"
#include "math/Vec2.h"

using namespace kite;

using namespace kite::lua_manual;

namespace {

// Keeps one Lua function for the node under the Node handler type; nodeUnregisterScriptHandler
// finds it again by the same node and type.
int nodeRegisterScriptHandler(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L, kCountError, "kt.Node:registerScriptHandler", argc, 1);
    Node* node = selfOrRaise<Node>(L, "kt.Node", "tolua_kite_Node_registerScriptHandler");
    // The reference is taken after self has been resolved, so a call on a bad self keeps no
    // function.
    const int handler = toluafix_ref_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->addObjectHandler(node, handler, ScriptHandlerMgr::HandlerType::Node);
    return 0;
}

int nodeUnregisterScriptHandler(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 0)
        return luaL_error(L, kCountError, "kt.Node:unregisterScriptHandler", argc, 0);
    Node* node = selfOrRaise<Node>(L, "kt.Node", "tolua_kite_Node_unregisterScriptHandler");
    // Only the handler of type Node is dropped; handlers of the node under other types are not
    // touched.
    ScriptHandlerMgr::getInstance()->removeObjectHandler(node, ScriptHandlerMgr::HandlerType::Node);
    return 0;
}

int nodeScheduleUpdateWithPriorityLua(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 2)
        return luaL_error(L, kCountError, "kt.Node:scheduleUpdateWithPriorityLua", argc, 2);
    Node* node = selfOrRaise<Node>(L, "kt.Node", "tolua_Kite_Node_scheduleUpdateWithPriorityLua");
    int priority = 0;
    // The priority is read before the function is kept, so a bad priority keeps nothing.
    if (!readInteger(L, 3, "priority", &priority))
        return 0;
    // The script passes the function first and the priority second, at indices 2 and 3, though
    // they are read in the opposite order.
    node->scheduleUpdateWithPriorityLua(toluafix_ref_function(L, 2, 0), priority);
    return 0;
}

int nodeUnscheduleUpdate(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 0)
        return luaL_error(L, kCountError, "kt.Node:unscheduleUpdate", argc, 0);
    selfOrRaise<Node>(L, "kt.Node", "tolua_kite_Node_unscheduleUpdate")->unscheduleUpdate();
    return 0;
}

// Returns x and y as two results, not as a table. Up to two extra arguments are accepted and
// ignored.
int nodeGetPosition(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc < 0 || argc > 2)
        return luaL_error(L, "%s function in Node has wrong number of arguments: %d, was expecting %d\n",
                          "kt.Node:getPosition", argc, 0);
    Node* node = selfOrRaise<Node>(L, "kt.Node", "tolua_kite_Node_getPosition");
    float x = 0;
    float y = 0;
    node->getPosition(&x, &y);
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    return 2;
}

// Width and height as two numbers, or one table; false when they do not convert.
bool readSize(lua_State* L, int argc, Size* size)
{
    // The argument count picks the form: two arguments must both be numbers, and a single one must
    // be a table. *size is written in the two-number form only when both have converted.
    if (argc == 2) {
        double width = 0;
        double height = 0;
        if (!luaval_to_number(L, 2, &width) || !luaval_to_number(L, 3, &height))
            return false;
        *size = Size(static_cast<float>(width), static_cast<float>(height));
        return true;
    }
    return luaval_to_size(L, 2, size);
}

int nodeSetContentSize(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 1 && argc != 2)
        return luaL_error(L, kCountErrorSpaced, "kt.Node:setContentSize", argc, 1);
    Node* node = selfOrRaise<Node>(L, "kt.Node", "tolua_kite_Node_setContentSize");
    Size size;
    // A size that does not convert ends the call with no results and the node unchanged.
    if (!readSize(L, argc, &size))
        return 0;
    node->setContentSize(size);
    // Cuts the stack back to self, which becomes the single result. After node:setContentSize(10,
    // 20) the stack holds node, 10 and 20, and only node remains.
    lua_settop(L, 1);
    return 1;
}

int nodeSetAnchorPoint(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 1 && argc != 2)
        return luaL_error(L, kCountErrorSpaced, "kt.Node:setAnchorPoint", argc, 1);
    Node* node = selfOrRaise<Node>(L, "kt.Node", "tolua_kite_Node_setAnchorPoint");
    Vec2 point;
    // Accepts the same two forms as setContentSize: two numbers, or one table holding a point.
    if (argc == 2) {
        double x = 0;
        double y = 0;
        if (!luaval_to_number(L, 2, &x) || !luaval_to_number(L, 3, &y))
            return 0;
        point = Vec2(static_cast<float>(x), static_cast<float>(y));
    } else if (!luaval_to_vec2(L, 2, &point)) {
        return 0;
    }
    node->setAnchorPoint(point);
    lua_settop(L, 1);
    return 1;
}

// Takes either an affine transform or a full 4x4 matrix. The affine form is tried first, so a
// table that would convert as both is applied as affine.
int nodeSetAdditionalTransform(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L, kCountErrorSpaced, "kt.Node:setAdditionalTransform", argc, 1);
    Node* node = selfOrRaise<Node>(L, "kt.Node", "lua_kite_Node_setAdditionalTransform");
    AffineTransform affine;
    if (luaval_to_affinetransform(L, 2, &affine)) {
        node->setAdditionalTransform(affine);
    } else {
        Mat4 matrix;
        // Both conversions have failed here, so the argument is at fault although the message
        // speaks of the count.
        if (!luaval_to_mat4(L, 2, &matrix))
            return luaL_error(L, kCountErrorSpaced, "kt.Node:setAdditionalTransform", argc, 1);
        node->setAdditionalTransform(&matrix);
    }
    lua_settop(L, 1);
    return 1;
}

int nodeSetRotationQuat(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L, kCountErrorSpaced, "kt.Node:setRotationQuat", argc, 1);
    Node* node = selfOrRaise<Node>(L, "kt.Node", "lua_kite_Node_setRotationQuat");
    Quaternion quat;
    // A value that does not convert raises here, whereas setContentSize and setAnchorPoint return
    // nothing in that case.
    if (!luaval_to_quaternion(L, 2, &quat))
        return luaL_error(L, kCountErrorSpaced, "kt.Node:setRotationQuat", argc, 1);
    node->setRotationQuat(quat);
    lua_settop(L, 1);
    return 1;
}

// Calls a Lua function for the children matching a name, then returns the node. The function
// reference lives only as long as this call.
int nodeEnumerateChildren(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 2)
        return luaL_error(L, kCountErrorSpaced, "enumerateChildren", argc, 2);
    Node* node = selfOrRaise<Node>(L, "kt.Node", "lua_kite_Node_enumerateChildren");
    // Every call back empties the stack, so the arguments are copied out first.
    const std::string name = stringArgument(L, 2);
    const int handler = toluafix_ref_function(L, 3, 0);
    // Keep the node alive across the script calls: a callback may remove it.
    node->retain();
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    // Pushes the child as the single argument and runs the script function. A non-zero result
    // becomes true, which is handed back to Node::enumerateChildren.
    node->enumerateChildren(name, [stack, handler](Node* child) {
        object_to_luaval<Node>(stack->luaState(), "kt.Node", child);
        return stack->executeFunctionByHandler(handler, 1) != 0;
    });
    // The reference is dropped only after the enumeration, as the lambda uses the same handler for
    // each child.
    LuaEngine::getInstance()->removeScriptHandler(handler);
    // Self may no longer be on the stack after the callbacks, so the stack is cleared and the node
    // pushed afresh. This has to come before release, which may destroy the node.
    lua_settop(L, 0);
    object_to_luaval<Node>(L, "kt.Node", node);
    node->release();
    return 1;
}

// A parent link that its parent's list does not back would outlive that parent, or keep the node
// out of its tree: a script may only restate the link a node has (nil for one without a parent).
int nodeSetParent(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L, kCountErrorSpaced, "kt.Node:setParent", argc, 1);
    Node* node = selfOrRaise<Node>(L, "kt.Node", "lua_kite_Node_setParent");
    Node* parent = nullptr;
    // nil arrives as a null parent, which the comparison below can match against a node without a
    // parent.
    if (!luaval_to_object<Node>(L, 2, "kt.Node", &parent, "lua_kite_Node_setParent"))
        return lua_binding::invalidArguments(L, "lua_kite_Node_setParent");
    // Opened before the branches, so a refusal reported by setParent itself is noticed as well as
    // the two raised here.
    RefusalWatch watch;
    if (parent == node->getParent())
        node->setParent(parent);
    else if (parent)
        refuseCall("Node::setParent", "a node takes its parent from addChild; remove it from its parent and add it "
                                      "to the new one");
    else
        refuseCall("Node::setParent", "the node is still its parent's child; use removeFromParent() instead");
    if (watch.refused())
        return lua_binding::refused(L, "kt.Node:setParent", watch);
    lua_settop(L, 1);
    return 1;
}

} // namespace

namespace kite::lua_manual {

// Adds the functions to kt.Node, which must already be registered in L; the null entry ends the
// table.
void registerNodeBindings(lua_State* L)
{
    static const luaL_Reg node[] = {{"registerScriptHandler", nodeRegisterScriptHandler},
                                    {"unregisterScriptHandler", nodeUnregisterScriptHandler},
                                    {"scheduleUpdateWithPriorityLua", nodeScheduleUpdateWithPriorityLua},
                                    {"unscheduleUpdate", nodeUnscheduleUpdate},
                                    {"getPosition", nodeGetPosition},
                                    {"setContentSize", nodeSetContentSize},
                                    {"setAnchorPoint", nodeSetAnchorPoint},
                                    {"setAdditionalTransform", nodeSetAdditionalTransform},
                                    {"setRotationQuat", nodeSetRotationQuat},
                                    {"enumerateChildren", nodeEnumerateChildren},
                                    {"setParent", nodeSetParent},
                                    {nullptr, nullptr}};
    addFunctions(L, "kt.Node", node);
}

} // namespace kite::lua_manual
