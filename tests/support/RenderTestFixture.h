#pragma once

#include "support/LogCapture.h"

#include <memory>
#include <string>
#include <vector>

#include "base/Types.h"
#include "support/GlTestFixture.h"

namespace kite {
class GLProgramState;
class Mat4;
class RenderHost;
class Renderer;
} // namespace kite

namespace kite::test {

class TestRenderHost;

// A renderer drawing into the shared headless surface: GPU facts gathered, GL caches fresh, a
// projection of one unit per pixel with the origin at the bottom left. Its host is a small one of the
// fixture's own, so the renderer's suites need nothing above the renderer; DirectorRenderTestFixture
// puts a director in its place. Host, renderer and program caches are torn down after every test.
class RenderTestFixture : public GlTestFixture
{
protected:
    RenderTestFixture();
    ~RenderTestFixture() override;

    void SetUp() override;
    void TearDown() override;

    // Makes the renderer's GL buffers. Extensions, when given, stand in for the GPU's extension string.
    void initRenderer(const char* extensions = nullptr);
    // A 2x2 texture of one colour, deleted after the test.
    unsigned int makeTexture(const Color4B& color);
    // A texture of the given RGBA texels (nearest filtering, clamped), deleted after the test.
    unsigned int makeTexture(const unsigned char* rgba, int width, int height);
    static V3F_C4B_T2F_Quad makeQuad(float x, float y, float w, float h, const Color4B& color);
    static GLProgramState* sharedState(const char* programKey);

    // The host the renderer draws for, made in SetUp, and how its projection is set and it goes.
    virtual RenderHost* makeHost();
    virtual void loadProjection(const Mat4& projection);
    virtual void releaseHost();

    RenderHost* host = nullptr;
    Renderer* renderer = nullptr;

private:
    std::vector<unsigned int> textures;
    std::unique_ptr<TestRenderHost> ownHost;
};

} // namespace kite::test
