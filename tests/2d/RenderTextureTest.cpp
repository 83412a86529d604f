/*
 * Draws into RenderTexture objects on a real GL context and checks the pixels, saved files, logs
 * and GL state that result. Drawing between begin and end, and saving, only queue commands; they
 * run when a test calls the renderer's render() or the director's mainLoop(), so checks come after
 * one of these. Pixels are then read from the 64 x 64 screen, from newImage() or from a file
 * loaded again. The content scale factor, the GL clear values and the matrix stacks outlive a
 * single texture, so tests that change them put them back.
 */
#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "2d/ClippingNode.h"
#include "base/AutoreleasePool.h"
#include "2d/DrawNode.h"
#include "2d/LayerColor.h"
#include "2d/RenderTexture.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "runtime/Director.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

using namespace kite;

namespace {

using Rgba = std::vector<unsigned char>;
// Transparent black is what screen and texture pixels read as when nothing has drawn on them.
const Rgba kClear{0, 0, 0, 0};
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};

// RGBA of an image at (x, y), row 0 at the top.
Rgba imagePixel(const Image* image, int x, int y)
{
    // Assumes four bytes per pixel. In an image 32 wide, (30, 1) starts at byte (1 * 32 + 30) * 4
    // = 248. The cast makes the product size_t before it can overflow an int.
    const unsigned char* p = image->getData() + (static_cast<size_t>(y) * image->getWidth() + x) * 4;
    return Rgba(p, p + 4);
}

// The RGB of an image file at (x, y), row 0 at the top, whether it has alpha or not.
Rgba filePixel(Image* image, int x, int y)
{
    // The stride depends on the alpha: in an image 16 wide, (2, 13) is pixel 210, at byte 840 with
    // alpha and 630 without.
    const int channels = image->hasAlpha() ? 4 : 3;
    const unsigned char* p = image->getData() + (static_cast<size_t>(y) * image->getWidth() + x) * channels;
    // Alpha is left out, so expected values must have three entries.
    return Rgba(p, p + 3);
}

// Lower half red, upper right quarter blue, the rest as cleared.
DrawNode* testPicture(float w, float h)
{
    // Node coordinates grow upwards: for 32 x 16 the red covers y 0 to 8 and the blue x 16 to 32,
    // y 8 to 16. The upper left keeps the clear colour, so each corner tells whether the picture
    // was flipped.
    DrawNode* picture = DrawNode::create();
    picture->drawSolidRect(Vec2(0, 0), Vec2(w, h / 2), Color4F(1, 0, 0, 1));
    picture->drawSolidRect(Vec2(w / 2, h / 2), Vec2(w, h), Color4F(0, 0, 1, 1));
    return picture;
}

class GlRenderTextureTest : public test::HeadlessDirectorFixture
{
protected:
    GlRenderTextureTest() : HeadlessDirectorFixture("rendertexture", 64, 64) {}

    void TearDown() override
    {
        // Done here as well as in the tests, because a failed ASSERT leaves a test before its own
        // reset.
        director->setContentScaleFactor(1);
        HeadlessDirectorFixture::TearDown();
    }
    // Renders the texture's picture: cleared to green, then the test picture.
    void paint(RenderTexture* texture, float w, float h)
    {
        // The visit has to stand between begin and end for its commands to go to the texture.
        // Nothing is drawn yet when this returns.
        texture->beginWithClear(0, 1, 0, 1);
        testPicture(w, h)->visit();
        texture->end();
    }
};

TEST_F(GlRenderTextureTest, DrawingBetweenBeginAndEndLandsInTheTextureThatTheSpriteShows)
{
    RenderTexture* texture = RenderTexture::create(32, 16);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->getSprite(), nullptr);
    EXPECT_EQ(texture->getSprite()->getParent(), texture);
    texture->setPosition(32, 32); // the sprite covers (16, 24) to (48, 40)
    Scene* scene = Scene::create();
    scene->addChild(texture);
    director->replaceScene(scene);

    paint(texture, 32, 16);
    // One frame is enough: the painting was queued before the scene's own commands, so the sprite
    // already shows it.
    director->mainLoop();

    // Subtracting the sprite's corner (16, 24) gives the texture position: (18, 26) is (2, 2) in
    // the red half, (18, 38) is (2, 14) in the green, and (46, 38) is (30, 14) in the blue.
    EXPECT_EQ(pixelFromBottom(18, 26), kRed);
    EXPECT_EQ(pixelFromBottom(46, 26), kRed);
    EXPECT_EQ(pixelFromBottom(18, 38), kGreen);
    EXPECT_EQ(pixelFromBottom(46, 38), kBlue);
    EXPECT_EQ(pixelFromBottom(8, 8), kClear) << "the screen outside the sprite is untouched";
    EXPECT_EQ(pixelFromBottom(32, 50), kClear);

    // With true the rows are turned over, so (30, 1) is y = 14 from the bottom, in the blue
    // quarter. The caller owns the image and has to release it.
    Image* image = texture->newImage(true);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->getWidth(), 32);
    ASSERT_EQ(image->getHeight(), 16);
    EXPECT_EQ(imagePixel(image, 30, 1), kBlue) << "the first row is the top";
    EXPECT_EQ(imagePixel(image, 1, 1), kGreen);
    EXPECT_EQ(imagePixel(image, 1, 14), kRed);
    image->release();
    // Without the flip row 0 is the bottom of the picture, so the same (1, 1) that was green is
    // now red.
    Image* unflipped = texture->newImage(false);
    EXPECT_EQ(imagePixel(unflipped, 1, 1), kRed);
    unflipped->release();
}

TEST_F(GlRenderTextureTest, ClearLeavesTheGlClearValuesAndMatricesAsTheyWere)
{
    // The stencil clear value passed below needs an attachment with stencil bits.
    RenderTexture* texture = RenderTexture::create(8, 8, Texture2D::PixelFormat::RGBA8888, GL_DEPTH24_STENCIL8_OES);
    ASSERT_NE(texture, nullptr);
    // These differ from the values given to beginWithClear, so any that leaked out of the
    // texture's clear would show in the queries below.
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClearStencil(3);
    // Copied by value, because the stack changes between begin and end and a reference would
    // follow it.
    const Mat4 projection = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    texture->beginWithClear(1, 0, 1, 1, 1, 7);
    texture->end();
    director->getRenderer()->render();

    GLfloat colour[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.25f);
    EXPECT_FLOAT_EQ(colour[2], 0.75f);
    GLint stencil = 0;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencil);
    EXPECT_EQ(stencil, 3);
    // The two variables start at -1 and -2, so they cannot agree merely because both queries wrote
    // nothing.
    GLint framebuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    Image* image = texture->newImage();
    EXPECT_EQ(imagePixel(image, 4, 4), (Rgba{255, 0, 255, 255}));
    image->release();
    GLint after = -2;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &after);
    EXPECT_EQ(after, framebuffer) << "reading back rebinds the previous frame buffer";
    const Mat4& now = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(now.m[i], projection.m[i]);
    // Back to GL's initial values, as this state belongs to the context and not to the texture.
    glClearColor(0, 0, 0, 0);
    glClearStencil(0);
}

TEST_F(GlRenderTextureTest, SavedFilesRoundTripAndTheCallbackNamesOnlyWrittenFiles)
{
    test::TempFolder folder;
    // saveToFile puts its file name after this path, as the reported paths show.
    FileUtils::getInstance()->setWritablePath(folder.path());
    RenderTexture* texture = RenderTexture::create(16, 16);
    ASSERT_NE(texture, nullptr);

    struct Case
    {
        const char* name;
        bool isRGBA;
        // The format expected when the file is read back. It follows the extension in any letter
        // case ("Shot.PnG" is PNG), and a name with no extension becomes JPG.
        Image::Format format;
        // Whether the loaded file has alpha: a PNG does only if isRGBA was asked for, and a JPG
        // does not even then.
        bool alpha;
    } cases[] = {
        {"Shot.PnG", true, Image::Format::PNG, true},
        {"opaque.png", false, Image::Format::PNG, false},
        {"photo.jpg", true, Image::Format::JPG, false},
        {"plain", true, Image::Format::JPG, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reported = "none";
        paint(texture, 16, 16);
        EXPECT_TRUE(texture->saveToFile(c.name, c.isRGBA, [&](RenderTexture* node, const std::string& path) {
            EXPECT_EQ(node, texture);
            reported = path;
        }));
        // The callback runs in here and not in saveToFile, so the string it captures by reference
        // has to live until this returns.
        director->getRenderer()->render();
        ASSERT_EQ(reported, folder.path() + c.name);

        Image* image = new Image();
        ASSERT_TRUE(image->initWithImageFile(reported));
        EXPECT_EQ(image->getFileType(), c.format);
        EXPECT_EQ(image->hasAlpha(), c.alpha);
        // JPG is lossy, so its channels may be off by up to 24; PNG has to match exactly.
        const int tolerance = c.format == Image::Format::JPG ? 24 : 0;
        // Rows count from the top here. The points lie well away from the colour borders at 8,
        // where JPG would blend neighbours.
        const std::pair<std::pair<int, int>, Rgba> probes[] = {
            {{2, 2}, {0, 255, 0}}, {{13, 2}, {0, 0, 255}}, {{2, 13}, {255, 0, 0}}, {{13, 13}, {255, 0, 0}}};
        for (const auto& probe : probes) {
            const Rgba got = filePixel(image, probe.first.first, probe.first.second);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(got[i], probe.second[i], tolerance)
                    << "at " << probe.first.first << "," << probe.first.second << " channel " << i;
        }
        image->release();
    }

    // A folder that does not exist: nothing is written and the callback says so.
    FileUtils::getInstance()->setWritablePath(folder.path() + "missing/");
    // Starting at "none" tells a callback that never ran from one that reported an empty path.
    std::string reported = "none";
    test::LogCapture logs;
    texture->saveToFile("lost.png", true, [&](RenderTexture*, const std::string& path) { reported = path; });
    director->getRenderer()->render();
    EXPECT_EQ(reported, "");
    EXPECT_TRUE(logs.contains("lost.png"));
}

// A save is queued with the texture's other commands: each one writes the picture the texture holds
// at that point of the frame, whatever else the script asks for before the frame is drawn.
TEST_F(GlRenderTextureTest, EverySaveThatAnswersTrueWritesItsFile)
{
    test::TempFolder folder;
    FileUtils::getInstance()->setWritablePath(folder.path());
    Scene* scene = Scene::create();
    director->replaceScene(scene);
    const auto fill = [](RenderTexture* texture, const Rgba& colour) {
        // Bytes become GL's 0 to 1 range: 255 / 255.0f is 1.
        texture->beginWithClear(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, 1);
        texture->end();
    };

    struct Case
    {
        const char* name;
        // Asks for the saves, with the scene as the texture's only holder.
        std::function<void(RenderTexture*)> ask;
        // The files expected afterwards, each with the colour that fills it.
        std::vector<std::pair<std::string, Rgba>> files;
    };
    const Case cases[] = {
        {"two in a frame",
         [&](RenderTexture* texture) {
             fill(texture, kRed);
             // Both saves wait in the same frame, so the second must neither replace the first nor
             // be lost to it.
             EXPECT_TRUE(texture->saveToFile("first.png"));
             EXPECT_TRUE(texture->saveToFile("second.png"));
         },
         {{"first.png", kRed}, {"second.png", kRed}}},
        {"saved, then removed and so let go",
         [&](RenderTexture* texture) {
             fill(texture, kGreen);
             EXPECT_TRUE(texture->saveToFile("removed.png"));
             // This drops the last outside reference while the save is still queued, so the
             // pending save itself has to keep the texture alive until it is written.
             texture->removeFromParent();
         },
         {{"removed.png", kGreen}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderTexture* texture = RenderTexture::create(8, 8);
        ASSERT_NE(texture, nullptr);
        scene->addChild(texture);
        // This frame empties the autorelease pool, which leaves the scene as the texture's only
        // holder before the saves are asked for.
        director->mainLoop();
        c.ask(texture);
        // Runs the queued fill and saves; the files exist only after this.
        director->mainLoop();
        for (const auto& [name, colour] : c.files) {
            SCOPED_TRACE(name);
            Image* image = new Image();
            ASSERT_TRUE(image->initWithImageFile(folder.path() + name));
            // filePixel returns three channels, so the alpha is cut off the expected colour.
            EXPECT_EQ(filePixel(image, 4, 4), Rgba(colour.begin(), colour.begin() + 3));
            image->release();
        }
    }

    // Asked for while the frame is drawn (here from a save's callback), a save could be dropped with
    // that frame: it answers false and the first one is still made once.
    RenderTexture* texture = RenderTexture::create(8, 8);
    ASSERT_NE(texture, nullptr);
    scene->addChild(texture);
    std::vector<std::string> answers;
    test::LogCapture logs;
    EXPECT_TRUE(texture->saveToFile("outer.png", true, [&](RenderTexture* node, const std::string& path) {
        answers.push_back(path);
        // The answer is recorded as text, and the inner callback would add an entry of its own, so
        // the exact comparison below also shows that it never ran.
        answers.push_back(node->saveToFile("inner.png", true,
                                           [&](RenderTexture*, const std::string& inner) {
                                               answers.push_back("inner callback " + inner);
                                           })
                              ? "true"
                              : "false");
    }));
    director->mainLoop();
    // A second frame gives a late inner save, or a repeated outer one, the chance to show up.
    director->mainLoop();
    EXPECT_EQ(answers, (std::vector<std::string>{folder.path() + "outer.png", "false"}));
    EXPECT_TRUE(logs.contains("inner.png is not saved"));
    EXPECT_FALSE(FileUtils::getInstance()->isFileExist(folder.path() + "inner.png"));
}

TEST_F(GlRenderTextureTest, IncompleteFrameBuffersAndEmptySizesAreRefused)
{
    test::LogCapture logs;
    EXPECT_EQ(RenderTexture::create(16, 16, Texture2D::PixelFormat::RGBA8888, GL_RGB565), nullptr)
        << "a colour format cannot be the depth attachment";
    EXPECT_TRUE(logs.contains("incomplete"));
    EXPECT_EQ(RenderTexture::create(0, 16), nullptr);
    // The refused creations must not leave a GL error behind for later code to find.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    GLint framebuffer = -1;
    // Read before a creation that succeeds: building the texture binds a frame buffer of its own
    // and has to put this one back.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    RenderTexture* good = RenderTexture::create(4, 4);
    ASSERT_NE(good, nullptr);
    GLint after = -2;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &after);
    EXPECT_EQ(after, framebuffer);
}

// Sizes are checked against the GL's largest texture before any memory is asked for them (a
// 100000 x 100000 texture would take 40 GB just to be cleared).
TEST_F(GlRenderTextureTest, SizesTheGLCannotHoldAreRefusedBeforeAnythingIsAllocated)
{
    // The limit comes from the GL in use, so the sizes below are derived from it and not written
    // out.
    const int most = Image::getMaxImageSide();
    ASSERT_GE(most, 2048);
    struct Case
    {
        int w;
        int h;
        // The limit applies to pixels, which are size times scale. With a limit of 4096, a width
        // of 2049 at scale 2 is 4098 and refused. INT_MAX at scale 2 no longer fits an int, so a
        // wrapped product must not slip past the check.
        float scale;
    } cases[] = {
        {100000, 100000, 1}, {most + 1, 1, 1}, {1, most + 1, 1}, {most / 2 + 1, 1, 2}, {INT_MAX, INT_MAX, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " at scale " + std::to_string(c.scale));
        director->setContentScaleFactor(c.scale);
        test::LogCapture logs;
        EXPECT_EQ(RenderTexture::create(c.w, c.h), nullptr);
        EXPECT_TRUE(logs.contains("more than the GL's largest texture side, " + std::to_string(most)));
    }
    // Needed before the next creation, since at scale 2 the limit itself would be doubled and
    // refused.
    director->setContentScaleFactor(1);
    // Exactly the limit is still accepted. The height of 1 keeps the memory small.
    RenderTexture* widest = RenderTexture::create(most, 1);
    ASSERT_NE(widest, nullptr);
    EXPECT_EQ(widest->getSprite()->getTexture()->getPixelsWide(), most);
}

TEST_F(GlRenderTextureTest, SizesFollowTheContentScaleFactor)
{
    director->setContentScaleFactor(2);
    RenderTexture* texture = RenderTexture::create(10, 5);
    ASSERT_NE(texture, nullptr);
    Texture2D* inside = texture->getSprite()->getTexture();
    // Sizes are given in points: 10 x 5 at scale 2 makes 20 x 10 pixels.
    EXPECT_EQ(inside->getPixelsWide(), 20);
    EXPECT_EQ(inside->getPixelsHigh(), 10);
    director->setContentScaleFactor(1);
}

TEST_F(GlRenderTextureTest, StencilClippingInsideNeedsADepthStencilAttachment)
{
    struct Case
    {
        const char* name;
        // The depth and stencil attachment to create, where 0 asks for none.
        uint32_t format;
        bool clips;
    } cases[] = {
        {"depth and stencil", GL_DEPTH24_STENCIL8_OES, true},
        {"depth only", GL_DEPTH_COMPONENT16, false},
        {"no attachment", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture logs;
        RenderTexture* texture = RenderTexture::create(16, 16, Texture2D::PixelFormat::RGBA8888, c.format);
        ASSERT_NE(texture, nullptr);
        // With auto draw the texture renders its children during the scene's own frame, so no
        // begin and end are called here.
        texture->setAutoDraw(true);
        texture->setClearFlags(GL_COLOR_BUFFER_BIT);
        texture->setClearColor(Color4F(0, 1, 0, 1));
        DrawNode* stencil = DrawNode::create();
        // The stencil lets through x 0 to 8, the left half, while the red layer fills all 16
        // units. Clipping therefore leaves (2, 8) red and (13, 8) green.
        stencil->drawSolidRect(Vec2(0, 0), Vec2(8, 16), Color4F(1, 1, 1, 1));
        ClippingNode* clipper = ClippingNode::create(stencil);
        clipper->addChild(LayerColor::create(Color4B(255, 0, 0, 255), 16, 16));
        texture->addChild(clipper);
        Scene* scene = Scene::create();
        scene->addChild(texture);
        director->replaceScene(scene);
        director->mainLoop();

        Image* image = texture->newImage();
        // Without stencil bits the clipper's content is left out altogether, not drawn unclipped:
        // both points stay green.
        EXPECT_EQ(imagePixel(image, 2, 8), c.clips ? kRed : kGreen);
        EXPECT_EQ(imagePixel(image, 13, 8), kGreen);
        image->release();
        EXPECT_EQ(logs.contains("stencil bits"), !c.clips);
        // The counter is static and so shared between clipping nodes; it has to return to -1 also
        // when clipping was not possible.
        EXPECT_EQ(ClippingNode::s_layer, -1);
    }
}

TEST_F(GlRenderTextureTest, AutoDrawRendersTheOtherChildrenEveryFrameUnlessInvisible)
{
    RenderTexture* texture = RenderTexture::create(16, 16);
    ASSERT_NE(texture, nullptr);
    texture->setAutoDraw(true);
    EXPECT_EQ(texture->getClearFlags(), 0u);
    DrawNode* pen = DrawNode::create();
    pen->drawSolidRect(Vec2(0, 0), Vec2(4, 4), Color4F(1, 0, 0, 1));
    texture->addChild(pen);
    // The children draw with the render texture's own transform: it stays at the origin, and the
    // sprite moves to show the whole texture on screen from (0, 0) to (16, 16).
    texture->getSprite()->setPosition(8, 8);
    Scene* scene = Scene::create();
    scene->addChild(texture);
    director->replaceScene(scene);
    director->mainLoop();

    // Without clear flags the earlier drawing stays.
    pen->clear();
    // The pen now holds only the blue square, so red found in the texture afterwards must come
    // from the frame before.
    pen->drawSolidRect(Vec2(12, 12), Vec2(16, 16), Color4F(0, 0, 1, 1));
    director->mainLoop();
    Image* image = texture->newImage();
    // Image (1, 14) is y = 1 from the bottom, in the red square, and (14, 1) is y = 14, in the
    // blue one.
    EXPECT_EQ(imagePixel(image, 1, 14), kRed);
    EXPECT_EQ(imagePixel(image, 14, 1), kBlue);
    EXPECT_EQ(imagePixel(image, 8, 8), kClear) << "the sprite is not drawn into its own texture";
    image->release();
    // The sprite draws before the children: the screen shows the texture of the frame before.
    director->mainLoop();
    EXPECT_EQ(pixelFromBottom(2, 2), kRed) << "the sprite shows the texture";
    EXPECT_EQ(pixelFromBottom(14, 14), kBlue);

    texture->setVisible(false);
    // This square covers the middle, so (8, 8) would turn green if the hidden texture still drew
    // its children.
    pen->drawSolidRect(Vec2(6, 6), Vec2(10, 10), Color4F(0, 1, 0, 1));
    director->mainLoop();
    image = texture->newImage();
    EXPECT_EQ(imagePixel(image, 8, 8), kClear) << "an invisible render texture does not draw";
    image->release();
    EXPECT_EQ(pixelFromBottom(2, 2), kClear);
}

TEST_F(GlRenderTextureTest, KeepMatrixDrawsWithTheCurrentProjection)
{
    RenderTexture* texture = RenderTexture::create(16, 16);
    ASSERT_NE(texture, nullptr);
    texture->setKeepMatrix(true);
    // A projection that spreads (0, 0) to (8, 8) over the whole texture.
    Mat4 projection;
    // Eight units span 16 pixels, two pixels each, so the 4 x 4 square fills pixels 0 to 8. Under
    // the texture's own projection it would end at 4 and leave (6, 6) green.
    Mat4::createOrthographicOffCenter(0, 8, 0, 8, -1, 1, &projection);
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
    // The model-view matrix is set to identity so that the projection alone decides where the
    // square lands.
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    texture->beginWithClear(0, 1, 0, 1);
    DrawNode* picture = DrawNode::create();
    picture->drawSolidRect(Vec2(0, 0), Vec2(4, 4), Color4F(1, 0, 0, 1));
    picture->visit();
    texture->end();
    // Both stacks are popped before the renderer runs, so the drawing has to use the matrices that
    // were current when it was queued.
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->getRenderer()->render();

    // Left unflipped, so image rows count upwards like the drawing's y.
    Image* image = texture->newImage(false);
    EXPECT_EQ(imagePixel(image, 6, 6), kRed) << "4 units are half the texture";
    EXPECT_EQ(imagePixel(image, 9, 9), kGreen);
    image->release();
}

} // namespace

// A script may take the sprite away from a render texture that still shows it as a child: the
// texture then lives on with the child, and the render texture gives back only its own reference.
TEST_F(GlRenderTextureTest, ASpriteTakenAwayLeavesTheTextureToItsChild)
{
    Texture2D* texture = nullptr;
    {
        // A pool of its own destroys the render texture at the end of this block, before the count
        // is checked.
        AutoreleasePool pool("render texture");
        RenderTexture* rt = RenderTexture::create(16, 16);
        ASSERT_NE(rt, nullptr);
        texture = rt->getSprite()->getTexture();
        // Keeps the texture alive past the block so that its count can be read.
        texture->retain();
        // Only the render texture's hold on the sprite goes; the sprite is still its child and
        // still uses the texture.
        rt->setSprite(nullptr);
    }
    // The render texture and its child are gone; only this test holds the texture now.
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    texture->release();
}
