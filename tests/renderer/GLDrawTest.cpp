/*
 * Draws coloured squares from client memory and from a StreamVertexBuffer, then reads pixels and
 * GL state to see what was drawn and what was left switched on or bound. The fixture puts the
 * position and colour program in use once, and the tests supply only vertices and attribute
 * descriptions. Attribute arrays are changed through the GL state cache but queried from GL
 * itself, so a cache that disagrees with GL is noticed.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstddef>
#include <cstdint>

#include "math/Mat4.h"
#include "renderer/GLDraw.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/StreamVertexBuffer.h"
#include "support/RenderTestFixture.h"

using namespace kite;

namespace {

// The floats lie at bytes 0 and 4 and the colour at byte 8, giving a stride of 12. The attribute
// descriptions take their numbers from sizeof, offsetof and member addresses, so they follow a
// change of layout.
struct ColouredVertex
{
    float x, y;
    uint8_t r, g, b, a;
};

GLint glInteger(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Asks GL and not the state cache, so the answer shows which calls really arrived.
bool arrayEnabled(GLuint location)
{
    GLint enabled = GL_FALSE;
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    return enabled == GL_TRUE;
}

// A square from (x, y) of side size in one colour, as a strip of four vertices.
void square(ColouredVertex* out, float x, float y, float size, uint8_t r, uint8_t g, uint8_t b)
{
    // For (8, 8) and size 16 the corners are (8, 8), (24, 8), (8, 24) and (24, 24). A strip turns
    // them into triangles 0 1 2 and 1 2 3, which share the diagonal; any other order would leave a
    // gap.
    const float corners[4][2] = {{x, y}, {x + size, y}, {x, y + size}, {x + size, y + size}};
    for (int i = 0; i < 4; ++i)
        out[i] = {corners[i][0], corners[i][1], r, g, b, 255};
}

class GlDrawTest : public test::RenderTestFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // tested for here before any GL object is used.
        RenderTestFixture::SetUp();
        if (HasFatalFailure())
            return;
        program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
        ASSERT_NE(program, nullptr);
        // glUniform calls go to the program in use, so this comes before the built-in uniforms are
        // set.
        program->use();
        program->setUniformsForBuiltins(Mat4::IDENTITY);
    }

    // Borrowed from the program cache; the fixture does not release it.
    GLProgram* program = nullptr;
};

TEST_F(GlDrawTest, MemoryAttributesAndIndicesDrawWithNoBufferBound)
{
    // Buffers left bound and an unrelated array switched on must not get in the way.
    GLuint buffers[2] = {0, 0};
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    // Bit 5 is attribute 5. It is switched on through the cache, which therefore knows that it has
    // to be switched off again.
    GL::enableVertexAttribs(1u << 5);

    ColouredVertex vertices[4];
    square(vertices, 8, 8, 16, 255, 0, 0);
    // Triangle 0 1 2 is the lower left half of the square and 1 3 2 the upper right half.
    const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    // These are addresses in client memory. With an array buffer bound GL would take them as
    // offsets into it, and as GL reads the memory only when drawing, the vertices must outlive
    // both draws below.
    GL::setMemoryAttribs({
        {GLProgram::VERTEX_ATTRIB_POSITION, 2, GL::AttribType::FLOAT, false, sizeof(ColouredVertex), &vertices[0].x},
        {GLProgram::VERTEX_ATTRIB_COLOR, 4, GL::AttribType::UNSIGNED_BYTE, true, sizeof(ColouredVertex),
         &vertices[0].r},
    });
    EXPECT_TRUE(arrayEnabled(GLProgram::VERTEX_ATTRIB_POSITION));
    EXPECT_TRUE(arrayEnabled(GLProgram::VERTEX_ATTRIB_COLOR));
    EXPECT_FALSE(arrayEnabled(5)) << "exactly the arrays given";
    // The index pointer follows the same rule: with an element buffer bound it would be an offset.
    GL::drawElements(GL::DrawMode::TRIANGLES, 6, indices);

    EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    // The square runs from 8 to 24, so the first two points lie in its two triangles and (26, 26)
    // lies outside.
    expectPixelNear(9, 9, 255, 0, 0, 255);
    expectPixelNear(22, 22, 255, 0, 0, 255);
    expectPixelNear(26, 26, 0, 0, 0, 0);

    // The first three vertices alone: the lower left triangle.
    glClear(GL_COLOR_BUFFER_BIT);
    GL::drawArrays(GL::DrawMode::TRIANGLES, 0, 3);
    expectPixelNear(9, 9, 255, 0, 0, 255);
    // The diagonal is the line x + y = 32. At 22 + 22 = 44 this point is in the half that is no
    // longer drawn, while 9 + 9 = 18 is in the half that is.
    expectPixelNear(22, 22, 0, 0, 0, 0);
    glDeleteBuffers(2, buffers);
}

TEST_F(GlDrawTest, StreamBufferDrawsWhatWasSentLastWithAndWithoutVertexArrayObjects)
{
    initRenderer();
    // Here the places are byte offsets, 0 for x and 8 for r, because the vertices will live in a
    // buffer.
    const VertexStreamAttribute position{false, static_cast<int>(offsetof(ColouredVertex, x)),
                                         GLProgram::VERTEX_ATTRIB_POSITION,
                                         static_cast<uint32_t>(GL::AttribType::FLOAT), 2};
    const VertexStreamAttribute colour{true, static_cast<int>(offsetof(ColouredVertex, r)),
                                       GLProgram::VERTEX_ATTRIB_COLOR,
                                       static_cast<uint32_t>(GL::AttribType::UNSIGNED_BYTE), 4};
    // Read by no program; beyond the cache's fixed locations.
    const VertexStreamAttribute spare{false, 0, 5, static_cast<uint32_t>(GL::AttribType::FLOAT), 2};

    // Both ways must give the same picture, so each round clears the screen and starts with a new
    // buffer.
    for (bool useVAO : {true, false}) {
        SCOPED_TRACE(useVAO ? "with a vertex array object" : "without");
        glClear(GL_COLOR_BUFFER_BIT);
        StreamVertexBuffer buffer;
        buffer.init(sizeof(ColouredVertex), {position, colour, spare}, useVAO);
        EXPECT_EQ(buffer.usesVAO(), useVAO);
        EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), 0);

        ColouredVertex vertices[8];
        // This square covers 4 to 16. The point (30, 30) stays empty until the second square, from
        // 28 to 40, is sent.
        square(vertices, 4, 4, 12, 255, 0, 0);
        buffer.setVertices(vertices, 4);
        buffer.draw(GL::DrawMode::TRIANGLE_STRIP, 0, 4, {position, colour, spare});
        expectPixelNear(6, 6, 255, 0, 0, 255);
        expectPixelNear(30, 30, 0, 0, 0, 0);

        // More vertices than before; the first square now blue, a second one green.
        square(vertices, 4, 4, 12, 0, 0, 255);
        square(vertices + 4, 28, 28, 12, 0, 255, 0);
        buffer.setVertices(vertices, 8);
        // The second square is drawn first, which shows that the start vertex counts. One strip of
        // all eight vertices would join the squares with extra triangles, hence two draws.
        buffer.draw(GL::DrawMode::TRIANGLE_STRIP, 4, 4, {position, colour, spare});
        buffer.draw(GL::DrawMode::TRIANGLE_STRIP, 0, 4, {position, colour, spare});
        expectPixelNear(6, 6, 0, 0, 255, 255);
        expectPixelNear(30, 30, 0, 255, 0, 255);

        EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), 0);
        // A vertex array object left bound would record attribute changes that later code means
        // for the default state.
        EXPECT_EQ(glInteger(GL_VERTEX_ARRAY_BINDING_OES), 0);
        EXPECT_FALSE(arrayEnabled(5)) << "the spare array is not left reading the buffer";
        if (!useVAO) {
            EXPECT_TRUE(arrayEnabled(GLProgram::VERTEX_ATTRIB_POSITION));
            // The cache knows what is on: switching the colour array off reaches GL.
            GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
            EXPECT_FALSE(arrayEnabled(GLProgram::VERTEX_ATTRIB_COLOR));
        }
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
