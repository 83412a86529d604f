/*
 * Draws one small indexed square through MeshCommand and checks the outcome by the GL calls made,
 * by pixels read back and by uniform values read from the program. The fixture owns the commands
 * and provides the buffers. The drawing tests call initRenderer, build a program state with
 * stateFor, queue meshes with addMesh and then call render(). Protocol condenses the recorded
 * calls into three counts that tell batched meshes from separately drawn ones. The last three
 * tests leave the queue out: they hand lights straight to setLightUniforms, or call execute with a
 * scene running, and read the uniforms back.
 */
#include <gtest/gtest.h>

#include "2d/AmbientLight.h"
#include "2d/PointLight.h"
#include "2d/Scene.h"
#include "runtime/Director.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "math/Mat4.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/IndexBuffer.h"
#include "renderer/MeshCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "renderer/VertexBuffer.h"
#include "support/GlCallRecorder.h"
#include "support/DirectorRenderTestFixture.h"

using namespace kite;
using kite::test::GlCallRecorder;

namespace {

// Calls that only preBatchDraw, batchDraw and postBatchDraw make without vertex array objects: binding
// the vertex buffer, drawing, and unbinding the index buffer.
struct Protocol
{
    size_t pre;
    size_t batch;
    size_t post;
    bool operator==(const Protocol& o) const { return pre == o.pre && batch == o.batch && post == o.post; }
};

// Lets a failing EXPECT_EQ print the three counts in words; without it gtest would print the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Protocol& p)
{
    return out << "pre " << p.pre << ", batch " << p.batch << ", post " << p.post;
}

class GlMeshCommandTest : public test::DirectorRenderTestFixture
{
protected:
    void SetUp() override
    {
        DirectorRenderTestFixture::SetUp();
        // An ASSERT that fails in the base SetUp only leaves that function, so without this check
        // the buffers would be created on a set-up that did not finish.
        if (HasFatalFailure())
            return;
        // The square (8, 8)-(24, 24) as two indexed triangles.
        const float positions[] = {8, 8, 0, 24, 8, 0, 8, 24, 0, 24, 24, 0};
        // Both triangles, 0-1-2 and 3-2-1, run counter-clockwise, so the whole square is
        // front-facing. The culling test depends on this order.
        const unsigned short order[] = {0, 1, 2, 3, 2, 1};
        // Four vertices of 12 bytes, three floats each.
        vertices = VertexBuffer::create(12, 4);
        indices = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 6);
        ASSERT_TRUE(vertices && indices);
        vertices->updateVertices(positions, 4, 0);
        indices->updateIndices(order, 6, 0);
    }

    void TearDown() override
    {
        // As members, the commands would otherwise be destroyed only after the base class has
        // finished its tear-down.
        meshes.clear();
        DirectorRenderTestFixture::TearDown();
    }

    // A program state of one of the 3D programs reading positions from the vertex buffer.
    GLProgramState* stateFor(const char* programKey, bool withNormals = false)
    {
        GLProgramState* state = GLProgramState::create(GLProgramCache::getInstance()->getGLProgram(programKey));
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions that return void.
        EXPECT_NE(state, nullptr);
        // The stride of 12 matches the vertex size given in SetUp. With a vertex buffer bound, the
        // null pointer means an offset of 0 into that buffer.
        state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT, false, 12, nullptr);
        // The buffer holds positions only, so the normals are read from the same floats and mean
        // nothing. The tests that ask for them look at uniforms, not at pixels.
        if (withNormals)
            state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_NORMAL, 3, GL_FLOAT, false, 12, nullptr);
        return state;
    }

    // Queues the mesh at once and returns it. The renderer is given a pointer, so a test can still
    // change the mesh until render() is called, as the culling and batching tests do. initRenderer
    // has to come first.
    MeshCommand* addMesh(GLProgramState* state, uint32_t texture = 0, const Vec4& colour = Vec4(1, 0, 0, 1))
    {
        meshes.emplace_back();
        MeshCommand* mesh = &meshes.back();
        mesh->init(0, texture, state, BlendFunc::DISABLE, vertices->getVBO(), indices->getVBO(), GL_TRIANGLES,
                   GL_UNSIGNED_SHORT, 6, Mat4::IDENTITY, 0);
        mesh->setDisplayColor(colour);
        renderer->addCommand(mesh);
        return mesh;
    }

    Protocol protocolOf(const GlCallRecorder& calls)
    {
        Protocol counts{0, 0, 0};
        for (const auto& call : calls.callsTo("glBindBuffer")) {
            // Only the fixture's own vertex buffer counts; binding another one, such as the buffer
            // a quad is drawn from, does not.
            if (call.args[0] == GL_ARRAY_BUFFER && call.args[1] == static_cast<long long>(vertices->getVBO()))
                ++counts.pre;
            // Binding 0 to the index target is the unbinding. A quad batch does this as well, so a
            // caller that mixes in quads has to subtract it.
            if (call.args[0] == GL_ELEMENT_ARRAY_BUFFER && call.args[1] == 0)
                ++counts.post;
        }
        counts.batch = calls.count("glDrawElements");
        return counts;
    }

    VertexBuffer* vertices = nullptr;
    IndexBuffer* indices = nullptr;
    // A deque, because adding at its end leaves the existing elements in place. The renderer and
    // the tests hold pointers to them, which a growing vector would invalidate.
    std::deque<MeshCommand> meshes;
};

TEST_F(GlMeshCommandTest, NeighboursOfOneMaterialDrawAsOneBatch)
{
    initRenderer(""); // no vertex array objects: every step shows in the calls
    GLProgramState* state = stateFor(GLProgram::SHADER_3D_POSITION);
    // Gives some meshes a different material. The pixel check at the end still expects the plain
    // display colour.
    const GLuint texture = makeTexture(Color4B::WHITE);
    struct Case
    {
        const char* name;
        std::vector<char> commands; // m: mesh, t: mesh of another texture, s: mesh skipping batching, q: quad
        // Counts over the whole render. A batch of n meshes gives {1, n, 1}, and each break in the
        // run adds one to the first and last number. So m, t gives {2, 2, 2}, while m, s, m gives
        // {3, 3, 3}: the skipping mesh ends the batch before it, draws alone, and the last mesh
        // starts anew.
        Protocol expected;
    };
    // A skipping mesh draws with execute, which binds the vertex buffer and unbinds the index buffer too.
    const Case cases[] = {
        {"two of one material", {'m', 'm'}, {1, 2, 1}},
        {"three of one material", {'m', 'm', 'm'}, {1, 3, 1}},
        {"two materials", {'m', 't'}, {2, 2, 2}},
        {"a quad between", {'m', 'q', 'm'}, {2, 2, 2}},
        {"a skipping mesh between", {'m', 's', 'm'}, {3, 3, 3}},
    };
    // Placed at (40, 40), clear of the square, so that it cannot affect the pixel checked at the
    // end.
    V3F_C4B_T2F_Quad quad = makeQuad(40, 40, 4, 4, Color4B::WHITE);
    // Lives outside the loop because the renderer is handed its address and uses it in render().
    // It is initialised again for every quad.
    QuadCommand quadCommand;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (char kind : c.commands) {
            if (kind == 'q') {
                quadCommand.init(0, texture, sharedState(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP),
                                 BlendFunc::DISABLE, &quad, 1, Mat4::IDENTITY, 0);
                renderer->addCommand(&quadCommand);
                continue;
            }
            MeshCommand* mesh = addMesh(state, kind == 't' ? texture : 0);
            mesh->setSkipBatching(kind == 's');
        }
        GlCallRecorder calls;
        renderer->clearDrawStats();
        renderer->render();
        Protocol counts = protocolOf(calls);
        // Only two counts need correcting: the quad comes from a different vertex buffer, so it
        // never adds to pre.
        if (std::find(c.commands.begin(), c.commands.end(), 'q') != c.commands.end()) {
            // The quad batch's own draw and its unbinding.
            counts.batch -= 1;
            counts.post -= 1;
        }
        EXPECT_EQ(counts, c.expected);
        // Safe only after render(), since the queue refers to these commands by pointer until
        // then.
        meshes.clear();
    }
    expectPixelNear(12, 12, 255, 0, 0, 255);
}

// The parameter is the string passed on to initRenderer, so the same drawing is checked once per
// kind of GPU support.
class GlMeshCommandDrawTest : public GlMeshCommandTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(GlMeshCommandDrawTest, MeshesDrawTheirColour)
{
    initRenderer(GetParam());
    GLProgramState* state = stateFor(GLProgram::SHADER_3D_POSITION);
    MeshCommand* mesh = addMesh(state, 0, Vec4(0, 1, 0, 1));
    renderer->clearDrawStats();
    renderer->render();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The diagonal of the square runs from (24, 8) to (8, 24), where x + y is 32. (10, 10) lies in
    // the first triangle and (22, 22) in the second, so both must have been drawn; (30, 30) is
    // outside and keeps the clear colour.
    expectPixelNear(10, 10, 0, 255, 0, 255);
    expectPixelNear(22, 22, 0, 255, 0, 255);
    expectPixelNear(30, 30, 0, 0, 0, 0);
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    // Six, the number of indices drawn, not the four vertices in the buffer.
    EXPECT_EQ(renderer->getDrawnVertices(), 6);

    // Alone, drawn with execute.
    glClear(GL_COLOR_BUFFER_BIT);
    mesh->setSkipBatching(true);
    // The screen is cleared and the colour changed, so the blue pixel below can only come from
    // this second draw. The same command is queued again with its new settings and without another
    // init.
    mesh->setDisplayColor(Vec4(0, 0, 1, 1));
    renderer->addCommand(mesh);
    renderer->render();
    expectPixelNear(10, 10, 0, 0, 255, 255);

    // A vertex array object, once built, stays until it is released.
    if (mesh->getVAO() != 0) {
        // The name has to read 0 afterwards, so that the command does not go on using an object
        // that is gone.
        mesh->releaseVAO();
        EXPECT_EQ(mesh->getVAO(), 0u);
    }
}

// With the GPU's own extensions (vertex array objects on Mesa), and with none.
INSTANTIATE_TEST_SUITE_P(GlBuffers, GlMeshCommandDrawTest, ::testing::Values(nullptr, ""),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Only null is told apart from non-null here. The names are spelled
                             // out because gtest accepts only letters, digits and underscores in
                             // them.
                             return info.param ? std::string("NoExtensions") : std::string("GpuExtensions");
                         });

TEST_F(GlMeshCommandTest, CullAndDepthStateHoldOnlyForTheDraw)
{
    initRenderer("");
    GLProgramState* state = stateFor(GLProgram::SHADER_3D_POSITION);
    MeshCommand* mesh = addMesh(state);
    mesh->setCullFaceEnabled(true);
    mesh->setCullFace(GL_FRONT);
    // The expected sequence starts with glEnable, so culling has to be off before the draw.
    ASSERT_FALSE(glIsEnabled(GL_CULL_FACE));
    GlCallRecorder calls;
    renderer->render();

    std::vector<std::string> sequence;
    for (const auto& call : calls.calls()) {
        const std::string name = call.name;
        // Other capabilities are switched during a render as well; only those calls that concern
        // culling are kept, along with the draw to show their order.
        if ((name == "glEnable" || name == "glDisable") && call.args[0] == GL_CULL_FACE)
            sequence.push_back(name);
        else if (name == "glCullFace")
            sequence.push_back(call.args[0] == GL_FRONT ? "glCullFace(front)" : "glCullFace(back)");
        else if (name == "glDrawElements")
            sequence.push_back(name);
    }
    // The counter-clockwise square faces the front: culled, nothing is drawn on screen.
    const std::vector<std::string> expected = {"glEnable",  "glCullFace(front)", "glDrawElements",
                                               "glDisable", "glCullFace(back)",  "glDisable"};
    // The whole list is compared, so a missing, additional or misplaced call fails the test:
    // culling is set before the draw, and after it is switched off with the face put back to
    // GL_BACK.
    EXPECT_EQ(sequence, expected);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    GLint face = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &face);
    EXPECT_EQ(face, GL_BACK);
    expectPixelNear(12, 12, 0, 0, 0, 0);
}

// Reads a uniform that must be a single float, as GL writes one value per component. The start
// value of -1 stays if the query fails, so a failure cannot pass for the 0 that some checks
// expect.
float uniformFloat(GLProgram* program, const std::string& name)
{
    GLfloat value = -1;
    const GLint location = glGetUniformLocation(program->getProgram(), name.c_str());
    EXPECT_GE(location, 0) << name;
    glGetUniformfv(program->getProgram(), location, &value);
    return value;
}

// Like uniformFloat, but with room for three components; a larger uniform would be written past
// the array.
Vec3 uniformVec3(GLProgram* program, const std::string& name)
{
    GLfloat values[3] = {-1, -1, -1};
    const GLint location = glGetUniformLocation(program->getProgram(), name.c_str());
    EXPECT_GE(location, 0) << name;
    glGetUniformfv(program->getProgram(), location, values);
    return Vec3(values[0], values[1], values[2]);
}

// In these tests type 0 feeds the directional, 1 the point, 2 the spot and 3 the ambient uniforms.
// The flag is matched bit by bit against the mesh's light mask, and the default 1 fits the mask 1
// used below. Fields not set here keep the defaults of LightSource.
MeshCommand::LightSource light(int type, const Color3B& colour, uint32_t flag = 1, bool enabled = true)
{
    MeshCommand::LightSource source;
    source.type = type;
    source.color = colour;
    source.lightFlag = flag;
    source.enabled = enabled;
    return source;
}

// Colours go through a division by 255 and directions through a normalisation, so exact equality
// cannot be expected.
void expectVec3Near(const Vec3& actual, const Vec3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST_F(GlMeshCommandTest, LitProgramsGetTheLightsThatShareTheMask)
{
    initRenderer();
    GLProgramState* state = stateFor(GLProgram::SHADER_3D_POSITION_NORMAL, true);
    GLProgram* program = state->getGLProgram();
    ASSERT_NE(program, nullptr);
    MeshCommand mesh;
    mesh.init(0, 0, state, BlendFunc::DISABLE, vertices->getVBO(), indices->getVBO(), GL_TRIANGLES, GL_UNSIGNED_SHORT,
              6, Mat4::IDENTITY, 0);
    mesh.setLightMask(1);

    // The shaders hold one light of each kind: the first usable directional light wins.
    std::vector<MeshCommand::LightSource> lights;
    lights.push_back(light(0, Color3B(255, 0, 0), 1, false)); // off
    lights.push_back(light(0, Color3B(0, 255, 0), 2));        // outside the mask
    // Flag 3 shares bit 0 with the mask 1, whereas 2 and 4 share nothing with it. This is the
    // first directional light that is both on and inside the mask, so the white one after it is
    // ignored.
    lights.push_back(light(0, Color3B(0, 0, 255), 3));
    // Scales the colour: blue 1.0 times 0.5 gives the 0.5 expected below.
    lights.back().intensity = 0.5f;
    lights.back().direction = Vec3(0, 0, -4);
    lights.push_back(light(0, Color3B(255, 255, 255), 1));
    lights.push_back(light(1, Color3B(255, 0, 0), 1));
    lights.back().position = Vec3(1, 2, 3);
    lights.back().range = 50;
    lights.push_back(light(2, Color3B(0, 255, 0), 1));
    lights.back().position = Vec3(4, 5, 6);
    // Length 5, so the normalised direction is (0.6, 0, 0.8). The shader gets the inverse of the
    // range: 1/4 is 0.25 here, and 1/50 is 0.02 for the point light.
    lights.back().direction = Vec3(3, 0, 4);
    lights.back().range = 4;
    lights.back().cosInnerAngle = 0.9f;
    lights.back().cosOuterAngle = 0.5f;
    // Ambient lights are added up rather than the first one winning: 51/255 gives 0.2 red, and
    // 102/255 times the intensity 2 gives 0.8 green.
    lights.push_back(light(3, Color3B(51, 0, 0), 1));
    lights.push_back(light(3, Color3B(0, 102, 0), 1));
    lights.back().intensity = 2;
    lights.push_back(light(3, Color3B(255, 255, 255), 4)); // outside the mask

    // glUniform calls act on the current program, so it has to be in use before the lights are
    // set.
    program->use();
    mesh.setLightUniforms(lights);
    expectVec3Near(uniformVec3(program, "u_DirLightSourceColor"), Vec3(0, 0, 0.5f));
    expectVec3Near(uniformVec3(program, "u_DirLightSourceDirection"), Vec3(0, 0, -1));
    expectVec3Near(uniformVec3(program, "u_PointLightSourceColor"), Vec3(1, 0, 0));
    expectVec3Near(uniformVec3(program, "u_PointLightSourcePosition"), Vec3(1, 2, 3));
    EXPECT_NEAR(uniformFloat(program, "u_PointLightSourceRangeInverse"), 0.02f, 1e-6f);
    expectVec3Near(uniformVec3(program, "u_SpotLightSourceColor"), Vec3(0, 1, 0));
    expectVec3Near(uniformVec3(program, "u_SpotLightSourcePosition"), Vec3(4, 5, 6));
    expectVec3Near(uniformVec3(program, "u_SpotLightSourceDirection"), Vec3(0.6f, 0, 0.8f));
    EXPECT_NEAR(uniformFloat(program, "u_SpotLightSourceInnerAngleCos"), 0.9f, 1e-6f);
    EXPECT_NEAR(uniformFloat(program, "u_SpotLightSourceOuterAngleCos"), 0.5f, 1e-6f);
    EXPECT_NEAR(uniformFloat(program, "u_SpotLightSourceRangeInverse"), 0.25f, 1e-6f);
    expectVec3Near(uniformVec3(program, "u_AmbientLightSourceColor"), Vec3(0.2f, 0.8f, 0));

    // Slots without a light go back to zero.
    mesh.setLightUniforms({light(3, Color3B(0, 0, 255), 1)});
    expectVec3Near(uniformVec3(program, "u_DirLightSourceColor"), Vec3(0, 0, 0));
    EXPECT_EQ(uniformFloat(program, "u_PointLightSourceRangeInverse"), 0.f);
    // Blue alone: the ambient sum starts afresh on each call, and the earlier red and green do not
    // carry over.
    expectVec3Near(uniformVec3(program, "u_AmbientLightSourceColor"), Vec3(0, 0, 1));
}

TEST_F(GlMeshCommandTest, DrawingUsesTheLightsOfTheRunningScene)
{
    initRenderer();
    Scene* scene = Scene::create();
    scene->addChild(PointLight::create(Vec3(1, 2, 3), Color3B(255, 0, 0), 50));
    scene->addChild(AmbientLight::create(Color3B(0, 51, 0)));
    director->runWithScene(scene);
    // Makes the scene the running one before the mesh is drawn, because the mesh looks for its
    // lights there.
    director->setNextScene();

    GLProgramState* state = stateFor(GLProgram::SHADER_3D_POSITION_NORMAL, true);
    GLProgram* program = state->getGLProgram();
    MeshCommand mesh;
    mesh.init(0, 0, state, BlendFunc::DISABLE, vertices->getVBO(), indices->getVBO(), GL_TRIANGLES, GL_UNSIGNED_SHORT,
              6, Mat4::IDENTITY, 0);
    mesh.setLightMask(1);
    // No lights are passed in: execute has to collect them from the running scene and set the
    // uniforms itself.
    mesh.execute();
    program->use();
    expectVec3Near(uniformVec3(program, "u_PointLightSourceColor"), Vec3(1, 0, 0));
    expectVec3Near(uniformVec3(program, "u_PointLightSourcePosition"), Vec3(1, 2, 3));
    EXPECT_NEAR(uniformFloat(program, "u_PointLightSourceRangeInverse"), 0.02f, 1e-6f);
    expectVec3Near(uniformVec3(program, "u_AmbientLightSourceColor"), Vec3(0, 0.2f, 0));
}

TEST_F(GlMeshCommandTest, WithoutNormalsOnlyAmbientLightTintsTheColour)
{
    initRenderer();
    GLProgramState* state = stateFor(GLProgram::SHADER_3D_POSITION);
    GLProgram* program = state->getGLProgram();
    MeshCommand mesh;
    mesh.init(0, 0, state, BlendFunc::DISABLE, vertices->getVBO(), indices->getVBO(), GL_TRIANGLES, GL_UNSIGNED_SHORT,
              6, Mat4::IDENTITY, 0);
    mesh.setLightMask(1);
    mesh.setDisplayColor(Vec4(1, 0.5f, 1, 0.25f));
    program->use();

    GLfloat colour[4];
    const GLint location = glGetUniformLocation(program->getProgram(), "u_color");
    ASSERT_GE(location, 0);
    // Only the first two lights count, since the third is directional and the flag 2 of the last
    // is outside the mask. Their sum is red 1.0, green 0.4 + 0.2 = 0.6 and blue 0.2, which is
    // multiplied into the display colour: green becomes 0.5 * 0.6 = 0.3.
    mesh.setLightUniforms({light(3, Color3B(255, 102, 0), 1), light(3, Color3B(0, 51, 51), 1),
                           light(0, Color3B(255, 255, 255), 1), light(3, Color3B(255, 255, 255), 2)});
    glGetUniformfv(program->getProgram(), location, colour);
    EXPECT_NEAR(colour[0], 1.0f, 1e-5f);
    EXPECT_NEAR(colour[1], 0.5f * 0.6f, 1e-5f);
    EXPECT_NEAR(colour[2], 0.2f, 1e-5f);
    // The alpha comes from the display colour and is not touched by the lights.
    EXPECT_NEAR(colour[3], 0.25f, 1e-5f);

    // Lights, but no usable ambient one: black, with the display alpha.
    mesh.setLightUniforms({light(0, Color3B(255, 255, 255), 1)});
    glGetUniformfv(program->getProgram(), location, colour);
    EXPECT_EQ(colour[0], 0.f);
    EXPECT_EQ(colour[1], 0.f);
    EXPECT_EQ(colour[2], 0.f);
    EXPECT_NEAR(colour[3], 0.25f, 1e-5f);
}

} // namespace
