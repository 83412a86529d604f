#pragma once

#include "support/LogCapture.h"

#include <string>
#include <vector>

#include "base/Types.h"
#include "support/GlTestFixture.h"

namespace kite {
class Director;
class GLProgramState;
class Renderer;
} // namespace kite

namespace kite::test {

// A director without a view whose renderer draws into the shared headless surface: GPU facts gathered,
// GL caches fresh, a projection of one unit per pixel with the origin at the bottom left. The director,
// its renderer and the program caches are torn down after every test.
class RenderTestFixture : public GlTestFixture
{
protected:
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

    Director* director = nullptr;
    Renderer* renderer = nullptr;

private:
    std::vector<unsigned int> textures;
};

} // namespace kite::test
