#pragma once

namespace kite {

// The OpenGL ES 2.0 extension entry points the engine uses (vertex array objects, buffer mapping,
// frame buffer discard), resolved through the platform's GL loader. An entry point that could not be resolved makes its
// calls do nothing (mapBuffer gives null). Whether the GPU offers an extension at all is for
// Configuration to say: a resolved entry point alone does not mean the extension is there.
// Main thread only.
class GLExtensions
{
public:
    // Resolves every entry point again; cheap, and safe to call at any time.
    static void load();

    // All entry points of the group were resolved.
    static bool hasVertexArrayObject();
    static bool hasMapBuffer();
    static bool hasDiscardFramebuffer();

    static void genVertexArrays(int count, unsigned int* arrays);
    static void bindVertexArray(unsigned int array);
    static void deleteVertexArrays(int count, const unsigned int* arrays);

    // Write-only mapping of the buffer bound to target; null when it cannot be mapped.
    static void* mapBufferWriteOnly(unsigned int target);
    // False when the data store was corrupted while mapped (its contents are then undefined).
    static bool unmapBuffer(unsigned int target);

    static void discardFramebuffer(unsigned int target, int count, const unsigned int* attachments);
};

} // namespace kite
