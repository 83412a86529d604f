/*
 * Exposes OpenGL ES 2 and the script-drawn GLNode class to Lua. An entry checks its arguments with
 * checkArguments, converts them with the short number readers, calls GL and pushes the results.
 * Entries taking arrays copy them into zeroed buffers at least as large as what GL will read,
 * limited by kMaxScriptBuffer. Entries that change state the engine caches call GL::forgetState
 * after the GL call. tolua_opengl_open builds the kt.GLNode, kt.DrawPrimitives and gl tables, and
 * register_glnode_manual adds the draw handler functions to the node class.
 */
#include "lua/services/LuaGlBindings.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "lua.hpp"
#include "tolua++.h"

#include "base/SaturatingConversions.h"
#include "lua/services/GLNode.h"
#include "lua/core/LuaBasicConversions.h"
#include "lua/core/LuaBindingHelpers.h"
#include "lua/bind/LuaManualSupport.h"
#include "lua/core/ScriptHandlerMgr.h"
#include "lua/core/ToluaFix.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"

using namespace kite;

namespace kite::lua_gl {

// Walks the kinds string, one letter per argument: n number, s string, t table, a capital letter
// for an optional argument, and anything else, written b, for a boolean. It returns only when all
// arguments match. Otherwise it raises a Lua error, so callers should create objects that own
// memory after this call, as a longjmp would skip their destructors.
void checkArguments(lua_State* L, const char* kinds, const char* function)
{
    tolua_Error error;
    int lo = 1;
    bool ok = true;
    // The loop stops at the first mismatch, so error still describes that argument when the
    // message is built.
    for (const char* kind = kinds; ok && *kind; ++kind, ++lo) {
        switch (*kind) {
        case 'n':
            ok = tolua_isnumber(L, lo, 0, &error);
            break;
        case 'N':
            ok = tolua_isnumber(L, lo, 1, &error);
            break;
        case 's':
            ok = tolua_isstring(L, lo, 0, &error);
            break;
        case 't':
            ok = tolua_istable(L, lo, 0, &error);
            break;
        case 'T':
            ok = tolua_istable(L, lo, 1, &error);
            break;
        default:
            ok = tolua_isboolean(L, lo, 0, &error);
            break;
        }
    }
    // After the loop lo is one past the last kind, so this rejects surplus arguments. For an empty
    // kinds string lo is 1 and the function accepts no argument at all.
    if (ok && tolua_isnoobj(L, lo, &error))
        return;
    // The leading #f tells tolua_error to add the argument's position with its found and expected
    // types. A plain array holds the text because nothing would free a std::string once the error
    // is raised.
    char message[128];
    std::snprintf(message, sizeof message, "#ferror in function '%s'.", function);
    tolua_error(L, message, &error);
}

// Splits at a space or a comma: "ab cd " gives "ab" and "cd", with no empty name for the trailing
// space. Null gives no names, while an empty text gives one empty name.
std::vector<std::string> extensionNames(const char* text)
{
    std::vector<std::string> names;
    if (!text)
        return names;
    const std::string all(text);
    size_t start = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] == ' ' || all[i] == ',') {
            names.push_back(all.substr(start, i - start));
            start = i + 1;
            ++i;
        }
    }
    // Adds the name after the last separator. The test on names is what makes an empty text yield
    // its single entry.
    if (start < all.size() || names.empty())
        names.push_back(all.substr(std::min(start, all.size())));
    return names;
}

} // namespace kite::lua_gl

using kite::lua_gl::checkArguments;

namespace {

// ---- Numbers ----

GLuint u32(lua_State* L, int lo)
{
    // Clamps before casting, since converting a double outside the range of the type is undefined
    // in C++. Negative numbers and NaN become 0, 7.9 becomes 7, and 4294967295 keeps all 32 bits,
    // which masks need.
    const double d = tolua_tonumber(L, lo, 0);
    if (!(d > 0))
        return 0;
    return d >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<GLuint>(d);
}

// For signed GL arguments such as sizes, levels and locations, where negative values must get
// through to GL, for example location -1.
GLint i32(lua_State* L, int lo)
{
    return detail::toIntSaturating(tolua_tonumber(L, lo, 0));
}

GLfloat f32(lua_State* L, int lo)
{
    return detail::toFloatSaturating(tolua_tonumber(L, lo, 0));
}

// For GL booleans that scripts pass as numbers: 0 is false, and 1, -1 or 0.5 are true. The entries
// that use it check for the kind n, so a Lua boolean is refused before it gets here.
GLboolean flag(lua_State* L, int lo)
{
    return tolua_tonumber(L, lo, 0) != 0 ? GL_TRUE : GL_FALSE;
}

// The counterpart of flag for arguments checked with the kind b.
GLboolean boolean(lua_State* L, int lo)
{
    return tolua_toboolean(L, lo, 0) ? GL_TRUE : GL_FALSE;
}

// Returns the number of results, so that an entry can end with return pushNumber(...).
int pushNumber(lua_State* L, double value)
{
    lua_pushnumber(L, value);
    return 1;
}

int pushBoolean(lua_State* L, bool value)
{
    lua_pushboolean(L, value ? 1 : 0);
    return 1;
}

// ---- Buffers sized from script counts ----

// Most values (or bytes) one entry allocates for a script; a count that needs more makes the entry
// do nothing, or give an empty array.
constexpr int64_t kMaxScriptBuffer = int64_t{1} << 24;

// Integers pass through int and then narrow to T, so a byte keeps the low 8 bits: 300 becomes 44
// and -1 becomes 255.
template <class T> T fromNumber(double number)
{
    if constexpr (std::is_same<T, GLfloat>::value)
        return detail::toFloatSaturating(number);
    else
        return static_cast<T>(detail::toIntSaturating(number));
}

// The first n numbers of the table at lo (missing ones read as 0) in a zeroed buffer of at least
// room values, so GL never reads past what it was given. False, with nothing allocated, past the
// cap.
template <class T> bool readArray(lua_State* L, int lo, int64_t n, int64_t room, std::vector<T>& out)
{
    // A negative count reads nothing, and the size is at least 1, so data() has an element to
    // point to. With n = 3 and room = 4 the buffer holds three script values and a 0; with n = 6
    // and room = 4 it holds all six.
    const int64_t take = std::max<int64_t>(n, 0);
    const int64_t size = std::max<int64_t>({take, room, 1});
    // The check comes before the allocation and also bounds the casts to int in the loop below.
    if (size > kMaxScriptBuffer)
        return false;
    out.assign(static_cast<size_t>(size), T{});
    for (int64_t i = 0; i < take; ++i)
        out[static_cast<size_t>(i)] = fromNumber<T>(tolua_tofieldnumber(L, lo, static_cast<int>(i + 1), 0));
    return true;
}

// The pixel storage parameters of one direction: the alignment, and the row length and skips of
// the extension (core in ES 3) that lets scripts set them.
struct PixelStore
{
    GLenum alignment;
    GLenum rowLength;
    GLenum skipRows;
    GLenum skipPixels;
    const char* extension;
};
const PixelStore kPackStore{GL_PACK_ALIGNMENT, 0x0D02, 0x0D03, 0x0D04, "GL_NV_pack_subimage"};
const PixelStore kUnpackStore{GL_UNPACK_ALIGNMENT, 0x0CF2, 0x0CF3, 0x0CF4, "GL_EXT_unpack_subimage"};

// Whether GL takes the row length and skips; asked only then, so no query adds a GL error of ours
// for the script to read.
bool hasSubimageStore(const PixelStore& store)
{
    // The prefix is 10 characters long, so version[10] is the first digit of the version: '3' in
    // "OpenGL ES 3.2". A null string, as glGetString gives on failure, falls through to the
    // extension list.
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version && std::strncmp(version, "OpenGL ES ", 10) == 0 && version[10] >= '3')
        return true;
    const std::vector<std::string> names =
        kite::lua_gl::extensionNames(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
    // Compares whole names, since a plain text search would also accept a longer name that merely
    // contains this one.
    return std::find(names.begin(), names.end(), store.extension) != names.end();
}

// Expects operands that are not negative. Dividing the maximum by b tests for overflow without
// causing it, and the test on b avoids dividing by 0.
int64_t saturatingMultiply(int64_t a, int64_t b)
{
    return b != 0 && a > std::numeric_limits<int64_t>::max() / b ? std::numeric_limits<int64_t>::max() : a * b;
}

// Expects b not to be negative, as the subtraction in the test could otherwise overflow itself.
int64_t saturatingAdd(int64_t a, int64_t b)
{
    return a > std::numeric_limits<int64_t>::max() - b ? std::numeric_limits<int64_t>::max() : a + b;
}

// Bytes of client memory GL reads or writes for a width x height rectangle of pixels, with the
// alignment, row length and skips in force. Unknown formats and types count at their widest, so the
// figure is never short; saturates instead of overflowing.
int64_t imageBytes(int64_t width, int64_t height, GLenum format, GLenum type, const PixelStore& store)
{
    // An empty or negative rectangle needs no memory. The GL call still receives the original
    // sizes, so reporting a negative one is left to GL.
    if (width <= 0 || height <= 0)
        return 0;
    int64_t pixel = 0;
    switch (type) {
    // These packed types hold a whole pixel in 2 bytes, whatever the format says.
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1:
        pixel = 2;
        break;
    default: {
        int components = 4;
        switch (format) {
        case GL_ALPHA:
        case GL_LUMINANCE:
            components = 1;
            break;
        case GL_LUMINANCE_ALPHA:
            components = 2;
            break;
        case GL_RGB:
            components = 3;
            break;
        default:
            break;
        }
        // Bytes per component. Other types count as 4, so RGBA with floats comes to 4 * 4 = 16
        // bytes a pixel.
        const int size = type == GL_UNSIGNED_BYTE || type == GL_BYTE     ? 1
                         : type == GL_UNSIGNED_SHORT || type == GL_SHORT ? 2
                                                                         : 4;
        pixel = int64_t{components} * size;
    }
    }
    // These starting values are GL's own defaults, and they stand wherever a query writes nothing.
    GLint alignment = 4;
    GLint rowLength = 0;
    GLint skipRows = 0;
    GLint skipPixels = 0;
    glGetIntegerv(store.alignment, &alignment);
    // An alignment GL could not have in force is replaced by 8, the largest one, which can only
    // make the result bigger.
    if (alignment < 1 || alignment > 8)
        alignment = 8;
    if (hasSubimageStore(store)) {
        glGetIntegerv(store.rowLength, &rowLength);
        glGetIntegerv(store.skipRows, &skipRows);
        glGetIntegerv(store.skipPixels, &skipPixels);
    }
    // A row length of 0 means the width itself. Taking the larger of the two covers both cases and
    // never falls below the width.
    const int64_t pixelsPerRow = std::max<int64_t>(width, rowLength);
    // Rounds the row up to the alignment: 3 RGB byte pixels are 9 bytes, and with alignment 4 that
    // gives (9 + 3) / 4 * 4 = 12. The products fit in 64 bits because width and row length come
    // from 32-bit values.
    const int64_t row = (pixelsPerRow * pixel + alignment - 1) / alignment * alignment;
    // Skipped rows lie in front of the rectangle in client memory, so they count as rows. This
    // product can pass 64 bits, hence the saturating version.
    const int64_t rows = saturatingMultiply(row, int64_t{std::max(skipRows, 0)} + height);
    // Adds the skipped pixels and one more unpadded row as margin. For 3 x 2 RGB bytes with
    // alignment 4 and no skips that is 12 * 2 + 9 = 33 bytes.
    return saturatingAdd(rows, (int64_t{std::max(skipPixels, 0)} + width) * pixel);
}

// A Lua array of n copies of the bytes (1-based).
void pushBytes(lua_State* L, const unsigned char* bytes, int64_t n)
{
    // The casts to int rely on n having been checked against kMaxScriptBuffer by the caller, and
    // bytes must hold at least n values.
    lua_createtable(L, static_cast<int>(n), 0);
    for (int64_t i = 0; i < n; ++i) {
        lua_pushnumber(L, bytes[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

// ---- Entries that differ from plain forwarding ----

int getSupportedExtensions(lua_State* L)
{
    // A null extension string leads to an empty table, because extensionNames returns no names for
    // it.
    checkArguments(L, "", "glGetSupportedExtensions");
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    lua_newtable(L);
    const std::vector<std::string> names = kite::lua_gl::extensionNames(text);
    for (size_t i = 0; i < names.size(); ++i) {
        lua_pushstring(L, names[i].c_str());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

int bufferData(lua_State* L)
{
    // The arguments are target, number of floats, table and usage.
    checkArguments(L, "nntn", "glBufferData");
    const int64_t count = i32(L, 2);
    std::vector<GLfloat> data;
    // Past the cap the buffer object keeps its old contents, since GL is not called.
    if (!readArray(L, 3, count, count, data))
        return 0;
    // The count is in floats and GL wants bytes, so 3 values give a size of 12. A count of 0 or
    // less passes a null pointer, and a negative size is left for GL to refuse.
    glBufferData(u32(L, 1), static_cast<GLsizeiptr>(count * 4), count > 0 ? data.data() : nullptr, u32(L, 4));
    return 0;
}

int bufferSubData(lua_State* L)
{
    checkArguments(L, "nnnt", "glBufferSubData");
    const int64_t offset = i32(L, 2);
    const int64_t count = i32(L, 3);
    std::vector<GLfloat> data;
    if (!readArray(L, 4, count, count, data))
        return 0;
    // Offset and count are both in floats: offset 2 with count 3 replaces bytes 8 to 19. Holding
    // them in 64 bits keeps the multiplication by 4 from overflowing.
    glBufferSubData(u32(L, 1), static_cast<GLintptr>(offset * 4), static_cast<GLsizeiptr>(count * 4), data.data());
    return 0;
}

// The array's first count numbers as floats in a buffer of at least imageSize bytes.
bool compressedData(lua_State* L, int imageSizeAt, std::vector<GLfloat>& data)
{
    const int64_t imageSize = i32(L, imageSizeAt);
    const int64_t count = i32(L, imageSizeAt + 1);
    // Rounds the byte size up to whole floats: an image size of 10 gives (10 + 3) / 4 = 3 floats,
    // or 12 bytes. The count and the table follow the image size in the argument list, which is
    // why one index is enough for both entries.
    return readArray(L, imageSizeAt + 2, count, (std::max<int64_t>(imageSize, 0) + 3) / 4, data);
}

int compressedTexImage2D(lua_State* L)
{
    checkArguments(L, "nnnnnnnnt", "glCompressedTexImage2D");
    std::vector<GLfloat> data;
    if (!compressedData(L, 7, data))
        return 0;
    // GL receives the image size the script named, not the buffer's size, which may be larger.
    glCompressedTexImage2D(u32(L, 1), i32(L, 2), u32(L, 3), i32(L, 4), i32(L, 5), i32(L, 6), i32(L, 7), data.data());
    return 0;
}

int compressedTexSubImage2D(lua_State* L)
{
    checkArguments(L, "nnnnnnnnnt", "glCompressedTexSubImage2D");
    std::vector<GLfloat> data;
    if (!compressedData(L, 8, data))
        return 0;
    // Here the image size is argument 8, one place later than in compressedTexImage2D, because the
    // offsets x and y take the place of the single border argument and the format comes later.
    glCompressedTexSubImage2D(u32(L, 1), i32(L, 2), i32(L, 3), i32(L, 4), i32(L, 5), i32(L, 6), u32(L, 7), i32(L, 8),
                              data.data());
    return 0;
}

int drawElements(lua_State* L)
{
    // The table is optional because indices can come from a bound element buffer. The arguments
    // are mode, index count, index type, number of table entries and the table.
    checkArguments(L, "nnnnT", "glDrawElements");
    const GLenum mode = u32(L, 1);
    const GLsizei count = i32(L, 2);
    const GLenum type = u32(L, 3);
    const int64_t size = i32(L, 4);
    // Other types end the call here without a GL error, as the code below would not know how wide
    // to pack the indices.
    if (type != GL_UNSIGNED_BYTE && type != GL_UNSIGNED_SHORT && type != GL_UNSIGNED_INT)
        return 0;
    if (size <= 0) {
        // The indices come from the bound element buffer; with none, GL would read them from
        // address 0.
        GLint elements = 0;
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
        // With an element buffer bound, GL takes the pointer as a byte offset into it, so null
        // means its start.
        if (elements != 0)
            glDrawElements(mode, count, type, nullptr);
        return 0;
    }
    // GL reads count indices: the buffer holds that many even when the script gave fewer.
    std::vector<GLuint> indices;
    // With 3 entries in the table and a count of 6, the buffer has 6 indices and the last three
    // are 0.
    if (!readArray(L, 5, size, count, indices))
        return 0;
    if (type == GL_UNSIGNED_INT) {
        glDrawElements(mode, count, type, indices.data());
    } else if (type == GL_UNSIGNED_SHORT) {
        // GL steps through the indices by the size of the type, so the 32-bit values must be
        // repacked. Narrowing keeps the low bits: 70000 becomes 4464 as an unsigned short.
        std::vector<GLushort> packed(indices.begin(), indices.end());
        glDrawElements(mode, count, type, packed.data());
    } else {
        std::vector<GLubyte> packed(indices.begin(), indices.end());
        glDrawElements(mode, count, type, packed.data());
    }
    return 0;
}

// Generates one name with the given glGen function and returns it as a number. The kinds vary
// because the framebuffer and renderbuffer entries demand a number argument, which is checked but
// not read.
template <void (*Gen)(GLsizei, GLuint*)> int createName(lua_State* L, const char* kinds, const char* function)
{
    checkArguments(L, kinds, function);
    GLuint name = 0;
    Gen(1, &name);
    return pushNumber(L, name);
}

// Deletes a single name; GL ignores 0 and names it does not know. Callers that affect cached
// state, such as the texture entry, add the forgetState call themselves.
template <void (*Delete)(GLsizei, const GLuint*)> int deleteName(lua_State* L, const char* function)
{
    checkArguments(L, "n", function);
    const GLuint name = u32(L, 1);
    Delete(1, &name);
    return 0;
}

// Shared by attributes and uniforms, whose GL queries have the same signature. The Lua results are
// size, type and name, in that order.
template <void (*Get)(GLuint, GLuint, GLsizei, GLsizei*, GLint*, GLenum*, GLchar*)>
int getActive(lua_State* L, GLenum maxLengthName, const char* function)
{
    checkArguments(L, "nn", function);
    const GLuint program = u32(L, 1);
    GLint maxLength = 0;
    glGetProgramiv(program, maxLengthName, &maxLength);
    // GL's maximum length includes the terminating zero. At least one byte is allocated, so a
    // program with nothing active still gives GL a valid buffer.
    std::vector<GLchar> name(static_cast<size_t>(std::max(maxLength, 1)), '\0');
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    Get(program, u32(L, 2), static_cast<GLsizei>(name.size()), &length, &size, &type, name.data());
    lua_pushnumber(L, size);
    lua_pushnumber(L, type);
    // Uses the length GL wrote, clamped to the buffer. For an invalid index GL writes nothing, and
    // the script receives 0, 0 and an empty string.
    lua_pushlstring(L, name.data(), static_cast<size_t>(std::clamp<GLsizei>(length, 0, GLsizei(name.size()))));
    return 3;
}

int getAttachedShaders(lua_State* L)
{
    checkArguments(L, "n", "glGetAttachedShaders");
    const GLuint program = u32(L, 1);
    GLint count = 0;
    glGetProgramiv(program, GL_ATTACHED_SHADERS, &count);
    // Bounds the allocation and guards against a negative count. The vector below still has one
    // element when the count is 0.
    count = std::clamp<GLint>(count, 0, 1024);
    std::vector<GLuint> shaders(static_cast<size_t>(std::max(count, 1)), 0);
    GLsizei got = 0;
    glGetAttachedShaders(program, count, &got, shaders.data());
    lua_createtable(L, count, 0);
    // Runs over the count asked for, so a slot GL did not fill is returned as 0.
    for (GLint i = 0; i < count; ++i) {
        lua_pushnumber(L, shaders[static_cast<size_t>(i)]);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

// Fetches a text in two steps, its length and then its characters. Program logs, shader logs and
// shader sources share it, differing only in the two GL functions and the length enum.
template <void (*GetIv)(GLuint, GLenum, GLint*), void (*GetText)(GLuint, GLsizei, GLsizei*, GLchar*)>
int getText(lua_State* L, GLenum lengthName, const char* function)
{
    checkArguments(L, "n", function);
    const GLuint object = u32(L, 1);
    GLint length = 0;
    GetIv(object, lengthName, &length);
    // GL reports 0 when there is no text, and the length also stays 0 when the object name is
    // invalid; both give an empty string.
    if (length <= 0) {
        lua_pushstring(L, "");
        return 1;
    }
    std::vector<GLchar> text(static_cast<size_t>(length) + 1, '\0');
    GLsizei written = 0;
    GetText(object, length, &written, text.data());
    // GL's length counts the terminating zero but written does not, so the Lua string ends without
    // a stray zero byte.
    lua_pushlstring(L, text.data(), static_cast<size_t>(std::clamp<GLsizei>(written, 0, length)));
    return 1;
}

template <void (*GetIv)(GLuint, GLenum, GLint*)> int getParameter(lua_State* L, const char* function)
{
    checkArguments(L, "nn", function);
    // Four slots leave room for queries that write more than one value, though only the first is
    // returned. On a GL error it stays 0.
    GLint values[4] = {};
    GetIv(u32(L, 1), u32(L, 2), values);
    return pushNumber(L, values[0]);
}

int getTexParameter(lua_State* L)
{
    checkArguments(L, "nn", "glGetTexParameterfv");
    // Four slots again, for a parameter that is a vector such as a colour; the script gets the
    // first value.
    GLfloat values[4] = {};
    glGetTexParameterfv(u32(L, 1), u32(L, 2), values);
    return pushNumber(L, values[0]);
}

// The type of the active uniform that owns the location (an array element counts), 0 for none.
GLenum uniformTypeAt(GLuint program, GLint location)
{
    // GL has no call from location to type, so this asks for the location of each active uniform
    // by name until one matches. That makes many driver queries per call, which matters if a
    // script reads uniforms every frame.
    GLint active = 0;
    GLint maxLength = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &active);
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    std::vector<GLchar> name(static_cast<size_t>(std::max(maxLength, 1)) + 1, '\0');
    for (GLint i = 0; i < active; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length, &size, &type,
                           name.data());
        std::string base(name.data(), static_cast<size_t>(std::max(length, 0)));
        // GL reports an array by its first element, as in "lights[0]". The suffix is cut off so
        // that the loop can build the other element names.
        const bool array = base.size() > 3 && base.compare(base.size() - 3, 3, "[0]") == 0;
        if (array)
            base.resize(base.size() - 3);
        // For "lights[0]" with size 3 it tries lights[0], lights[1] and lights[2]. The size test
        // also covers an array reported without the suffix.
        for (GLint k = 0; k < std::max(size, 1); ++k) {
            const std::string element = array || size > 1 ? base + "[" + std::to_string(k) + "]" : base;
            if (glGetUniformLocation(program, element.c_str()) == location)
                return type;
        }
    }
    return 0;
}

int getUniform(lua_State* L)
{
    checkArguments(L, "nn", "glGetUniformfv");
    const GLuint program = u32(L, 1);
    const GLint location = i32(L, 2);
    // The type is looked up by location: an active-uniform index may name another uniform, whose
    // size would not match what GL writes.
    const GLenum type = uniformTypeAt(program, location);
    // One of the two counts is set by the switch and selects both the GL getter and the length of
    // the returned table.
    int floats = 0;
    int ints = 0;
    switch (type) {
    case GL_FLOAT:
        floats = 1;
        break;
    case GL_FLOAT_VEC2:
        floats = 2;
        break;
    case GL_FLOAT_VEC3:
        floats = 3;
        break;
    case GL_FLOAT_VEC4:
    // A 2 x 2 matrix has four floats, the same as a vec4, so the two share a case.
    case GL_FLOAT_MAT2:
        floats = 4;
        break;
    case GL_FLOAT_MAT3:
        floats = 9;
        break;
    case GL_FLOAT_MAT4:
        floats = 16;
        break;
    case GL_INT:
    case GL_INT_VEC2:
    case GL_INT_VEC3:
    case GL_INT_VEC4:
        ints = 1;
        break;
    default: {
        // Booleans, samplers and unknown locations end up here. The error is filled in by hand so
        // that tolua_error names argument 2 and what was expected of it.
        tolua_Error error{};
        error.index = 2;
        error.array = 0;
        error.type = "location of a float or int uniform";
        tolua_error(L, "#ferror in function 'glGetUniformfv'.", &error);
        return 0;
    }
    }
    lua_createtable(L, floats + ints, 0);
    if (floats) {
        // Sized for a 4 x 4 matrix, the largest type accepted above, because GL writes every
        // component without being told the buffer's size.
        GLfloat values[16] = {};
        glGetUniformfv(program, location, values);
        for (int i = 0; i < floats; ++i) {
            lua_pushnumber(L, values[i]);
            lua_rawseti(L, -2, i + 1);
        }
    } else {
        // Room for four, since GL writes all components of an ivec4 even though the table receives
        // just the first.
        GLint values[4] = {};
        glGetUniformiv(program, location, values);
        lua_pushnumber(L, values[0]);
        lua_rawseti(L, -2, 1);
    }
    return 1;
}

int readPixels(lua_State* L)
{
    // The arguments are x, y, width, height, format, type and the number of bytes the script wants
    // back.
    checkArguments(L, "nnnnnnn", "glReadPixels");
    const GLint width = i32(L, 3);
    const GLint height = i32(L, 4);
    const GLenum format = u32(L, 5);
    const GLenum type = u32(L, 6);
    const int64_t size = i32(L, 7);
    // GL writes according to the rectangle and not to the script's size, so the larger figure
    // decides the allocation. For 2 x 2 RGBA bytes with alignment 4 imageBytes gives 24, and a
    // size of 16 still returns 16 values.
    const int64_t bytes = std::max(size, imageBytes(width, height, format, type, kPackStore));
    // Nothing is read from GL in this case, and the script gets an empty table in place of nil.
    if (size <= 0 || bytes > kMaxScriptBuffer) {
        lua_newtable(L);
        return 1;
    }
    std::vector<unsigned char> pixels(static_cast<size_t>(bytes), 0);
    glReadPixels(i32(L, 1), i32(L, 2), width, height, format, type, pixels.data());
    pushBytes(L, pixels.data(), size);
    return 1;
}

int shaderSource(lua_State* L)
{
    checkArguments(L, "ns", "glShaderSource");
    const char* source = tolua_tostring(L, 2, "");
    // The null length array makes GL read up to the terminating zero, so a source with a zero byte
    // inside ends there. GL copies the text, so the Lua string only has to last for this call.
    glShaderSource(u32(L, 1), 1, &source, nullptr);
    return 0;
}

int texImage2D(lua_State* L)
{
    // The table at argument 10 is required even when the size is 0 and it is not read.
    checkArguments(L, "nnnnnnnnnt", "glTexImage2D");
    const GLint width = i32(L, 4);
    const GLint height = i32(L, 5);
    const GLenum format = u32(L, 7);
    const GLenum type = u32(L, 8);
    const int64_t size = i32(L, 9);
    std::vector<GLubyte> pixels;
    // The buffer covers the whole image under the current unpack settings, so pixels missing from
    // the table upload as 0. Past the cap the texture is left as it was.
    if (size > 0 && !readArray(L, 10, size, imageBytes(width, height, format, type, kUnpackStore), pixels))
        return 0;
    // A size of 0 or less passes null, which allocates the texture's storage without defined
    // contents, as for a render target.
    glTexImage2D(u32(L, 1), i32(L, 2), i32(L, 3), width, height, i32(L, 6), format, type,
                 size > 0 ? pixels.data() : nullptr);
    return 0;
}

int texSubImage2D(lua_State* L)
{
    checkArguments(L, "nnnnnnnnn", "glTexSubImage2D");
    const GLint width = i32(L, 5);
    const GLint height = i32(L, 6);
    const GLenum format = u32(L, 7);
    const GLenum type = u32(L, 8);
    const int64_t size = i32(L, 9);
    const int64_t bytes = std::max(size, imageBytes(width, height, format, type, kUnpackStore));
    if (size <= 0 || bytes > kMaxScriptBuffer) {
        lua_newtable(L);
        return 1;
    }
    std::vector<GLubyte> zeros(static_cast<size_t>(bytes), 0);
    glTexSubImage2D(u32(L, 1), i32(L, 2), i32(L, 3), i32(L, 4), width, height, format, type, zeros.data());
    pushBytes(L, zeros.data(), size);
    return 1;
}

// uniformNfv and uniformNiv: (location, count, n, array); GL reads count x N values.
template <class T, int N, void (*Set)(GLint, GLsizei, const T*)> int uniformVector(lua_State* L, const char* function)
{
    checkArguments(L, "nnnt", function);
    const GLsizei count = i32(L, 2);
    std::vector<T> values;
    // The script gives both the number of GL vectors and the number of table values. For
    // glUniform3fv with count 2 and 4 values, the buffer has 2 * 3 = 6 floats, the last two being
    // 0.
    if (!readArray(L, 4, i32(L, 3), int64_t{std::max(count, 0)} * N, values))
        return 0;
    Set(i32(L, 1), count, values.data());
    return 0;
}

// Uploads one matrix at a time. The kinds string is passed in because the transpose argument is a
// boolean for the 4 x 4 entry and a number for the smaller ones.
template <int N, void (*Set)(GLint, GLsizei, GLboolean, const GLfloat*)>
int uniformMatrix(lua_State* L, const char* kinds, const char* function)
{
    checkArguments(L, kinds, function);
    std::vector<GLfloat> values;
    if (!readArray(L, 4, i32(L, 3), N * N, values))
        return 0;
    // The second kind letter picks the reader that fits what checkArguments has just accepted.
    Set(i32(L, 1), 1, kinds[1] == 'b' ? boolean(L, 2) : flag(L, 2), values.data());
    return 0;
}

template <int N, void (*Set)(GLuint, const GLfloat*)> int vertexAttribVector(lua_State* L, const char* function)
{
    checkArguments(L, "nnt", function);
    std::vector<GLfloat> values;
    // GL reads exactly N floats, so a table count below N is filled up with 0 and values beyond N
    // are ignored.
    if (!readArray(L, 3, i32(L, 2), N, values))
        return 0;
    Set(u32(L, 1), values.data());
    return 0;
}

int vertexAttribPointer(lua_State* L)
{
    checkArguments(L, "nnnbnn", "glVertexAttribPointer");
    glVertexAttribPointer(u32(L, 1), i32(L, 2), u32(L, 3), boolean(L, 4), i32(L, 5), nullptr);
    return 0;
}

// The state cache's entry a capability switch changes, none for what the cache does not keep.
uint32_t capabilityEntry(GLenum capability)
{
    // A new capability case is needed here only if the state cache starts to record that
    // capability; for example, GL_CULL_FACE yields 0.
    switch (capability) {
    case GL_BLEND:
        return GL::STATE_BLEND;
    case GL_DEPTH_TEST:
        return GL::STATE_DEPTH;
    case GL_SCISSOR_TEST:
        return GL::STATE_SCISSOR;
    case GL_STENCIL_TEST:
        return GL::STATE_STENCIL;
    default:
        return 0;
    }
}

// Every entry calls GL as it is. Those that change what the engine's state cache keeps (program,
// textures, blending, attribute arrays, depth, scissor, stencil, colour writes) then make the cache
// forget it, so that the engine's next draw sets its own state instead of trusting a stale entry.
const luaL_Reg kGlFunctions[] = {
    {"getSupportedExtensions", getSupportedExtensions},
    {"activeTexture",
     [](lua_State* L) {
         checkArguments(L, "n", "glActiveTexture");
         // The unit is passed on as the GL enum, GL_TEXTURE0 plus a number, and not as a bare
         // index.
         glActiveTexture(u32(L, 1));
         GL::forgetState(GL::STATE_TEXTURES);
         return 0;
     }},
    {"_attachShader",
     [](lua_State* L) {
         checkArguments(L, "nn", "glAttachShader");
         glAttachShader(u32(L, 1), u32(L, 2));
         return 0;
     }},
    {"_bindAttribLocation",
     [](lua_State* L) {
         checkArguments(L, "nns", "glBindAttribLocation");
         // The binding takes effect the next time the program is linked. GL copies the name during
         // the call.
         glBindAttribLocation(u32(L, 1), u32(L, 2), tolua_tostring(L, 3, ""));
         return 0;
     }},
    {"_bindBuffer",
     [](lua_State* L) {
         checkArguments(L, "nn", "glBindBuffer");
         // The element buffer bound here is the one drawElements looks for when a script gives no
         // table entries.
         glBindBuffer(u32(L, 1), u32(L, 2));
         return 0;
     }},
    {"_bindFramebuffer",
     [](lua_State* L) {
         checkArguments(L, "nn", "glBindFramebuffer");
         // Nothing restores the earlier framebuffer afterwards, so the one bound here stays for
         // whatever draws next.
         glBindFramebuffer(u32(L, 1), u32(L, 2));
         return 0;
     }},
    {"_bindRenderbuffer",
     [](lua_State* L) {
         checkArguments(L, "nn", "glBindRenderbuffer");
         glBindRenderbuffer(u32(L, 1), u32(L, 2));
         return 0;
     }},
    {"_bindTexture",
     [](lua_State* L) {
         checkArguments(L, "nn", "glBindTexture");
         glBindTexture(u32(L, 1), u32(L, 2));
         GL::forgetState(GL::STATE_TEXTURES);
         return 0;
     }},
    {"blendColor",
     [](lua_State* L) {
         checkArguments(L, "nnnn", "glBlendColor");
         glBlendColor(f32(L, 1), f32(L, 2), f32(L, 3), f32(L, 4));
         return 0;
     }},
    {"blendEquation",
     [](lua_State* L) {
         checkArguments(L, "n", "glBlendEquation");
         glBlendEquation(u32(L, 1));
         return 0;
     }},
    {"blendEquationSeparate",
     [](lua_State* L) {
         checkArguments(L, "nn", "glBlendEquationSeparate");
         glBlendEquationSeparate(u32(L, 1), u32(L, 2));
         return 0;
     }},
    {"blendFunc",
     [](lua_State* L) {
         checkArguments(L, "nn", "glBlendFunc");
         // The forgetState call comes after the GL call, so the cache holds no entry for the old
         // factors once the script's own are in force.
         glBlendFunc(u32(L, 1), u32(L, 2));
         GL::forgetState(GL::STATE_BLEND);
         return 0;
     }},
    {"blendFuncSeparate",
     [](lua_State* L) {
         checkArguments(L, "nnnn", "glBlendFuncSeparate");
         glBlendFuncSeparate(u32(L, 1), u32(L, 2), u32(L, 3), u32(L, 4));
         GL::forgetState(GL::STATE_BLEND);
         return 0;
     }},
    {"bufferData", bufferData},
    {"bufferSubData", bufferSubData},
    {"checkFramebufferStatus",
     [](lua_State* L) {
         checkArguments(L, "n", "glCheckFramebufferStatus");
         // Returns the raw enum, which a script compares with GL_FRAMEBUFFER_COMPLETE; 0 signals
         // an error in the query itself.
         return pushNumber(L, glCheckFramebufferStatus(u32(L, 1)));
     }},
    {"clear",
     [](lua_State* L) {
         checkArguments(L, "n", "glClear");
         // The clear respects the scissor box and the write masks in force, so a mask left off by
         // an earlier call limits it.
         glClear(u32(L, 1));
         return 0;
     }},
    {"clearColor",
     [](lua_State* L) {
         checkArguments(L, "nnnn", "glClearColor");
         glClearColor(f32(L, 1), f32(L, 2), f32(L, 3), f32(L, 4));
         return 0;
     }},
    {"clearDepthf",
     [](lua_State* L) {
         checkArguments(L, "n", "glClearDepthf");
         glClearDepthf(f32(L, 1));
         // The frame's clear skips depth nothing wrote; a new clear value must reach the buffer.
         GL::forgetState(GL::STATE_DEPTH);
         return 0;
     }},
    {"clearStencil",
     [](lua_State* L) {
         checkArguments(L, "n", "glClearStencil");
         glClearStencil(i32(L, 1));
         return 0;
     }},
    {"colorMask",
     [](lua_State* L) {
         checkArguments(L, "nnnn", "glColorMask");
         // The four switches are numbers, not booleans: 1, 1, 1, 0 writes red, green and blue but
         // leaves alpha alone.
         glColorMask(flag(L, 1), flag(L, 2), flag(L, 3), flag(L, 4));
         GL::forgetState(GL::STATE_COLOR_MASK);
         return 0;
     }},
    {"_compileShader",
     [](lua_State* L) {
         checkArguments(L, "n", "glCompileShader");
         // A failed compilation raises no Lua error. It shows only in the compile status and in
         // the shader's info log, which scripts must ask for.
         glCompileShader(u32(L, 1));
         return 0;
     }},
    {"compressedTexImage2D", compressedTexImage2D},
    {"compressedTexSubImage2D", compressedTexSubImage2D},
    {"copyTexImage2D",
     [](lua_State* L) {
         checkArguments(L, "nnnnnnnn", "glCopyTexImage2D");
         // Copies from the framebuffer bound at the time, so the order of binding and copying
         // matters.
         glCopyTexImage2D(u32(L, 1), i32(L, 2), u32(L, 3), i32(L, 4), i32(L, 5), i32(L, 6), i32(L, 7), i32(L, 8));
         return 0;
     }},
    {"copyTexSubImage2D",
     [](lua_State* L) {
         checkArguments(L, "nnnnnnnn", "glCopyTexSubImage2D");
         glCopyTexSubImage2D(u32(L, 1), i32(L, 2), i32(L, 3), i32(L, 4), i32(L, 5), i32(L, 6), i32(L, 7), i32(L, 8));
         return 0;
     }},
    {"_createProgram",
     [](lua_State* L) {
         checkArguments(L, "", "glCreateProgram");
         // GL returns 0 when the program cannot be created, and the script receives that 0.
         return pushNumber(L, glCreateProgram());
     }},
    {"_createShader",
     [](lua_State* L) {
         checkArguments(L, "n", "glCreateShader");
         // An unknown shader type gives 0 and sets a GL error.
         return pushNumber(L, glCreateShader(u32(L, 1)));
     }},
    {"cullFace",
     [](lua_State* L) {
         checkArguments(L, "n", "glCullFace");
         glCullFace(u32(L, 1));
         return 0;
     }},
    {"_deleteBuffer", [](lua_State* L) { return deleteName<glDeleteBuffers>(L, "glDeleteBuffers"); }},
    {"_deleteFramebuffer", [](lua_State* L) { return deleteName<glDeleteFramebuffers>(L, "glDeleteFramebuffers"); }},
    {"_deleteProgram",
     [](lua_State* L) {
         checkArguments(L, "n", "glDeleteProgram");
         // GL keeps a program that is in use until another one replaces it, and may later give its
         // name to a new program. Forgetting the cached program prevents a match on the old name.
         glDeleteProgram(u32(L, 1));
         GL::forgetState(GL::STATE_PROGRAM);
         return 0;
     }},
    {"_deleteRenderbuffer", [](lua_State* L) { return deleteName<glDeleteRenderbuffers>(L, "glDeleteRenderbuffers"); }},
    {"_deleteShader",
     [](lua_State* L) {
         checkArguments(L, "n", "glDeleteShader");
         // A shader still attached to a program is only marked, and goes away once it is detached.
         glDeleteShader(u32(L, 1));
         return 0;
     }},
    {"_deleteTexture",
     [](lua_State* L) {
         // GL unbinds a deleted texture from every unit, and may hand its name out again.
         const int results = deleteName<glDeleteTextures>(L, "glDeleteTextures");
         GL::forgetState(GL::STATE_TEXTURES);
         return results;
     }},
    {"depthFunc",
     [](lua_State* L) {
         checkArguments(L, "n", "glDepthFunc");
         glDepthFunc(u32(L, 1));
         return 0;
     }},
    {"depthMask",
     [](lua_State* L) {
         checkArguments(L, "n", "glDepthMask");
         glDepthMask(flag(L, 1));
         GL::forgetState(GL::STATE_DEPTH);
         return 0;
     }},
    {"depthRangef",
     [](lua_State* L) {
         checkArguments(L, "nn", "glDepthRangef");
         glDepthRangef(f32(L, 1), f32(L, 2));
         return 0;
     }},
    {"detachShader",
     [](lua_State* L) {
         checkArguments(L, "nn", "glDetachShader");
         // A program that is already linked keeps working, since detaching affects only later
         // links.
         glDetachShader(u32(L, 1), u32(L, 2));
         return 0;
     }},
    {"disable",
     [](lua_State* L) {
         checkArguments(L, "n", "glDisable");
         glDisable(u32(L, 1));
         // The capability decides which cache entry is dropped; one the cache does not keep maps
         // to 0.
         GL::forgetState(capabilityEntry(u32(L, 1)));
         return 0;
     }},
    {"disableVertexAttribArray",
     [](lua_State* L) {
         checkArguments(L, "n", "glDisableVertexAttribArray");
         glDisableVertexAttribArray(u32(L, 1));
         // Forgets all cached attribute arrays rather than the single index, so the engine enables
         // what it needs again.
         GL::forgetState(GL::STATE_VERTEX_ATTRIBS);
         return 0;
     }},
    {"drawArrays",
     [](lua_State* L) {
         checkArguments(L, "nnn", "glDrawArrays");
         // The vertices come from the attribute arrays set up before the call, as no table is
         // passed here.
         glDrawArrays(u32(L, 1), i32(L, 2), i32(L, 3));
         return 0;
     }},
    {"drawElements", drawElements},
    {"enable",
     [](lua_State* L) {
         checkArguments(L, "n", "glEnable");
         glEnable(u32(L, 1));
         // The same mapping as in disable, so switching a capability either way has the same
         // effect on the cache.
         GL::forgetState(capabilityEntry(u32(L, 1)));
         return 0;
     }},
    {"enableVertexAttribArray",
     [](lua_State* L) {
         checkArguments(L, "n", "glEnableVertexAttribArray");
         glEnableVertexAttribArray(u32(L, 1));
         GL::forgetState(GL::STATE_VERTEX_ATTRIBS);
         return 0;
     }},
    {"finish",
     [](lua_State* L) {
         checkArguments(L, "", "glFinish");
         // Waits until the GPU has completed all earlier commands, which can stall the frame,
         // whereas flush below only submits them.
         glFinish();
         return 0;
     }},
    {"flush",
     [](lua_State* L) {
         checkArguments(L, "", "glFlush");
         glFlush();
         return 0;
     }},
    {"framebufferRenderbuffer",
     [](lua_State* L) {
         checkArguments(L, "nnnn", "glFramebufferRenderbuffer");
         glFramebufferRenderbuffer(u32(L, 1), u32(L, 2), u32(L, 3), u32(L, 4));
         return 0;
     }},
    {"framebufferTexture2D",
     [](lua_State* L) {
         checkArguments(L, "nnnnn", "glFramebufferTexture2D");
         // The last argument is the mipmap level, read as signed like the other level arguments.
         glFramebufferTexture2D(u32(L, 1), u32(L, 2), u32(L, 3), u32(L, 4), i32(L, 5));
         return 0;
     }},
    {"frontFace",
     [](lua_State* L) {
         checkArguments(L, "n", "glFrontFace");
         glFrontFace(u32(L, 1));
         return 0;
     }},
    {"_createBuffer", [](lua_State* L) { return createName<glGenBuffers>(L, "", "glGenBuffers"); }},
    {"_createFramebuffer", [](lua_State* L) { return createName<glGenFramebuffers>(L, "n", "glGenFramebuffers"); }},
    {"_createRenderbuffer", [](lua_State* L) { return createName<glGenRenderbuffers>(L, "n", "glGenRenderbuffers"); }},
    {"_createTexture", [](lua_State* L) { return createName<glGenTextures>(L, "", "glGenTextures"); }},
    {"generateMipmap",
     [](lua_State* L) {
         checkArguments(L, "n", "glGenerateMipmap");
         // Works on the texture bound to the target on the active unit. The binding does not
         // change, so the cache is left alone.
         glGenerateMipmap(u32(L, 1));
         return 0;
     }},
    {"_getActiveAttrib",
     [](lua_State* L) { return getActive<glGetActiveAttrib>(L, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, "glGetActiveAttrib"); }},
    {"_getActiveUniform",
     [](lua_State* L) { return getActive<glGetActiveUniform>(L, GL_ACTIVE_UNIFORM_MAX_LENGTH, "glGetActiveUniform"); }},
    {"_getAttachedShaders", getAttachedShaders},
    {"_getAttribLocation",
     [](lua_State* L) {
         checkArguments(L, "ns", "glGetAttribLocation");
         // The program must have been linked. A name that is not an active attribute gives -1,
         // which the script has to test for.
         return pushNumber(L, glGetAttribLocation(u32(L, 1), tolua_tostring(L, 2, "")));
     }},
    {"getError",
     [](lua_State* L) {
         checkArguments(L, "", "glGetError");
         // Returns one recorded error and clears it, so several errors take several calls until 0
         // comes back. GL's flags are shared, so an error may stem from the engine's own calls.
         return pushNumber(L, glGetError());
     }},
    {"_getProgramInfoLog",
     [](lua_State* L) {
         return getText<glGetProgramiv, glGetProgramInfoLog>(L, GL_INFO_LOG_LENGTH, "glGetProgramInfoLog");
     }},
    {"_getProgramParameter", [](lua_State* L) { return getParameter<glGetProgramiv>(L, "glGetProgramiv"); }},
    {"_getShaderInfoLog",
     [](lua_State* L) {
         return getText<glGetShaderiv, glGetShaderInfoLog>(L, GL_INFO_LOG_LENGTH, "glGetShaderInfoLog");
     }},
    {"_getShaderSource",
     [](lua_State* L) {
         return getText<glGetShaderiv, glGetShaderSource>(L, GL_SHADER_SOURCE_LENGTH, "glGetShaderSource");
     }},
    {"_getShaderParameter", [](lua_State* L) { return getParameter<glGetShaderiv>(L, "glGetShaderiv"); }},
    {"getTexParameter", getTexParameter},
    {"_getUniformLocation",
     [](lua_State* L) {
         checkArguments(L, "ns", "glGetUniformLocation");
         // An unknown or optimised-out name gives -1. Passing that on to the uniform setters is
         // harmless, as GL ignores location -1.
         return pushNumber(L, glGetUniformLocation(u32(L, 1), tolua_tostring(L, 2, "")));
     }},
    {"_getUniform", getUniform},
    {"hint",
     [](lua_State* L) {
         checkArguments(L, "nn", "glHint");
         glHint(u32(L, 1), u32(L, 2));
         return 0;
     }},
    {"isBuffer",
     [](lua_State* L) {
         checkArguments(L, "n", "glIsBuffer");
         // A buffer name that was generated but never bound does not count as a buffer yet, so
         // this is false right after creation. Textures, framebuffers and renderbuffers follow the
         // same rule.
         return pushBoolean(L, glIsBuffer(u32(L, 1)));
     }},
    {"isEnabled",
     [](lua_State* L) {
         checkArguments(L, "n", "glIsEnabled");
         return pushBoolean(L, glIsEnabled(u32(L, 1)));
     }},
    {"isFramebuffer",
     [](lua_State* L) {
         checkArguments(L, "n", "glIsFramebuffer");
         return pushBoolean(L, glIsFramebuffer(u32(L, 1)));
     }},
    {"isProgram",
     [](lua_State* L) {
         checkArguments(L, "n", "glIsProgram");
         // Unlike generated names, a program counts from the moment it is created.
         return pushBoolean(L, glIsProgram(u32(L, 1)));
     }},
    {"isRenderbuffer",
     [](lua_State* L) {
         checkArguments(L, "n", "glIsRenderbuffer");
         return pushBoolean(L, glIsRenderbuffer(u32(L, 1)));
     }},
    {"isShader",
     [](lua_State* L) {
         checkArguments(L, "n", "glIsShader");
         return pushBoolean(L, glIsShader(u32(L, 1)));
     }},
    {"isTexture",
     [](lua_State* L) {
         checkArguments(L, "n", "glIsTexture");
         return pushBoolean(L, glIsTexture(u32(L, 1)));
     }},
    {"lineWidth",
     [](lua_State* L) {
         checkArguments(L, "n", "glLineWidth");
         glLineWidth(f32(L, 1));
         return 0;
     }},
    {"_linkProgram",
     [](lua_State* L) {
         checkArguments(L, "n", "glLinkProgram");
         // A successful link resets uniforms to 0 and may move their locations, so scripts must
         // look the locations up again. Failure is visible only in the link status and the log.
         glLinkProgram(u32(L, 1));
         return 0;
     }},
    {"pixelStorei",
     [](lua_State* L) {
         checkArguments(L, "nn", "glPixelStorei");
         // imageBytes reads these settings back when it sizes pixel buffers, so a changed
         // alignment or row length is taken into account by the next upload or read.
         glPixelStorei(u32(L, 1), i32(L, 2));
         return 0;
     }},
    {"polygonOffset",
     [](lua_State* L) {
         checkArguments(L, "nn", "glPolygonOffset");
         glPolygonOffset(f32(L, 1), f32(L, 2));
         return 0;
     }},
    {"readPixels", readPixels},
    {"releaseShaderCompiler",
     [](lua_State* L) {
         checkArguments(L, "", "glReleaseShaderCompiler");
         // Only a hint that no shaders are coming soon; compiling again later remains allowed.
         glReleaseShaderCompiler();
         return 0;
     }},
    {"renderbufferStorage",
     [](lua_State* L) {
         checkArguments(L, "nnnn", "glRenderbufferStorage");
         glRenderbufferStorage(u32(L, 1), u32(L, 2), i32(L, 3), i32(L, 4));
         return 0;
     }},
    {"sampleCoverage",
     [](lua_State* L) {
         checkArguments(L, "nn", "glSampleCoverage");
         // The coverage is a fraction from 0 to 1, and the second argument, given as a number,
         // inverts the mask.
         glSampleCoverage(f32(L, 1), flag(L, 2));
         return 0;
     }},
    {"scissor",
     [](lua_State* L) {
         checkArguments(L, "nnnn", "glScissor");
         glScissor(i32(L, 1), i32(L, 2), i32(L, 3), i32(L, 4));
         return 0;
     }},
    {"_shaderSource", shaderSource},
    {"stencilFunc",
     [](lua_State* L) {
         checkArguments(L, "nnn", "glStencilFunc");
         // The reference value is signed but the mask is unsigned: 0xFFFFFFFF would lose its top
         // bit if it went through i32.
         glStencilFunc(u32(L, 1), i32(L, 2), u32(L, 3));
         GL::forgetState(GL::STATE_STENCIL);
         return 0;
     }},
    {"stencilFuncSeparate",
     [](lua_State* L) {
         checkArguments(L, "nnnn", "glStencilFuncSeparate");
         // Here the face comes first, which moves the reference value to argument 3 and the mask
         // to argument 4.
         glStencilFuncSeparate(u32(L, 1), u32(L, 2), i32(L, 3), u32(L, 4));
         GL::forgetState(GL::STATE_STENCIL);
         return 0;
     }},
    {"stencilMask",
     [](lua_State* L) {
         checkArguments(L, "n", "glStencilMask");
         // The write mask also limits clears of the stencil buffer, so one left behind would
         // affect the engine's clearing as well.
         glStencilMask(u32(L, 1));
         GL::forgetState(GL::STATE_STENCIL);
         return 0;
     }},
    {"stencilMaskSeparate",
     [](lua_State* L) {
         checkArguments(L, "nn", "glStencilMaskSeparate");
         glStencilMaskSeparate(u32(L, 1), u32(L, 2));
         GL::forgetState(GL::STATE_STENCIL);
         return 0;
     }},
    {"stencilOp",
     [](lua_State* L) {
         checkArguments(L, "nnn", "glStencilOp");
         glStencilOp(u32(L, 1), u32(L, 2), u32(L, 3));
         GL::forgetState(GL::STATE_STENCIL);
         return 0;
     }},
    {"stencilOpSeparate",
     [](lua_State* L) {
         checkArguments(L, "nnnn", "glStencilOpSeparate");
         glStencilOpSeparate(u32(L, 1), u32(L, 2), u32(L, 3), u32(L, 4));
         GL::forgetState(GL::STATE_STENCIL);
         return 0;
     }},
    {"_texImage2D", texImage2D},
    {"texParameterf",
     [](lua_State* L) {
         checkArguments(L, "nnn", "glTexParameterf");
         // Applies to the texture bound to the target, not to a texture named in the call.
         glTexParameterf(u32(L, 1), u32(L, 2), f32(L, 3));
         return 0;
     }},
    {"texParameteri",
     [](lua_State* L) {
         checkArguments(L, "nnn", "glTexParameteri");
         glTexParameteri(u32(L, 1), u32(L, 2), i32(L, 3));
         return 0;
     }},
    {"_texSubImage2D", texSubImage2D},
    {"uniform1f",
     [](lua_State* L) {
         checkArguments(L, "nn", "glUniform1f");
         // Uniform setters act on the program currently in use, so _useProgram has to come first.
         glUniform1f(i32(L, 1), f32(L, 2));
         return 0;
     }},
    {"uniform1fv", [](lua_State* L) { return uniformVector<GLfloat, 1, glUniform1fv>(L, "glUniform1fv"); }},
    {"uniform1i",
     [](lua_State* L) {
         checkArguments(L, "nn", "glUniform1i");
         // Sampler uniforms are set through this entry as well; their value is the index of a
         // texture unit, such as 0, not the GL_TEXTURE0 enum.
         glUniform1i(i32(L, 1), i32(L, 2));
         return 0;
     }},
    {"uniform1iv", [](lua_State* L) { return uniformVector<GLint, 1, glUniform1iv>(L, "glUniform1iv"); }},
    {"uniform2f",
     [](lua_State* L) {
         checkArguments(L, "nnn", "glUniform2f");
         glUniform2f(i32(L, 1), f32(L, 2), f32(L, 3));
         return 0;
     }},
    {"uniform2fv", [](lua_State* L) { return uniformVector<GLfloat, 2, glUniform2fv>(L, "glUniform2fv"); }},
    {"uniform2i",
     [](lua_State* L) {
         checkArguments(L, "nnn", "glUniform2i");
         glUniform2i(i32(L, 1), i32(L, 2), i32(L, 3));
         return 0;
     }},
    {"uniform2iv", [](lua_State* L) { return uniformVector<GLint, 2, glUniform2iv>(L, "glUniform2iv"); }},
    {"uniform3f",
     [](lua_State* L) {
         checkArguments(L, "nnnn", "glUniform3f");
         glUniform3f(i32(L, 1), f32(L, 2), f32(L, 3), f32(L, 4));
         return 0;
     }},
    {"uniform3fv", [](lua_State* L) { return uniformVector<GLfloat, 3, glUniform3fv>(L, "glUniform3fv"); }},
    {"uniform3i",
     [](lua_State* L) {
         checkArguments(L, "nnnn", "glUniform3i");
         glUniform3i(i32(L, 1), i32(L, 2), i32(L, 3), i32(L, 4));
         return 0;
     }},
    {"uniform3iv", [](lua_State* L) { return uniformVector<GLint, 3, glUniform3iv>(L, "glUniform3iv"); }},
    {"uniform4f",
     [](lua_State* L) {
         checkArguments(L, "nnnnn", "glUniform4f");
         glUniform4f(i32(L, 1), f32(L, 2), f32(L, 3), f32(L, 4), f32(L, 5));
         return 0;
     }},
    {"uniform4fv", [](lua_State* L) { return uniformVector<GLfloat, 4, glUniform4fv>(L, "glUniform4fv"); }},
    {"uniform4i",
     [](lua_State* L) {
         checkArguments(L, "nnnnn", "glUniform4i");
         glUniform4i(i32(L, 1), i32(L, 2), i32(L, 3), i32(L, 4), i32(L, 5));
         return 0;
     }},
    {"uniform4iv", [](lua_State* L) { return uniformVector<GLint, 4, glUniform4iv>(L, "glUniform4iv"); }},
    {"uniformMatrix2fv",
     [](lua_State* L) { return uniformMatrix<2, glUniformMatrix2fv>(L, "nnnt", "glUniformMatrix2fv"); }},
    {"uniformMatrix3fv",
     [](lua_State* L) { return uniformMatrix<3, glUniformMatrix3fv>(L, "nnnt", "glUniformMatrix3fv"); }},
    {"uniformMatrix4fv",
     [](lua_State* L) { return uniformMatrix<4, glUniformMatrix4fv>(L, "nbnt", "glUniformMatrix4fv"); }},
    {"_useProgram",
     [](lua_State* L) {
         checkArguments(L, "n", "glUseProgram");
         // Forgetting the cached program afterwards makes the engine select its own again, even if
         // it believes that program is still current.
         glUseProgram(u32(L, 1));
         GL::forgetState(GL::STATE_PROGRAM);
         return 0;
     }},
    {"_validateProgram",
     [](lua_State* L) {
         checkArguments(L, "n", "glValidateProgram");
         // The outcome depends on the GL state at this moment and is read through the validate
         // status and the info log.
         glValidateProgram(u32(L, 1));
         return 0;
     }},
    {"vertexAttrib1f",
     [](lua_State* L) {
         checkArguments(L, "nn", "glVertexAttrib1f");
         // Sets a constant value for an attribute whose array is disabled. Components that are not
         // given become 0, 0 and 1.
         glVertexAttrib1f(u32(L, 1), f32(L, 2));
         return 0;
     }},
    {"vertexAttrib1fv", [](lua_State* L) { return vertexAttribVector<1, glVertexAttrib1fv>(L, "glVertexAttrib1fv"); }},
    {"vertexAttrib2f",
     [](lua_State* L) {
         checkArguments(L, "nnn", "glVertexAttrib2f");
         glVertexAttrib2f(u32(L, 1), f32(L, 2), f32(L, 3));
         return 0;
     }},
    {"vertexAttrib2fv", [](lua_State* L) { return vertexAttribVector<2, glVertexAttrib2fv>(L, "glVertexAttrib2fv"); }},
    {"vertexAttrib3f",
     [](lua_State* L) {
         checkArguments(L, "nnnn", "glVertexAttrib3f");
         glVertexAttrib3f(u32(L, 1), f32(L, 2), f32(L, 3), f32(L, 4));
         return 0;
     }},
    {"vertexAttrib3fv", [](lua_State* L) { return vertexAttribVector<3, glVertexAttrib3fv>(L, "glVertexAttrib3fv"); }},
    {"vertexAttrib4f",
     [](lua_State* L) {
         checkArguments(L, "nnnnn", "glVertexAttrib4f");
         glVertexAttrib4f(u32(L, 1), f32(L, 2), f32(L, 3), f32(L, 4), f32(L, 5));
         return 0;
     }},
    {"vertexAttrib4fv", [](lua_State* L) { return vertexAttribVector<4, glVertexAttrib4fv>(L, "glVertexAttrib4fv"); }},
    {"vertexAttribPointer", vertexAttribPointer},
    {"viewport",
     [](lua_State* L) {
         checkArguments(L, "nnnn", "glViewport");
         glViewport(i32(L, 1), i32(L, 2), i32(L, 3), i32(L, 4));
         return 0;
     }},
    {"glEnableVertexAttribs",
     [](lua_State* L) {
         checkArguments(L, "n", "glEnableVertexAttribs");
         // Goes through the engine's state cache instead of calling GL directly, so no forgetState
         // is needed.
         GL::enableVertexAttribs(u32(L, 1));
         return 0;
     }},
    {nullptr, nullptr},
};

// ---- kt.GLNode ----

const char kGLNodeType[] = "kt.GLNode";

// The userdata holds the object's Ref address, so the pointer must go back through Ref before it
// becomes a GLNode; a direct cast from void could give a wrong address. The second cast is
// unchecked, so callers test the Lua type first. An emptied userdata gives null.
GLNode* glNodeAt(lua_State* L, int lo)
{
    void* object = tolua_tousertype(L, lo, nullptr);
    return object ? static_cast<GLNode*>(static_cast<Ref*>(object)) : nullptr;
}

// Runs as the class's collector. The delete goes through Ref because GLNode's own destructor is
// protected, and an emptied userdata is skipped.
int collectGLNode(lua_State* L)
{
    // Only objects Lua was given to own get here; create's nodes belong to the engine.
    if (GLNode* node = glNodeAt(L, 1))
        delete static_cast<Ref*>(node);
    return 0;
}

int glNodeCreate(lua_State* L)
{
    tolua_Error error;
    // Argument 1 is the class table itself, as in kt.GLNode:create(), hence the test for a user
    // table and not for an instance.
    if (!tolua_isusertable(L, 1, kGLNodeType, 0, &error) || !tolua_isnoobj(L, 2, &error)) {
        tolua_error(L, "#ferror in function 'create'.", &error);
        return 0;
    }
    object_to_luaval<GLNode>(L, kGLNodeType, GLNode::create());
    return 1;
}

int glNodeSetShaderProgram(lua_State* L)
{
    tolua_Error error;
    // The tests run from left to right and stop at the first failure, so error describes the
    // argument that failed.
    if (!tolua_isusertype(L, 1, kGLNodeType, 0, &error) || !tolua_isusertype(L, 2, "kt.GLProgram", 0, &error) ||
        !tolua_isnoobj(L, 3, &error)) {
        tolua_error(L, "#ferror in function 'setShaderProgram'.", &error);
        return 0;
    }
    GLNode* node = glNodeAt(L, 1);
    // The type test can pass for a node that has already been destroyed, because its userdata
    // remains with a null pointer inside. This check reports that case instead of calling through
    // null.
    if (!node)
        return lua_binding::invalidSelf(L, "setShaderProgram");
    void* program = tolua_tousertype(L, 2, nullptr);
    // The program takes the same way back through Ref as the node does, and a null pointer is
    // handed on as null.
    node->setGLProgram(program ? static_cast<GLProgram*>(static_cast<Ref*>(program)) : nullptr);
    return 0;
}

int glNodeRegisterScriptDrawHandler(lua_State* L)
{
    tolua_Error error;
    if (!tolua_isusertype(L, 1, kGLNodeType, 0, &error) || !toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &error) ||
        !tolua_isnoobj(L, 3, &error)) {
        tolua_error(L, "#ferror in function 'registerScriptDrawHandler'.", &error);
        return 0;
    }
    // Checked before the function is kept: a handler under no node would never be given back.
    GLNode* node = glNodeAt(L, 1);
    if (!node)
        return lua_binding::invalidSelf(L, "registerScriptDrawHandler");
    // The result cannot be 0 here, as the value was tested to be a function above.
    const int handler = toluafix_ref_function(L, 2, 0);
    // Stored under the node and the GLNodeDraw type, the same pair GLNode::onDraw uses to find the
    // handler when the render command runs.
    ScriptHandlerMgr::getInstance()->addObjectHandler(node, handler, ScriptHandlerMgr::HandlerType::GLNodeDraw);
    return 0;
}

int glNodeUnregisterScriptDrawHandler(lua_State* L)
{
    tolua_Error error;
    if (!tolua_isusertype(L, 1, kGLNodeType, 0, &error) || !tolua_isnoobj(L, 2, &error)) {
        tolua_error(L, "#ferror in function 'unregisterScriptDrawHandler'.", &error);
        return 0;
    }
    // No handler id is needed from the script, because the node and the handler type identify the
    // entry.
    GLNode* node = glNodeAt(L, 1);
    if (!node)
        return lua_binding::invalidSelf(L, "unregisterScriptDrawHandler");
    ScriptHandlerMgr::getInstance()->removeObjectHandler(node, ScriptHandlerMgr::HandlerType::GLNodeDraw);
    return 0;
}

} // namespace

// Opens the tables from the outside in: each tolua_beginmodule leaves a table on the stack that
// the following calls fill, and each tolua_endmodule takes it off again, so the two must stay
// paired. A null module name stands for the global table.
int tolua_opengl_open(lua_State* L)
{
    tolua_open(L);
    // Creates the type's metatable, which has to exist before tolua_cclass fills in the class
    // below.
    tolua_usertype(L, kGLNodeType);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);

    tolua_module(L, "kt", 0);
    tolua_beginmodule(L, "kt");
    // Makes the class inherit from kt.Node and installs the collector for instances that Lua owns.
    tolua_cclass(L, "GLNode", kGLNodeType, "kt.Node", collectGLNode);
    tolua_beginmodule(L, "GLNode");
    tolua_function(L, "create", glNodeCreate);
    tolua_function(L, "setShaderProgram", glNodeSetShaderProgram);
    tolua_endmodule(L);
    tolua_module(L, "DrawPrimitives", 0);
    tolua_beginmodule(L, "DrawPrimitives");
    // Fills the kt.DrawPrimitives table, which is on the top of the stack at this point.
    kite::lua_gl::registerDrawPrimitives(L);
    tolua_endmodule(L);
    tolua_endmodule(L);

    tolua_module(L, "gl", 0);
    tolua_beginmodule(L, "gl");
    // The pair of null pointers that ends kGlFunctions stops this loop, so new entries belong
    // above it.
    for (const luaL_Reg* entry = kGlFunctions; entry->name; ++entry)
        tolua_function(L, entry->name, entry->func);
    tolua_endmodule(L);

    tolua_endmodule(L);
    return 1;
}

// Extends the class that tolua_opengl_open registers, so it belongs after that call. Returns 0 for
// a null state and 1 otherwise.
int register_glnode_manual(lua_State* L)
{
    if (!L)
        return 0;
    static const luaL_Reg functions[] = {{"registerScriptDrawHandler", glNodeRegisterScriptDrawHandler},
                                         {"unregisterScriptDrawHandler", glNodeUnregisterScriptDrawHandler},
                                         {nullptr, nullptr}};
    kite::lua_manual::addFunctions(L, kGLNodeType, functions);
    return 1;
}
