/*
 * Gives Lua scripts access to shader programs, program states, textures, sprite batches and
 * labels. A binding checks the argument count, takes its object or class table from slot 1,
 * converts the arguments from slot 2 on, calls the engine and returns the number of results
 * pushed. The array uniform setters share one template, with a macro producing a function for
 * each. Vertex data handed over as a Lua table is kept in a static map, because the program state
 * holds only a pointer to it. Asynchronous image loading keeps a reference to the Lua function
 * until its callback has run.
 */
#include "lua/bind/renderer/LuaManualRenderer.h"
#include "lua/bind/LuaManualSupport.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "2d/Label.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "lua/core/ToluaFix.h"
#include "platform/FontDefinition.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

using namespace kite;
using namespace kite::lua_manual;

namespace {

// ---- kt.GLProgram ----

int programCreate(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 2)
        return luaL_error(L, "%s wrong number of arguments: %d, was expecting %d\n", "kt.GLProgram:create", argc, 2);
    std::string vertexFile;
    std::string fragmentFile;
    luaval_to_std_string(L, 2, &vertexFile);
    luaval_to_std_string(L, 3, &fragmentFile);
    // A program whose shaders did not compile is still handed back; its logs tell why.
    GLProgram* program =
        ktCreate(new (std::nothrow) GLProgram(), [&](GLProgram* p) { p->initWithFilenames(vertexFile, fragmentFile); });
    // Without a program the script gets no value, not an error.
    if (!program)
        return 0;
    object_to_luaval<GLProgram>(L, "kt.GLProgram", program);
    return 1;
}

// native is the binding's name passed on for the error report. Callers use the result unchecked
// and test the argument count first, so a wrong count is reported before a wrong object.
GLProgram* programOrRaise(lua_State* L, const char* native)
{
    return selfOrRaise<GLProgram>(L, "kt.GLProgram", native);
}

int programGetProgram(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 0)
        return luaL_error(L, kCountError, "kt.GLProgram:getProgram", argc, 0);
    lua_pushnumber(L, programOrRaise(L, "tolua_kite_GLProgram_getProgram")->getProgram());
    return 1;
}

// The argument count selects the setter: a location plus one to four numbers, so argc runs from 2
// to 5. With (location, 1, 0.5, 0.25) argc is 4 and the 3f setter gets slots 3, 4 and 5.
int programSetUniformLocationF32(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc < 2 || argc > 5)
        return luaL_error(L, " %s has wrong number of arguments: %d, was expecting %d\n",
                          "kt.GLProgram:setUniformLocationF32", argc, 2);
    GLProgram* program = programOrRaise(L, "tolua_kite_GLProgram_setUniformLocationF32");
    const int location = intArgument(L, 2, "location");
    // lua_tonumber yields 0 for something that is not a number, so a bad component does not stop
    // the call.
    auto value = [L](int lo) { return static_cast<float>(lua_tonumber(L, lo)); };
    switch (argc) {
    case 2:
        program->setUniformLocationWith1f(location, value(3));
        break;
    case 3:
        program->setUniformLocationWith2f(location, value(3), value(4));
        break;
    case 4:
        program->setUniformLocationWith3f(location, value(3), value(4), value(5));
        break;
    // Only argc 5 gets here, as the range check above has ruled out the rest.
    default:
        program->setUniformLocationWith4f(location, value(3), value(4), value(5), value(6));
        break;
    }
    return 0;
}

// A name the program does not know gives nil, while an argument that cannot be read as a text
// gives no value. A nil name skips the conversion and is looked up as the empty text.
int programGetUniform(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L, kCountErrorSpaced, "kt.GLProgram:getUniform:getUniform", argc, 1);
    GLProgram* program = programOrRaise(L, "lua_kite_GLProgram_getUniform");
    std::string name;
    if (!lua_isnil(L, 2) && !luaval_to_std_string(L, 2, &name))
        return 0;
    Uniform* uniform = program->getUniform(name);
    if (uniform)
        uniform_to_luaval(L, *uniform);
    else
        lua_pushnil(L);
    return 1;
}

// Follows the same rules as programGetUniform for nil, unreadable and unknown names.
int programGetVertexAttrib(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L, kCountErrorSpaced, "kt.GLProgram:getVertexAttrib", argc, 1);
    GLProgram* program = programOrRaise(L, "lua_kite_GLProgram_getVertexAttrib");
    std::string name;
    if (!lua_isnil(L, 2) && !luaval_to_std_string(L, 2, &name))
        return 0;
    VertexAttrib* attrib = program->getVertexAttrib(name);
    if (attrib)
        vertexattrib_to_luaval(L, *attrib);
    else
        lua_pushnil(L);
    return 1;
}

// Most values one array setter allocates; a larger count gets the allocation error.
constexpr uint64_t kMaxArrayValues = uint64_t{1} << 24;

// Body shared by the array uniform setters: location in slot 2, a flat table of numbers in slot 3
// and count in slot 4. Count is in vectors or matrices, not in single numbers; N says how many
// numbers make up one. Two 4x4 matrices are count 2 with 32 numbers.
template <class Value, unsigned N>
int arraySetter(lua_State* L, const char* luaName, const char* native, void (*apply)(GLProgram*, int, Value*, unsigned))
{
    const int argc = argumentCount(L);
    if (argc != 3)
        return luaL_error(L, kCountErrorSpaced, (std::string("kt.GLProgram:") + luaName).c_str(), argc, 3);
    GLProgram* program = programOrRaise(L, native);
    int location = 0;
    unsigned int count = 0;
    if (!readInteger(L, 2, "location", &location) || !readInteger(L, 4, "count", &count))
        return luaL_error(L, "Parse params error in the %s", native);
    // Computed in 64 bits because count comes from the script: 1073741824 times 4 would wrap to 0
    // in 32 bits and pass the limit below.
    const uint64_t total = uint64_t{count} * N;
    std::unique_ptr<Value[]> values;
    // With N = 16 the limit allows 1048576 matrices. Above it values stays null and ends in the
    // same error as a failed allocation. A count of 0 passes, since new of zero elements still
    // returns a pointer.
    if (total <= kMaxArrayValues)
        values.reset(new (std::nothrow) Value[total]);
    if (!values)
        return luaL_error(L,
                          std::is_same<Value, float>::value ? "Allocate matrixArry in the %s failed!"
                                                            : "Allocate intArray in the %s failed!",
                          native);
    for (uint64_t i = 0; i < total; ++i) {
        double number = 0;
        // The array is filled to its full size whatever the script gave: a short table, an element
        // that is not a number or a missing table yields zeros. The engine therefore does not read
        // uninitialised memory.
        if (lua_istable(L, 3)) {
            // The cast cannot overflow, as total is at most 16777216 here.
            lua_rawgeti(L, 3, static_cast<int>(i + 1));
            number = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0;
            // Without this pop the Lua stack would grow by one value per element.
            lua_pop(L, 1);
        }
        if constexpr (std::is_same<Value, float>::value)
            values[i] = static_cast<float>(number);
        else
            values[i] = detail::toIntSaturating(number);
    }
    // The buffer is freed when this function returns, so the setter has to be done with it by the
    // end of the call.
    apply(program, location, values.get(), count);
    // Leaves the program on top as the result, so setters can be chained.
    lua_settop(L, 1);
    return 1;
}

// Name is used for the C++ function, the Lua name in errors, the native name and the GLProgram
// member that is called, so it must match that member exactly. The lambda captures nothing, which
// is what lets it convert to the plain function pointer arraySetter takes.
#define ARRAY_SETTER(Name, Value, N)                                                                                   \
    int program_##Name(lua_State* L)                                                                                   \
    {                                                                                                                  \
        return arraySetter<Value, N>(                                                                                  \
            L, #Name, "lua_kite_GLProgram_" #Name,                                                                     \
            [](GLProgram* p, int location, Value* values, unsigned count) { p->Name(location, values, count); });      \
    }
// The last number is the count of values per item: 2x2, 3x3 and 4x4 matrices hold 4, 9 and 16, the
// integer vectors 2, 3 and 4.
ARRAY_SETTER(setUniformLocationWithMatrix2fv, float, 4)
ARRAY_SETTER(setUniformLocationWithMatrix3fv, float, 9)
ARRAY_SETTER(setUniformLocationWithMatrix4fv, float, 16)
ARRAY_SETTER(setUniformLocationWith2iv, int, 2)
ARRAY_SETTER(setUniformLocationWith3iv, int, 3)
ARRAY_SETTER(setUniformLocationWith4iv, int, 4)
#undef ARRAY_SETTER

// ---- kt.GLProgramState ----

// The floats a program state reads when it draws, one copy per state and attribute, replaced
// by the next call for that attribute.
std::map<std::pair<const GLProgramState*, std::string>, std::vector<float>>& attributeData()
{
    // std::map does not move its elements when others are added, so a pointer given to one state
    // stays valid while data for another attribute is stored.
    static std::map<std::pair<const GLProgramState*, std::string>, std::vector<float>> data;
    return data;
}

// Has two forms that share slots 2 to 6. With six arguments slot 7 is a byte offset; with seven it
// is a table of floats and slot 8 its length. Both return the state for chaining.
int stateSetVertexAttribPointer(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 6 && argc != 7)
        return luaL_error(L, kCountErrorSpaced, "kt.GLProgramState:setVertexAttribPointer", argc, 6);
    GLProgramState* state =
        selfOrRaise<GLProgramState>(L, "kt.GLProgramState", "lua_kite_GLProgramState_setVertexAttribPointer");
    std::string name;
    int size = 0;
    unsigned int type = 0;
    bool normalized = false;
    int stride = 0;
    const bool read = luaval_to_std_string(L, 2, &name) && readInteger(L, 3, "size", &size) &&
                      readInteger(L, 4, "type", &type) && luaval_to_boolean(L, 5, &normalized) &&
                      readInteger(L, 6, "stride", &stride);
    if (argc == 6) {
        long offset = 0;
        if (!read || !readInteger(L, 7, "offset", &offset))
            return 0;
        // The setter takes a pointer in both forms; here the offset travels as the pointer's
        // value, in the manner of OpenGL with a bound buffer. An offset of 12 becomes the address
        // 12 and is not memory to read.
        state->setVertexAttribPointer(name, size, type, normalized, stride,
                                      reinterpret_cast<const void*>(static_cast<intptr_t>(offset)));
        lua_settop(L, 1);
        return 1;
    }
    int length = 0;
    readInteger(L, 8, "length", &length);
    // Something other than a table counts as length 0.
    const size_t tableLength = lua_istable(L, 7) ? lua_objlen(L, 7) : 0;
    // The stated length has to equal the table's own: six floats with length 6 pass, with length 5
    // they raise an error. The sign is tested first, because a negative number cast to size_t
    // would become a huge one.
    if (length < 0 || tableLength != static_cast<size_t>(length)) {
        // Lua's own formatter knows no %zu.
        char message[96];
        std::snprintf(message, sizeof message, "table size is  %zu,but input size is %d \n", tableLength, length);
        // Passed through "%s" so that Lua does not read the finished message as a format.
        return luaL_error(L, "%s", message);
    }
    std::vector<float> values(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) {
        lua_rawgeti(L, 7, i + 1);
        values[static_cast<size_t>(i)] = static_cast<float>(lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0);
        lua_pop(L, 1);
    }
    // Creates an empty entry the first time this state and attribute are seen. The reference
    // points into the map, so the data outlives this call.
    std::vector<float>& kept = attributeData()[{state, name}];
    // This gives up the previous floats, to which the state may still point. The call below must
    // follow directly, before something draws with the old pointer.
    kept = std::move(values);
    state->setVertexAttribPointer(name, size, type, normalized, stride, kept.data());
    lua_settop(L, 1);
    return 1;
}

// ---- textures, batch nodes, labels ----

int textureSetTexParameters(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 4)
        return luaL_error(
            L, "'setTexParameters' function of Texture2D wrong number of arguments: %d, was expecting %d\n", argc, 4);
    Texture2D* texture = selfOrRaise<Texture2D>(L, "kt.Texture2D", "tolua_kite_Texture2D_setTexParameters");
    // The order in the braces is the order of the struct's fields. Braced values are evaluated
    // from left to right, so the arguments are read in slot order too.
    Texture2D::_TexParams params{uintArgument(L, 2, "minFilter"), uintArgument(L, 3, "magFilter"),
                                 uintArgument(L, 4, "wrapS"), uintArgument(L, 5, "wrapT")};
    texture->setTexParameters(params);
    return 0;
}

// Returns at once without a result; the texture reaches the script later, as the one argument of
// the function in slot 3.
int textureCacheAddImageAsync(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 2)
        return luaL_error(L, "%s function of TextureCache has wrong number of arguments: %d, was expecting %d\n",
                          "kt.TextureCache:addImageAsync", argc, 2);
    TextureCache* cache = selfOrRaise<TextureCache>(L, "kt.TextureCache", "lua_kite_TextureCache_addImageAsync");
    const std::string path = stringArgument(L, 2);
    // The stack slot is gone once the binding returns, so the callback captures an integer handle
    // instead.
    const int handler = toluafix_ref_function(L, 3, 0);
    cache->addImageAsync(path, [handler](Texture2D* texture) {
        LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
        object_to_luaval<Texture2D>(stack->luaState(), "kt.Texture2D", texture);
        stack->executeFunctionByHandler(handler, 1);
        // The load reports once, so the handle is given up after its call. A second call of this
        // callback would use a dead handle.
        LuaEngine::getInstance()->removeScriptHandler(handler);
    });
    return 0;
}

// Returns the batch's descendants as an array with keys from 1; null entries are passed over
// without leaving a hole.
int batchNodeGetDescendants(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 0)
        return luaL_error(L, kCountErrorSpaced, "kt.SpriteBatchNode:getDescendants", argc, 0);
    SpriteBatchNode* batch =
        selfOrRaise<SpriteBatchNode>(L, "kt.SpriteBatchNode", "tolua_kite_SpriteBatchNode_getDescendants");
    // A copy: pushing may run Lua, and the sprites are not retained for the script.
    const std::vector<Sprite*> sprites = batch->getDescendants();
    lua_newtable(L);
    int index = 1;
    for (Sprite* sprite : sprites) {
        if (!sprite)
            continue;
        object_to_luaval<Sprite>(L, "kt.Sprite", sprite);
        lua_rawseti(L, -2, index++);
    }
    return 1;
}

// Limits the script's number to 0 to 2 before the cast: 7 becomes 2 and -1 becomes 0.
TextHAlignment hAlignment(int value)
{
    return static_cast<TextHAlignment>(lua_binding::clamp(value, 0, 2));
}

// The form with a font table: config, text, then optionally alignment and maximum line width. It
// is reached through labelCreateWithTTF, so its errors carry the name scripts use. A config or
// text that does not convert returns no value.
int labelCreateWithTTFConfig(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc < 2 || argc > 4)
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d\n ", "kt.Label:createWithTTF",
                          argc, 2);
    _ttfConfig config;
    std::string text;
    if (!luaval_to_ttfconfig(L, 2, &config) || !luaval_to_std_string(L, 3, &text))
        return 0;
    // Left out, the alignment is 1 here, while the file form below starts from 0.
    const int alignment = intArgument(L, 4, "alignment", 1);
    const int maxLineWidth = intArgument(L, 5, "maxLineWidth", 0);
    object_to_luaval<Label>(L, "kt.Label", Label::createWithTTF(config, text, hAlignment(alignment), maxLineWidth));
    return 1;
}

// One Lua name serves two forms, told apart by the types of the arguments. ("Hi", "a.ttf", 24) has
// two texts and a number and takes the file form; ({...}, "Hi") has a table in slot 2 and goes to
// the config form. A call that fits neither also ends up there and gets that form's error or empty
// result.
int labelCreateWithTTF(lua_State* L)
{
    const int argc = argumentCount(L);
    tolua_Error classTable;
    // lua_type is used instead of lua_isstring, which would also accept numbers. Optional slots
    // are tested only when argc says they are present: dimensions from 4 arguments, the alignments
    // from 5 and 6.
    const bool fileForm = tolua_isusertable(L, 1, "kt.Label", 0, &classTable) && argc >= 3 && argc <= 6 &&
                          lua_type(L, 2) == LUA_TSTRING && lua_type(L, 3) == LUA_TSTRING &&
                          lua_type(L, 4) == LUA_TNUMBER && (argc < 4 || lua_istable(L, 5)) &&
                          (argc < 5 || lua_type(L, 6) == LUA_TNUMBER) && (argc < 6 || lua_type(L, 7) == LUA_TNUMBER);
    if (!fileForm)
        return labelCreateWithTTFConfig(L);
    const std::string text = stringArgument(L, 2);
    const std::string fontFile = stringArgument(L, 3);
    const float fontSize = static_cast<float>(lua_tonumber(L, 4));
    // Stays zero when the script gives no dimensions.
    Size dimensions = Size::ZERO;
    if (argc >= 4)
        luaval_to_size(L, 5, &dimensions);
    const TextHAlignment h = hAlignment(intArgument(L, 6, "hAlignment", 0));
    // Kept within 0 to 2 like the horizontal alignment; an absent slot gives 0.
    const auto v = static_cast<TextVAlignment>(lua_binding::clamp(intArgument(L, 7, "vAlignment", 0), 0, 2));
    object_to_luaval<Label>(L, "kt.Label", Label::createWithTTF(text, fontFile, fontSize, dimensions, h, v));
    return 1;
}

} // namespace

namespace kite::lua_manual {

// Links the script names to the bindings, one list per class. The functions starting with program_
// come from the ARRAY_SETTER macro, so a new array setter needs both a macro line and an entry
// here.
void registerRendererBindings(lua_State* L)
{
    static const luaL_Reg program[] = {{"create", programCreate},
                                       {"getProgram", programGetProgram},
                                       {"setUniformLocationF32", programSetUniformLocationF32},
                                       {"getUniform", programGetUniform},
                                       {"getVertexAttrib", programGetVertexAttrib},
                                       {"setUniformLocationWithMatrix2fv", program_setUniformLocationWithMatrix2fv},
                                       {"setUniformLocationWithMatrix3fv", program_setUniformLocationWithMatrix3fv},
                                       {"setUniformLocationWithMatrix4fv", program_setUniformLocationWithMatrix4fv},
                                       {"setUniformLocationWith2iv", program_setUniformLocationWith2iv},
                                       {"setUniformLocationWith3iv", program_setUniformLocationWith3iv},
                                       {"setUniformLocationWith4iv", program_setUniformLocationWith4iv},
                                       {nullptr, nullptr}};
    static const luaL_Reg state[] = {{"setVertexAttribPointer", stateSetVertexAttribPointer}, {nullptr, nullptr}};
    static const luaL_Reg texture[] = {{"setTexParameters", textureSetTexParameters}, {nullptr, nullptr}};
    static const luaL_Reg cache[] = {{"addImageAsync", textureCacheAddImageAsync}, {nullptr, nullptr}};
    static const luaL_Reg batch[] = {{"getDescendants", batchNodeGetDescendants}, {nullptr, nullptr}};
    // A single entry covers both label forms, as labelCreateWithTTF passes calls on to the config
    // form itself.
    static const luaL_Reg label[] = {{"createWithTTF", labelCreateWithTTF}, {nullptr, nullptr}};
    addFunctions(L, "kt.GLProgram", program);
    addFunctions(L, "kt.GLProgramState", state);
    addFunctions(L, "kt.Texture2D", texture);
    addFunctions(L, "kt.TextureCache", cache);
    addFunctions(L, "kt.SpriteBatchNode", batch);
    addFunctions(L, "kt.Label", label);
}

} // namespace kite::lua_manual
