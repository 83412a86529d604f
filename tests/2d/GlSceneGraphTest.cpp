/*
 * Renders small scenes into a headless GL view and checks them by pixels read back, by camera
 * matrices and by picture files on disk. start makes the view, hands it to the engine and creates
 * a white texture; quad then builds coloured nodes on that texture, and director->mainLoop draws
 * the frame that pixelAt, rgbAt or savedAt look at. So start has to come before quad, and a frame
 * has to be drawn before its pixels mean anything. The last test stands apart: it drives a
 * renderer directly and expects a screen capture to report failure.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <string>
#include <vector>

#include "2d/Camera.h"
#include "2d/Node.h"
#include "2d/RenderTexture.h"
#include "2d/Scene.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "runtime/EventDispatcher.h"
#include "runtime/RuntimeUtils.h"
#include "math/AABB.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "platform/linux/sdl/GLViewImpl.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "support/PrintCase.h"
#include "support/DirectorRenderTestFixture.h"
#include "support/TempFolder.h"

using namespace kite;

namespace {

// A node that fills its content rectangle with one colour through the renderer.
class ColourQuad : public Node
{
public:
    // Hands the finished node to the autorelease pool, so a caller that wants to keep it adds it
    // to a parent or retains it. The texture is borrowed: the node stores the GL name and does not
    // delete it.
    static ColourQuad* create(const Color4B& colour, float x, float y, float w, float h, GLuint texture)
    {
        auto* node = new ColourQuad();
        node->colour = colour;
        node->texture = texture;
        node->setContentSize(Size(w, h));
        node->setPosition(x, y);
        node->setGLProgramState(
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
        node->autorelease();
        return node;
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override
    {
        // The corners are in the node's own space; where they land comes from the transform passed
        // to the command. A 32 x 32 node gives (0, 0) to (32, 32) here whatever its position. They
        // are refilled at each draw, so a changed colour or size shows in the next frame drawn.
        const Size& size = getContentSize();
        quad.bl.vertices = Vec3(0, 0, 0);
        quad.br.vertices = Vec3(size.width, 0, 0);
        quad.tl.vertices = Vec3(0, size.height, 0);
        quad.tr.vertices = Vec3(size.width, size.height, 0);
        // The lower corners take v = 1 and the upper ones v = 0, which puts an image's first row
        // at the top. With the uniform white texture of these tests the choice changes no pixel.
        quad.bl.texCoords = Tex2F(0, 1);
        quad.br.texCoords = Tex2F(1, 1);
        quad.tl.texCoords = Tex2F(0, 0);
        quad.tr.texCoords = Tex2F(1, 0);
        quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors = colour;
        // Blending is off so that the quad drawn last alone decides a pixel, which lets the tests
        // compare exact colours.
        command.init(getGlobalZOrder(), texture, getGLProgramState(), BlendFunc::DISABLE, &quad, 1, transform, flags);
        renderer->addCommand(&command);
    }

    Color4B colour;
    GLuint texture = 0;
    // The quad and its command are members, not locals of draw, since the renderer is handed
    // pointers to them that are still in use after draw has returned.
    V3F_C4B_T2F_Quad quad;
    QuadCommand command;
};

// A director drawing into a headless view of its own.
class GlSceneGraphTest : public ::testing::Test
{
protected:
    // To be called at the head of a test: it fills view, director and texture, which the helpers
    // below rely on.
    void start(int width, int height)
    {
        // The cache may still describe the context of an earlier view. Forgetting it first keeps a
        // bind or enable in the new context from being skipped as already done.
        GL::invalidateStateCache();
        view = GLViewImpl::createHeadless("scenegraph", width, height);
        ASSERT_NE(view, nullptr) << GLViewImpl::getLastCreateError();
        director = startEngine(view);

        // Two by two texels of four bytes, white throughout: multiplied with a vertex colour,
        // white leaves that colour as it is.
        const unsigned char white[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                         255, 255, 255, 255, 255, 255, 255, 255};
        glGenTextures(1, &texture);
        GL::bindTexture2D(texture);
        // The texture has a single level. GL's default minifying filter expects mipmaps and would
        // leave the texture incomplete, so a filter that needs none is set.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    }
    // Clears the static camera pointer so that it does not outlast the camera it points to, and
    // deletes the texture before the engine is shut down, while there is still a context to delete
    // it from. A texture name of 0 means start did not get as far as creating one.
    void TearDown() override
    {
        Camera::_visitingCamera = nullptr;
        if (texture)
            GL::deleteTexture(texture);
        shutdownEngine();
    }

    ColourQuad* quad(const Color4B& colour, float x, float y, float w, float h)
    {
        return ColourQuad::create(colour, x, y, w, h, texture);
    }
    // RGB of the frame at (x, y), y counted from the top (the clear colour's alpha is not ours).
    std::vector<unsigned char> rgbAt(int x, int y)
    {
        std::vector<unsigned char> rgba = pixelAt(x, y);
        return std::vector<unsigned char>(rgba.begin(), rgba.begin() + 3);
    }
    // RGBA of the frame at (x, y), y counted from the top.
    std::vector<unsigned char> pixelAt(int x, int y)
    {
        const Size frame = view->getFrameSize();
        std::vector<unsigned char> pixels(static_cast<size_t>(frame.width * frame.height * 4));
        EXPECT_TRUE(view->readPixelsTopDown(pixels.data()));
        // The whole frame was read for this one pixel. In a 64-pixel-wide frame (4, 60) begins at
        // byte (60 * 64 + 4) * 4 = 15376; x and y must lie inside the frame.
        const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(frame.width) + static_cast<size_t>(x)) * 4;
        return std::vector<unsigned char>(pixels.begin() + at, pixels.begin() + at + 4);
    }

    GLViewImpl* view = nullptr;
    Director* director = nullptr;
    GLuint texture = 0;
};

using Rgba = std::vector<unsigned char>;
// Four components, to be compared with pixelAt.
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
// Three components, to be compared with rgbAt: vectors of different length are never equal, so
// this one does not fit pixelAt.
const Rgba kBlack{0, 0, 0};

// The same red square must fill the same quarter under either projection, which holds when a unit
// on the z = 0 plane covers one pixel in both.
TEST_F(GlSceneGraphTest, SceneDrawsThroughItsDefaultCameraInBothProjections)
{
    start(64, 64);
    for (Director::Projection projection : {Director::Projection::_2D, Director::Projection::_3D}) {
        SCOPED_TRACE(static_cast<int>(projection));
        director->setProjection(projection);
        Scene* scene = Scene::create();
        Node* holder = Node::create();
        holder->setPosition(8, 8);
        // The child's -8 cancels the holder's 8, so the square spans 0 to 32 only if the parent's
        // transform is applied.
        holder->addChild(quad(Color4B(255, 0, 0, 255), -8, -8, 32, 32)); // the bottom-left quarter
        scene->addChild(holder);
        director->replaceScene(scene);
        director->mainLoop();
        // Rows count from the top: row 36 is row 27 from the bottom and inside the square, row 28
        // is row 35 from the bottom and outside it. The two middle points lie near the square's
        // inner corner, so a shift of a few pixels would show.
        EXPECT_EQ(pixelAt(4, 60), kRed);
        EXPECT_EQ(pixelAt(28, 36), kRed);
        EXPECT_EQ(rgbAt(36, 28), kBlack);
        EXPECT_EQ(rgbAt(60, 4), kBlack);
    }
}

// One question of drawing order for two quads that cover the same frame; the colour left on top
// tells which was drawn last.
struct LayerCase
{
    const char* name;
    int greenLocalZ;
    float greenGlobalZ;
    int redLocalZ;
    float redGlobalZ;
    // Points to one of the colour constants above, which outlive the table of cases.
    const Rgba* expected;
};
KITE_PRINT_CASE_BY_NAME(LayerCase)

TEST_F(GlSceneGraphTest, LaterVisitDrawsAboveUnlessGlobalZSaysOtherwise)
{
    start(32, 32);
    // Green is added first, red second; both cover the whole frame.
    const LayerCase cases[] = {
        {"same orders: the later child on top", 0, 0, 0, 0, &kRed},
        {"lower local Z draws first", 0, 0, -1, 0, &kGreen},
        {"higher global Z draws last", 0, 1, 0, 0, &kGreen},
        {"global Z beats local Z", -5, 2, 5, 1, &kGreen},
        {"negative global Z draws before everything", 0, 0, 0, -1, &kGreen},
    };
    // Global Z decides first, then local Z, then the order of adding. In the fourth case green has
    // local -5 but global 2 against red's 5 and 1, so green is drawn last and shows.
    for (const LayerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scene* scene = Scene::create();
        ColourQuad* green = quad(Color4B(0, 255, 0, 255), 0, 0, 32, 32);
        ColourQuad* red = quad(Color4B(255, 0, 0, 255), 0, 0, 32, 32);
        green->setGlobalZOrder(c.greenGlobalZ);
        red->setGlobalZOrder(c.redGlobalZ);
        scene->addChild(green, c.greenLocalZ);
        scene->addChild(red, c.redLocalZ);
        director->replaceScene(scene);
        director->mainLoop();
        EXPECT_EQ(pixelAt(16, 16), *c.expected);
    }
}

// Compares the perspective camera with values worked out here from the window size, then checks
// that project and unproject undo each other.
TEST_F(GlSceneGraphTest, DefaultCameraProjectsAndUnprojectsAt960x640)
{
    start(960, 640);
    director->setProjection(Director::Projection::_3D);
    Scene* scene = Scene::create();
    Camera* camera = scene->getDefaultCamera();
    // About 553.35. A 60-degree view exactly 640 units high would need the divisor 2 * tan(30
    // degrees), about 1.1547, so the eye sits slightly nearer than that.
    const float zeye = 640 / 1.1566f;
    EXPECT_FLOAT_EQ(director->getZEye(), zeye);
    EXPECT_EQ(camera->getType(), Camera::Type::PERSPECTIVE);
    Vec3 at = camera->getPosition3D();
    EXPECT_FLOAT_EQ(at.x, 480);
    EXPECT_FLOAT_EQ(at.y, 320);
    EXPECT_FLOAT_EQ(at.z, zeye);
    Mat4 expected;
    // The near plane is 10 from the eye and the far plane 320, half the window height, behind z =
    // 0: about 873.35 from the eye.
    Mat4::createPerspective(60, 960.f / 640.f, 10, zeye + 320, &expected);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(camera->getProjectionMatrix().m[i], expected.m[i]) << i;

    // The centre lies on the line of sight, where the rounded divisor has no effect, hence the
    // tight tolerance.
    Vec2 centre = camera->project(Vec3(480, 320, 0));
    EXPECT_NEAR(centre.x, 480, 1e-2);
    EXPECT_NEAR(centre.y, 320, 1e-2);
    // Bottom left, in Y-down window points; near, not at, since zEye's divisor rounds the field of view.
    Vec2 corner = camera->project(Vec3(0, 0, 0));
    // With 1.1566 in place of 1.1547, distances from the centre grow by about 0.16 percent: the
    // corner lands near (-0.79, 640.53), inside the tolerance of 1.
    EXPECT_NEAR(corner.x, 0, 1);
    EXPECT_NEAR(corner.y, 640, 1);

    // Depth 0 is the near plane, 10 units in front of the eye, so z comes out near 543.35.
    Vec3 near = camera->unproject(Vec3(480, 320, 0));
    EXPECT_NEAR(near.x, 480, 1e-2);
    EXPECT_NEAR(near.y, 320, 1e-2);
    EXPECT_NEAR(near.z, zeye - 10, 1e-2); // on the near plane
    // Depths between the two planes, with one point on the window's lower edge. project returns no
    // depth, so the round trip is judged on x and y.
    const Vec3 screenPoints[] = {Vec3(100, 50, 0.5f), Vec3(900, 600, 0.9f), Vec3(0, 640, 0.2f)};
    for (const Vec3& s : screenPoints) {
        Vec3 world = camera->unproject(s);
        Vec2 back = camera->project(world);
        EXPECT_NEAR(back.x, s.x, 0.05);
        EXPECT_NEAR(back.y, s.y, 0.05);
    }
    // A node on the z = 0 plane lies zEye in front of the camera.
    Mat4 model;
    // The sideways offset of (10, 20) does not count, since depth is measured along the view
    // direction.
    Mat4::createTranslation(10, 20, 0, &model);
    EXPECT_NEAR(camera->getDepthInView(model), zeye, 1e-2);
}

// Starts from the orthographic camera, moves its node, then switches the projection and finally
// sends the event alone, checking after each step what the camera sees.
TEST_F(GlSceneGraphTest, CameraFollowsItsNodeAndTheProjectionMode)
{
    start(960, 640);
    director->setProjection(Director::Projection::_2D);
    Scene* scene = Scene::create();
    Camera* camera = scene->getDefaultCamera();
    EXPECT_EQ(camera->getType(), Camera::Type::ORTHOGRAPHIC);
    Mat4 box;
    Mat4::createOrthographicOffCenter(0, 960, 0, 640, -1024, 1024, &box);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(camera->getProjectionMatrix().m[i], box.m[i]) << i;
    EXPECT_FLOAT_EQ(camera->getPosition3D().z, 0);
    EXPECT_FLOAT_EQ(camera->getRotation3D().y, 0);

    const AABB nearOrigin(Vec3(10, 10, 0), Vec3(20, 20, 0));
    EXPECT_TRUE(camera->isVisibleInFrustum(nearOrigin));
    const Mat4 before = camera->getViewProjectionMatrix();
    camera->setPosition(2000, 0); // the view moves with the node
    // m[12] holds the x translation. The box is 960 wide, so one unit of camera movement shifts
    // clip x by 2 / 960 and 2000 units shift it by about 4.17, more than the visible width of 2.
    // The box near the origin therefore drops out of view.
    EXPECT_NE(camera->getViewProjectionMatrix().m[12], before.m[12]);
    EXPECT_FALSE(camera->isVisibleInFrustum(nearOrigin));

    // A change of projection rebuilds the default camera from the window size.
    director->setProjection(Director::Projection::_3D);
    EXPECT_EQ(camera->getType(), Camera::Type::PERSPECTIVE);
    EXPECT_FLOAT_EQ(camera->getPosition3D().x, 480);
    // Moves the camera away and sends the event without a change of projection, so the rebuild
    // must come from the event itself. The expected 320 is half the window height.
    camera->setPosition3D(Vec3(1, 2, 3));
    director->getEventDispatcher()->dispatchCustomEvent(Director::EVENT_PROJECTION_CHANGED);
    EXPECT_FLOAT_EQ(camera->getPosition3D().y, 320);
    EXPECT_TRUE(camera->isVisibleInFrustum(nearOrigin));
}

TEST_F(GlSceneGraphTest, ConvertToGLAndBackRoundTrips)
{
    start(960, 640);
    director->setProjection(Director::Projection::_2D);
    // Window points count y downwards and GL points upwards, so in a 640-high window y = 0 becomes
    // 640 and back.
    Vec2 topLeft = director->convertToGL(Vec2(0, 0));
    EXPECT_NEAR(topLeft.x, 0, 1e-3);
    EXPECT_NEAR(topLeft.y, 640, 1e-3);
    Vec2 ui = director->convertToUI(Vec2(960, 0));
    EXPECT_NEAR(ui.x, 960, 1e-3);
    EXPECT_NEAR(ui.y, 640, 1e-3);

    for (Director::Projection projection : {Director::Projection::_2D, Director::Projection::_3D}) {
        director->setProjection(projection);
        // Besides corner and centre there is a fractional point: (13.5, 600.25) has to come back
        // without being rounded to whole points.
        const Vec2 points[] = {Vec2(0, 0), Vec2(480, 320), Vec2(959, 1), Vec2(13.5f, 600.25f)};
        for (const Vec2& p : points) {
            Vec2 back = director->convertToUI(director->convertToGL(p));
            EXPECT_NEAR(back.x, p.x, 0.01) << static_cast<int>(projection);
            EXPECT_NEAR(back.y, p.y, 0.01) << static_cast<int>(projection);
        }
    }
}

// A 64 x 32 screen, red above blue, whose relative capture names go to a folder of the test's own.
class GlCaptureTest : public GlSceneGraphTest
{
protected:
    // Sets the scene but draws no frame, so the first mainLoop of a test draws the first frame its
    // captures can show.
    void SetUp() override
    {
        start(64, 32);
        FileUtils::getInstance()->setWritablePath(folder.path());
        director->setProjection(Director::Projection::_2D);
        Scene* scene = Scene::create();
        // Kept in a member so that a test can recolour it. It covers rows 0 to 15 from the top,
        // the blue quad rows 16 to 31.
        top = quad(Color4B(255, 0, 0, 255), 0, 16, 64, 16);
        scene->addChild(top);
        scene->addChild(quad(Color4B(0, 0, 255, 255), 0, 0, 64, 16));
        director->runWithScene(scene);
    }
    // RGB of the picture saved at path, at (x, y) from its top left; empty when there is none.
    static Rgba savedAt(const std::string& path, int x, int y)
    {
        auto* image = new Image();
        Rgba rgb;
        if (image->initWithImageFile(path)) {
            // Taken from the picture itself, so files with and without an alpha byte are both
            // indexed by their own pixel size.
            const int bytes = image->getBitPerPixel() / 8;
            const size_t at =
                (static_cast<size_t>(y) * static_cast<size_t>(image->getWidth()) + static_cast<size_t>(x)) *
                static_cast<size_t>(bytes);
            // Copied out before the release below, since the pixel data belongs to the image.
            rgb.assign(image->getData() + at, image->getData() + at + 3);
        }
        image->release();
        return rgb;
    }

    kite::test::TempFolder folder;
    ColourQuad* top = nullptr;
    // Three components, as savedAt returns them; the empty result for an unreadable file equals
    // none of these.
    const Rgba red{255, 0, 0};
    const Rgba green{0, 255, 0};
    const Rgba blue{0, 0, 255};
};

TEST_F(GlCaptureTest, CapturedScreenIsUpright)
{
    std::vector<std::pair<bool, std::string>> results;
    auto remember = [&](bool ok, const std::string& path) { results.emplace_back(ok, path); };
    // The request is only noted here. Picture and callback come with the frame that the next
    // mainLoop draws.
    utils::captureScreen(remember, folder.path() + "absolute.png");
    director->mainLoop();
    utils::captureScreen(remember, "relative.png");
    director->mainLoop();
    director->mainLoop(); // a capture happens once
    ASSERT_EQ(results.size(), 2u);
    // The absolute name comes back as given, the relative one with the writable path in front.
    EXPECT_EQ(results[0], std::make_pair(true, folder.path() + "absolute.png"));
    EXPECT_EQ(results[1], std::make_pair(true, folder.path() + "relative.png"));

    for (const auto& [ok, path] : results) {
        SCOPED_TRACE(path);
        auto* image = new Image();
        ASSERT_TRUE(image->initWithImageFile(path));
        EXPECT_EQ(image->getWidth(), 64);
        EXPECT_EQ(image->getHeight(), 32);
        image->release();
        // The first and the last row differ in colour, so a picture saved upside down would fail
        // both checks.
        EXPECT_EQ(savedAt(path, 0, 0), red);
        EXPECT_EQ(savedAt(path, 0, 31), blue);
    }
}

TEST_F(GlCaptureTest, EveryCaptureIsMadeAndAnsweredOnceInOrder)
{
    std::vector<std::string> answers;
    // Makes a callback that records its name, marked if the capture failed. The name is copied
    // into the callback, which runs after this call has returned, while answers is held by
    // reference and has to outlive the frames.
    const auto answer = [&answers](const std::string& name) {
        return [&answers, name](bool ok, const std::string&) { answers.push_back(name + (ok ? "" : " failed")); };
    };
    // The first callback turns the top green and asks for another capture, which is of the next frame.
    utils::captureScreen(
        [&](bool, const std::string&) {
            // The colour is read when the quad is next drawn. The current frame is already drawn,
            // so c, answered after this, still shows red.
            top->colour = Color4B(0, 255, 0, 255);
            utils::captureScreen(answer("b"), "b.png");
            answers.push_back("a");
        },
        "a.png");
    utils::captureScreen(answer("c"), "c.png");
    director->mainLoop();
    // b was asked for while this frame's captures were being answered and waits for the next
    // frame, so one frame gives two answers.
    EXPECT_EQ(answers, (std::vector<std::string>{"a", "c"}));
    director->mainLoop();
    // One frame more than b needs: a capture answered twice would show as a fourth entry.
    director->mainLoop();
    EXPECT_EQ(answers, (std::vector<std::string>{"a", "c", "b"}));

    EXPECT_EQ(savedAt(folder.path() + "a.png", 32, 8), red);
    EXPECT_EQ(savedAt(folder.path() + "c.png", 32, 8), red);
    EXPECT_EQ(savedAt(folder.path() + "b.png", 32, 8), green);
}

// Asked for between a render texture's begin and end (a game drawing into one in an update), the
// capture is still of the whole frame on the screen, not of the texture or of a frame half drawn.
TEST_F(GlCaptureTest, ACaptureAskedForWhileDrawingIntoATextureShowsTheScreen)
{
    RenderTexture* texture = RenderTexture::create(16, 16);
    ASSERT_NE(texture, nullptr);
    // Holds the texture across mainLoop, whatever the autorelease pool lets go of; the release
    // after the frame balances it.
    texture->retain();
    std::vector<std::pair<bool, std::string>> results;
    // Clears to green, a colour the screen does not have, so a capture taken from the texture
    // would be told apart.
    texture->beginWithClear(0, 1, 0, 1);
    utils::captureScreen([&](bool ok, const std::string& path) { results.emplace_back(ok, path); }, "between.png");
    texture->end();
    director->mainLoop();
    texture->release();

    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], std::make_pair(true, folder.path() + "between.png"));
    // x = 32 also lies outside the 16 x 16 texture, so the picture must have the size of the
    // screen for these checks to hold.
    EXPECT_EQ(savedAt(folder.path() + "between.png", 32, 8), red);
    EXPECT_EQ(savedAt(folder.path() + "between.png", 32, 24), blue);
}

// A fixture of its own, so that the test below runs without the view that start makes.
class GlCaptureWithoutViewTest : public kite::test::DirectorRenderTestFixture
{
};

TEST_F(GlCaptureWithoutViewTest, ReportsFailureWithThePath)
{
    initRenderer();
    std::vector<std::pair<bool, std::string>> results;
    utils::captureScreen([&](bool ok, const std::string& path) { results.emplace_back(ok, path); }, "/tmp/none.png");
    // No mainLoop is involved: the waiting capture is answered from within render, once, with
    // false and the path as it was given.
    renderer->render();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].first);
    EXPECT_EQ(results[0].second, "/tmp/none.png");
}

} // namespace
