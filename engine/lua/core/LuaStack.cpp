/*
 * Runs a Lua state for native code and carries values, calls and errors between the two. init
 * opens the libraries, stores this object and its message handler in the Lua registry, and then
 * runs the binding registrars. Callers push arguments, an execute method moves the function
 * beneath them, and protectedCall runs it with the message handler placed under the function.
 * Script text reaches the same calls after compiling: executeString loads it as source, while
 * executeScriptFile passes file bytes through luaLoadBuffer, which first decrypts or unpacks them.
 * When a call fails, messageHandler saves the raised value and traceback while the failed frames
 * still exist, and noteError then counts the error and tells the reporter.
 */
#include "lua/core/LuaStack.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "lua.hpp"
#include "tolua++.h"

#include "base/Data.h"
#include "base/KtArrayObject.h"
#include "base/KtBool.h"
#include "base/KtDouble.h"
#include "base/KtString.h"
#include "base/Log.h"
#include "base/SaturatingConversions.h"
#include "base/ZipUtils.h"
#include "platform/FileUtils.h"
#include "lua/core/LuaBasicConversions.h"
#include "lua/core/LuaBindingHelpers.h"
#include "lua/core/LuaClassIndex.h"
#include "lua/core/LuaLoader.h"
#include "lua/core/ScriptHandlerMgr.h"
#include "lua/core/ToluaFix.h"
#include "lua/core/Xxtea.h"

namespace kite {

namespace {

// The registrars set with setBindingRegistrar; the other steps run the engine's own.
LuaStack::Registrar s_registrars[static_cast<int>(LuaStack::BindingStep::Count)] = {};
// Kept apart from the pointers so that a registrar set to null counts as a choice: init then skips
// the step instead of falling back to the engine's own registrar.
bool s_registrarSet[static_cast<int>(LuaStack::BindingStep::Count)] = {};

// Registry key of the owning stack.
const char kStackKey[] = "kite.LuaStack";
const char kMessageHandlerKey[] = "kite.LuaStack.messageHandler";
// The error value of the call that failed last, as raised, kept by the message handler until the
// error is counted.
const char kRaisedErrorKey[] = "kite.LuaStack.raisedError";

const char kContainerMagic[] = "NSWF";
// Four bytes of magic, then the payload's offset and its length, four bytes each.
constexpr int kContainerHeaderSize = 12;

uint32_t readLittleEndian32(const char* bytes)
{
    // Read as unsigned, because a plain char of 0x80 or more could be sign-extended and spoil the
    // higher bytes. The bytes 10 01 00 00 (hex) give 0x0110, which is 272.
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}

// A path with links and ".." resolved; "" when it does not exist.
std::string resolvedPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return !path.empty() && ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// Compiles decrypted and unpacked bytes. LuaJIT takes a chunk whose first byte is the bytecode
// signature as bytecode (a byte-order mark or "#" line before it is refused), so that byte
// decides; the load mode refuses bytecode a second time.
int loadChunk(lua_State* state, const char* bytes, size_t size, const char* name, bool bytecodeAllowed)
{
    // The size test keeps an empty chunk from being read. A refusal looks like any other load
    // failure, with a message on the stack and a non-zero status, so callers need no separate
    // case.
    if (!bytecodeAllowed && size > 0 && bytes[0] == LUA_SIGNATURE[0]) {
        lua_pushfstring(
            state, "%s: precompiled script refused: bytecode loads only from the bundle and verified patches", name);
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbufferx(state, bytes, size, name, bytecodeAllowed ? "bt" : "t");
}

// The text print and release_print build: each argument's text, tab-separated.
std::string argumentsText(lua_State* L)
{
    std::string text;
    const int count = lua_gettop(L);
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            text += '\t';
        switch (lua_type(L, i)) {
        case LUA_TNONE:
            text += "none";
            break;
        case LUA_TNIL:
            text += "nil";
            break;
        case LUA_TBOOLEAN:
            text += lua_toboolean(L, i) ? "true" : "false";
            break;
        case LUA_TTABLE:
            text += "table";
            break;
        case LUA_TFUNCTION:
            text += "function";
            break;
        case LUA_TLIGHTUSERDATA:
            text += "lightuserdata";
            break;
        case LUA_TTHREAD:
            text += "thread";
            break;
        case LUA_TNUMBER:
        case LUA_TSTRING: {
            // A copy, so a number argument is not turned into a string in place.
            lua_pushvalue(L, i);
            size_t length = 0;
            // The pointer belongs to the Lua string, so the text is appended before the copy is
            // popped. The explicit length keeps zero bytes inside the text.
            const char* value = lua_tolstring(L, -1, &length);
            text.append(value, length);
            lua_pop(L, 1);
            break;
        }
        default:
            text += luaL_typename(L, i);
            break;
        }
    }
    return text;
}

// Builds the text and drops it: scripts print nothing.
int luaPrint(lua_State* L)
{
    (void)argumentsText(L);
    return 0;
}

int luaReleasePrint(lua_State* L)
{
    // The text goes in as an argument, so a percent sign printed by a script is not read as a
    // format.
    kite::log("[LUA-print] %s", argumentsText(L).c_str());
    return 0;
}

// The integer a call's first result stands for: a number (or numeric text) truncated toward
// zero, a boolean 1 or 0, anything else 0.
int resultAsInt(lua_State* L, int index)
{
    // Tested before booleans, and true for numeric strings as well: "12.9" gives 12. A nil result
    // falls through to 0, the same value the execute methods return on failure.
    if (lua_isnumber(L, index))
        return detail::toIntSaturating(lua_tonumber(L, index));
    if (lua_isboolean(L, index))
        return lua_toboolean(L, index);
    return 0;
}

// Quotes a module name as a Lua string literal, whatever bytes it holds.
std::string quotedLuaString(const char* text)
{
    // Example: the name a'b becomes 'a\'b', and a newline becomes \010. With a digit after it, as
    // in \0105, Lua still reads byte 10 and then the character 5.
    std::string quoted = "'";
    for (const char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\'' || c == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            // Three digits always, so a digit that follows cannot join the escape.
            char escape[5];
            std::snprintf(escape, sizeof(escape), "\\%03u", static_cast<unsigned int>(c));
            quoted += escape;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    quoted += '\'';
    return quoted;
}

// Runs the function under numArgs arguments in protected mode. The message handler is the
// stack's own, which keeps the traceback and hands the error on to __G__TRACKBACK__ when that
// global is a function. *handler is where the handler went (0: none).
int protectedCall(lua_State* L, int numArgs, int numResults, int* depth, int* handler)
{
    // Example: with five values on the stack and two arguments, the function is at 3. The handler
    // is inserted there, which moves the function to 4 and the arguments to 5 and 6. After the
    // call the handler is still at 3 with the results or the error value above it, so callers must
    // remove it too.
    const int functionIndex = lua_gettop(L) - numArgs;
    lua_getfield(L, LUA_REGISTRYINDEX, kMessageHandlerKey);
    if (lua_isfunction(L, -1)) {
        lua_insert(L, functionIndex);
        *handler = functionIndex;
    } else {
        lua_pop(L, 1);
        *handler = 0;
    }
    // handleAssert reads this count to learn whether a protected call is running. lua_pcall
    // returns here on success and on error alike, so the decrement below keeps nested calls
    // balanced.
    if (depth)
        ++*depth;
    const int status = lua_pcall(L, numArgs, numResults, *handler);
    if (depth)
        --*depth;
    return status;
}

} // namespace

// A null registrar is accepted and switches the step off. An index outside the steps, Count
// included, is ignored.
void LuaStack::setBindingRegistrar(BindingStep step, Registrar registrar)
{
    const int index = static_cast<int>(step);
    if (index >= 0 && index < static_cast<int>(BindingStep::Count)) {
        s_registrars[index] = registrar;
        s_registrarSet[index] = true;
    }
}

LuaStack* LuaStack::create()
{
    return ktCreate(new (std::nothrow) LuaStack(), [&](LuaStack* stack) { return stack->init(); });
}

LuaStack* LuaStack::fromState(lua_State* state)
{
    // Coroutines share the registry of their main state, so any thread of that state finds the
    // same stack. A missing key reads as nil, which lua_touserdata turns into null.
    if (!state)
        return nullptr;
    lua_getfield(state, LUA_REGISTRYINDEX, kStackKey);
    auto* stack = static_cast<LuaStack*>(lua_touserdata(state, -1));
    lua_pop(state, 1);
    return stack;
}

LuaStack::~LuaStack()
{
    // The state is null when init could not create one.
    if (_state) {
        lua_close(_state);
        // Finalizers run while closing may have called methods; nothing from this state may be kept.
        lua_binding::endSelfAnswers();
    }
    cleanupXXTEAKeyAndSign();
}

bool LuaStack::init()
{
    _state = luaL_newstate();
    if (!_state)
        return false;
    luaL_openlibs(_state);
    // A light userdata is a bare pointer: Lua neither owns the stack nor keeps it alive. It is
    // stored before the registrars run, so code they call can already use fromState.
    lua_pushlightuserdata(_state, this);
    lua_setfield(_state, LUA_REGISTRYINDEX, kStackKey);
    lua_pushcfunction(_state, &LuaStack::messageHandler);
    lua_setfield(_state, LUA_REGISTRYINDEX, kMessageHandlerKey);

    toluafix_open(_state);

    static const luaL_Reg globalFunctions[] = {
        {"print", luaPrint}, {"release_print", luaReleasePrint}, {nullptr, nullptr}};
    // Has to follow luaL_openlibs, which sets the standard print that this replaces. luaL_register
    // leaves the table on the stack, hence the pop.
    luaL_register(_state, "_G", globalFunctions);
    lua_pop(_state, 1);

    // Emptied before the registrars run, so that entries left from an earlier stack do not carry
    // over into this state.
    g_luaType.clear();
    for (int step = 0; step < static_cast<int>(BindingStep::Count); ++step) {
        const Registrar registrar =
            s_registrarSet[step] ? s_registrars[step] : defaultBindingRegistrar(static_cast<BindingStep>(step));
        if (registrar) {
            registrar(_state);
            // Whatever a registrar leaves behind is dropped, so each one starts on an empty stack.
            lua_settop(_state, 0);
        }
    }

    tolua_script_handler_mgr_open(_state);
    lua_settop(_state, 0);
    installClassIndex(_state);
    addLuaLoader(kite_lua_loader);
    return true;
}

// Adds a template at the end of package.path, so folders already listed are searched first. For
// the folder "mods" the added part is ";mods/?.lua", where require puts the module name in place
// of the question mark.
void LuaStack::addSearchPath(const char* path)
{
    if (!path)
        return;
    lua_getglobal(_state, "package");
    if (!lua_istable(_state, -1)) {
        lua_pop(_state, 1);
        return;
    }
    lua_getfield(_state, -1, "path");
    const char* current = lua_tostring(_state, -1);
    // The old path string stays on the stack until the final pop, which keeps the pointer to it
    // valid here. The new string lies above it, so package is at -3 for the assignment.
    lua_pushfstring(_state, "%s;%s/?.lua", current ? current : "", path);
    lua_setfield(_state, -3, "path");
    lua_pop(_state, 2);
}

// Puts the loader second in package.loaders, so a loader added later is asked before those added
// earlier.
void LuaStack::addLuaLoader(int (*loader)(lua_State*))
{
    if (!loader)
        return;
    lua_getglobal(_state, "package");
    if (!lua_istable(_state, -1)) {
        lua_pop(_state, 1);
        return;
    }
    lua_getfield(_state, -1, "loaders");
    if (!lua_istable(_state, -1)) {
        lua_pop(_state, 2);
        return;
    }
    // Entries 2 to n move up one, so the preload searcher stays first.
    lua_pushcfunction(_state, loader);
    // Runs downward so that no entry is overwritten before it has moved. With four entries, 4 goes
    // to 5, 3 to 4 and 2 to 3, which frees slot 2 for the loader.
    for (int i = static_cast<int>(lua_objlen(_state, -2)) + 1; i > 2; --i) {
        lua_rawgeti(_state, -2, i - 1);
        lua_rawseti(_state, -3, i);
    }
    lua_rawseti(_state, -2, 2);
    lua_pop(_state, 2);
}

// Makes require run the module again by clearing its entry in package.loaded. An empty or null
// name returns 1. Otherwise the result is 0 whether or not the module loads, since the chunk has
// no return statement; a failure shows in the error count.
int LuaStack::reload(const char* moduleName)
{
    if (!moduleName || !*moduleName)
        return 1;
    lua_getglobal(_state, "package");
    if (lua_istable(_state, -1)) {
        lua_getfield(_state, -1, "loaded");
        if (lua_istable(_state, -1)) {
            lua_getfield(_state, -1, moduleName);
            const bool loaded = !lua_isnil(_state, -1);
            lua_pop(_state, 1);
            if (loaded) {
                lua_pushnil(_state);
                lua_setfield(_state, -2, moduleName);
            }
        }
        lua_pop(_state, 1);
    }
    lua_pop(_state, 1);
    const std::string chunk = "require " + quotedLuaString(moduleName);
    return executeString(chunk.c_str());
}

void LuaStack::removeScriptObjectByObject(Ref* object)
{
    if (object)
        toluafix_remove_ktobject_by_refid(_state, object->luaId);
}

void LuaStack::removeScriptHandler(int handler)
{
    toluafix_remove_function_by_refid(_state, handler);
}

// Gives the function behind a handler a further id and returns it, or -1 when the handler names no
// function. The old id is not removed here, so each has to be released by itself.
int LuaStack::reallocateScriptHandler(int handler)
{
    if (!pushFunctionByHandler(handler))
        return -1;
    return toluafix_ref_function(_state, -1, 0);
}

// Returns 0 for code that does not compile, for a call that fails and for a result that is not a
// number or boolean. A caller that must tell these apart compares getErrorCount before and after.
int LuaStack::executeString(const char* code)
{
    if (!code)
        return 0;
    // Strings are never trusted with bytecode.
    if (luaL_loadbufferx(_state, code, std::strlen(code), code, "t") != 0) {
        noteError(-1);
        lua_pop(_state, 1);
        return 0;
    }
    return executeFunction(0);
}

int LuaStack::executeScriptFile(const char* filename)
{
    FileUtils* files = FileUtils::getInstance();
    if (!filename || !files)
        return 0;
    const std::string base = detail::stripScriptExtension(filename);
    // With the base "main", "main.lua" is preferred, then "main.luac". When neither exists the
    // name stays the bare base, which the check below uses to recognise a missing file.
    std::string name = base;
    if (files->isFileExist(base + ".lua"))
        name = base + ".lua";
    else if (files->isFileExist(base + ".luac"))
        name = base + ".luac";

    const std::string path = files->fullPathForFilename(name);
    const Data data = files->getDataFromFile(path);
    // luaLoadBuffer takes the size as an int, so anything larger is turned away before the cast
    // could change it.
    if (data.isNull() || data.getSize() > INT_MAX) {
        // A missing file only fails the call, and an empty one runs nothing; one that is there
        // but cannot be read (a folder, no permission) is an error the host must hear of.
        const bool found = name != base;
        if (found && (files->isDirectoryExist(path) || files->getFileSize(path) != 0))
            noteError("cannot read the script file " + path);
        return 0;
    }
    // The full path serves both as the chunk name in messages and as the path that decides whether
    // bytecode is allowed.
    if (luaLoadBuffer(_state, reinterpret_cast<const char*>(data.getBytes()), static_cast<int>(data.getSize()),
                      path.c_str(), isTrustedScriptPath(path)) != 0) {
        // The message stays on the stack until the engine empties it.
        noteError(-1);
        return 0;
    }
    return executeFunction(0);
}

// A global that is missing or is not a function gives 0 and is not counted as an error.
int LuaStack::executeGlobalFunction(const char* name)
{
    if (!name)
        return 0;
    lua_getglobal(_state, name);
    if (!lua_isfunction(_state, -1)) {
        lua_pop(_state, 1);
        return 0;
    }
    return executeFunction(0);
}

// Takes its arguments off the stack whether the call succeeds, fails or finds no function. When
// fewer values than numArgs are present, the stack is left as it was.
int LuaStack::executeGlobalFunction(const char* name, int numArgs)
{
    if (numArgs < 0 || lua_gettop(_state) < numArgs)
        return 0;
    if (!name) {
        lua_pop(_state, numArgs);
        return 0;
    }
    lua_getglobal(_state, name);
    if (!lua_isfunction(_state, -1)) {
        lua_pop(_state, numArgs + 1);
        return 0;
    }
    // The function was pushed last but lua_pcall wants it below its arguments: a, b, f becomes f,
    // a, b.
    lua_insert(_state, -(numArgs + 1));
    int handler = 0;
    if (protectedCall(_state, numArgs, 1, nullptr, &handler) != 0) {
        noteError(-1);
        // The error value and, when one was installed, the message handler beneath it.
        lua_pop(_state, handler ? 2 : 1);
        return 0;
    }
    const int result = resultAsInt(_state, -1);
    lua_pop(_state, handler ? 2 : 1);
    return result;
}

void LuaStack::clean()
{
    lua_settop(_state, 0);
}

void LuaStack::pushInt(int value)
{
    lua_pushinteger(_state, value);
}

void LuaStack::pushFloat(float value)
{
    // Widening keeps the float's own rounding: 0.1f reaches Lua as about 0.10000000149, which does
    // not compare equal to 0.1 there.
    lua_pushnumber(_state, value);
}

void LuaStack::pushLong(long value)
{
    // Lua numbers here are doubles, so where long has 64 bits, values beyond 2^53 may be rounded.
    lua_pushnumber(_state, static_cast<double>(value));
}

void LuaStack::pushBoolean(bool value)
{
    lua_pushboolean(_state, value);
}

void LuaStack::pushString(const char* value)
{
    // A null pointer becomes nil here, while the overload with a length pushes an empty string for
    // it.
    lua_pushstring(_state, value);
}

void LuaStack::pushString(const char* value, int length)
{
    // The length is taken as given, so zero bytes inside the text are kept. A negative length
    // counts as 0.
    lua_pushlstring(_state, value, value && length > 0 ? static_cast<size_t>(length) : 0);
}

void LuaStack::pushNil()
{
    lua_pushnil(_state);
}

void LuaStack::pushObject(Ref* object, const char* typeName)
{
    if (!object) {
        lua_pushnil(_state);
        return;
    }
    // luaId goes in by address, so the id can be written into the object;
    // removeScriptObjectByObject later uses that field to remove it.
    toluafix_pushusertype_ktobject(_state, static_cast<int>(object->objectId), &object->luaId, object, typeName);
}

// Pushes one value for the types listed and nothing for any other type. The dictionary and array
// versions call back into this for nested values and check the stack height because of that last
// case.
void LuaStack::pushLuaValue(const LuaValue& value)
{
    switch (value.getType()) {
    case LuaValueTypeInt:
        pushInt(value.intValue());
        break;
    case LuaValueTypeFloat:
        pushFloat(value.floatValue());
        break;
    case LuaValueTypeBoolean:
        pushBoolean(value.booleanValue());
        break;
    case LuaValueTypeString:
        lua_pushlstring(_state, value.stringValue().data(), value.stringValue().size());
        break;
    case LuaValueTypeDict:
        pushLuaValueDict(value.dictValue());
        break;
    case LuaValueTypeArray:
        pushLuaValueArray(value.arrayValue());
        break;
    case LuaValueTypeObject:
        pushObject(value.ktobjectValue(), value.getObjectTypename().c_str());
        break;
    }
}

void LuaStack::pushLuaValueDict(const LuaValueDict& dict)
{
    lua_newtable(_state);
    for (const auto& entry : dict) {
        lua_pushlstring(_state, entry.first.data(), entry.first.size());
        // The height with the key on top. If the value adds exactly one slot, the pair is stored
        // in the table at -3; otherwise going back to top - 1 drops the key and leaves the table
        // on top.
        const int top = lua_gettop(_state);
        pushLuaValue(entry.second);
        if (lua_gettop(_state) == top + 1)
            lua_rawset(_state, -3);
        else
            lua_settop(_state, top - 1);
    }
}

void LuaStack::pushLuaValueArray(const LuaValueArray& array)
{
    lua_newtable(_state);
    // Moves on only when a value was stored, so an element that pushes nothing leaves no gap. A
    // null object does push nil and therefore uses up an index.
    int index = 1;
    for (const LuaValue& value : array) {
        const int top = lua_gettop(_state);
        pushLuaValue(value);
        if (lua_gettop(_state) == top + 1)
            lua_rawseti(_state, -2, index++);
        else
            lua_settop(_state, top);
    }
}

// Leaves the function on top when it returns true, and the stack as it found it when it returns
// false.
bool LuaStack::pushFunctionByHandler(int handler)
{
    toluafix_get_function_by_refid(_state, handler);
    if (!lua_isfunction(_state, -1)) {
        lua_pop(_state, 1);
        return false;
    }
    return true;
}

// Expects the function below its arguments, at -3 for two of them. If something else is there,
// that value and the arguments are removed; if the stack is too short, nothing is touched.
int LuaStack::executeFunction(int numArgs)
{
    if (numArgs < 0 || lua_gettop(_state) < numArgs + 1)
        return 0;
    if (!lua_isfunction(_state, -(numArgs + 1))) {
        lua_pop(_state, numArgs + 1);
        return 0;
    }
    int handler = 0;
    if (protectedCall(_state, numArgs, 1, &_callDepth, &handler) != 0) {
        // What the message handler returned goes; nothing is logged here.
        noteError(-1);
        lua_pop(_state, handler ? 2 : 1);
        return 0;
    }
    const int result = resultAsInt(_state, -1);
    lua_pop(_state, handler ? 2 : 1);
    return result;
}

// Needs numArgs values already pushed. The whole stack is emptied afterwards, including anything
// below the arguments, so a caller with values to keep has to use another execute method.
int LuaStack::executeFunctionByHandler(int handler, int numArgs)
{
    int result = 0;
    if (numArgs >= 0 && pushFunctionByHandler(handler)) {
        if (numArgs > 0)
            lua_insert(_state, -(numArgs + 1));
        result = executeFunction(numArgs);
    }
    lua_settop(_state, 0);
    return result;
}

// The return value tells how the call went and is not a script result: 1 once the results have
// been read or when the handler names no function, 0 when the call fails or no results are wanted.
int LuaStack::executeFunctionReturnArray(int handler, int numArgs, int numResults, __Array& results)
{
    if (numArgs < 0 || lua_gettop(_state) < numArgs)
        return 0;
    // The stack as it was before the arguments.
    const int top = lua_gettop(_state) - numArgs;
    if (!pushFunctionByHandler(handler)) {
        lua_settop(_state, top);
        return 1;
    }
    lua_insert(_state, -(numArgs + 1));
    // A negative count becomes 0, because -1 would be LUA_MULTRET and leave a number of results
    // the loop below does not know.
    const int wanted = numResults > 0 ? numResults : 0;
    int messageHandler = 0;
    const int status = protectedCall(_state, numArgs, wanted, &_callDepth, &messageHandler);
    if (status != 0)
        noteError(-1);
    if (status != 0 || wanted == 0) {
        lua_settop(_state, top);
        return 0;
    }
    // From the top down: the last result is added first.
    for (int i = 0; i < wanted; ++i) {
        switch (lua_type(_state, -1)) {
        case LUA_TBOOLEAN:
            results.addObject(__Bool::create(lua_toboolean(_state, -1) != 0));
            break;
        case LUA_TNUMBER:
            results.addObject(__Double::create(lua_tonumber(_state, -1)));
            break;
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(_state, -1, &length);
            results.addObject(__String::create(std::string(text, length)));
            break;
        }
        case LUA_TUSERDATA:
            // Userdata can hold things that are not a Ref, so the check has to come before the
            // cast.
            if (detail::isEngineObject(_state, -1)) {
                if (auto* object = static_cast<Ref*>(tolua_tousertype(_state, -1, nullptr)))
                    results.addObject(object);
            }
            break;
        default:
            break;
        }
        lua_pop(_state, 1);
    }
    lua_settop(_state, top);
    return 1;
}

int LuaStack::executeFunction(int handler, int numArgs, int numResults,
                              const std::function<void(lua_State*, int)>& reader)
{
    if (numArgs < 0 || lua_gettop(_state) < numArgs)
        return 0;
    if (!pushFunctionByHandler(handler))
        return 1;
    lua_insert(_state, -(numArgs + 1));
    // The stack below the function; whatever the call and the reader leave above it goes.
    const int base = lua_gettop(_state) - numArgs - 1;
    const int wanted = numResults > 0 ? numResults : 0;
    int messageHandler = 0;
    if (protectedCall(_state, numArgs, wanted, &_callDepth, &messageHandler) != 0) {
        noteError(-1);
        lua_settop(_state, base);
        return 0;
    }
    // The reader finds the first result at -wanted and the last at -1. It runs after the protected
    // call has ended, so a Lua error raised inside it is not caught by that call.
    if (wanted > 0 && reader)
        reader(_state, wanted);
    lua_settop(_state, base);
    return 1;
}

namespace {

// The text of an error value: a string as it is, anything else named by its type.
std::string errorText(lua_State* L, int index)
{
    // Compares the exact type, since lua_isstring would also accept numbers. An error raised as
    // error({}) reads "(an error value of type table)".
    if (lua_type(L, index) == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return std::string(text, length);
    }
    return std::string("(an error value of type ") + luaL_typename(L, index) + ")";
}

} // namespace

void LuaStack::noteError(int index)
{
    // The message saved by the handler is used, since the value on the stack is whatever
    // __G__TRACKBACK__ returned. The flag must stay set here, because the overload called next
    // reads it and clears it.
    if (_pendingOnPurpose) {
        std::string message;
        message.swap(_pendingOnPurposeMessage);
        noteError(message);
    } else {
        noteError(errorText(_state, index));
    }
}

void LuaStack::noteError(const std::string& message)
{
    ++_errorCount;
    _lastError = message;
    _lastErrorOnPurpose = _pendingOnPurpose;
    _pendingOnPurpose = false;
    std::string traceback;
    // Swapping also empties the pending text, so a later compile error, which never passes through
    // the message handler, is not reported with this traceback.
    traceback.swap(_pendingTraceback);
    // The host hears the error as it was raised, whatever the scripts' handler made of it.
    lua_getfield(_state, LUA_REGISTRYINDEX, kRaisedErrorKey);
    const bool raised = !lua_isnil(_state, -1);
    // Nothing is stored under the key after a compile error, so the message itself is reported.
    // getLastError can therefore differ from what the reporter hears when the scripts' handler
    // rewrites the error.
    const std::string reported = raised && !_lastErrorOnPurpose ? errorText(_state, -1) : message;
    lua_pop(_state, 1);
    if (raised) {
        lua_pushnil(_state);
        lua_setfield(_state, LUA_REGISTRYINDEX, kRaisedErrorKey);
    }
    // Called last, when the count, the last error and the registry are settled, so a reporter may
    // read them.
    if (_errorReporter)
        _errorReporter(reported, traceback);
}

// Takes the error as raised and its traceback while the failed frames are still there, so the host
// can show what failed and where whatever the scripts' handler does; the error then goes to
// __G__TRACKBACK__, and what that returns is the call's error value. Without one the value stays
// as raised.
int LuaStack::messageHandler(lua_State* L)
{
    lua_settop(L, 1);
    if (LuaStack* stack = fromState(L)) {
        // Cleared first, so that nothing from an earlier error is attached to this one.
        stack->_pendingOnPurpose = false;
        stack->_pendingTraceback.clear();
        if (lua_istable(L, 1)) {
            lua_getfield(L, 1, "message");
            // error({message = "Bye"}) counts as raised on purpose with the text "Bye". A numeric
            // message does not, because the type must be exactly string.
            if (lua_type(L, -1) == LUA_TSTRING) {
                stack->_pendingOnPurpose = true;
                stack->_pendingOnPurposeMessage = lua_tostring(L, -1);
            }
            lua_pop(L, 1);
        }
        lua_pushvalue(L, 1);
        lua_setfield(L, LUA_REGISTRYINDEX, kRaisedErrorKey);
        if (!stack->_pendingOnPurpose) {
            // Level 1 starts the traceback at the caller, which leaves this handler itself out of
            // it.
            luaL_traceback(L, L, nullptr, 1);
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            stack->_pendingTraceback.assign(text ? text : "", text ? length : 0);
            lua_pop(L, 1);
        }
    }
    // Looked up at each error, so scripts may define or replace the function at any time.
    lua_getglobal(L, "__G__TRACKBACK__");
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return 1;
    }
    lua_pushvalue(L, 1);
    // The status can be ignored: lua_pcall leaves one value either way, so if the scripts' handler
    // itself fails, its error becomes the call's error value.
    lua_pcall(L, 1, 1, 0);
    return 1;
}

bool LuaStack::handleAssert(const char* message)
{
    // Without a protected call around it, the raised error would have nowhere to land and Lua
    // would end the program through its panic function.
    if (_callDepth == 0)
        return false;
    // Does not return: control jumps to the nearest protected call, which may be a pcall in the
    // script itself.
    luaL_error(_state, "ASSERT FAILED ON LUA EXECUTE: %s", message ? message : "unknown");
    return true;
}

// Copies both byte strings, which may contain zero bytes. The former pair is dropped first, so a
// null pointer or a length of 0 turns decryption off.
void LuaStack::setXXTEAKeyAndSign(const char* key, int keyLength, const char* sign, int signLength)
{
    cleanupXXTEAKeyAndSign();
    if (!key || !sign || keyLength <= 0 || signLength <= 0)
        return;
    _key = static_cast<char*>(std::malloc(static_cast<size_t>(keyLength)));
    _sign = static_cast<char*>(std::malloc(static_cast<size_t>(signLength)));
    // Both buffers or neither. The lengths are still 0 at this point, so the cleanup wipes no
    // bytes of a buffer that was not filled.
    if (!_key || !_sign) {
        cleanupXXTEAKeyAndSign();
        return;
    }
    std::memcpy(_key, key, static_cast<size_t>(keyLength));
    std::memcpy(_sign, sign, static_cast<size_t>(signLength));
    _keyLength = keyLength;
    _signLength = signLength;
    _decryptionEnabled = true;
}

// May be called repeatedly: the pointers and lengths are reset, and freeing null does nothing.
void LuaStack::cleanupXXTEAKeyAndSign()
{
    if (_key) {
        // The key is a secret: no copy outlives its use.
        std::memset(_key, 0, static_cast<size_t>(_keyLength));
        std::free(_key);
    }
    std::free(_sign);
    _key = nullptr;
    _sign = nullptr;
    _keyLength = 0;
    _signLength = 0;
    _decryptionEnabled = false;
}

void LuaStack::addTrustedScriptFolder(const std::string& folder)
{
    // The folder must exist at this moment, since a path that cannot be resolved is logged and not
    // added.
    std::string resolved = resolvedPath(folder);
    if (resolved.empty()) {
        kite::log("LuaStack: trusted script folder %s does not exist", folder.c_str());
        return;
    }
    // The closing slash makes the prefix test stop at a folder boundary: "/app/res/" does not
    // match "/app/res2/a.lua". The root already ends in one.
    if (resolved.back() != '/')
        resolved += '/';
    _trustedFolders.push_back(resolved);
}

bool LuaStack::isTrustedScriptPath(const std::string& path) const
{
    if (_trustedFolders.empty())
        return false;
    const std::string resolved = resolvedPath(path);
    if (resolved.empty())
        return false;
    for (const std::string& folder : _trustedFolders) {
        // For the folder "/app/res/" the first nine characters are compared, so
        // "/app/res/ui/a.lua" matches.
        if (resolved.compare(0, folder.size(), folder) == 0)
            return true;
    }
    return false;
}

int LuaStack::luaLoadBuffer(lua_State* state, const char* chunk, int chunkSize, const char* chunkName,
                            bool bytecodeAllowed)
{
    const char* name = chunkName ? chunkName : "?";
    // A null chunk of size 0 passes. It reaches neither memcmp below, because the signature length
    // is above 0 while decryption is enabled and the container needs four bytes.
    if (chunkSize < 0 || (!chunk && chunkSize > 0)) {
        lua_pushfstring(state, "%s: invalid script buffer", name);
        return LUA_ERRSYNTAX;
    }

    // The signature itself is not encrypted: a chunk of 100 bytes with a signature of 4 hands 96
    // to the decryption. The result goes straight to loadChunk, so a container inside an encrypted
    // script is not unpacked.
    if (_decryptionEnabled && chunkSize >= _signLength && std::memcmp(chunk, _sign, _signLength) == 0) {
        uint32_t plainLength = 0;
        unsigned char* plain = xxtea_decrypt(
            reinterpret_cast<const unsigned char*>(chunk) + _signLength, static_cast<uint32_t>(chunkSize - _signLength),
            reinterpret_cast<unsigned char*>(_key), static_cast<uint32_t>(_keyLength), &plainLength);
        if (!plain) {
            lua_pushfstring(state, "%s: the script cannot be decrypted", name);
            return LUA_ERRSYNTAX;
        }
        const int status = loadChunk(state, reinterpret_cast<const char*>(plain), plainLength, name, bytecodeAllowed);
        // Compiling is finished, and the function or error message on the stack does not use this
        // buffer.
        std::free(plain);
        return status;
    }

    if (chunkSize >= 4 && std::memcmp(chunk, kContainerMagic, 4) == 0) {
        if (chunkSize < kContainerHeaderSize) {
            lua_pushfstring(state, "%s: truncated script container", name);
            return LUA_ERRSYNTAX;
        }
        // Held in 64 bits so the sum cannot wrap: an offset of 0xFFFFFFF0 plus a length of 0x20
        // would be 0x10 in 32 bits and pass the test. The offset counts from the start of the
        // chunk, header included.
        const uint64_t offset = readLittleEndian32(chunk + 4);
        const uint64_t length = readLittleEndian32(chunk + 8);
        if (offset + length > static_cast<uint64_t>(chunkSize)) {
            lua_pushfstring(state, "%s: script container runs past the end of the file", name);
            return LUA_ERRSYNTAX;
        }
        unsigned char* inflated = nullptr;
        long inflatedLength = 0;
        const int inflateStatus =
            ZipUtils::inflateMemoryWithHint(reinterpret_cast<const unsigned char*>(chunk) + offset,
                                            static_cast<long>(length), &inflated, &inflatedLength, 0);
        if (inflateStatus != 0) {
            std::free(inflated);
            lua_pushfstring(state, "%s: the script container cannot be unpacked", name);
            return LUA_ERRSYNTAX;
        }
        const int status = loadChunk(state, reinterpret_cast<const char*>(inflated),
                                     static_cast<size_t>(inflatedLength), name, bytecodeAllowed);
        std::free(inflated);
        return status;
    }

    return loadChunk(state, chunk, static_cast<size_t>(chunkSize), name, bytecodeAllowed);
}

} // namespace kite
