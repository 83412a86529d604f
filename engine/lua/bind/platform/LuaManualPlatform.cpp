/*
 * Lets Lua scripts reach platform features: files, user defaults, touches, cameras, the console,
 * screen capture, and some matrix and vector functions. A binding reads its arguments from the Lua
 * stack, calls the engine and returns the number of results it pushed. Bindings called through a
 * class or kt.utils find that object or table in slot 1 and their arguments from slot 2, while the
 * math globals start at slot 1. Screen capture and console commands hold a Lua function after the
 * binding has returned and call it later. The registration functions at the end publish the
 * bindings to a Lua state.
 */
#include "lua/bind/platform/LuaManualPlatform.h"
#include "lua/bind/LuaManualSupport.h"

#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "2d/ActionCamera.h"
#include "2d/Camera.h"
#include "2d/Node.h"
#include "base/KtString.h"
#include "base/Scheduler.h"
#include "base/UserDefault.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaFunction.h"
#include "lua/core/LuaStack.h"
#include "lua/core/ScriptHandlerMgr.h"
#include "lua/core/ToluaFix.h"
#include "math/Mat4.h"
#include "math/Quaternion.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "platform/Application.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/Touch.h"
#include "runtime/Console.h"
#include "runtime/Director.h"
#include "runtime/RuntimeUtils.h"

using namespace kite;
using namespace kite::lua_manual;

namespace {

// Takes the binding's name, the count received and the count expected, in that order; the console
// bindings raise it.
const char kCountErrorBare[] = "%s has wrong number of arguments: %d, was expecting %d";

// When the read yields no text object the script gets an empty string, not nil, so the result
// alone does not tell a failed read from an empty file. A name that does not convert raises the
// same error as a wrong count.
int fileUtilsGetStringFromFile(lua_State* L)
{
    const int argc = argumentCount(L);
    std::string name;
    if (argc != 1 || !luaval_to_std_string(L, 2, &name))
        return luaL_error(L, kCountError, "kt.FileUtils:getStringFromFile", argc, 1);
    __String* text = __String::createWithContentsOfFile(FileUtils::getInstance()->fullPathForFilename(name));
    // Up to the first zero byte, as a C string reads.
    lua_pushstring(L, text ? text->getCString() : "");
    return 1;
}

// The shared instance is pushed as a bare pointer; nothing here hands its ownership to Lua.
int userDefaultGetInstance(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 0)
        return luaL_error(L, kCountError, "kt.UserDefault:getInstance", argc, 0);
    tolua_pushusertype(L, UserDefault::getInstance(), "kt.UserDefault");
    return 1;
}

// Common body of the two bindings below; name serves the error text alone. The result is true when
// the target platform is OS_IPHONE or OS_IPAD, and false on another platform or when there is no
// Application.
int pushPhonePlatform(lua_State* L, const char* name)
{
    const int argc = argumentCount(L);
    if (argc != 0)
        return luaL_error(L, kCountErrorSpaced, name, argc, 0);
    Application* application = Application::getInstance();
    const bool phone = application && (application->getTargetPlatform() == ApplicationProtocol::Platform::OS_IPHONE ||
                                       application->getTargetPlatform() == ApplicationProtocol::Platform::OS_IPAD);
    lua_pushboolean(L, phone);
    return 1;
}

int applicationIsIOS64bit(lua_State* L)
{
    return pushPhonePlatform(L, "kt.Application:isIOS64bit");
}

int applicationIs64BitIOSDevice(lua_State* L)
{
    return pushPhonePlatform(L, "kt.Application:is64BitIOSDevice");
}

// Builds a new array with keys from 1. A null touch is skipped without using up an index: for A,
// null, B the script gets A at 1 and B at 2, so the table has no hole and its length can be relied
// on.
int glViewGetAllTouches(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 0)
        return luaL_error(L, kCountErrorSpaced, "kt.GLView:getAllTouches", argc, 0);
    // The result is used without a null check, here and in the other bindings, so selfOrRaise must
    // not return when the object is missing.
    GLView* view = selfOrRaise<GLView>(L, "kt.GLView", "lua_kite_GLView_getAllTouches");
    lua_newtable(L);
    int index = 1;
    for (Touch* touch : view->getAllTouches()) {
        if (!touch)
            continue;
        object_to_luaval<Touch>(L, "kt.Touch", touch);
        lua_rawseti(L, -2, index++);
    }
    return 1;
}

// Takes either a source point, or a viewport size, a source point and a destination. In the long
// form the destination has to convert too, but the answer is written to a C++ copy and pushed as
// the result, so the script must use the returned value. If a conversion fails, the long form
// returns no value, while the short form goes through invalidArguments.
int cameraUnproject(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 1 && argc != 3)
        return luaL_error(L, kCountErrorSpaced, "kt.Camera:unproject", argc, 3);
    Camera* camera = selfOrRaise<Camera>(L, "kt.Camera", "lua_kite_Camera_unproject");
    if (argc == 3) {
        Size viewport;
        Vec3 source;
        Vec3 destination;
        if (!luaval_to_size(L, 2, &viewport) || !luaval_to_vec3(L, 3, &source) || !luaval_to_vec3(L, 4, &destination))
            return 0;
        camera->unproject(viewport, source, &destination);
        vec3_to_luaval(L, destination);
        return 1;
    }
    Vec3 source;
    if (!luaval_to_vec3(L, 2, &source))
        return lua_binding::invalidArguments(L, "lua_kite_Camera_unproject");
    vec3_to_luaval(L, camera->unproject(source));
    return 1;
}

// The native method fills three output pointers, which Lua lacks, so the values come back as three
// results: radius, zenith, azimuth. The script still has to pass three arguments, whose values are
// not read.
int orbitCameraSphericalRadius(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 3)
        return luaL_error(L, kCountErrorSpaced, "kt.OrbitCamera:sphericalRadius", argc, 3);
    OrbitCamera* camera = selfOrRaise<OrbitCamera>(L, "kt.OrbitCamera", "lua_kite_OrbitCamera_sphericalRadius");
    float radius = 0;
    float zenith = 0;
    float azimuth = 0;
    camera->sphericalRadius(&radius, &zenith, &azimuth);
    lua_pushnumber(L, radius);
    lua_pushnumber(L, zenith);
    lua_pushnumber(L, azimuth);
    return 3;
}

// Blocks the calling thread for the given number of seconds; zero, a negative number or an
// unreadable value returns at once.
int consoleWait(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L, kCountErrorBare, "kt.Console:wait", argc, 1);
    // Called for its check alone: the wait itself does not use the console object.
    selfOrRaise<Console>(L, "kt.Console", "lua_kite_Console_wait");
    int seconds = 0;
    // Widened before the multiplication, since milliseconds outgrow an int quickly: 3000000
    // seconds are 3000000000 ms, above the int limit of 2147483647.
    if (readInteger(L, 2, "seconds", &seconds) && seconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long long>(seconds) * 1000));
    return 0;
}

// Writes the text to the socket fd, which is the number a command handler added through addCommand
// receives as its first argument. The script gets no result, whether or not the bytes went out.
int consoleSend(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 2)
        return luaL_error(L, kCountErrorBare, "kt.Console:send", argc, 2);
    selfOrRaise<Console>(L, "kt.Console", "lua_kite_Console_send");
    int fd = 0;
    std::string text;
    if (readInteger(L, 2, "fd", &fd) && luaval_to_std_string(L, 3, &text)) {
        // A client that went away must not take the process down with SIGPIPE.
        const ssize_t sent = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        (void)sent;
    }
    return 0;
}

// Takes a table with name and help in slot 2 and the handler function in slot 3. The console
// itself is returned so that calls can be chained, also when the table does not convert and no
// command is added.
int consoleAddCommand(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 2)
        return luaL_error(L, kCountErrorBare, "kt.Console:addCommand", argc, 2);
    Console* console = selfOrRaise<Console>(L, "kt.Console", "lua_kite_Console_addCommand");
    ValueMap description;
    if (luaval_to_ktvaluemap(L, 2, &description)) {
        // A missing key reads as an empty text. The capture by reference holds because the lambda
        // is used only inside this block.
        auto text = [&description](const char* key) {
            auto found = description.find(key);
            return found == description.end() ? std::string() : found->second.asString();
        };
        // Turns the function into an integer handle, which the callback can carry across threads
        // without touching Lua. It is not released after a call, because the same command can be
        // entered again.
        const int handler = toluafix_ref_function(L, 3, 0);
        ScriptHandlerMgr::getInstance()->addCustomHandler(console, handler);
        // Fetched now, on the thread that runs Lua, so that the callback needs nothing but the
        // captured pointer.
        Scheduler* scheduler = Director::getInstance()->getScheduler();
        Console::Command command;
        command.name = text("name");
        command.help = text("help");
        // Runs on the console's thread: Lua is reached only from the main thread.
        command.callback = [scheduler, handler](int fd, const std::string& arguments) {
            // Both values are copied into the task: it runs later, when the reference passed to
            // the callback may no longer be valid.
            scheduler->performFunctionInEngineThread([handler, fd, arguments] {
                LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
                lua_State* S = stack->luaState();
                lua_pushinteger(S, fd);
                lua_pushlstring(S, arguments.data(), arguments.size());
                // The 2 must match the values pushed just before: fd, then the argument text.
                stack->executeFunctionByHandler(handler, 2);
            });
        };
        console->addCommand(command);
    }
    // Cuts the stack back to slot 1, so the console is the value on top that gets returned.
    lua_settop(L, 1);
    return 1;
}

// ---- kt.utils ----

int utilsCaptureScreen(lua_State* L)
{
    // Given back after its call, or when the engine drops a request that a later one replaced
    // before it ran.
    auto function = sharedFunction(L, 2);
    // The function sits in slot 2 and the file name in slot 3, so scripts call this with a colon,
    // kt.utils:captureScreen(f, name).
    const std::string fileName = stringArgument(L, 3);
    utils::captureScreen(
        [function](bool succeeded, const std::string& path) {
            // Without a stack there is no Lua to call, so the callback ends before it touches one.
            LuaStack* stack = function->stack();
            if (!stack)
                return;
            lua_State* S = stack->luaState();
            lua_pushboolean(S, succeeded);
            lua_pushlstring(S, path.data(), path.size());
            stack->executeFunctionByHandler(function->handler(), 2);
            // The handler has to stay referenced until its call is over, so the release comes
            // last.
            function->release();
        },
        fileName);
    return 0;
}

// Returns an array in every case, empty when there is no node or no match, so scripts can loop
// over the result without a nil check. Null children leave no hole in the numbering.
int utilsFindChildren(lua_State* L)
{
    Node* node = objectAt<Node>(L, 2);
    const std::string name = stringArgument(L, 3);
    lua_newtable(L);
    // Without a node there is nothing to search.
    if (!node)
        return 1;
    int index = 1;
    for (Node* child : utils::findChildren(*node, name)) {
        if (!child)
            continue;
        object_to_luaval<Node>(L, "kt.Node", child);
        lua_rawseti(L, -2, index++);
    }
    return 1;
}

// ---- math globals ----

int mat4GetInversed(lua_State* L)
{
    // The math globals are plain functions without a self, hence the matrix in slot 1. If it does
    // not convert, the script gets no value at all.
    Mat4 matrix;
    if (!luaval_to_mat4(L, 1, &matrix))
        return 0;
    mat4_to_luaval(L, matrix.getInversed());
    return 1;
}

// The argument count picks the form: six are a matrix, x, y, z, w and a Vec3 destination; three
// are a matrix, a Vec4 and a Vec4 destination. Another count or a failed conversion returns
// nothing. The destination must convert, yet the script's own table is not written: the answer is
// the return value.
int mat4TransformVector(lua_State* L)
{
    const int argc = lua_gettop(L);
    Mat4 matrix;
    if (argc == 6) {
        Vec3 destination;
        if (!luaval_to_mat4(L, 1, &matrix) || !luaval_to_vec3(L, 6, &destination))
            return 0;
        // lua_isnumber also accepts numeric texts, so "2.5" counts as 2.5; other values become 0.
        auto number = [L](int lo) { return static_cast<float>(lua_isnumber(L, lo) ? lua_tonumber(L, lo) : 0); };
        matrix.transformVector(number(2), number(3), number(4), number(5), &destination);
        vec3_to_luaval(L, destination);
        return 1;
    }
    if (argc == 3) {
        Vec4 vector;
        Vec4 destination;
        if (!luaval_to_mat4(L, 1, &matrix) || !luaval_to_vec4(L, 2, &vector) || !luaval_to_vec4(L, 3, &destination))
            return 0;
        matrix.transformVector(vector, &destination);
        vec4_to_luaval(L, destination);
        return 1;
    }
    return 0;
}

// Splits a matrix into a table with scale, rotation and translation. An explicit nil in slot 2, 3
// or 4 leaves out that part.
int mat4Decompose(lua_State* L)
{
    Mat4 matrix;
    if (!luaval_to_mat4(L, 1, &matrix))
        return 0;
    Vec3 scale;
    Quaternion rotation;
    Vec3 translation;
    // An absent argument is not nil: it asks for its part and fails to convert.
    const bool wantScale = !(lua_gettop(L) >= 2 && lua_isnil(L, 2));
    // mat4_decompose(m, nil, r, nil) yields the rotation alone. mat4_decompose(m, nil, r) has only
    // three arguments, so the translation counts as wanted, slot 4 fails to convert and nothing is
    // returned.
    const bool wantRotation = !(lua_gettop(L) >= 3 && lua_isnil(L, 3));
    const bool wantTranslation = !(lua_gettop(L) >= 4 && lua_isnil(L, 4));
    if ((wantScale && !luaval_to_vec3(L, 2, &scale)) || (wantRotation && !luaval_to_quaternion(L, 3, &rotation)) ||
        (wantTranslation && !luaval_to_vec3(L, 4, &translation)))
        return 0;
    if (!wantScale && !wantRotation && !wantTranslation)
        return 0;
    // A null pointer stands for a part that was not asked for.
    matrix.decompose(wantScale ? &scale : nullptr, wantRotation ? &rotation : nullptr,
                     wantTranslation ? &translation : nullptr);
    lua_newtable(L);
    lua_pushstring(L, "scale");
    if (wantScale)
        vec3_to_luaval(L, scale);
    else
        lua_pushnil(L);
    // Storing nil under a new key creates no entry, so a part left out simply reads as nil. The -3
    // is the result table, below key and value.
    lua_rawset(L, -3);
    lua_pushstring(L, "rotation");
    if (wantRotation)
        quaternion_to_luaval(L, rotation);
    else
        lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pushstring(L, "translation");
    if (wantTranslation)
        vec3_to_luaval(L, translation);
    else
        lua_pushnil(L);
    lua_rawset(L, -3);
    return 1;
}

// Computes a times b. The order of the arguments matters, as a matrix product is not commutative.
int mat4Multiply(lua_State* L)
{
    Mat4 a;
    Mat4 b;
    if (!luaval_to_mat4(L, 1, &a) || !luaval_to_mat4(L, 2, &b))
        return 0;
    Mat4 product;
    Mat4::multiply(a, b, &product);
    mat4_to_luaval(L, product);
    return 1;
}

// With three arguments the last must convert as a destination; with two it is not needed. Both
// forms return the product: (1, 0, 0) and (0, 1, 0) give (0, 0, 1).
int vec3Cross(lua_State* L)
{
    const int argc = lua_gettop(L);
    Vec3 a;
    Vec3 b;
    if ((argc != 2 && argc != 3) || !luaval_to_vec3(L, 1, &a) || !luaval_to_vec3(L, 2, &b))
        return 0;
    if (argc == 3) {
        Vec3 destination;
        if (!luaval_to_vec3(L, 3, &destination))
            return 0;
        Vec3::cross(a, b, &destination);
        vec3_to_luaval(L, destination);
        return 1;
    }
    // Overwrites a, which is a C++ copy, so the script's first vector keeps its value.
    a.cross(b);
    vec3_to_luaval(L, a);
    return 1;
}

} // namespace

namespace kite::lua_manual {

// The texts in these lists are the names scripts call. Lists carry no length, so the closing null
// pair has to stay last.
void registerPlatformBindings(lua_State* L)
{
    static const luaL_Reg fileUtils[] = {{"getStringFromFile", fileUtilsGetStringFromFile}, {nullptr, nullptr}};
    static const luaL_Reg userDefault[] = {{"getInstance", userDefaultGetInstance}, {nullptr, nullptr}};
    static const luaL_Reg application[] = {
        {"isIOS64bit", applicationIsIOS64bit}, {"is64BitIOSDevice", applicationIs64BitIOSDevice}, {nullptr, nullptr}};
    static const luaL_Reg glView[] = {{"getAllTouches", glViewGetAllTouches}, {nullptr, nullptr}};
    static const luaL_Reg camera[] = {{"unproject", cameraUnproject}, {nullptr, nullptr}};
    static const luaL_Reg orbit[] = {{"sphericalRadius", orbitCameraSphericalRadius}, {nullptr, nullptr}};
    static const luaL_Reg console[] = {
        {"wait", consoleWait}, {"send", consoleSend}, {"addCommand", consoleAddCommand}, {nullptr, nullptr}};
    addFunctions(L, "kt.FileUtils", fileUtils);
    addFunctions(L, "kt.UserDefault", userDefault);
    addFunctions(L, "kt.Application", application);
    addFunctions(L, "kt.GLView", glView);
    addFunctions(L, "kt.Camera", camera);
    addFunctions(L, "kt.OrbitCamera", orbit);
    addFunctions(L, "kt.Console", console);
}

} // namespace kite::lua_manual

// Opens the global scope, then kt, then utils, and adds the two functions while utils is the
// current table. The begin and end calls must stay paired, three of each, or the Lua stack is left
// unbalanced.
int register_all_kite_module_manual(lua_State* L)
{
    if (!L)
        return 0;
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "kt", 0);
    tolua_beginmodule(L, "kt");
    tolua_module(L, "utils", 0);
    tolua_beginmodule(L, "utils");
    setBinding(L, "captureScreen", "kt.utils.captureScreen", utilsCaptureScreen);
    setBinding(L, "findChildren", "kt.utils.findChildren", utilsFindChildren);
    tolua_endmodule(L);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 0;
}

// lua_setglobal pops what pushBinding left, so each pair of lines leaves the stack as it was. The
// name is written twice per function and both must agree.
int register_all_kite_math_manual(lua_State* L)
{
    if (!L)
        return 0;
    pushBinding(L, "mat4_getInversed", mat4GetInversed);
    lua_setglobal(L, "mat4_getInversed");
    pushBinding(L, "mat4_transformVector", mat4TransformVector);
    lua_setglobal(L, "mat4_transformVector");
    pushBinding(L, "mat4_decompose", mat4Decompose);
    lua_setglobal(L, "mat4_decompose");
    pushBinding(L, "mat4_multiply", mat4Multiply);
    lua_setglobal(L, "mat4_multiply");
    pushBinding(L, "vec3_cross", vec3Cross);
    lua_setglobal(L, "vec3_cross");
    return 0;
}
