/*
 * Keeps one function pointer per extension call and forwards to it when it is set. load fills the
 * pointers and comes first; until then they are null, the has... checks answer false and the
 * wrappers do nothing or return null or false.
 */
#include "renderer/GLExtensions.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "platform/GLProcAddress.h"

namespace kite {

namespace {

PFNGLGENVERTEXARRAYSOESPROC s_genVertexArrays = nullptr;
PFNGLBINDVERTEXARRAYOESPROC s_bindVertexArray = nullptr;
PFNGLDELETEVERTEXARRAYSOESPROC s_deleteVertexArrays = nullptr;
PFNGLMAPBUFFEROESPROC s_mapBuffer = nullptr;
PFNGLUNMAPBUFFEROESPROC s_unmapBuffer = nullptr;
PFNGLDISCARDFRAMEBUFFEREXTPROC s_discardFramebuffer = nullptr;

// A null answer overwrites what was there, so a repeated load also forgets an entry point no
// longer found.
template <typename T> void resolve(T& out, const char* name)
{
    out = reinterpret_cast<T>(getGLProcAddress(name));
}

} // namespace

void GLExtensions::load()
{
    resolve(s_genVertexArrays, "glGenVertexArraysOES");
    resolve(s_bindVertexArray, "glBindVertexArrayOES");
    resolve(s_deleteVertexArrays, "glDeleteVertexArraysOES");
    resolve(s_mapBuffer, "glMapBufferOES");
    resolve(s_unmapBuffer, "glUnmapBufferOES");
    resolve(s_discardFramebuffer, "glDiscardFramebufferEXT");
}

bool GLExtensions::hasVertexArrayObject()
{
    // Objects that can be made but not bound or deleted are of no use, so a partly resolved group
    // counts as absent.
    return s_genVertexArrays && s_bindVertexArray && s_deleteVertexArrays;
}

bool GLExtensions::hasMapBuffer()
{
    return s_mapBuffer && s_unmapBuffer;
}

bool GLExtensions::hasDiscardFramebuffer()
{
    return s_discardFramebuffer != nullptr;
}

void GLExtensions::genVertexArrays(int count, unsigned int* arrays)
{
    // When unresolved, arrays is left unwritten, so the caller should set it beforehand or ask
    // hasVertexArrayObject.
    if (s_genVertexArrays)
        s_genVertexArrays(count, arrays);
}

void GLExtensions::bindVertexArray(unsigned int array)
{
    if (s_bindVertexArray)
        s_bindVertexArray(array);
}

void GLExtensions::deleteVertexArrays(int count, const unsigned int* arrays)
{
    if (s_deleteVertexArrays)
        s_deleteVertexArrays(count, arrays);
}

void* GLExtensions::mapBufferWriteOnly(unsigned int target)
{
    return s_mapBuffer ? s_mapBuffer(target, GL_WRITE_ONLY_OES) : nullptr;
}

bool GLExtensions::unmapBuffer(unsigned int target)
{
    // False also stands for an unresolved entry point, not just for a corrupted store.
    return s_unmapBuffer ? s_unmapBuffer(target) == GL_TRUE : false;
}

void GLExtensions::discardFramebuffer(unsigned int target, int count, const unsigned int* attachments)
{
    if (s_discardFramebuffer)
        s_discardFramebuffer(target, count, attachments);
}

} // namespace kite
