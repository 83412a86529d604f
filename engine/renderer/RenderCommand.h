#pragma once

#include <cstdint>

namespace kite {

class Mat4;
class Renderer;

// What a node hands to the renderer for one frame. The node owns it and fills it again at every
// visit; the renderer keeps the pointer only until the end of render. A command destroyed while it
// is queued takes itself out of the queue: scripts may free its node between the visit and the draw.
class RenderCommand
{
public:
    // The renderer dispatches on these numbers. One byte, so that the queue stamp fits where padding was.
    enum class Type : uint8_t
    {
        UNKNOWN_COMMAND = 0,
        QUAD_COMMAND = 1,
        CUSTOM_COMMAND = 2,
        BATCH_COMMAND = 3,
        GROUP_COMMAND = 4,
        MESH_COMMAND = 5,
        PRIMITIVE_COMMAND = 6,
        TRIANGLES_COMMAND = 7,
    };

    // The node flag that asks for drawing as 3D.
    static constexpr uint32_t FLAGS_RENDER_AS_3D = 8;

    RenderCommand() = default;
    virtual ~RenderCommand()
    {
        if (_queuedFrame.frame != 0)
            leaveQueue();
    }
    RenderCommand(const RenderCommand&) = default;
    RenderCommand& operator=(const RenderCommand&) = default;

    // Inline: every sprite calls it each frame, and the 2D case is two stores.
    void init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags)
    {
        _globalOrder = globalZOrder;
        if (flags & FLAGS_RENDER_AS_3D) {
            init3D(modelViewTransform);
        } else {
            _is3D = false;
            _depth = 0.f;
        }
    }

    Type getType() const { return _type; }
    float getGlobalOrder() const { return _globalOrder; }
    bool isTransparent() const { return _isTransparent; }
    void setTransparent(bool isTransparent) { _isTransparent = isTransparent; }
    bool isSkipBatching() const { return _skipBatching; }
    void setSkipBatching(bool value) { _skipBatching = value; }
    bool is3D() const { return _is3D; }
    void set3D(bool value) { _is3D = value; }
    float getDepth() const { return _depth; }

protected:
    void init3D(const Mat4& modelViewTransform);
    void leaveQueue();

    float _globalOrder = 0.f;
    float _depth = 0.f;

private:
    friend class Renderer;
    // The frame of the renderer that last queued it (see Renderer::addCommand); 0 when never queued.
    // A copy is not queued, whatever the original is, and an assignment keeps the target's own stamp.
    struct QueueStamp
    {
        uint32_t frame = 0;
        QueueStamp() = default;
        QueueStamp(const QueueStamp&) {}
        QueueStamp& operator=(const QueueStamp&) { return *this; }
    };
    QueueStamp _queuedFrame;

protected:
    Type _type = Type::UNKNOWN_COMMAND;
    bool _isTransparent = true;
    bool _skipBatching = false;
    bool _is3D = false;
};

} // namespace kite
