/*
 * Edits a quad atlas on the CPU side and draws it through GL, checking the stored quads, the
 * recorded GL calls, the renderer's statistics and the pixels. In the editing tests a quad carries
 * one letter, so a whole atlas reads back as a string and a shift shows up as a changed order. A
 * test calls initRenderer first and then makeAtlas, because the helpers work on the atlas kept in
 * the fixture. The drawing tests run once per extension setting and must behave the same in both.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "math/Mat4.h"
#include "renderer/BatchCommand.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "support/GlCallRecorder.h"
#include "support/LogCapture.h"
#include "support/RenderTestFixture.h"

using namespace kite;
using kite::test::GlCallRecorder;

namespace {

// A quad named by one letter, kept in the red channel of its top-left colour.
V3F_C4B_T2F_Quad named(char name)
{
    V3F_C4B_T2F_Quad quad;
    quad.tl.colors.r = static_cast<uint8_t>(name);
    return quad;
}

class GlTextureAtlasTest : public test::RenderTestFixture
{
protected:
    // Both pointers may be null: many tests create no texture, and one releases its atlas itself.
    // The base teardown runs last, after the atlas and texture are gone.
    void TearDown() override
    {
        if (atlas)
            atlas->release();
        if (texture)
            texture->release();
        RenderTestFixture::TearDown();
    }

    // Overwrites the member without releasing what it held, so a test that wants a second atlas
    // releases the first one beforehand. The check is an EXPECT because gtest's ASSERT macros need
    // a function returning void.
    TextureAtlas* makeAtlas(ssize_t capacity)
    {
        atlas = new TextureAtlas();
        EXPECT_TRUE(atlas->initWithTexture(nullptr, capacity));
        return atlas;
    }

    // The atlas filled with the quads of the letters, from index 0.
    void fill(const std::string& letters)
    {
        // Each update past the current total raises it, so filling an empty atlas with "ABC" ends
        // at a total of 3. Tests that refill call removeAllQuads first, so no older quads remain
        // behind the new ones.
        for (size_t i = 0; i < letters.size(); ++i) {
            V3F_C4B_T2F_Quad quad = named(letters[i]);
            atlas->updateQuad(&quad, static_cast<ssize_t>(i));
        }
    }

    // The letters of the quads in use; '0' for an all-zero quad.
    std::string letters()
    {
        std::string text;
        // getQuads marks the atlas dirty, as the drawing test relies on, so calling letters()
        // between two draws would cause another upload.
        const V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        for (ssize_t i = 0; i < atlas->getTotalQuads(); ++i)
            text += quads[i].tl.colors.r ? static_cast<char>(quads[i].tl.colors.r) : '0';
        return text;
    }

    // Vertex uploads of the atlas: whole writes through a mapping or sub-data replacements.
    static size_t vertexUploads(const GlCallRecorder& calls)
    {
        // Mappings are counted whatever their target, while glBufferSubData counts only for
        // GL_ARRAY_BUFFER, which leaves index uploads out.
        size_t uploads = calls.count("glMapBufferOES");
        for (const auto& call : calls.callsTo("glBufferSubData"))
            uploads += call.args[0] == GL_ARRAY_BUFFER ? 1 : 0;
        return uploads;
    }

    // Owned by the fixture once set; a test that releases one early must null it, or TearDown
    // releases it again.
    TextureAtlas* atlas = nullptr;
    Texture2D* texture = nullptr;
};

TEST_F(GlTextureAtlasTest, ANewAtlasHasTheIndexPatternAndNoQuads)
{
    initRenderer();
    makeAtlas(4);
    EXPECT_EQ(atlas->getTotalQuads(), 0);
    EXPECT_EQ(atlas->getCapacity(), 4);
    EXPECT_TRUE(atlas->isDirty());
    // Four quads take 4 * 6 = 24 indices. Quad n uses vertices 4n to 4n + 3 as two triangles
    // sharing an edge: quad 2 gives 8, 9, 10 and 11, 10, 9.
    const std::vector<unsigned short> indices(atlas->getIndices(), atlas->getIndices() + 24);
    EXPECT_EQ(indices, (std::vector<unsigned short>{0, 1, 2,  3,  2,  1, 4,  5,  6,  7,  6,  5,
                                                    8, 9, 10, 11, 10, 9, 12, 13, 14, 15, 14, 13}));
    EXPECT_EQ(atlas->getDescription(), "<TextureAtlas | totalQuads = 0>");
}

TEST_F(GlTextureAtlasTest, UpdatesAndInsertsStayInsideTheCapacity)
{
    initRenderer();
    makeAtlas(8);
    V3F_C4B_T2F_Quad x = named('X');
    // Writing index 5 of an empty atlas makes the total 6: the total follows the highest index
    // written, and the gap before it counts too.
    atlas->updateQuad(&x, 5);
    EXPECT_EQ(atlas->getTotalQuads(), 6);
    // Outside the arrays: refused.
    atlas->updateQuad(&x, 8);
    atlas->updateQuad(&x, -1);
    EXPECT_EQ(atlas->getTotalQuads(), 6);

    atlas->removeAllQuads();
    fill("ABC");
    atlas->insertQuad(&x, 1);
    EXPECT_EQ(letters(), "AXBC");
    // Beyond the total nothing moves.
    V3F_C4B_T2F_Quad y = named('Y');
    // Index 4 equals the total here, so this insert appends.
    atlas->insertQuad(&y, 4);
    EXPECT_EQ(letters(), "AXBCY");
    // Three inserts at the front take the total from 5 to 8, the full capacity.
    atlas->insertQuad(&y, 0);
    atlas->insertQuad(&y, 0);
    atlas->insertQuad(&y, 0);
    EXPECT_EQ(letters(), "YYYAXBCY");
    // Full: refused.
    atlas->insertQuad(&x, 0);
    EXPECT_EQ(letters(), "YYYAXBCY");
}

TEST_F(GlTextureAtlasTest, MovesAndRemovalsShiftTheRightQuads)
{
    initRenderer();
    makeAtlas(8);
    // `to` is the index of the block's first quad after the move, not a position in the old order.
    struct MoveCase
    {
        ssize_t from;
        ssize_t amount;
        ssize_t to;
        const char* expected;
    };
    // For {0, 2, 3}, "AB" is lifted out, "CDE" slides down to 0 and "AB" lands at 3, giving
    // "CDEAB". The last case moves a quad onto itself and must change nothing.
    const MoveCase moves[] = {
        {3, 1, 1, "ADBCE"}, {1, 1, 3, "ACDBE"}, {0, 2, 3, "CDEAB"}, {3, 2, 0, "DEABC"}, {2, 1, 2, "ABCDE"},
    };
    for (const MoveCase& move : moves) {
        SCOPED_TRACE(std::to_string(move.from) + " x" + std::to_string(move.amount) + " -> " + std::to_string(move.to));
        atlas->removeAllQuads();
        fill("ABCDE");
        atlas->moveQuadsFromIndex(move.from, move.amount, move.to);
        EXPECT_EQ(letters(), move.expected);
    }

    // Moving a block past the arrays is refused.
    atlas->removeAllQuads();
    fill("ABCDE");
    // The block would end at 6 + 3 = 9, past the capacity of 8.
    atlas->moveQuadsFromIndex(0, 3, 6);
    EXPECT_EQ(letters(), "ABCDE");

    // The tail as one block; the total stays.
    atlas->moveQuadsFromIndex(3, 1);
    // "DE" is copied from index 3 to 1 and its old places keep their contents, so both letters
    // appear twice.
    EXPECT_EQ(letters(), "ADEDE");

    atlas->removeAllQuads();
    fill("ABCDE");
    atlas->removeQuadsAtIndex(1, 2);
    EXPECT_EQ(letters(), "ADE");
    atlas->removeQuadAtIndex(0);
    EXPECT_EQ(letters(), "DE");
    atlas->removeQuadAtIndex(1);
    EXPECT_EQ(letters(), "D");
    // Index 5 lies past the total of 1, and two quads from index 0 are more than remain; both
    // calls leave "D".
    atlas->removeQuadAtIndex(5);
    atlas->removeQuadsAtIndex(0, 2);
    EXPECT_EQ(letters(), "D");

    atlas->removeAllQuads();
    fill("ABCDE");
    // Zeroes quads 1 and 2 in place: nothing shifts and the total stays 5.
    atlas->fillWithEmptyQuadsFromIndex(1, 2);
    EXPECT_EQ(letters(), "A00DE");
    atlas->increaseTotalQuadsWith(2);
    EXPECT_EQ(atlas->getTotalQuads(), 7);
}

TEST_F(GlTextureAtlasTest, ResizingKeepsWhatFitsAndRewritesTheIndices)
{
    initRenderer();
    makeAtlas(10);
    fill("ABCDEF");
    // Shrinking below the total cuts it from 6 to 4; growing again does not bring "EF" back.
    EXPECT_TRUE(atlas->resizeCapacity(4));
    EXPECT_EQ(atlas->getCapacity(), 4);
    EXPECT_EQ(letters(), "ABCD");
    EXPECT_TRUE(atlas->resizeCapacity(10));
    EXPECT_EQ(letters(), "ABCD");
    // Raising the total exposes the regrown slots, which must read as zero and not as leftovers.
    atlas->increaseTotalQuadsWith(6);
    EXPECT_EQ(letters(), "ABCD000000");
    const unsigned short* indices = atlas->getIndices();
    for (int quad = 0; quad < 10; ++quad) {
        const unsigned short first = static_cast<unsigned short>(quad * 4);
        const std::vector<unsigned short> six(indices + quad * 6, indices + quad * 6 + 6);
        EXPECT_EQ(six, (std::vector<unsigned short>{
                           first, static_cast<unsigned short>(first + 1), static_cast<unsigned short>(first + 2),
                           static_cast<unsigned short>(first + 3), static_cast<unsigned short>(first + 2),
                           static_cast<unsigned short>(first + 1)}))
            << "quad " << quad;
    }
    // An unchanged capacity counts as success, and zero is a valid capacity that empties the
    // atlas, unlike a negative one.
    EXPECT_TRUE(atlas->resizeCapacity(10));
    EXPECT_FALSE(atlas->resizeCapacity(-1));
    EXPECT_TRUE(atlas->resizeCapacity(0));
    EXPECT_EQ(atlas->getTotalQuads(), 0);
}

// A capacity is checked before the quads and indices are allocated for it (a billion quads would
// ask for about 100 GB): beyond the bound it is refused with a log line and nothing changes.
TEST_F(GlTextureAtlasTest, CapacitiesBeyondTheBoundAreRefusedBeforeAllocating)
{
    initRenderer();
    // The first value is one past the bound, the tightest case; the negative one must take the
    // same refusal and log line.
    const ssize_t refused[] = {TextureAtlas::MAX_CAPACITY + 1, 1000000000, -1};
    for (const ssize_t capacity : refused) {
        SCOPED_TRACE(capacity);
        test::LogCapture logs;
        TextureAtlas* fresh = new TextureAtlas();
        EXPECT_FALSE(fresh->initWithTexture(nullptr, capacity));
        EXPECT_EQ(fresh->getCapacity(), 0);
        fresh->release();

        makeAtlas(4);
        fill("ABC");
        EXPECT_FALSE(atlas->resizeCapacity(capacity));
        EXPECT_EQ(atlas->getCapacity(), 4) << "the atlas is left as it was";
        EXPECT_EQ(letters(), "ABC");
        // Released and nulled by hand, since the next round's makeAtlas overwrites the pointer and
        // TearDown would otherwise release it a second time.
        atlas->release();
        atlas = nullptr;
        EXPECT_TRUE(logs.contains("TextureAtlas: a capacity of " + std::to_string(capacity) + " quads is refused"));
    }
}

class GlTextureAtlasDrawTest : public GlTextureAtlasTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(GlTextureAtlasDrawTest, UploadsOnlyWhenDirtyAndDrawsItsQuads)
{
    initRenderer(GetParam());
    // 2 x 2 pixels of 4 bytes each; a white texture lets the quads' own colours reach the screen
    // unchanged.
    const unsigned char white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    texture = new Texture2D();
    ASSERT_TRUE(texture->initWithData(white, 16, Texture2D::PixelFormat::RGBA8888, 2, 2, Size(2, 2)));
    makeAtlas(16);
    atlas->setTexture(texture);
    V3F_C4B_T2F_Quad red = makeQuad(4, 4, 8, 8, Color4B::RED);
    V3F_C4B_T2F_Quad green = makeQuad(20, 4, 8, 8, Color4B::GREEN);
    atlas->updateQuad(&red, 0);
    atlas->updateQuad(&green, 1);

    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    ASSERT_NE(program, nullptr);
    BatchCommand command;
    std::vector<size_t> uploads;
    // The first frame uploads because a new atlas is dirty, the second has nothing new to send,
    // and the third uploads again after getQuads: 1, 0, 1.
    for (int frame = 0; frame < 3; ++frame) {
        if (frame == 2)
            atlas->getQuads(); // the caller may write through the pointer
        // A fresh recorder per frame keeps each count separate.
        GlCallRecorder calls;
        renderer->clearDrawStats();
        command.init(0, program, BlendFunc::DISABLE, atlas, Mat4::IDENTITY, 0);
        renderer->addCommand(&command);
        renderer->render();
        uploads.push_back(vertexUploads(calls));
        EXPECT_EQ(calls.count("glDrawElements"), 1u);
        EXPECT_EQ(renderer->getDrawnBatches(), 1);
        // Two quads at 6 indices each.
        EXPECT_EQ(renderer->getDrawnVertices(), 12);
    }
    EXPECT_EQ(uploads, (std::vector<size_t>{1, 0, 1}));
    EXPECT_EQ(command.getTextureID(), texture->getName());
    expectPixelNear(6, 6, 255, 0, 0, 255);
    expectPixelNear(22, 10, 0, 255, 0, 255);
    // Red covers x from 4 to 12 and green from 20 to 28, so x = 16 falls in the gap.
    expectPixelNear(16, 6, 0, 0, 0, 0);

    // Part of the atlas from a start quad.
    glClear(GL_COLOR_BUFFER_BIT);
    // Drawing directly bypasses the batch command, so the program and its uniforms have to be set
    // here.
    program->use();
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    atlas->drawNumberOfQuads(1, 1);
    expectPixelNear(6, 6, 0, 0, 0, 0);
    expectPixelNear(22, 10, 0, 255, 0, 255);
}

// Beyond 16,384 quads 16-bit indices would wrap to the first quads: such draws go in chunks.
TEST_P(GlTextureAtlasDrawTest, MoreQuadsThanSixteenBitIndicesReachDrawInChunks)
{
    initRenderer(GetParam());
    const unsigned char white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    texture = new Texture2D();
    ASSERT_TRUE(texture->initWithData(white, 16, Texture2D::PixelFormat::RGBA8888, 2, 2, Size(2, 2)));
    // A chunk holds 16,384 quads, as 65,536 vertices are all that 16-bit indices reach. 40,000
    // quads make chunks of 16,384, 16,384 and 7,232; quad 20,000 falls in the second and quad
    // 39,999 in the third.
    const ssize_t total = 40000;
    makeAtlas(total);
    atlas->setTexture(texture);
    // Everything off screen but three quads: the first, one in the second chunk and the last.
    V3F_C4B_T2F_Quad away = makeQuad(-100, -100, 4, 4, Color4B::WHITE);
    for (ssize_t i = 0; i < total; ++i)
        atlas->updateQuad(&away, i);
    V3F_C4B_T2F_Quad red = makeQuad(0, 0, 8, 8, Color4B::RED);
    V3F_C4B_T2F_Quad green = makeQuad(16, 0, 8, 8, Color4B::GREEN);
    V3F_C4B_T2F_Quad blue = makeQuad(32, 0, 8, 8, Color4B::BLUE);
    atlas->updateQuad(&red, 0);
    atlas->updateQuad(&green, 20000);
    atlas->updateQuad(&blue, total - 1);

    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    ASSERT_NE(program, nullptr);
    program->use();
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    renderer->clearDrawStats();
    {
        GlCallRecorder calls;
        atlas->drawQuads();
        EXPECT_EQ(calls.count("glDrawElements"), 3u);
    }
    EXPECT_EQ(renderer->getDrawnBatches(), 3);
    EXPECT_EQ(renderer->getDrawnVertices(), total * 6);
    expectPixelNear(4, 4, 255, 0, 0, 255);
    expectPixelNear(20, 4, 0, 255, 0, 255);
    expectPixelNear(36, 4, 0, 0, 255, 255);

    // A range from the middle of the second chunk on.
    glClear(GL_COLOR_BUFFER_BIT);
    // The count comes first: 21,000 quads from quad 19,000 on, which skips red at 0 and still
    // includes green and blue.
    atlas->drawNumberOfQuads(total - 19000, 19000);
    expectPixelNear(4, 4, 0, 0, 0, 0);
    expectPixelNear(20, 4, 0, 255, 0, 255);
    expectPixelNear(36, 4, 0, 0, 255, 255);
}

TEST_P(GlTextureAtlasDrawTest, NothingToDrawMakesNoCall)
{
    initRenderer(GetParam());
    makeAtlas(4);
    renderer->clearDrawStats();
    // Created after the setup so that only GL calls from the draws count. The atlas is still
    // dirty, so a total of zero also means no upload happened.
    GlCallRecorder calls;
    // Three ways to draw nothing: a count of zero, an atlas without quads, and a range ending at 4
    // + 2 = 6 in a capacity of 4.
    atlas->drawNumberOfQuads(0, 0);
    atlas->drawQuads();
    // Past the capacity nothing is drawn either: the index buffer ends there.
    atlas->drawNumberOfQuads(2, 4);
    EXPECT_EQ(calls.total(), 0u);
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
    EXPECT_EQ(renderer->getDrawnVertices(), 0);
}

// With the GPU's own extensions (vertex array objects and mapping on Mesa), and with none.
INSTANTIATE_TEST_SUITE_P(GlBuffers, GlTextureAtlasDrawTest, ::testing::Values(nullptr, ""),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // gtest accepts only letters, digits and underscores in these names,
                             // so the pointer is turned into a word; null stands for the GPU's own
                             // extensions.
                             return info.param ? std::string("NoExtensions") : std::string("GpuExtensions");
                         });

} // namespace
