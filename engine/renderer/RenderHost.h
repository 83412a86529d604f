#pragma once

#include <cstdint>
#include <vector>

#include "base/Types.h"
#include "math/Vec3.h"
#include "platform/PlatformHost.h"

namespace kite {

class GLProgramCache;
class GLProgramStateCache;
class Mat4;
class Renderer;
class Size;

enum class MATRIX_STACK_TYPE
{
    MATRIX_STACK_MODELVIEW = 0,
    MATRIX_STACK_PROJECTION = 1,
    MATRIX_STACK_TEXTURE = 2
};

// A light of the running scene as the mesh shaders take it.
struct LightSource
{
    int type = 0;
    bool enabled = true;
    uint32_t lightFlag = 1;
    Color3B color;
    float intensity = 1.f;
    Vec3 position;
    Vec3 direction;
    float range = 0.f;
    float cosInnerAngle = 0.f;
    float cosOuterAngle = 0.f;
};

// What the renderer reads of the frame the runtime is drawing: the matrix stacks, the frame
// clock, the camera being visited and the scene's lights; it also holds the program caches. The
// director implements it, so the renderer includes neither the runtime nor the scene graph.
class RenderHost : public PlatformHost
{
public:
    // The registered host, made on first use as the director always was.
    static RenderHost* get();
    // The registered host, never made.
    static RenderHost* peek();

    virtual Renderer* getRenderer() const = 0;
    virtual const Mat4& getMatrix(MATRIX_STACK_TYPE type) const = 0;
    virtual void resetMatrixStack() = 0;
    virtual unsigned int getTotalFrames() const = 0;
    virtual double getAnimationInterval() const = 0;
    virtual float getContentScaleFactor() const = 0;
    virtual const Size& getWinSize() const = 0;
    // The depth of a model-view transform in the visiting camera's view; false with no camera.
    virtual bool getDepthInVisitingView(const Mat4& transform, float& depth) const = 0;
    // Whether the visiting camera culls (only the running scene's default camera does; so does no scene
    // running), and when it does the window size: one call for the culling test of every moved sprite.
    virtual bool getCullingWinSize(Size& winSize) const = 0;
    // The running scene's lights, in its order; empty with no scene.
    virtual void gatherLights(std::vector<LightSource>& lights) const = 0;

protected:
    RenderHost() = default;
    ~RenderHost();

    static void setRenderHost(RenderHost* host);

private:
    // The renderer's caches live with the host, so with the director: their getInstance() make them
    // on first use, their destroyInstance() (called by the director's reset) drop them.
    GLProgramCache* _programCache = nullptr;
    GLProgramStateCache* _programStateCache = nullptr;

    friend class GLProgramCache;
    friend class GLProgramStateCache;
};

} // namespace kite
