/*
 * Checks vertex buffers, index buffers, vertex streams and primitives against a live GL ES 2
 * context, both by the GL calls that were recorded and by pixels read back. A vertex buffer is
 * attached to vertex data through streams, a primitive joins that data to an optional index
 * buffer, and it is drawn either by a queued command or directly. Objects from create() belong to
 * the current autorelease pool, so a pointer that was not retained is good only until that pool is
 * cleared. Each recorder is made just before the calls under test, so that set-up calls stay out
 * of its list.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/AutoreleasePool.h"
#include "math/Mat4.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/IndexBuffer.h"
#include "renderer/Primitive.h"
#include "renderer/PrimitiveCommand.h"
#include "renderer/Renderer.h"
#include "renderer/VertexBuffer.h"
#include "renderer/VertexData.h"
#include "support/GlCallRecorder.h"
#include "support/RenderTestFixture.h"

using namespace kite;
using kite::test::GlCallRecorder;

namespace {

// Three floats fill bytes 0 to 11 and the colour bytes 12 to 15, so a vertex is 16 bytes. The
// stream offsets given in SetUp depend on this layout and must change with it.
struct ColouredVertex
{
    float x, y, z;
    uint8_t r, g, b, a;
};

// The offset is in bytes from the start of a vertex. No stride is given here, because it comes
// from the vertex buffer the stream is attached to.
VertexStreamAttribute stream(int semantic, int size, uint32_t type, bool normalize, int offset)
{
    VertexStreamAttribute attribute;
    attribute.semantic = semantic;
    attribute.size = size;
    attribute.type = type;
    attribute.normalize = normalize;
    attribute.offset = offset;
    return attribute;
}

class GlPrimitiveTest : public test::RenderTestFixture
{
};

// Zero or negative sizes and counts give null, as does a primitive with no vertex data. Storage is
// reserved in full at creation: 12 bytes for 100 vertices makes one glBufferData call of 1200
// bytes.
TEST_F(GlPrimitiveTest, BuffersNeedASizeAndACount)
{
    EXPECT_EQ(VertexBuffer::create(0, 10), nullptr);
    EXPECT_EQ(VertexBuffer::create(12, 0), nullptr);
    EXPECT_EQ(VertexBuffer::create(-4, 10), nullptr);
    EXPECT_EQ(IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 0), nullptr);
    EXPECT_EQ(Primitive::create(nullptr, nullptr, GL_TRIANGLES), nullptr);

    GlCallRecorder calls;
    VertexBuffer* vertices = VertexBuffer::create(12, 100, GL_DYNAMIC_DRAW);
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(vertices->getSizePerVertex(), 12);
    EXPECT_NE(vertices->getVBO(), 0u);
    const auto allocations = calls.callsTo("glBufferData");
    ASSERT_EQ(allocations.size(), 1u);
    EXPECT_EQ(allocations[0].args[1], 1200);
    EXPECT_EQ(allocations[0].args[2], 0) << "allocated without data";

    IndexBuffer* wide = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_UINT_32, 6);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->getSizePerIndex(), 4);
    IndexBuffer* narrow = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 6);
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(narrow->getSizePerIndex(), 2);

    // The GL buffers go with the objects.
    const GLuint name = vertices->getVBO();
    // This test retained nothing, so clearing the pool destroys the buffers and leaves the
    // pointers dangling. The GL name therefore has to be copied beforehand.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(glIsBuffer(name), GL_FALSE);
}

// A write past the end is shortened: 10 vertices at 95 in a buffer of 100 leave 5, so 40 bytes go
// to offset 760. A negative start moves to 0 and keeps its full count. A start at the very end
// succeeds without writing, while a count of zero or less, or null data, is a failure.
TEST_F(GlPrimitiveTest, UpdatesAreCutToTheBuffer)
{
    VertexBuffer* vertices = VertexBuffer::create(8, 100);
    IndexBuffer* indices = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_UINT_32, 10);
    ASSERT_TRUE(vertices && indices);
    // Holds 80 bytes, enough for the largest case of 10 vertices at 8 bytes each, so no update
    // reads past the source.
    const std::vector<unsigned char> data(8 * 10, 0xAB);
    struct Case
    {
        int count;
        int begin;
        bool result;
        long long offset; // -1: nothing written
        long long size;
    };
    const Case vertexCases[] = {
        {10, 95, true, 95 * 8, 5 * 8}, {10, -3, true, 0, 10 * 8}, {10, 0, true, 0, 80},
        {10, 100, true, -1, 0},        {0, 0, false, -1, 0},
    };
    for (const Case& c : vertexCases) {
        SCOPED_TRACE(std::to_string(c.count) + " at " + std::to_string(c.begin));
        GlCallRecorder calls;
        EXPECT_EQ(vertices->updateVertices(data.data(), c.count, c.begin), c.result);
        const auto writes = calls.callsTo("glBufferSubData");
        if (c.offset < 0) {
            EXPECT_TRUE(writes.empty());
        } else {
            ASSERT_EQ(writes.size(), 1u);
            EXPECT_EQ(writes[0].args[0], GL_ARRAY_BUFFER);
            EXPECT_EQ(writes[0].args[1], c.offset);
            EXPECT_EQ(writes[0].args[2], c.size);
        }
    }
    EXPECT_FALSE(vertices->updateVertices(nullptr, 1, 0));

    GlCallRecorder calls;
    // Of the 10 indices only numbers 8 and 9 lie in range, so two of the four are written: 8 bytes
    // at offset 32.
    EXPECT_TRUE(indices->updateIndices(data.data(), 4, 8));
    const auto writes = calls.callsTo("glBufferSubData");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].args[0], GL_ELEMENT_ARRAY_BUFFER);
    EXPECT_EQ(writes[0].args[1], 8 * 4);
    EXPECT_EQ(writes[0].args[2], 2 * 4);
    EXPECT_FALSE(indices->updateIndices(nullptr, 1, 0));
    EXPECT_FALSE(indices->updateIndices(data.data(), -1, 0));
}

TEST_F(GlPrimitiveTest, StreamsReplaceBySemanticAndEnableExactlyTheirArrays)
{
    VertexBuffer* first = VertexBuffer::create(16, 4);
    VertexBuffer* second = VertexBuffer::create(16, 4);
    VertexData* data = VertexData::create();
    ASSERT_TRUE(first && second && data);
    // This extra reference keeps the buffer alive after the pool is cleared, so its count can
    // still be read at the end. The 3 expected below is made up of creation, this retain and the
    // stream.
    first->retain();
    EXPECT_FALSE(data->setStream(nullptr, stream(0, 3, GL_FLOAT, false, 0)));
    EXPECT_TRUE(data->setStream(first, stream(0, 3, GL_FLOAT, false, 0)));
    EXPECT_EQ(first->getReferenceCount(), 3u);
    EXPECT_TRUE(data->setStream(second, stream(0, 3, GL_FLOAT, false, 0)));
    EXPECT_EQ(first->getReferenceCount(), 2u) << "the replaced buffer is released once";
    EXPECT_TRUE(data->setStream(second, stream(2, 2, GL_FLOAT, false, 12)));

    // Attributes 0, 1 and 2 are switched on beforehand. The streams cover 0 and 2, so the only
    // change use() has to make is to switch off 1.
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    GlCallRecorder calls;
    data->use();
    EXPECT_TRUE(calls.callsTo("glEnableVertexAttribArray").empty()) << "0 and 2 were on already";
    const auto disabled = calls.callsTo("glDisableVertexAttribArray");
    ASSERT_EQ(disabled.size(), 1u);
    EXPECT_EQ(disabled[0].args[0], 1);
    const auto pointers = calls.callsTo("glVertexAttribPointer");
    ASSERT_EQ(pointers.size(), 2u);
    EXPECT_EQ(pointers[0].args[0], 0);
    EXPECT_EQ(pointers[0].args[1], 3);
    EXPECT_EQ(pointers[1].args[0], 2);
    EXPECT_EQ(pointers[1].args[1], 2);
    // The recorder's third value here is the stream's byte offset, not the type that
    // glVertexAttribPointer takes in third place.
    EXPECT_EQ(pointers[1].args[2], 12);
    GLint stride = 0;
    glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    EXPECT_EQ(stride, 16) << "the stride is the buffer's vertex size";
    GLint bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), second->getVBO()) << "the last stream's buffer stays bound";
    // use() leaves its buffer bound and its arrays enabled, so both are put back by hand.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GL::enableVertexAttribs(0);

    // The pool gives up the creation reference. The stream's went when the buffer was replaced,
    // which leaves only the one this test took.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(first->getReferenceCount(), 1u);
    first->release();
}

class GlPrimitiveDrawTest : public GlPrimitiveTest
{
protected:
    void SetUp() override
    {
        GlPrimitiveTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so the failure must
        // be tested here before the renderer is used.
        if (HasFatalFailure())
            return;
        initRenderer();
        // A square from (8, 8) to (24, 24) as a strip, and as two indexed triangles.
        const ColouredVertex square[] = {{8, 8, 0, 255, 0, 0, 255},
                                         {24, 8, 0, 255, 0, 0, 255},
                                         {8, 24, 0, 255, 0, 0, 255},
                                         {24, 24, 0, 255, 0, 0, 255}};
        vertices = VertexBuffer::create(sizeof(ColouredVertex), 4);
        ASSERT_NE(vertices, nullptr);
        vertices->updateVertices(square, 4, 0);
        data = VertexData::create();
        data->setStream(vertices, stream(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, false, 0));
        // Normalizing turns a colour byte of 255 into 1.0 for the shader.
        data->setStream(vertices, stream(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, true, 12));
        state = sharedState(GLProgram::SHADER_NAME_POSITION_COLOR);
        ASSERT_NE(state, nullptr);
    }

    VertexBuffer* vertices = nullptr;
    VertexData* data = nullptr;
    GLProgramState* state = nullptr;
};

TEST_F(GlPrimitiveDrawTest, ACommandDrawsItsPrimitiveAndCountsIt)
{
    Primitive* strip = Primitive::create(data, nullptr, GL_TRIANGLE_STRIP);
    ASSERT_NE(strip, nullptr);
    strip->setStart(0);
    strip->setCount(4);
    PrimitiveCommand command;
    command.init(0, 0, state, BlendFunc::DISABLE, strip, Mat4::IDENTITY, 0);
    renderer->addCommand(&command);
    // The counters are reset so that the totals below cover this one render. Without indices, the
    // vertex total is the 4 vertices of the strip.
    renderer->clearDrawStats();
    GlCallRecorder calls;
    renderer->render();
    const auto draws = calls.callsTo("glDrawArrays");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args[0], GL_TRIANGLE_STRIP);
    EXPECT_EQ(draws[0].args[1], 0);
    EXPECT_EQ(draws[0].args[2], 4);
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(renderer->getDrawnVertices(), 4);
    // The strip splits along the line x + y = 32. Pixel (10, 10) is in the first triangle and (22,
    // 22) in the second, so both must be drawn, while (26, 10) lies just right of the square.
    expectPixelNear(10, 10, 255, 0, 0, 255);
    expectPixelNear(22, 22, 255, 0, 0, 255);
    expectPixelNear(26, 10, 0, 0, 0, 0);
    // Starting at -1 keeps a query that wrote nothing from passing as an unbound buffer.
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);

    // Drawing from a later vertex: the last triangle only.
    glClear(GL_COLOR_BUFFER_BIT);
    // Vertices 1 to 3 are (24, 8), (8, 24) and (24, 24), the half where x + y is above 32. That
    // covers (22, 22) and leaves (9, 9) clear.
    strip->setStart(1);
    strip->setCount(3);
    command.init(0, 0, state, BlendFunc::DISABLE, strip, Mat4::IDENTITY, 0);
    renderer->addCommand(&command);
    renderer->render();
    expectPixelNear(22, 22, 255, 0, 0, 255);
    expectPixelNear(9, 9, 0, 0, 0, 0);
}

TEST_F(GlPrimitiveDrawTest, IndexedPrimitivesDrawWithTheirIndexType)
{
    for (IndexBuffer::IndexType type :
         {IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, IndexBuffer::IndexType::INDEX_TYPE_UINT_32}) {
        SCOPED_TRACE(static_cast<int>(type));
        glClear(GL_COLOR_BUFFER_BIT);
        IndexBuffer* indices = IndexBuffer::create(type, 9);
        ASSERT_NE(indices, nullptr);
        // Three unused indices first; the square's two triangles after them.
        if (type == IndexBuffer::IndexType::INDEX_TYPE_UINT_32) {
            // The update takes untyped memory, so the element width of the array must match the
            // type the buffer was created with. Hence the same values are written out twice.
            const uint32_t values[] = {0, 0, 0, 0, 1, 2, 3, 2, 1};
            indices->updateIndices(values, 9, 0);
        } else {
            const uint16_t values[] = {0, 0, 0, 0, 1, 2, 3, 2, 1};
            indices->updateIndices(values, 9, 0);
        }
        Primitive* triangles = Primitive::create(data, indices, GL_TRIANGLES);
        ASSERT_NE(triangles, nullptr);
        triangles->setStart(3);
        triangles->setCount(6);
        // The primitive is drawn without a command, and it carries no material of its own, so the
        // state has to be applied first.
        state->apply(Mat4::IDENTITY);
        GlCallRecorder calls;
        triangles->draw();
        const auto draws = calls.callsTo("glDrawElements");
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].args[1], 6);
        // The start is counted in indices but GL takes bytes: 3 becomes 6 for 16-bit indices and
        // 12 for 32-bit ones.
        EXPECT_EQ(draws[0].args[2], 3 * indices->getSizePerIndex());
        // Read with the wrong index size, the indices would not make the square.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        expectPixelNear(10, 10, 255, 0, 0, 255);
        expectPixelNear(22, 22, 255, 0, 0, 255);
        GLint bound = -1;
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
        EXPECT_EQ(bound, 0);
    }
}

} // namespace
