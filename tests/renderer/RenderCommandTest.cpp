/*
 * Tests render commands and the queue that sorts them by their plain results, with invented
 * program names in place of compiled shaders. Commands are initialised with a material, an order
 * and flags, and are then asked for their material id, index count or depth, or pushed into a
 * queue whose sub-lists are compared. The last tests work with a renderer that was never given a
 * GL view, and shut the engine down after each test.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <memory>

#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "math/Mat4.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GroupCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/RenderQueue.h"
#include "renderer/Renderer.h"
#include "renderer/TrianglesCommand.h"

using namespace kite;

namespace {

// A program with a chosen GL name and optional user uniforms, without any GL context.
class FakeProgram : public GLProgram
{
public:
    explicit FakeProgram(unsigned int name) { _program = name; }
    // The base destructor runs after this one and then finds 0 instead of an invented name that GL
    // never handed out.
    ~FakeProgram() override { _program = 0; }
    void addUserUniform(const char* name, int location) { _userUniforms[name] = Uniform{location, 1, GL_FLOAT, name}; }
};

// Holds one reference to the program and one to the state and releases both at the end. It must
// not be copied, since a copy would release them a second time.
struct Material
{
    Material(unsigned int programName, bool withUniform = false) : program(new FakeProgram(programName))
    {
        // The uniform has to be in the program before the state is set up from it, so that the
        // state holds a value for it.
        if (withUniform)
            program->addUserUniform("u_tint", 3);
        state = new GLProgramState();
        state->init(program);
    }
    ~Material()
    {
        state->release();
        program->release();
    }
    FakeProgram* program;
    GLProgramState* state;
};

// The command is never queued, so it and its quad may end with this function. Only the id is kept.
uint32_t quadMaterial(GLProgramState* state, uint32_t texture, BlendFunc blend)
{
    V3F_C4B_T2F_Quad quad;
    QuadCommand command;
    command.init(0, texture, state, blend, &quad, 1, Mat4::IDENTITY, 0);
    return command.getMaterialID();
}

// Three floats and four colour bytes put the texture coordinates at 16 and make a vertex 24 bytes.
// The bottom right corner is the fourth of the quad, so it starts at 3 × 24 = 72. A quad declared
// without values must also start out zeroed.
TEST(RenderCommandTest, VerticesKeepTheLayoutGlReads)
{
    EXPECT_EQ(offsetof(V3F_C4B_T2F, vertices), 0u);
    EXPECT_EQ(offsetof(V3F_C4B_T2F, colors), 12u);
    EXPECT_EQ(offsetof(V3F_C4B_T2F, texCoords), 16u);
    EXPECT_EQ(offsetof(V2F_C4B_T2F, colors), 8u);
    EXPECT_EQ(offsetof(V2F_C4B_T2F, texCoords), 12u);
    V3F_C4B_T2F_Quad quad;
    EXPECT_EQ(quad.br.vertices.z, 0.f);
    EXPECT_EQ(quad.tr.colors.a, 0);
    EXPECT_EQ(quad.bl.texCoords.v, 0.f);
    EXPECT_EQ(reinterpret_cast<char*>(&quad.br) - reinterpret_cast<char*>(&quad), 72);
}

// Each row changes one input from the base, so a failure names the input that the id misses. Ids
// here must also differ from 0, the value kept for commands that cannot be merged.
TEST(RenderCommandTest, MaterialIdsCoverProgramTextureAndBlend)
{
    Material a(7);
    Material b(8);
    const uint32_t base = quadMaterial(a.state, 5, BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_NE(base, 0u);
    struct Case
    {
        const char* what;
        GLProgramState* state;
        uint32_t texture;
        BlendFunc blend;
        bool same;
    };
    const Case cases[] = {
        {"same inputs", a.state, 5, BlendFunc::ALPHA_PREMULTIPLIED, true},
        {"other program", b.state, 5, BlendFunc::ALPHA_PREMULTIPLIED, false},
        {"other texture", a.state, 6, BlendFunc::ALPHA_PREMULTIPLIED, false},
        {"other blend destination", a.state, 5, BlendFunc{GL_ONE, GL_ONE}, false},
        {"other blend source", a.state, 5, BlendFunc::ALPHA_NON_PREMULTIPLIED, false},
    };
    for (const Case& c : cases) {
        const uint32_t id = quadMaterial(c.state, c.texture, c.blend);
        EXPECT_EQ(id == base, c.same) << c.what;
        EXPECT_NE(id, 0u) << c.what;
    }

    // A triangles command of the same material has the same id.
    V3F_C4B_T2F vertices[3];
    unsigned short indices[3] = {0, 1, 2};
    TrianglesCommand triangles;
    // Quads and triangles of one material share an id, so the id alone does not tell which kind a
    // command is.
    triangles.init(0, 5, a.state, BlendFunc::ALPHA_PREMULTIPLIED, {vertices, indices, 3, 3}, Mat4::IDENTITY, 0);
    EXPECT_EQ(triangles.getMaterialID(), base);
}

TEST(RenderCommandTest, UniformValuesMakeACommandUnmergeable)
{
    // Both programs have the GL name 7, so the uniform is the only difference that can turn the id
    // into 0.
    Material plain(7);
    Material withUniform(7, true);
    EXPECT_EQ(quadMaterial(withUniform.state, 5, BlendFunc::ALPHA_PREMULTIPLIED), 0u);
    EXPECT_EQ(quadMaterial(withUniform.state, 0, BlendFunc::DISABLE), 0u);

    // The id is only worked out again when texture, blend or state change.
    V3F_C4B_T2F_Quad quad;
    QuadCommand command;
    command.init(0, 5, plain.state, BlendFunc::ALPHA_PREMULTIPLIED, &quad, 1, Mat4::IDENTITY, 0);
    const uint32_t id = command.getMaterialID();
    ASSERT_NE(id, 0u);
    // The state changes behind the command's back while its pointer stays the same. The next init
    // sees equal texture, blend and state and keeps the old id, although the order went from 0 to
    // 1. Passing a different state object is what brings the id to 0.
    plain.state->setGLProgram(withUniform.program); // the same state now holds a uniform value
    ASSERT_EQ(plain.state->getUniformCount(), 1u);
    command.init(1, 5, plain.state, BlendFunc::ALPHA_PREMULTIPLIED, &quad, 1, Mat4::IDENTITY, 0);
    EXPECT_EQ(command.getMaterialID(), id);
    command.init(1, 5, withUniform.state, BlendFunc::ALPHA_PREMULTIPLIED, &quad, 1, Mat4::IDENTITY, 0);
    EXPECT_EQ(command.getMaterialID(), 0u);
}

TEST(RenderCommandTest, TrianglesDropIndicesBeyondTheLastWholeTriangle)
{
    V3F_C4B_T2F vertices[4];
    unsigned short indices[8] = {0, 1, 2, 1, 2, 3, 0, 1};
    TrianglesCommand command;
    for (int count : {6, 7, 8, 0}) {
        // Counts of 6, 7 and 8 all give 6, and 0 stays 0. No program state is needed for this.
        command.init(0, 0, nullptr, BlendFunc::DISABLE, {vertices, indices, 4, count}, Mat4::IDENTITY, 0);
        EXPECT_EQ(command.getIndexCount(), count - count % 3) << count;
    }
}

// Sets a depth as a visiting camera would.
class DepthCommand : public CustomCommand
{
public:
    void setDepth(float depth) { _depth = depth; }
};

TEST(RenderCommandTest, ThreeDFlagAndDepth)
{
    DepthCommand command;
    command.setDepth(4.5f);
    // With the 3D flag and no visiting camera, init leaves the depth set beforehand. Without the
    // flag, it puts the depth back to 0.
    command.init(2.f, Mat4::IDENTITY, RenderCommand::FLAGS_RENDER_AS_3D);
    EXPECT_TRUE(command.is3D());
    EXPECT_FLOAT_EQ(command.getDepth(), 4.5f); // no camera is being visited
    EXPECT_FLOAT_EQ(command.getGlobalOrder(), 2.f);
    command.init(0.f, Mat4::IDENTITY, 0);
    EXPECT_FALSE(command.is3D());
    EXPECT_FLOAT_EQ(command.getDepth(), 0.f);
    command.setDepth(1.f);
    command.set3D(true);
    // This short form leaves the 3D flag and the depth as they were, so a reused command keeps
    // both.
    command.init(3.f); // the order alone
    EXPECT_TRUE(command.is3D());
    EXPECT_FLOAT_EQ(command.getDepth(), 1.f);
    EXPECT_TRUE(command.isTransparent());
    EXPECT_EQ(command.getType(), RenderCommand::Type::CUSTOM_COMMAND);
    // Calling an empty std::function would throw, so execute() has to check for one.
    command.execute(); // nothing set: nothing happens
}

TEST(RenderCommandTest, QueueFilesAndSortsBySubList)
{
    DepthCommand negative, positive, positiveFirst, zero, zeroLater, opaque, near, far, nan;
    negative.init(-1.f);
    positive.init(2.f);
    positiveFirst.init(1.f);
    zero.init(0.f);
    zeroLater.init(0.f);
    // NaN is neither below nor above 0, so the command lands in the zero list.
    nan.init(std::nanf(""));
    for (DepthCommand* c : {&opaque, &near, &far}) {
        c->init(0.f);
        c->set3D(true);
    }
    opaque.setTransparent(false);
    // Transparent 3D commands are sorted from back to front, so depth 10 must come before depth 5.
    near.setDepth(5);
    far.setDepth(10);
    // A 3D command with an order other than 0 is filed like a 2D one.
    DepthCommand threeDNegative;
    threeDNegative.init(-2.f);
    threeDNegative.set3D(true);

    RenderQueue queue;
    // The mixed push order shows which lists are sorted. Negative and positive orders come out
    // ascending, while the zero list keeps the order of pushing.
    for (DepthCommand* c :
         {&positive, &zero, &near, &negative, &opaque, &positiveFirst, &far, &zeroLater, &nan, &threeDNegative})
        queue.push_back(c);
    queue.sort();
    using List = std::vector<RenderCommand*>;
    EXPECT_EQ(queue.getSubQueue(RenderQueue::GLOBALZ_NEG), (List{&threeDNegative, &negative}));
    EXPECT_EQ(queue.getSubQueue(RenderQueue::OPAQUE_3D), (List{&opaque}));
    EXPECT_EQ(queue.getSubQueue(RenderQueue::TRANSPARENT_3D), (List{&far, &near}));
    EXPECT_EQ(queue.getSubQueue(RenderQueue::GLOBALZ_ZERO), (List{&zero, &zeroLater, &nan}));
    EXPECT_EQ(queue.getSubQueue(RenderQueue::GLOBALZ_POS), (List{&positiveFirst, &positive}));
    EXPECT_EQ(queue.size(), 10u);
    queue.clear();
    EXPECT_EQ(queue.size(), 0u);
}

class RendererDirectorTest : public ::testing::Test
{
protected:
    // The director is a shared instance, so it is torn down after each test to keep queues and
    // group ids from reaching the next.
    void TearDown() override { shutdownEngine(); }
};

TEST_F(RendererDirectorTest, GroupIdsAreReusedAndQueuesNeverRemoved)
{
    Renderer* renderer = Director::getInstance()->getRenderer();
    const size_t queues = renderer->getRenderQueueCount();
    auto first = std::make_unique<GroupCommand>();
    auto second = std::make_unique<GroupCommand>();
    EXPECT_NE(first->getRenderQueueID(), second->getRenderQueueID());
    EXPECT_EQ(renderer->getRenderQueueCount(), queues + 2);
    const int firstID = first->getRenderQueueID();
    // Destroying a group frees its id but leaves its queue in place. The third group takes over
    // both, so the count stays at two above the start, and init() must not claim another id.
    first.reset();
    GroupCommand third;
    EXPECT_EQ(third.getRenderQueueID(), firstID);
    third.init(1.f);
    EXPECT_EQ(third.getRenderQueueID(), firstID);
    EXPECT_EQ(renderer->getRenderQueueCount(), queues + 2);
}

TEST_F(RendererDirectorTest, NothingIsDrawnBeforeTheGlViewAndQueuesEmpty)
{
    auto renderer = std::make_unique<Renderer>();
    int runs = 0;
    CustomCommand command;
    command.init(0.f);
    command.func = [&] { ++runs; };
    renderer->addCommand(&command);
    // Nothing was pushed, so this pop must leave queue 0 current. The second add then lands there
    // too, and the same command counts twice.
    renderer->popGroup(); // the default queue stays
    renderer->addCommand(&command);
    EXPECT_EQ(renderer->getRenderQueue(0).size(), 2u);
    // Without a GL view no command runs, yet the queue is still emptied, so commands do not pile
    // up from frame to frame.
    renderer->render();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(renderer->getRenderQueue(0).size(), 0u);
}

} // namespace
