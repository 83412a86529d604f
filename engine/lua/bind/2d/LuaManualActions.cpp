#include "lua/bind/2d/LuaManual2d.h"
#include "lua/bind/LuaManualSupport.h"

#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

#include "2d/ActionCamera.h"
#include "2d/ActionComposite.h"
#include "2d/ActionGrid.h"
#include "2d/ActionManager.h"
#include "2d/ActionProperty.h"
#include "2d/ActionSpline.h"
#include "2d/AtlasNode.h"
#include "2d/DrawNode.h"
#include "2d/Layer.h"
#include "2d/LayerColor.h"
#include "2d/LayerMultiplex.h"
#include "2d/MotionStreak.h"
#include "2d/ParticleBatchNode.h"
#include "2d/ParticleSystem.h"
#include "2d/PointArray.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "lua/bind/2d/LuaCallFunc.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaFunction.h"
#include "lua/core/LuaStack.h"
#include "lua/core/ScriptHandlerMgr.h"
#include "lua/core/ToluaFix.h"

using namespace kite;
using namespace kite::lua_manual;
using HandlerType = ScriptHandlerMgr::HandlerType;

namespace {

// ---- composite actions ----

// Takes the value at lo as a step when it is an action with a duration. Values that are no engine
// object are skipped. Any other engine object (a Speed, a Follow, a RepeatForever, a node) would be
// dropped without a word and the steps after it would close up, so it is refused: false, with the
// reason on the stack top.
bool takeStep(lua_State* L, int lo, const char* name, const char* place, int position,
              Vector<FiniteTimeAction*>* actions)
{
    auto* object = detail::isEngineObject(L, lo) ? static_cast<Ref*>(tolua_tousertype(L, lo, nullptr)) : nullptr;
    if (!object)
        return true;
    auto* action = dynamic_cast<FiniteTimeAction*>(object);
    const char* why = nullptr;
    if (!dynamic_cast<Action*>(object))
        why = "is no action";
    else if (!action)
        why = "has no duration";
    else if (dynamic_cast<RepeatForever*>(object))
        why = "never ends";
    if (!why) {
        actions->pushBack(action);
        return true;
    }
    const char* type = tolua_typename(L, lo);
    lua_pushfstring(L, "%s: %s %d is a %s, which %s and cannot be a step; give actions with a duration", name, place,
                    position, type, why);
    return false;
}

template <class Composite> int compositeCreate(lua_State* L, const char* name, const char* luaType)
{
    const int argc = argumentCount(L);
    if (argc < 1)
        return luaL_error(L, kCountError, name, argc, 1);
    Vector<FiniteTimeAction*> actions;
    if (argc == 1 && lua_istable(L, 2)) {
        const int count = static_cast<int>(lua_objlen(L, 2));
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(L, 2, i);
            if (!takeStep(L, lua_gettop(L), name, "element", i, &actions))
                return lua_error(L);
            lua_pop(L, 1);
        }
    } else {
        for (int i = 2; i <= argc + 1; ++i)
            if (!takeStep(L, i, name, "argument", i - 1, &actions))
                return lua_error(L);
    }
    object_to_luaval<Composite>(L, luaType, actions.empty() ? nullptr : Composite::create(actions));
    return 1;
}

int sequenceCreate(lua_State* L)
{
    return compositeCreate<Sequence>(L, "kt.Sequence:create", "kt.Sequence");
}

int spawnCreate(lua_State* L)
{
    return compositeCreate<Spawn>(L, "kt.Spawn:create", "kt.Spawn");
}

// ---- stopping an action ----

// A script's stop ends a running action as its node's stopAction does, at once and for good; the
// generated wrapper only cleared the target, and the manager went on stepping the action.
int actionStop(lua_State* L)
{
    auto* action = selfOrRaise<Action>(L, "kt.Action", "lua_kite_Action_stop");
    const int argc = argumentCount(L);
    if (argc != 0)
        return luaL_error(L, kCountErrorSpaced, "kt.Action:stop", argc, 0);
    stopFromOutside(action);
    lua_settop(L, 1);
    return 1;
}

// ---- call-function action ----

// The extra value of a call-function action. Copies of the action share it, so the registry
// reference goes back once: at the first run of any copy, or when the last copy dies unrun.
class ExtraValue
{
public:
    ExtraValue(lua_State* L, int reference) : _state(L), _reference(reference) {}
    ~ExtraValue() { release(); }
    ExtraValue(const ExtraValue&) = delete;
    ExtraValue& operator=(const ExtraValue&) = delete;

    bool held() const { return _reference != LUA_NOREF; }
    // Pushes the value on the main state.
    void push(lua_State* L) const { lua_rawgeti(L, LUA_REGISTRYINDEX, _reference); }
    void release()
    {
        if (!held())
            return;
        // The state may have closed first (engine teardown); its registry went with it.
        if (LuaFunction::stackOf(_state))
            luaL_unref(_state, LUA_REGISTRYINDEX, _reference);
        _reference = LUA_NOREF;
    }

private:
    lua_State* _state;
    int _reference;
};

int callFuncCreate(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 1 && argc != 2)
        return luaL_error(L, kCountError, "kt.CallFunc:create", argc, 1);
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    std::shared_ptr<ExtraValue> extra;
    if (argc == 2) {
        // The registry is shared by every coroutine; the reference is kept against the main
        // state, which outlives any coroutine that made the action.
        lua_pushvalue(L, 3);
        extra = std::make_shared<ExtraValue>(stack->luaState(), luaL_ref(L, LUA_REGISTRYINDEX));
    }
    auto run = [extra](void* action, Node* target) {
        const int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(action, HandlerType::CallFunc);
        if (!handler)
            return;
        LuaStack* luaStack = LuaEngine::getInstance()->getLuaStack();
        lua_State* S = luaStack->luaState();
        object_to_luaval<Node>(S, "kt.Node", target);
        int count = 1;
        if (extra && extra->held()) {
            extra->push(S);
            if (lua_istable(S, -1))
                count = 2;
            else
                lua_pop(S, 1);
        }
        luaStack->executeFunctionByHandler(handler, count);
        if (extra)
            extra->release();
        luaStack->clean();
    };
    LuaCallFunc* action = LuaCallFunc::create(run);
    if (!action)
        return 0;
    ScriptHandlerMgr::getInstance()->addObjectHandler(action, toluafix_ref_function(L, 2, 0), HandlerType::CallFunc);
    object_to_luaval<LuaCallFunc>(L, "kt.CallFunc", action);
    return 1;
}

// ---- splines and curves ----

// The points of a whole list; false when an element is not a table.
bool readPointList(lua_State* L, int lo, std::vector<Vec2>* points)
{
    Vec2* array = nullptr;
    int count = 0;
    if (!luaval_to_array_of_vec2(L, lo, &array, &count))
        return false;
    points->assign(array, array + count);
    delete[] array;
    return true;
}

PointArray* pointArrayOf(const std::vector<Vec2>& points)
{
    PointArray* array = PointArray::create(static_cast<ssize_t>(points.size()));
    if (array)
        for (const Vec2& p : points)
            array->addControlPoint(p);
    return array;
}

template <class Action> int splineCreate(lua_State* L, const char* name, const char* luaType, bool withTension)
{
    const int expected = withTension ? 3 : 2;
    const int argc = argumentCount(L);
    if (argc != expected)
        return luaL_error(L, kCountError, name, argc, expected);
    double duration = 0;
    double tension = 0;
    std::vector<Vec2> points;
    if (!luaval_to_number(L, 2, &duration) || !readPointList(L, 3, &points) ||
        (withTension && !luaval_to_number(L, 4, &tension)))
        return 0;
    PointArray* array = points.empty() ? nullptr : pointArrayOf(points);
    Action* action = nullptr;
    RefusalWatch watch;
    if (array) {
        if constexpr (std::is_same<Action, CardinalSplineBy>::value)
            action = Action::create(static_cast<float>(duration), array, static_cast<float>(tension));
        else
            action = Action::create(static_cast<float>(duration), array);
    }
    if (watch.refused())
        return lua_binding::refused(L, name, watch);
    if (!action)
        return luaL_error(L, kCountError, name, argc, expected);
    object_to_luaval<Action>(L, luaType, action);
    return 1;
}

int cardinalSplineByCreate(lua_State* L)
{
    return splineCreate<CardinalSplineBy>(L, "kt.CardinalSplineBy:create", "kt.CardinalSplineBy", true);
}

int catmullRomByCreate(lua_State* L)
{
    return splineCreate<CatmullRomBy>(L, "kt.CatmullRomBy:create", "kt.CatmullRomBy", false);
}

int catmullRomToCreate(lua_State* L)
{
    return splineCreate<CatmullRomTo>(L, "kt.CatmullRomTo:create", "kt.CatmullRomTo", false);
}

template <class Action> int bezierCreate(lua_State* L, const char* name, const char* luaType)
{
    const int argc = argumentCount(L);
    if (argc != 2)
        return luaL_error(L, kCountError, name, argc, 2);
    double duration = 0;
    std::vector<Vec2> points;
    if (!luaval_to_number(L, 2, &duration) || !readPointList(L, 3, &points) || points.size() < 3)
        return 0;
    _ktBezierConfig config;
    config.controlPoint_1 = points[0];
    config.controlPoint_2 = points[1];
    config.endPosition = points[2];
    RefusalWatch watch;
    Action* action = Action::create(static_cast<float>(duration), config);
    if (watch.refused())
        return lua_binding::refused(L, name, watch);
    if (!action)
        return luaL_error(L, kCountError, name, argc, 2);
    object_to_luaval<Action>(L, luaType, action);
    return 1;
}

int bezierByCreate(lua_State* L)
{
    return bezierCreate<BezierBy>(L, "kt.BezierBy:create", "kt.BezierBy");
}

int bezierToCreate(lua_State* L)
{
    return bezierCreate<BezierTo>(L, "kt.BezierTo:create", "kt.BezierTo");
}

int actionCameraReverse(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 0)
        return luaL_error(L, kCountErrorSpaced, "kt.ActionCamera:reverse", argc, 0);
    ActionCamera* action = selfOrRaise<ActionCamera>(L, "kt.ActionCamera", "tolua_kite_ActionCamera_reverse");
    object_to_luaval<ActionInterval>(L, "kt.ActionCamera", action->reverse());
    return 1;
}

int gridActionReverse(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 0)
        return luaL_error(L, kCountErrorSpaced, "kt.GridAction:reverse", argc, 0);
    GridAction* action = selfOrRaise<GridAction>(L, "kt.GridAction", "tolua_kite_GridAction_reverse");
    object_to_luaval<ActionInterval>(L, "kt.GridAction", action->reverse());
    return 1;
}

int layerMultiplexCreate(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc < 1)
        return luaL_error(L, kCountError, "kt.LayerMultiplex:create", argc, 1);
    Vector<Layer*> layers;
    // Anything that is not a layer is refused: the multiplexer would hold a hole otherwise.
    for (int i = 2; i <= argc + 1; ++i)
        if (!objectAt<Layer>(L, i))
            return luaL_error(L, "error in tolua_kite_LayerMultiplex_create \n");
    luavals_variadic_to_ktvector<Layer*>(L, argc, &layers);
    object_to_luaval<LayerMultiplex>(L, "kt.LayerMultiplex", LayerMultiplex::createWithArray(layers));
    return 1;
}

// ---- drawing into a DrawNode ----

// Elements 1 to count of the list, each a point table; false (nothing read) when the list is
// shorter or an element is not a table. The length is checked first so that a huge count
// allocates nothing.
bool readCountedPoints(lua_State* L, int lo, unsigned int count, std::vector<Vec2>* points)
{
    if (!lua_istable(L, lo) || lua_objlen(L, lo) < count)
        return false;
    points->assign(count, Vec2(0, 0));
    for (unsigned int i = 0; i < count; ++i) {
        lua_rawgeti(L, lo, static_cast<int>(i + 1));
        const bool read = lua_istable(L, -1) && luaval_to_vec2(L, -1, &(*points)[i]);
        lua_pop(L, 1);
        if (!read)
            return false;
    }
    return true;
}

DrawNode* drawNodeOrRaise(lua_State* L, const char* native)
{
    return selfOrRaise<DrawNode>(L, "kt.DrawNode", native);
}

// A count of 0 is also what -1, a fraction below 1, NaN and a value that is no number read as.
int refusePointCount(lua_State* L, const char* method)
{
    return luaL_error(L, "%s: argument 2 (count) must be a number of points of at least 1", method);
}

// The count argument; 0 for NaN, an infinity or a value that is no number, refused with the rest.
unsigned int pointCount(lua_State* L, int lo)
{
    unsigned int count = 0;
    if (lua_type(L, lo) == LUA_TNUMBER && std::isfinite(lua_tonumber(L, lo)))
        luaval_to_uint32(L, lo, &count);
    return count;
}

int drawPolygon(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 5)
        return luaL_error(L, kCountError, "kt.DrawNode:drawPolygon", argc, 5);
    DrawNode* node = drawNodeOrRaise(L, "tolua_kite_DrawNode_drawPolygon");
    const unsigned int count = pointCount(L, 3);
    if (count == 0)
        return refusePointCount(L, "kt.DrawNode:drawPolygon");
    std::vector<Vec2> points;
    if (!readCountedPoints(L, 2, count, &points))
        return 0;
    Color4F fill;
    Color4F border;
    const double borderWidth = lua_isnumber(L, 5) ? lua_tonumber(L, 5) : 0;
    if (luaval_to_color4f(L, 4, &fill) && luaval_to_color4f(L, 6, &border))
        node->drawPolygon(points.data(), static_cast<int>(count), fill, static_cast<float>(borderWidth), border);
    return 0;
}

int drawSolidPoly(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 3)
        return luaL_error(L, kCountErrorSpaced, "kt.DrawNode:drawSolidPoly", argc, 3);
    DrawNode* node = drawNodeOrRaise(L, "tolua_kite_DrawNode_drawSolidPoly");
    const unsigned int count = pointCount(L, 3);
    if (count == 0)
        return refusePointCount(L, "kt.DrawNode:drawSolidPoly");
    std::vector<Vec2> points;
    Color4F color;
    if (readCountedPoints(L, 2, count, &points) && luaval_to_color4f(L, 4, &color))
        node->drawSolidPoly(points.data(), count, color);
    return 0;
}

int drawPoly(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 4)
        return luaL_error(L, kCountErrorSpaced, "kt.DrawNode:drawPoly", argc, 4);
    DrawNode* node = drawNodeOrRaise(L, "tolua_kite_DrawNode_drawPoly");
    const unsigned int count = pointCount(L, 3);
    if (count == 0)
        return refusePointCount(L, "kt.DrawNode:drawPoly");
    std::vector<Vec2> points;
    if (!readCountedPoints(L, 2, count, &points))
        return 0;
    bool closed = false;
    Color4F color;
    if (luaval_to_boolean(L, 4, &closed) && luaval_to_color4f(L, 5, &color))
        node->drawPoly(points.data(), count, closed, color);
    return 0;
}

int drawPoints(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 3 && argc != 4)
        return luaL_error(L, kCountErrorSpaced, "kt.DrawNode:drawPoints", argc, 3);
    DrawNode* node = drawNodeOrRaise(L, "tolua_kite_DrawNode_drawPoints");
    const unsigned int count = pointCount(L, 3);
    if (count == 0)
        return refusePointCount(L, "kt.DrawNode:drawPoints");
    std::vector<Vec2> points;
    if (!readCountedPoints(L, 2, count, &points))
        return 0;
    Color4F color;
    if (argc == 3) {
        if (luaval_to_color4f(L, 4, &color))
            node->drawPoints(points.data(), count, color);
    } else {
        const double size = lua_isnumber(L, 4) ? lua_tonumber(L, 4) : 0;
        if (luaval_to_color4f(L, 5, &color))
            node->drawPoints(points.data(), count, static_cast<float>(size), color);
    }
    return 0;
}

int drawCardinalSpline(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 4)
        return luaL_error(L, kCountErrorSpaced, "kt.DrawNode:drawCardinalSpline", argc, 4);
    DrawNode* node = drawNodeOrRaise(L, "tolua_kite_DrawNode_drawCardinalSpline");
    std::vector<Vec2> points;
    if (!readPointList(L, 2, &points) || points.empty())
        return 0;
    double tension = 0;
    unsigned int segments = 0;
    Color4F color;
    if (!luaval_to_number(L, 3, &tension) || !readInteger(L, 4, "segments", &segments) ||
        !luaval_to_color4f(L, 5, &color))
        return 0;
    if (PointArray* array = pointArrayOf(points))
        node->drawCardinalSpline(array, static_cast<float>(tension), segments, color);
    return 0;
}

int drawCatmullRom(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 3)
        return luaL_error(L, kCountErrorSpaced, "kt.DrawNode:drawCatmullRom", argc, 3);
    DrawNode* node = drawNodeOrRaise(L, "tolua_kite_DrawNode_drawCatmullRom");
    std::vector<Vec2> points;
    if (!readPointList(L, 2, &points) || points.empty())
        return 0;
    unsigned int segments = 0;
    Color4F color;
    if (!readInteger(L, 3, "segments", &segments) || !luaval_to_color4f(L, 4, &color))
        return 0;
    if (PointArray* array = pointArrayOf(points))
        node->drawCatmullRom(array, segments, color);
    return 0;
}

// ---- blend functions from two numbers ----

// Two numbers set the pair; any other call goes to the generated binding kept as the binding's own upvalue 1.
template <class T> struct BlendTarget;
#define BLEND_TARGET(Class)                                                                                            \
    template <> struct BlendTarget<Class>                                                                              \
    {                                                                                                                  \
        static constexpr const char* luaType = "kt." #Class;                                                           \
    };
BLEND_TARGET(DrawNode)
BLEND_TARGET(Sprite)
BLEND_TARGET(LayerColor)
BLEND_TARGET(SpriteBatchNode)
BLEND_TARGET(MotionStreak)
BLEND_TARGET(AtlasNode)
BLEND_TARGET(ParticleSystem)
BLEND_TARGET(ParticleBatchNode)
#undef BLEND_TARGET

template <class T> int setBlendFunc(lua_State* L)
{
    if (argumentCount(L) != 2) {
        if (!lua_isfunction(L, bindingUpvalue(1)))
            return 0;
        lua_pushvalue(L, bindingUpvalue(1));
        lua_insert(L, 1);
        lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
        return lua_gettop(L);
    }
    T* object = selfOrRaise<T>(L, BlendTarget<T>::luaType, "setBlendFunc");
    int source = 0;
    int destination = 0;
    if (readInteger(L, 2, "src", &source) && readInteger(L, 3, "dst", &destination))
        object->setBlendFunc(BlendFunc{static_cast<uint32_t>(source), static_cast<uint32_t>(destination)});
    return 0;
}

template <class T> void replaceBlendFunc(lua_State* L)
{
    const char* luaType = BlendTarget<T>::luaType;
    lua_pushstring(L, luaType);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "setBlendFunc");
        lua_pushstring(L, "setBlendFunc");
        lua_rawget(L, -3);
        pushBinding(L, (std::string(luaType) + ":setBlendFunc").c_str(), setBlendFunc<T>, 1);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

// Objects of a native class without a Lua class of its own are pushed under the given one, when the
// state has it (a state may leave the engine's classes out).
void pushedAs(lua_State* L, const std::type_info& native, const char* luaType)
{
    if (toluafix_is_bound_class(L, luaType))
        g_luaType[native.name()] = luaType;
}

} // namespace

namespace kite::lua_manual {

void registerActionBindings(lua_State* L)
{
    static const luaL_Reg action[] = {{"stop", actionStop}, {nullptr, nullptr}};
    static const luaL_Reg sequence[] = {{"create", sequenceCreate}, {nullptr, nullptr}};
    static const luaL_Reg spawn[] = {{"create", spawnCreate}, {nullptr, nullptr}};
    static const luaL_Reg callFunc[] = {{"create", callFuncCreate}, {nullptr, nullptr}};
    static const luaL_Reg cardinal[] = {{"create", cardinalSplineByCreate}, {nullptr, nullptr}};
    static const luaL_Reg catmullBy[] = {{"create", catmullRomByCreate}, {nullptr, nullptr}};
    static const luaL_Reg catmullTo[] = {{"create", catmullRomToCreate}, {nullptr, nullptr}};
    static const luaL_Reg bezierBy[] = {{"create", bezierByCreate}, {nullptr, nullptr}};
    static const luaL_Reg bezierTo[] = {{"create", bezierToCreate}, {nullptr, nullptr}};
    static const luaL_Reg actionCamera[] = {{"reverse", actionCameraReverse}, {nullptr, nullptr}};
    static const luaL_Reg drawNode[] = {{"drawPolygon", drawPolygon},
                                        {"drawSolidPoly", drawSolidPoly},
                                        {"drawPoly", drawPoly},
                                        {"drawCardinalSpline", drawCardinalSpline},
                                        {"drawCatmullRom", drawCatmullRom},
                                        {"drawPoints", drawPoints},
                                        {nullptr, nullptr}};
    static const luaL_Reg multiplex[] = {{"create", layerMultiplexCreate}, {nullptr, nullptr}};
    addFunctions(L, "kt.Action", action);
    addFunctions(L, "kt.Sequence", sequence);
    addFunctions(L, "kt.Spawn", spawn);
    addFunctions(L, "kt.CallFunc", callFunc);
    // A script's call-function action, its clone and its reverse are all one: the engine class it
    // extends, which every create that takes an action accepts.
    pushedAs(L, typeid(LuaCallFunc), "kt.CallFunc");
    // A camera or grid action's reverse plays it backwards and is neither: pushed under the class it
    // comes back as, a camera or grid call would reach an object of another layout.
    pushedAs(L, typeid(ReverseTime), "kt.ActionInterval");
    addFunctions(L, "kt.CardinalSplineBy", cardinal);
    addFunctions(L, "kt.CatmullRomBy", catmullBy);
    addFunctions(L, "kt.CatmullRomTo", catmullTo);
    addFunctions(L, "kt.BezierBy", bezierBy);
    addFunctions(L, "kt.BezierTo", bezierTo);
    addFunctions(L, "kt.ActionCamera", actionCamera);
    static const luaL_Reg gridAction[] = {{"reverse", gridActionReverse}, {nullptr, nullptr}};
    addFunctions(L, "kt.GridAction", gridAction);
    addFunctions(L, "kt.DrawNode", drawNode);
    replaceBlendFunc<DrawNode>(L);
    replaceBlendFunc<Sprite>(L);
    replaceBlendFunc<LayerColor>(L);
    replaceBlendFunc<SpriteBatchNode>(L);
    replaceBlendFunc<MotionStreak>(L);
    replaceBlendFunc<AtlasNode>(L);
    replaceBlendFunc<ParticleSystem>(L);
    replaceBlendFunc<ParticleBatchNode>(L);
    addFunctions(L, "kt.LayerMultiplex", multiplex);
}

} // namespace kite::lua_manual
