#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "base/Configuration.h"
#include "runtime/Director.h"
#include "math/Mat4.h"
#include "math/Size.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/GroupCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "renderer/TrianglesCommand.h"
#include "support/GlCallRecorder.h"
#include "support/DirectorRenderTestFixture.h"

using namespace kite;
using kite::test::GlCallRecorder;
using kite::test::LogCapture;

namespace {

class GlRendererTest : public test::DirectorRenderTestFixture
{
protected:
    void SetUp() override
    {
        DirectorRenderTestFixture::SetUp();
        if (HasFatalFailure())
            return;
        white = makeTexture(Color4B::WHITE);
        other = makeTexture(Color4B::WHITE);
        shared = sharedState(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        ASSERT_NE(shared, nullptr);
    }

    // Queues a command of `count` copies of one quad; the data lives until the test ends.
    QuadCommand* addQuads(GLProgramState* state, GLuint texture, int64_t count,
                          const V3F_C4B_T2F_Quad& quad = makeQuad(0, 0, 1, 1, Color4B::WHITE),
                          const BlendFunc& blend = BlendFunc::ALPHA_PREMULTIPLIED,
                          const Mat4& modelView = Mat4::IDENTITY, float globalOrder = 0.f)
    {
        quadStore.emplace_back(static_cast<size_t>(count), quad);
        commands.emplace_back();
        QuadCommand* command = &commands.back();
        command->init(globalOrder, texture, state, blend, quadStore.back().data(), count, modelView, 0);
        renderer->addCommand(command);
        return command;
    }

    CustomCommand* addCustom(float globalOrder, std::function<void()> func)
    {
        customs.emplace_back();
        CustomCommand* command = &customs.back();
        command->init(globalOrder);
        command->func = std::move(func);
        renderer->addCommand(command);
        return command;
    }

    // Index counts of the draw calls made while rendering.
    std::vector<long long> renderAndListDraws()
    {
        GlCallRecorder calls;
        renderer->clearDrawStats();
        renderer->render();
        std::vector<long long> counts;
        for (const auto& call : calls.callsTo("glDrawElements"))
            counts.push_back(call.args[1]);
        return counts;
    }

    GLuint white = 0;
    GLuint other = 0;
    GLProgramState* shared = nullptr;
    std::deque<std::vector<V3F_C4B_T2F_Quad>> quadStore;
    std::deque<QuadCommand> commands;
    std::deque<CustomCommand> customs;
};

TEST_F(GlRendererTest, SubListsAndGroupsDrawInTheirOrder)
{
    initRenderer();
    std::vector<std::string> order;
    auto mark = [&order](const char* name) { return [&order, name] { order.push_back(name); }; };
    // The 3D lists take their commands by the 3D and transparent flags, set before queuing.
    CustomCommand transparent3D, opaque3D;
    transparent3D.init(0.f, Mat4::IDENTITY, RenderCommand::FLAGS_RENDER_AS_3D);
    transparent3D.func = mark("transparent 3D");
    opaque3D.init(0.f, Mat4::IDENTITY, RenderCommand::FLAGS_RENDER_AS_3D);
    opaque3D.setTransparent(false);
    opaque3D.func = mark("opaque 3D");

    addCustom(1.f, mark("positive 1"));
    addCustom(0.f, mark("zero a"));
    renderer->addCommand(&transparent3D);
    addCustom(-1.f, mark("negative"));
    renderer->addCommand(&opaque3D);

    GroupCommand group;
    group.init(0.f);
    renderer->addCommand(&group);
    renderer->pushGroup(group.getRenderQueueID());
    addCustom(0.f, mark("group child 0"));
    addCustom(-5.f, mark("group child -5"));
    renderer->popGroup();

    addCustom(0.f, mark("zero b"));
    addCustom(0.5f, mark("positive 0.5"));

    renderer->render();
    const std::vector<std::string> expected = {"negative", "opaque 3D",      "transparent 3D",
                                               "zero a",   "group child -5", "group child 0",
                                               "zero b",   "positive 0.5",   "positive 1"};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(renderer->getRenderQueue(group.getRenderQueueID()).size(), 0u);
}

// A command freed between its queuing and the draw (its node went in a script) is not read: its
// place draws nothing, and the rest of the frame draws as it would have.
TEST_F(GlRendererTest, CommandsDestroyedWhileQueuedAreNotDrawn)
{
    initRenderer();
    V3F_C4B_T2F_Quad quad = makeQuad(0, 0, 1, 1, Color4B::WHITE);
    struct Frame
    {
        std::vector<std::unique_ptr<QuadCommand>> quads;
        std::vector<std::unique_ptr<CustomCommand>> customs;
        std::unique_ptr<GroupCommand> group;
        std::vector<std::string> ran;
    };
    const auto queueQuad = [&](Frame& frame) {
        frame.quads.push_back(std::make_unique<QuadCommand>());
        // Materials alternate, so that each quad is a draw call of its own.
        frame.quads.back()->init(0.f, frame.quads.size() % 2 ? white : other, shared, BlendFunc::ALPHA_PREMULTIPLIED,
                                 &quad, 1, Mat4::IDENTITY, 0);
        renderer->addCommand(frame.quads.back().get());
    };
    const auto queueCustom = [&](Frame& frame, const char* name, std::function<void()> then = nullptr) {
        frame.customs.push_back(std::make_unique<CustomCommand>());
        frame.customs.back()->init(0.f);
        frame.customs.back()->func = [&frame, name, then] {
            frame.ran.push_back(name);
            if (then)
                then();
        };
        renderer->addCommand(frame.customs.back().get());
    };
    struct Case
    {
        const char* name;
        std::function<void(Frame&)> queue;
        std::vector<long long> draws;
        std::vector<std::string> ran;
    };
    const Case cases[] = {
        {"a quad freed before the draw",
         [&](Frame& f) {
             queueQuad(f);
             queueQuad(f);
             queueQuad(f);
             f.quads[1].reset();
         },
         // The two left are of one material, and nothing stands between them now.
         {12},
         {}},
        {"a quad queued twice, then freed",
         [&](Frame& f) {
             queueQuad(f);
             renderer->addCommand(f.quads[0].get());
             queueQuad(f);
             f.quads[0].reset();
         },
         {6},
         {}},
        {"a custom command freed before the draw",
         [&](Frame& f) {
             queueCustom(f, "a");
             queueCustom(f, "b");
             f.customs[0].reset();
         },
         {},
         {"b"}},
        {"a quad freed by a custom command during the draw",
         [&](Frame& f) {
             queueQuad(f);
             queueCustom(f, "frees", [&f] { f.quads[1].reset(); });
             queueQuad(f);
             queueQuad(f);
         },
         {6, 6},
         {"frees"}},
        {"a group freed before the draw",
         [&](Frame& f) {
             f.group = std::make_unique<GroupCommand>();
             f.group->init(0.f);
             renderer->addCommand(f.group.get());
             renderer->pushGroup(f.group->getRenderQueueID());
             queueCustom(f, "in the group");
             renderer->popGroup();
             queueCustom(f, "after it");
             f.group.reset();
         },
         {},
         {"after it"}},
        {"a copy of a queued quad freed",
         [&](Frame& f) {
             queueQuad(f);
             auto copy = std::make_unique<QuadCommand>(*f.quads[0]);
             copy.reset();
         },
         {6},
         {}},
    };
    for (const Case& c : cases) {
        Frame frame;
        c.queue(frame);
        EXPECT_EQ(renderAndListDraws(), c.draws) << c.name;
        EXPECT_EQ(frame.ran, c.ran) << c.name;
    }
    // Freed after its frame was drawn, a command touches no later frame.
    Frame drawn;
    queueQuad(drawn);
    renderer->render();
    Frame next;
    queueQuad(next);
    drawn.quads.clear();
    EXPECT_EQ(renderAndListDraws(), (std::vector<long long>{6}));
}

TEST_F(GlRendererTest, NeighboursOfOneMaterialShareADrawCall)
{
    initRenderer();
    // Materials: A and B differ by texture; 0 has a uniform value of its own and never merges.
    GLProgramState* unmergeable = GLProgramState::create(
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR));
    int unmergeableApplied = 0;
    unmergeable->setUniformCallback("u_color", [&](GLProgram* program, Uniform* uniform) {
        ++unmergeableApplied;
        program->setUniformLocationWith4f(uniform->location, 1, 1, 1, 1);
    });
    struct Case
    {
        const char* materials;
        std::vector<long long> draws;
    };
    const Case cases[] = {
        {"AAA", {18}},
        {"ABBA", {6, 12, 6}},
        {"A00A", {6, 6, 6, 6}},
        {"AB", {6, 6}},
    };
    for (const Case& c : cases) {
        unmergeableApplied = 0;
        int zeros = 0;
        for (const char* m = c.materials; *m; ++m) {
            if (*m == '0') {
                addQuads(unmergeable, white, 1);
                ++zeros;
            } else {
                addQuads(shared, *m == 'A' ? white : other, 1);
            }
        }
        EXPECT_EQ(renderAndListDraws(), c.draws) << c.materials;
        EXPECT_EQ(renderer->getDrawnBatches(), static_cast<int64_t>(c.draws.size())) << c.materials;
        long long indices = 0;
        for (long long n : c.draws)
            indices += n;
        EXPECT_EQ(renderer->getDrawnVertices(), indices) << c.materials;
        EXPECT_EQ(unmergeableApplied, zeros) << c.materials;
    }
}

TEST_F(GlRendererTest, CustomCommandsAndSkipBatchingSplitBatches)
{
    initRenderer();
    addQuads(shared, white, 1);
    addCustom(0.f, [this] { GL::bindTexture2D(other); });
    addQuads(shared, white, 1);
    {
        GlCallRecorder calls;
        renderer->render();
        EXPECT_EQ(calls.count("glDrawElements"), 2u);
        // The second quad sets its material again after the custom step changed the texture.
        size_t whiteBinds = 0;
        for (const auto& call : calls.callsTo("glBindTexture"))
            whiteBinds += call.args[1] == static_cast<long long>(white);
        EXPECT_EQ(whiteBinds, 2u);
    }

    addQuads(shared, white, 1);
    addQuads(shared, white, 1)->setSkipBatching(true);
    addQuads(shared, white, 1);
    EXPECT_EQ(renderAndListDraws(), (std::vector<long long>{6, 6, 6}));
}

TEST_F(GlRendererTest, QuadBatchEndsAtTheBufferSize)
{
    initRenderer();
    const int64_t full = Renderer::MAX_QUADS_PER_BATCH;
    ASSERT_EQ(full, 16384);
    const long long fullIndices = full * 6;
    const V3F_C4B_T2F_Quad marker = makeQuad(40, 40, 8, 8, Color4B::RED);

    // Exactly one batch, in four commands.
    for (int i = 0; i < 4; ++i)
        addQuads(shared, white, full / 4);
    EXPECT_EQ(renderAndListDraws(), (std::vector<long long>{fullIndices}));

    // One quad more and the first batch is drawn before the new command is copied.
    for (int i = 0; i < 4; ++i)
        addQuads(shared, white, full / 4);
    addQuads(shared, white, 1, marker);
    EXPECT_EQ(renderAndListDraws(), (std::vector<long long>{fullIndices, 6}));
    expectPixelNear(44, 44, 255, 0, 0, 255);

    // One command larger than two batches is drawn in runs; its last quad lands where it should.
    std::vector<V3F_C4B_T2F_Quad> large(static_cast<size_t>(full * 2 + 10), makeQuad(0, 0, 1, 1, Color4B::WHITE));
    large.back() = makeQuad(20, 40, 8, 8, Color4B::GREEN);
    QuadCommand command;
    command.init(0, white, shared, BlendFunc::ALPHA_PREMULTIPLIED, large.data(), static_cast<int64_t>(large.size()),
                 Mat4::IDENTITY, 0);
    renderer->addCommand(&command);
    EXPECT_EQ(renderAndListDraws(), (std::vector<long long>{fullIndices, fullIndices, 60}));
    expectPixelNear(24, 44, 0, 255, 0, 255);
}

// Triangles of `vertices` vertices (all on one point) and `indices` indices.
struct TriangleData
{
    TriangleData(int64_t vertices, int64_t indices, const Color4B& color = Color4B::WHITE)
        : verts(static_cast<size_t>(vertices)), index(static_cast<size_t>(indices), 0)
    {
        for (auto& v : verts)
            v.colors = color;
    }
    TrianglesCommand::Triangles triangles()
    {
        return {verts.data(), index.data(), static_cast<int64_t>(verts.size()), static_cast<int64_t>(index.size())};
    }
    std::vector<V3F_C4B_T2F> verts;
    std::vector<unsigned short> index;
};

TEST_F(GlRendererTest, TriangleBatchEndsAtEitherBufferSize)
{
    initRenderer();
    struct Case
    {
        int64_t vertices[2];
        int64_t indices[2];
        std::vector<long long> draws;
    };
    const Case cases[] = {
        {{32768, 32768}, {3, 3}, {6}},
        {{32768, 32769}, {3, 3}, {3, 3}},
        {{3, 3}, {49152, 49152}, {98304}},
        {{3, 3}, {49152, 49155}, {49152, 49155}},
    };
    for (const Case& c : cases) {
        std::deque<TriangleData> data;
        std::deque<TrianglesCommand> triangles;
        for (int i = 0; i < 2; ++i) {
            data.emplace_back(c.vertices[i], c.indices[i]);
            triangles.emplace_back();
            triangles.back().init(0, white, shared, BlendFunc::ALPHA_PREMULTIPLIED, data.back().triangles(),
                                  Mat4::IDENTITY, 0);
            renderer->addCommand(&triangles.back());
        }
        EXPECT_EQ(renderAndListDraws(), c.draws) << c.vertices[1] << " vertices, " << c.indices[1] << " indices";
    }
}

TEST_F(GlRendererTest, TrianglesLargerThanABatchAreRefusedWithALogLine)
{
    initRenderer();
    TriangleData huge(3, Renderer::INDEX_VBO_SIZE + 3);
    TrianglesCommand refused;
    refused.init(0, white, shared, BlendFunc::DISABLE, huge.triangles(), Mat4::IDENTITY, 0);
    TriangleData red(3, 3, Color4B::RED);
    red.verts[0].vertices = Vec3(50, 2, 0);
    red.verts[1].vertices = Vec3(62, 2, 0);
    red.verts[2].vertices = Vec3(62, 14, 0);
    red.index = {0, 1, 2};
    TrianglesCommand drawn;
    drawn.init(0, white, shared, BlendFunc::DISABLE, red.triangles(), Mat4::IDENTITY, 0);
    renderer->addCommand(&refused);
    renderer->addCommand(&drawn);

    LogCapture logs;
    EXPECT_EQ(renderAndListDraws(), (std::vector<long long>{3}));
    EXPECT_TRUE(logs.contains("larger than one batch")) << (logs.lines().empty() ? "" : logs.lines()[0]);
    expectPixelNear(60, 4, 255, 0, 0, 255);
}

TEST_F(GlRendererTest, VerticesWithoutIndicesDoNotPileUpPastTheBuffer)
{
    initRenderer();
    TriangleData loose(40000, 0);
    TrianglesCommand first, second;
    first.init(0, white, shared, BlendFunc::DISABLE, loose.triangles(), Mat4::IDENTITY, 0);
    second.init(0, white, shared, BlendFunc::DISABLE, loose.triangles(), Mat4::IDENTITY, 0);
    TriangleData red(3, 3, Color4B::RED);
    red.verts[0].vertices = Vec3(2, 50, 0);
    red.verts[1].vertices = Vec3(14, 50, 0);
    red.verts[2].vertices = Vec3(14, 62, 0);
    red.index = {0, 1, 2};
    TrianglesCommand drawn;
    drawn.init(0, white, shared, BlendFunc::DISABLE, red.triangles(), Mat4::IDENTITY, 0);
    for (TrianglesCommand* command : {&first, &second, &drawn})
        renderer->addCommand(command);
    EXPECT_EQ(renderAndListDraws(), (std::vector<long long>{3}));
    expectPixelNear(12, 52, 255, 0, 0, 255);
}

TEST_F(GlRendererTest, DepthStateOfEachListAndItsRestoration)
{
    initRenderer();
    struct State
    {
        bool depthTest;
        GLboolean depthWrite;
    };
    auto read = [] {
        GLboolean write = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &write);
        return State{glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, write};
    };
    for (bool depthFor2D : {false, true}) {
        renderer->setDepthTest(depthFor2D);
        // Before the queue: the opposite of what the 2D lists get, and culling on.
        if (depthFor2D)
            glDisable(GL_DEPTH_TEST);
        else
            glEnable(GL_DEPTH_TEST);
        glDepthMask(depthFor2D ? GL_FALSE : GL_TRUE);
        glEnable(GL_CULL_FACE);

        State negative{}, zero{}, opaque{}, transparent{}, positive{};
        addCustom(-1.f, [&] { negative = read(); });
        addCustom(0.f, [&] { zero = read(); });
        addCustom(2.f, [&] { positive = read(); });
        CustomCommand opaqueCommand, transparentCommand;
        opaqueCommand.init(0.f, Mat4::IDENTITY, RenderCommand::FLAGS_RENDER_AS_3D);
        opaqueCommand.setTransparent(false);
        opaqueCommand.func = [&] { opaque = read(); };
        transparentCommand.init(0.f, Mat4::IDENTITY, RenderCommand::FLAGS_RENDER_AS_3D);
        transparentCommand.func = [&] { transparent = read(); };
        renderer->addCommand(&opaqueCommand);
        renderer->addCommand(&transparentCommand);
        renderer->render();

        const GLboolean mask2D = depthFor2D ? GL_TRUE : GL_FALSE;
        EXPECT_EQ(negative.depthTest, depthFor2D);
        EXPECT_EQ(negative.depthWrite, mask2D);
        EXPECT_EQ(zero.depthTest, depthFor2D);
        EXPECT_EQ(zero.depthWrite, mask2D);
        EXPECT_TRUE(opaque.depthTest);
        EXPECT_EQ(opaque.depthWrite, GL_TRUE);
        EXPECT_TRUE(transparent.depthTest);
        EXPECT_EQ(transparent.depthWrite, GL_FALSE);
        // The positive list keeps what the zero list left.
        EXPECT_EQ(positive.depthTest, depthFor2D);

        const State after = read();
        EXPECT_EQ(after.depthTest, !depthFor2D);
        EXPECT_EQ(after.depthWrite, depthFor2D ? GL_FALSE : GL_TRUE);
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        glDisable(GL_CULL_FACE);
    }
    renderer->setDepthTest(false);
    glDepthMask(GL_TRUE);
}

// The frame's clear leaves the depth buffer alone while nothing since its last clear could have written
// it, and clears it after any frame that drew with the depth test. Red drawn in front of green in one
// frame shows the depth test at work; green alone two frames later must then pass it again.
TEST_F(GlRendererTest, FrameClearsDepthOnlyAfterDepthWasUsed)
{
    initRenderer();
    Mat4 nearer, farther;
    Mat4::createTranslation(0, 0, 10, &nearer);
    Mat4::createTranslation(0, 0, -10, &farther);
    const V3F_C4B_T2F_Quad red = makeQuad(0, 0, 8, 8, Color4B::RED);
    const V3F_C4B_T2F_Quad green = makeQuad(0, 0, 8, 8, Color4B::GREEN);
    // Clears as the director does at a frame's start, and says whether depth was among the buffers.
    const auto clearFrame = [this] {
        GlCallRecorder calls;
        renderer->clear();
        const auto clears = calls.callsTo("glClear");
        EXPECT_EQ(clears.size(), 1u);
        EXPECT_TRUE(clears.empty() || (clears[0].args[0] & GL_COLOR_BUFFER_BIT));
        return !clears.empty() && (clears[0].args[0] & GL_DEPTH_BUFFER_BIT) != 0;
    };

    EXPECT_TRUE(clearFrame()) << "nothing is known of the depth buffer at first";
    EXPECT_TRUE(clearFrame()) << "nor of the depth test";
    renderer->render(); // an empty frame, which reads the depth test's state
    EXPECT_FALSE(clearFrame()) << "nothing drew since";
    renderer->setDepthTest(true);
    addQuads(shared, white, 1, red, BlendFunc::ALPHA_PREMULTIPLIED, nearer, 0.f);
    addQuads(shared, white, 1, green, BlendFunc::ALPHA_PREMULTIPLIED, farther, 1.f);
    renderer->render();
    expectPixelNear(4, 4, 255, 0, 0, 255);
    renderer->setDepthTest(false);

    EXPECT_TRUE(clearFrame()) << "the last frame drew with the depth test";
    addQuads(shared, white, 1, green);
    renderer->render();
    EXPECT_FALSE(clearFrame()) << "the last frame drew without it";
    renderer->setDepthTest(true);
    addQuads(shared, white, 1, green, BlendFunc::ALPHA_PREMULTIPLIED, farther, 0.f);
    renderer->render();
    expectPixelNear(4, 4, 0, 255, 0, 255);
    renderer->setDepthTest(false);

    // State changed past the cache may have turned the test on.
    GL::forgetState(GL::STATE_DEPTH);
    EXPECT_TRUE(clearFrame());
    renderer->render();
    EXPECT_FALSE(clearFrame());
}

// The three ways the vertices reach GL: a vertex array object written through a mapping, a vertex
// array object written with glBufferData, and plain buffers with the attributes set at each draw.
struct BufferPath
{
    const char* name;
    const char* extensions; // null: the GPU's own
    bool vao;
    bool mapped;
};

// Writes into the vertex buffer: sub-data, a mapping, or new storage for GL_ARRAY_BUFFER.
size_t vertexUploads(const GlCallRecorder& calls)
{
    size_t uploads = calls.count("glBufferSubData") + calls.count("glMapBufferOES");
    for (const auto& call : calls.callsTo("glBufferData"))
        uploads += call.args[0] == GL_ARRAY_BUFFER;
    return uploads;
}

class GlRendererPathTest : public GlRendererTest, public ::testing::WithParamInterface<BufferPath>
{
};

TEST_P(GlRendererPathTest, QuadsAndTrianglesReadBackWithTheirColours)
{
    const BufferPath& path = GetParam();
    initRenderer(path.extensions);
    ASSERT_EQ(Configuration::getInstance()->supportsShareableVAO(), path.vao);
    ASSERT_EQ(Configuration::getInstance()->supportsMapBuffer(), path.mapped);

    // An opaque red square, half covered by translucent green; a blue square moved by its model-view.
    addQuads(shared, white, 1, makeQuad(8, 8, 16, 16, Color4B::RED), BlendFunc::DISABLE);
    addQuads(shared, white, 1, makeQuad(16, 8, 16, 16, Color4B(0, 255, 0, 128)), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    Mat4 moved;
    moved.translate(40, 8, 0);
    addQuads(shared, white, 1, makeQuad(0, 0, 16, 16, Color4B::BLUE), BlendFunc::DISABLE, moved);
    // A yellow triangle in the top left, in front of everything (global order 1).
    TriangleData yellow(3, 3, Color4B::YELLOW);
    yellow.verts[0].vertices = Vec3(4, 40, 0);
    yellow.verts[1].vertices = Vec3(28, 40, 0);
    yellow.verts[2].vertices = Vec3(4, 60, 0);
    yellow.index = {0, 1, 2};
    TrianglesCommand triangle;
    triangle.init(1, white, shared, BlendFunc::DISABLE, yellow.triangles(), Mat4::IDENTITY, 0);
    renderer->addCommand(&triangle);

    GlCallRecorder calls;
    renderer->render();
    // Red and blue share a material but are not neighbours.
    EXPECT_EQ(calls.count("glDrawElements"), 4u);
    EXPECT_EQ(calls.count("glBindVertexArrayOES") > 0, path.vao);
    EXPECT_EQ(calls.count("glMapBufferOES") > 0, path.mapped);
    EXPECT_EQ(calls.count("glVertexAttribPointer") > 0, !path.vao);

    expectPixelNear(10, 12, 255, 0, 0, 255);
    expectPixelNear(20, 12, 127, 128, 0, 191, 2);
    expectPixelNear(28, 12, 0, 128, 0, 64, 2);
    expectPixelNear(44, 12, 0, 0, 255, 255);
    expectPixelNear(8, 44, 255, 255, 0, 255);
    expectPixelNear(2, 2, 0, 0, 0, 0);
    expectPixelNear(60, 60, 0, 0, 0, 0);
}

// Quads equal to what the quad buffer already holds are drawn without an upload; any change, a longer
// batch or a second batch over the same buffer uploads again, and every frame reads back as drawn.
TEST_P(GlRendererPathTest, UnchangedQuadsDrawWithoutAnUpload)
{
    const BufferPath& path = GetParam();
    initRenderer(path.extensions);
    const V3F_C4B_T2F_Quad red = makeQuad(8, 8, 16, 16, Color4B::RED);
    const V3F_C4B_T2F_Quad blue = makeQuad(0, 0, 16, 16, Color4B::BLUE);
    Mat4 right;
    right.translate(40, 8, 0);
    Mat4 up;
    up.translate(40, 40, 0);

    struct Frame
    {
        const char* what;
        std::vector<const Mat4*> blueAt; // one blue quad per entry, after the red one
        bool customBetween;              // a custom command splits red and blue into two batches
        bool uploads;
        std::vector<std::array<int, 6>> pixels; // x, y, r, g, b, a
    };
    const Frame frames[] = {
        {"first frame", {&right}, false, true, {{12, 12, 255, 0, 0, 255}, {44, 12, 0, 0, 255, 255}}},
        {"same quads", {&right}, false, false, {{12, 12, 255, 0, 0, 255}, {44, 12, 0, 0, 255, 255}}},
        {"blue moved", {&up}, false, true, {{44, 12, 0, 0, 0, 0}, {44, 44, 0, 0, 255, 255}}},
        {"fewer quads", {}, false, false, {{12, 12, 255, 0, 0, 255}, {44, 44, 0, 0, 0, 0}}},
        {"back again", {&up}, false, false, {{44, 44, 0, 0, 255, 255}}},
        {"one more quad", {&up, &right}, false, true, {{44, 44, 0, 0, 255, 255}, {44, 12, 0, 0, 255, 255}}},
        {"two batches", {&right}, true, true, {{12, 12, 255, 0, 0, 255}, {44, 12, 0, 0, 255, 255}}},
        {"two batches again", {&right}, true, true, {{12, 12, 255, 0, 0, 255}, {44, 12, 0, 0, 255, 255}}},
        {"one batch after two", {&right}, false, true, {{12, 12, 255, 0, 0, 255}, {44, 12, 0, 0, 255, 255}}},
    };
    for (const Frame& frame : frames) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        addQuads(shared, white, 1, red, BlendFunc::DISABLE);
        if (frame.customBetween)
            addCustom(0.f, [] {});
        for (const Mat4* at : frame.blueAt)
            addQuads(shared, white, 1, blue, BlendFunc::DISABLE, *at);
        GlCallRecorder calls;
        renderer->render();
        EXPECT_EQ(vertexUploads(calls) > 0, frame.uploads) << frame.what;
        EXPECT_EQ(calls.count("glDrawElements"), frame.customBetween ? 2u : 1u) << frame.what;
        for (const auto& p : frame.pixels)
            expectPixelNear(p[0], p[1], p[2], p[3], p[4], p[5]);
    }
}

// After frames drawn without an upload, a change of any one thing a vertex holds (texture coordinate,
// colour, order) uploads again and shows; a change of texture alone needs no upload and shows too.
TEST_P(GlRendererPathTest, ChangesAfterASkippedUploadShow)
{
    const BufferPath& path = GetParam();
    initRenderer(path.extensions);
    // Two texels, red on the left half, blue on the right.
    const unsigned char texels[8] = {255, 0, 0, 255, 0, 0, 255, 255};
    const GLuint redBlue = makeTexture(texels, 2, 1);

    // Quad a (x 8..24) and quad b (x 16..32) overlap on x 16..24; the later one covers the overlap.
    struct Quad
    {
        Color4B color;
        float u; // every corner's texture coordinate
        bool redBlueTexture;
    };
    struct Frame
    {
        const char* what;
        Quad a;
        Quad b;
        bool bFirst;
        bool uploads;
        size_t draws;
        std::array<std::array<int, 4>, 3> pixels; // r, g, b, a at x 10, 20 and 28 (y 12)
    };
    const Color4B plain = Color4B::WHITE;
    const Color4B green = Color4B::GREEN;
    const Color4B yellow = Color4B::YELLOW;
    const std::array<int, 4> red = {255, 0, 0, 255}, blue = {0, 0, 255, 255}, greenPx = {0, 255, 0, 255},
                             yellowPx = {255, 255, 0, 255}, whitePx = {255, 255, 255, 255};
    const Frame frames[] = {
        {"first frame", {plain, 0.25f, true}, {green, 0, false}, false, true, 2, {red, greenPx, greenPx}},
        {"same quads", {plain, 0.25f, true}, {green, 0, false}, false, false, 2, {red, greenPx, greenPx}},
        {"texture coordinate only", {plain, 0.75f, true}, {green, 0, false}, false, true, 2, {blue, greenPx, greenPx}},
        {"same again", {plain, 0.75f, true}, {green, 0, false}, false, false, 2, {blue, greenPx, greenPx}},
        {"colour only", {plain, 0.75f, true}, {yellow, 0, false}, false, true, 2, {blue, yellowPx, yellowPx}},
        {"texture only", {plain, 0.75f, false}, {yellow, 0, false}, false, false, 1, {whitePx, yellowPx, yellowPx}},
        {"order only", {plain, 0.75f, false}, {yellow, 0, false}, true, true, 1, {whitePx, whitePx, yellowPx}},
        {"new order kept", {plain, 0.75f, false}, {yellow, 0, false}, true, false, 1, {whitePx, whitePx, yellowPx}},
    };
    for (const Frame& frame : frames) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        const auto add = [&](const Quad& q, float x) {
            V3F_C4B_T2F_Quad quad = makeQuad(x, 8, 16, 16, q.color);
            for (V3F_C4B_T2F* corner : {&quad.tl, &quad.bl, &quad.tr, &quad.br})
                corner->texCoords = Tex2F(q.u, 0.5f);
            addQuads(shared, q.redBlueTexture ? redBlue : white, 1, quad, BlendFunc::DISABLE);
        };
        if (frame.bFirst) {
            add(frame.b, 16);
            add(frame.a, 8);
        } else {
            add(frame.a, 8);
            add(frame.b, 16);
        }
        GlCallRecorder calls;
        renderer->render();
        EXPECT_EQ(vertexUploads(calls) > 0, frame.uploads) << frame.what;
        EXPECT_EQ(calls.count("glDrawElements"), frame.draws) << frame.what;
        const int xs[3] = {10, 20, 28};
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(std::string(frame.what) + " at x " + std::to_string(xs[k]));
            const auto& p = frame.pixels[static_cast<size_t>(k)];
            expectPixelNear(xs[k], 12, p[0], p[1], p[2], p[3]);
        }
    }
}

// A command of one quad among triangles, larger quad commands, skipped and empty ones keeps its place: each
// later command covers the earlier ones at (20, 20), and the draw calls show how they were batched.
TEST_P(GlRendererPathTest, LoneQuadsKeepTheirPlaceAmongOtherCommands)
{
    const BufferPath& path = GetParam();
    initRenderer(path.extensions);
    const Color4B colours[] = {Color4B::RED, Color4B::GREEN, Color4B::BLUE, Color4B::YELLOW};
    // 'q': one quad; 'w': a command of two quads, the second on top; 't': a triangle; 's': one quad that skips
    // batching; 'n': one quad with no quad data (not drawn). Each takes the next colour.
    struct Case
    {
        const char* commands;
        std::vector<long long> draws;
        std::array<int, 4> top; // r, g, b, a at (20, 20)
    };
    const Case cases[] = {
        {"tq", {3, 6}, {0, 255, 0, 255}},  {"qtq", {6, 3, 6}, {0, 0, 255, 255}}, {"qwq", {24}, {0, 0, 255, 255}},
        {"wq", {18}, {0, 255, 0, 255}},    {"qsq", {6, 6, 6}, {0, 0, 255, 255}}, {"qnq", {12}, {0, 255, 0, 255}},
        {"qtn", {6, 3}, {0, 255, 0, 255}},
    };
    std::deque<TriangleData> triangleData;
    std::deque<TrianglesCommand> triangles;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commands);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        size_t colour = 0;
        for (const char* command = c.commands; *command; ++command) {
            const Color4B& own = colours[colour++ % 4];
            const V3F_C4B_T2F_Quad quad = makeQuad(8, 8, 24, 24, own);
            switch (*command) {
            case 'q':
                addQuads(shared, white, 1, quad, BlendFunc::DISABLE);
                break;
            case 's':
                addQuads(shared, white, 1, quad, BlendFunc::DISABLE)->setSkipBatching(true);
                break;
            case 'n':
                addQuads(shared, white, 1, quad, BlendFunc::DISABLE)
                    ->init(0, white, shared, BlendFunc::DISABLE, nullptr, 1, Mat4::IDENTITY, 0);
                --colour;
                break;
            case 'w': {
                // The first quad of the two lies off the tested pixel, in the previous colour.
                addQuads(shared, white, 2, quad, BlendFunc::DISABLE);
                quadStore.back()[0] = makeQuad(40, 40, 8, 8, colours[(colour + 2) % 4]);
                break;
            }
            case 't': {
                triangleData.emplace_back(3, 3, own);
                TriangleData& data = triangleData.back();
                data.verts[0].vertices = Vec3(4, 4, 0);
                data.verts[1].vertices = Vec3(40, 4, 0);
                data.verts[2].vertices = Vec3(4, 40, 0);
                data.index = {0, 1, 2};
                triangles.emplace_back();
                triangles.back().init(0, white, shared, BlendFunc::DISABLE, data.triangles(), Mat4::IDENTITY, 0);
                renderer->addCommand(&triangles.back());
                break;
            }
            }
        }
        EXPECT_EQ(renderAndListDraws(), c.draws);
        expectPixelNear(20, 20, c.top[0], c.top[1], c.top[2], c.top[3]);
    }
}

// After a frame drawn without an upload, a change to any one corner of a quad alone uploads again: its colour
// shows at that corner, its texture coordinate goes up with the buffer.
TEST_P(GlRendererPathTest, OneChangedCornerUploadsItsQuad)
{
    const BufferPath& path = GetParam();
    initRenderer(path.extensions);
    const V3F_C4B_T2F_Quad plain = makeQuad(8, 8, 16, 16, Color4B::WHITE);
    // Pixels just inside each corner: tl, bl, tr, br.
    const std::array<std::array<int, 2>, 4> inside = {{{8, 23}, {8, 8}, {23, 23}, {23, 8}}};
    const auto render = [&](const V3F_C4B_T2F_Quad& quad) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        addQuads(shared, white, 1, makeQuad(40, 40, 8, 8, Color4B::WHITE), BlendFunc::DISABLE);
        addQuads(shared, white, 1, quad, BlendFunc::DISABLE);
        GlCallRecorder calls;
        renderer->render();
        return vertexUploads(calls);
    };
    for (int corner = 0; corner < 4; ++corner) {
        SCOPED_TRACE("corner " + std::to_string(corner));
        render(plain);
        ASSERT_EQ(render(plain), 0u);

        V3F_C4B_T2F_Quad darkened = plain;
        (&darkened.tl)[corner].colors = Color4B(0, 0, 0, 255);
        EXPECT_GT(render(darkened), 0u);
        for (int k = 0; k < 4; ++k) {
            const int shade = k == corner ? 0 : 255;
            unsigned char pixel[4] = {};
            glReadPixels(inside[static_cast<size_t>(k)][0], inside[static_cast<size_t>(k)][1], 1, 1, GL_RGBA,
                         GL_UNSIGNED_BYTE, pixel);
            EXPECT_NEAR(pixel[0], shade, 40) << "at corner " << k;
        }

        render(plain);
        ASSERT_EQ(render(plain), 0u);
        V3F_C4B_T2F_Quad moved = plain;
        (&moved.tl)[corner].texCoords.v += 0.25f;
        EXPECT_GT(render(moved), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(GlBufferPaths, GlRendererPathTest,
                         ::testing::Values(BufferPath{"MappedVertexArrays", nullptr, true, true},
                                           BufferPath{"VertexArraysWithoutMapping", "GL_OES_vertex_array_object", true,
                                                      false},
                                           BufferPath{"PlainBuffers", "", false, false}),
                         [](const ::testing::TestParamInfo<BufferPath>& info) { return info.param.name; });

// Reads what the renderer wrote into its vertex arrays; nothing here touches GL.
class FillProbe : public Renderer
{
public:
    using Renderer::processQuadCommand;
    using Renderer::processTrianglesCommand;
    const V3F_C4B_T2F* quadVertices() const { return _quadVerts; }
    const V3F_C4B_T2F* triangleVertices() const { return _verts; }
};

// Row `row` of modelView × (x, y, z, 1), each step rounded to float in the order products, then left to right:
// the volatiles keep the compiler from fusing or reordering any of it.
float placed(const Mat4& modelView, int row, const Vec3& v)
{
    const float* m = modelView.m;
    volatile float x = m[row] * v.x;
    volatile float y = m[4 + row] * v.y;
    volatile float z = m[8 + row] * v.z;
    volatile float xy = x + y;
    volatile float xyz = xy + z;
    return xyz + m[12 + row];
}

void expectPlacedToTheBit(const V3F_C4B_T2F& in, const V3F_C4B_T2F& out, const Mat4& modelView, const char* what)
{
    const float expected[3] = {placed(modelView, 0, in.vertices), placed(modelView, 1, in.vertices),
                               placed(modelView, 2, in.vertices)};
    const float got[3] = {out.vertices.x, out.vertices.y, out.vertices.z};
    EXPECT_EQ(std::memcmp(expected, got, sizeof got), 0)
        << what << ": (" << got[0] << ", " << got[1] << ", " << got[2] << ") where (" << expected[0] << ", "
        << expected[1] << ", " << expected[2] << ") is due";
    EXPECT_EQ(std::memcmp(&in.colors, &out.colors, sizeof in.colors), 0) << what;
    EXPECT_EQ(std::memcmp(&in.texCoords, &out.texCoords, sizeof in.texCoords), 0) << what;
}

// Quads and triangles come out as the scalar product of their model-view, bit for bit, with colour and
// texture coordinate bytes untouched (colours whose bytes read as a signalling NaN included), for matrices
// of every kind: identity, 2D, rotated in 3D, negative zeros, large and tiny values, random ones.
TEST(RendererFillTest, VerticesTakeTheirModelViewToTheBit)
{
    std::vector<Mat4> matrices(4);
    matrices[1].translate(17.25f, -3.5f, 2);
    // Rotated in the plane and scaled unevenly; then a rotation out of the plane, moved.
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    matrices[2].m[0] = 2.5f * c;
    matrices[2].m[1] = 2.5f * s;
    matrices[2].m[4] = 0.75f * s;
    matrices[2].m[5] = -0.75f * c;
    matrices[3].m[0] = c;
    matrices[3].m[2] = -s;
    matrices[3].m[8] = s;
    matrices[3].m[10] = c;
    matrices[3].translate(-100, 50, -7);
    Mat4 zeros;
    for (float& element : zeros.m)
        element = -0.0f;
    zeros.m[12] = 1e-38f;
    matrices.push_back(zeros);
    Mat4 extremes;
    for (int i = 0; i < 16; ++i)
        extremes.m[i] = (i % 3 == 0) ? 3.0e37f : (i % 3 == 1 ? -1.5e-39f : 0.1f);
    matrices.push_back(extremes);
    std::mt19937 random(19);
    std::uniform_real_distribution<float> element(-8, 8);
    for (int k = 0; k < 20; ++k) {
        Mat4 m;
        for (float& e : m.m)
            e = element(random);
        matrices.push_back(m);
    }

    const Color4B colors[] = {Color4B(1, 0, 0x80, 0xFF), Color4B(0, 0, 0xC0, 0x7F), Color4B(12, 34, 56, 78),
                              Color4B::WHITE};
    std::vector<V3F_C4B_T2F_Quad> quads(3);
    std::vector<V3F_C4B_T2F> corners;
    int n = 0;
    for (V3F_C4B_T2F_Quad& quad : quads) {
        for (V3F_C4B_T2F* corner : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
            corner->vertices = Vec3(element(random) * 100, element(random) * 100, n % 3 == 0 ? 0.f : element(random));
            corner->colors = colors[n % 4];
            corner->texCoords = Tex2F(element(random), n % 2 ? -0.0f : element(random));
            corners.push_back(*corner);
            ++n;
        }
    }
    corners[1].vertices = Vec3(-0.0f, 0.0f, -0.0f);
    quads[0].bl.vertices = corners[1].vertices;

    auto probe = std::make_unique<FillProbe>();
    for (const Mat4& modelView : matrices) {
        QuadCommand command;
        command.init(0, 0, nullptr, BlendFunc::DISABLE, quads.data(), static_cast<int64_t>(quads.size()), modelView, 0);
        probe->processQuadCommand(&command);
        for (size_t i = 0; i < corners.size(); ++i)
            expectPlacedToTheBit(corners[i], probe->quadVertices()[i], modelView, "quad vertex");
        probe->clean();

        std::vector<unsigned short> indices = {0, 1, 2, 3, 2, 1};
        TrianglesCommand::Triangles triangles{corners.data(), indices.data(), static_cast<int64_t>(corners.size()),
                                              static_cast<int64_t>(indices.size())};
        TrianglesCommand triangleCommand;
        triangleCommand.init(0, 0, nullptr, BlendFunc::DISABLE, triangles, modelView, 0);
        probe->processTrianglesCommand(&triangleCommand);
        for (size_t i = 0; i < corners.size(); ++i)
            expectPlacedToTheBit(corners[i], probe->triangleVertices()[i], modelView, "triangle vertex");
        probe->clean();
    }
}

TEST_F(GlRendererTest, MissingExtensionFunctionsCountAsNoExtension)
{
    GlCallRecorder::hideProcAddress("glBindVertexArrayOES");
    GlCallRecorder::hideProcAddress("glMapBufferOES");
    LogCapture logs;
    Configuration::getInstance()->gatherGPUInfo();
    EXPECT_TRUE(Configuration::getInstance()->checkForGLExtension("GL_OES_vertex_array_object"));
    EXPECT_FALSE(Configuration::getInstance()->supportsShareableVAO());
    EXPECT_FALSE(Configuration::getInstance()->getValue("gl.supports_vertex_array_object").asBool());
    EXPECT_FALSE(Configuration::getInstance()->supportsMapBuffer());
    EXPECT_TRUE(logs.contains("vertex array objects"));

    initRenderer();
    addQuads(shared, white, 1, makeQuad(8, 8, 16, 16, Color4B::RED), BlendFunc::DISABLE);
    renderer->render();
    expectPixelNear(12, 12, 255, 0, 0, 255);
}

TEST_F(GlRendererTest, VisibilityAgainstTheWindow)
{
    director->onDesignResolutionChanged(Size(480, 320));
    struct Case
    {
        const char* what;
        float x, y, scale, degrees;
        bool visible;
    };
    const Case cases[] = {
        {"centred", 190, 110, 1, 0, true},
        {"beyond the right edge", 481, 110, 1, 0, false},
        {"touching the right edge from outside", 480, 110, 1, 0, false},
        {"one point inside the right edge", 479, 110, 1, 0, true},
        {"beyond the top", 190, 320, 1, 0, false},
        {"below, but tall when doubled", 190, -150, 2, 0, true},
        {"beyond the left edge", -101, 110, 1, 0, false},
        {"left of the edge, reaching in when turned", -60, 110, 1, 45, true},
        {"far beyond the left edge even when turned", -200, 110, 1, 45, false},
    };
    for (const Case& c : cases) {
        const float radians = c.degrees * 3.14159265f / 180.f;
        const float cs = std::cos(radians) * c.scale;
        const float sn = std::sin(radians) * c.scale;
        const Mat4 transform(cs, -sn, 0, c.x, sn, cs, 0, c.y, 0, 0, 1, 0, 0, 0, 0, 1);
        EXPECT_EQ(renderer->checkVisibility(transform, Size(100, 100)), c.visible) << c.what;
    }
}

TEST_F(GlRendererTest, DirectorBlendsThroughTheStateCacheAndResetDropsTheCaches)
{
    director->setAlphaBlending(true);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    {
        GlCallRecorder calls;
        GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        EXPECT_EQ(calls.total(), 0u);
    }
    director->setAlphaBlending(false);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
    GLProgramState::getOrCreateWithGLProgram(program);
    program->retain();
    EXPECT_EQ(program->getReferenceCount(), 3u); // the cache, the shared state and this test
    director->end();
    director->mainLoop();
    EXPECT_EQ(Director::peekInstance(), nullptr);
    EXPECT_EQ(program->getReferenceCount(), 1u);
    program->release();
}

} // namespace
