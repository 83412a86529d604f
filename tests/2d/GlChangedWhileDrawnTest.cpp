/*
 * Checks that a node still draws properly when its quads, mesh or atlas are replaced while the
 * renderer is already working through the queued commands. A DrawHandler added to the scene first
 * queues a command that runs a pending function; the node under test queues its own command after
 * it. Each entry of kCases builds such a node and returns the change as a closure, which the test
 * gives to the handler once the node is seen to be drawn. Pixels at two points, one lit and one
 * dark, are then compared in the frame of the change and in later ones.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "support/HeadlessDirectorFixture.h"

#include "2d/LabelAtlas.h"
#include "2d/Node.h"
#include "2d/ParticleBatchNode.h"
#include "2d/ParticleSystemQuad.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "2d/SpritePolygon.h"
#include "2d/SpritePolygonCache.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/CustomCommand.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"

using namespace kite;
using experimental::SpritePolygon;

namespace {

using Rgba = std::vector<unsigned char>;

// Runs a function once, from its place in the draw, as a script's draw handler does: after every
// node queued its commands, before the later ones are drawn.
class DrawHandler : public Node
{
public:
    static DrawHandler* create()
    {
        return ktCreate(new DrawHandler(), [](DrawHandler* handler) { return handler->init(); });
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override
    {
        // The renderer is given a pointer to this command and runs it after draw has returned, so
        // the command is a member and not a local.
        _command.init(_globalZOrder, transform, flags);
        _command.func = [this] {
            // Set anew on every run, so the test reads it right after the frame in which the
            // change was made.
            ranWhileDrawing = Director::getInstance()->getRenderer()->isRendering();
            // The function is taken out before it is called: it runs in one frame only, and it
            // stays alive in the local while it runs.
            if (std::function<void()> run = std::exchange(pending, nullptr))
                run();
        };
        renderer->addCommand(&_command);
    }

    std::function<void()> pending;
    bool ranWhileDrawing = false;

private:
    CustomCommand _command;
};

// A copy of an atlas: the same texture, capacity and quads.
TextureAtlas* copyOf(TextureAtlas* atlas)
{
    // The caller owns the reference that new gives and has to release it after handing the copy
    // on.
    auto* copy = new TextureAtlas();
    EXPECT_TRUE(copy->initWithTexture(atlas->getTexture(), atlas->getCapacity()));
    // Inserting quad i at index i appends each one behind the last, which keeps the drawing order.
    for (ssize_t i = 0; i < atlas->getTotalQuads(); ++i)
        copy->insertQuad(&atlas->getQuads()[i], i);
    return copy;
}

// Particles that stay where they are emitted, at the system's origin, for as long as the test runs.
ParticleSystemQuad* stillParticles(Texture2D* texture)
{
    // At 100 particles a second and 0.1 seconds a frame, the pool of 20 is full within the frames
    // that precede the change, and a life of 100 seconds outlasts the test.
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(20);
    system->setTexture(texture);
    system->setLife(100.f);
    system->setStartSize(12.f);
    system->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    // White from start to end leaves the texture's own colour as it is, which the particle cases
    // expect to be green.
    system->setStartColor(Color4F(1.f, 1.f, 1.f, 1.f));
    system->setEndColor(Color4F(1.f, 1.f, 1.f, 1.f));
    system->setPositionType(ParticleSystem::PositionType::GROUPED);
    system->setDuration(ParticleSystem::DURATION_INFINITY);
    system->setEmissionRate(100.f);
    // The centre of the 64 x 64 view, where the test reads its pixel.
    system->setPosition(32.f, 32.f);
    return system;
}

// The parameter is an index into kCases, not the case itself.
class GlChangedWhileDrawnTest : public test::HeadlessDirectorFixture, public ::testing::WithParamInterface<size_t>
{
protected:
    GlChangedWhileDrawnTest() : HeadlessDirectorFixture("changed-while-drawn", 64, 64) {}

    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        if (HasFatalFailure())
            return;
        useTestClock();
    }
    void TearDown() override
    {
        // The cache is a singleton and would outlive the test, so it is destroyed here to keep one
        // case's meshes from the next. TearDown runs even after SetUp has failed.
        SpritePolygonCache::destroyInstance();
        HeadlessDirectorFixture::TearDown();
    }
    void frame()
    {
        // Each frame is a tenth of a second; the nine frames of a test take 0.9 seconds.
        micros += 100000;
        director->mainLoop();
    }

public:
    // For the cases, which build their nodes outside the fixture.
    Texture2D* white(const std::string& key, int width, int height)
    {
        // Four bytes a pixel, all 0xFF: opaque white, so what is drawn with it shows the node's
        // colour unaltered.
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 0xFF);
        Image* image = new Image();
        EXPECT_TRUE(image->initWithRawData(pixels.data(), static_cast<long>(pixels.size()), width, height, 8, false));
        Texture2D* made = director->getTextureCache()->addImage(image, key);
        // Gives up the reference from new; the texture is the cache's and is returned without one
        // for the caller.
        image->release();
        return made;
    }
    Texture2D* dot() { return director->getTextureCache()->addImage(fixture("particles/img/dot.png")); }
    static std::string fixture(const std::string& name) { return std::string(KITE_TEST_FIXTURES) + "/" + name; }

protected:
};

// Each case adds, after the handler, the node its change reaches, and gives the change. The point
// shows the node lit in the colour given, in its old state as in its new one.
struct Case
{
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* id;
    const char* name;
    // Runs before the first frame to add the node. The function it returns runs later, in the
    // middle of a draw, and captures plain pointers that the scene keeps valid.
    std::function<std::function<void()>(GlChangedWhileDrawnTest&, Scene*)> build;
    Rgba colour;
};

// Alpha is not compared, so black matches the background whatever its alpha. A channel may be off
// by 8: 247 passes for 255, 246 does not.
bool near(const Rgba& actual, const Rgba& expected)
{
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(int(actual[i]) - int(expected[i])) > 8)
            return false;
    return true;
}

std::string text(const Rgba& rgba)
{
    return std::to_string(rgba[0]) + "," + std::to_string(rgba[1]) + "," + std::to_string(rgba[2]) + "," +
           std::to_string(rgba[3]);
}

const Rgba kGreen{0, 255, 0, 255};
const Rgba kRed{255, 0, 0, 255};
const Rgba kWhite{255, 255, 255, 255};
const Rgba kBlack{0, 0, 0, 255};

const Case kCases[] = {
    {"ParticlePoolGrows", "a particle system grows its pool (realloc of its quads)",
     [](GlChangedWhileDrawnTest& t, Scene* scene) -> std::function<void()> {
         ParticleSystemQuad* system = stillParticles(t.dot());
         scene->addChild(system);
         return [system] {
             // The system has queued its command for this frame by now, with a pool of 20.
             system->setTotalParticles(2000);
             EXPECT_EQ(system->getTotalParticles(), 2000);
         };
     },
     kGreen},
    {"ParticleSystemMovesIntoABatchNode", "a particle system moves into a batch node (its own quads freed)",
     [](GlChangedWhileDrawnTest& t, Scene* scene) -> std::function<void()> {
         ParticleSystemQuad* system = stillParticles(t.dot());
         scene->addChild(system);
         ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(t.dot());
         scene->addChild(batch);
         return [system, batch] {
             // Removal drops the scene's reference, so the system is held until the batch node has
             // taken it as a child.
             system->retain();
             system->removeFromParent();
             batch->addChild(system);
             system->release();
             EXPECT_EQ(system->getBatchNode(), batch);
         };
     },
     kGreen},
    {"PolygonOfTheSameFileReplacesTheMesh", "a new polygon sprite of the same file replaces the shared mesh",
     [](GlChangedWhileDrawnTest&, Scene* scene) -> std::function<void()> {
         const std::string disc = GlChangedWhileDrawnTest::fixture("polygon/disc-64.png");
         std::vector<Vec2> square{{0, 0}, {64, 0}, {64, 64}, {0, 64}};
         SpritePolygon* sprite = SpritePolygon::create(disc, square, Rect::ZERO);
         sprite->setPosition(32.f, 32.f);
         scene->addChild(sprite);
         return [disc, sprite] {
             // The diamond contains the centre (32, 32) just as the square does, so the point is
             // lit with either mesh. The new sprite is not added to the scene: creating it is the
             // whole change.
             std::vector<Vec2> diamond{{32, 0}, {64, 32}, {32, 64}, {0, 32}};
             ASSERT_NE(SpritePolygon::create(disc, diamond, Rect::ZERO), nullptr);
             EXPECT_EQ(sprite->getTriangles()->vertCount, 4);
         };
     },
     kRed},
    {"AtlasLabelGrowsItsString", "an atlas label grows its string (realloc of the atlas's quads)",
     [](GlChangedWhileDrawnTest& t, Scene* scene) -> std::function<void()> {
         LabelAtlas* label = LabelAtlas::create();
         // An 80 x 8 texture holds ten 8 x 8 cells, for the characters from '0' on. A single glyph
         // placed at (28, 28) covers 28 to 36 both ways, around the point that is read.
         EXPECT_TRUE(label->initWithString("0", t.white("charmap", 80, 8), 8, 8, '0'));
         label->setPosition(28.f, 28.f);
         scene->addChild(label);
         return [label] {
             // Sixteen glyphs need sixteen quads where one was enough. The first glyph stays in
             // place and keeps the point lit.
             label->setString("0000000000000000");
             EXPECT_GE(label->getTextureAtlas()->getCapacity(), 16);
         };
     },
     kWhite},
    {"AtlasLabelStartsOver", "an atlas label starts over (its old atlas let go)",
     [](GlChangedWhileDrawnTest& t, Scene* scene) -> std::function<void()> {
         LabelAtlas* label = LabelAtlas::create();
         Texture2D* charmap = t.white("charmap", 80, 8);
         EXPECT_TRUE(label->initWithString("00", charmap, 8, 8, '0'));
         label->setPosition(28.f, 28.f);
         scene->addChild(label);
         // The label is initialised a second time while it is in the scene, with one more
         // character and the same texture.
         return [label, charmap] { EXPECT_TRUE(label->initWithString("000", charmap, 8, 8, '0')); };
     },
     kWhite},
    {"AtlasNodeTakesAnotherAtlas", "an atlas node takes another atlas",
     [](GlChangedWhileDrawnTest& t, Scene* scene) -> std::function<void()> {
         LabelAtlas* label = LabelAtlas::create();
         EXPECT_TRUE(label->initWithString("00", t.white("charmap", 80, 8), 8, 8, '0'));
         label->setPosition(28.f, 28.f);
         scene->addChild(label);
         return [label] {
             TextureAtlas* copy = copyOf(label->getTextureAtlas());
             label->setTextureAtlas(copy);
             // The label has the copy now, so the reference from copyOf is given up.
             copy->release();
         };
     },
     kWhite},
    {"AtlasQuadsMadeAnew", "an atlas's quads are made anew under its node",
     [](GlChangedWhileDrawnTest& t, Scene* scene) -> std::function<void()> {
         LabelAtlas* label = LabelAtlas::create();
         EXPECT_TRUE(label->initWithString("00", t.white("charmap", 80, 8), 8, 8, '0'));
         label->setPosition(28.f, 28.f);
         scene->addChild(label);
         return [label] {
             TextureAtlas* atlas = label->getTextureAtlas();
             // The atlas object stays the same and only its storage is renewed, with room for 4
             // quads. Setting the string again writes the label's two quads into it.
             EXPECT_TRUE(atlas->initWithTexture(atlas->getTexture(), 4));
             label->setString("00");
         };
     },
     kWhite},
    {"SpriteBatchNodeTakesAnotherAtlas", "a sprite batch node takes another atlas",
     [](GlChangedWhileDrawnTest& t, Scene* scene) -> std::function<void()> {
         Texture2D* texture = t.white("square", 16, 16);
         SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
         Sprite* sprite = Sprite::createWithTexture(texture);
         sprite->setPosition(32.f, 32.f);
         batch->addChild(sprite);
         scene->addChild(batch);
         return [batch, sprite] {
             TextureAtlas* copy = copyOf(batch->getTextureAtlas());
             batch->setTextureAtlas(copy);
             // The sprite refers to the atlas on its own account, so it has to be moved to the
             // copy along with its batch node.
             sprite->setTextureAtlas(copy);
             copy->release();
         };
     },
     kWhite},
    {"ParticleBatchNodeTakesAnotherAtlas", "a particle batch node takes another atlas",
     [](GlChangedWhileDrawnTest& t, Scene* scene) -> std::function<void()> {
         ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(t.dot());
         // The system draws through the batch node's atlas here, so it is these shared quads that
         // are copied and replaced.
         batch->addChild(stillParticles(t.dot()));
         scene->addChild(batch);
         return [batch] {
             TextureAtlas* copy = copyOf(batch->getTextureAtlas());
             batch->setTextureAtlas(copy);
             copy->release();
         };
     },
     kGreen},
};

// A point far from every node: the background, whatever the case draws.
constexpr int kDarkX = 2;
// Counted from the bottom: the glyphs end at row 36 and the batched sprite at row 40, well below
// it.
constexpr int kDarkY = 61;

TEST_P(GlChangedWhileDrawnTest, ANodeChangedByAnEarlierDrawHandlerDrawsItsOldOrNewState)
{
    const Case& c = kCases[GetParam()];
    SCOPED_TRACE(c.name);
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    DrawHandler* handler = DrawHandler::create();
    // Added before the case's nodes, so that at equal z-order its command is run ahead of theirs.
    scene->addChild(handler);
    std::function<void()> change = c.build(*this, scene);
    // Time for the scene to come up and the particles to be emitted before the first reading.
    for (int i = 0; i < 4; ++i)
        frame();
    const Rgba before = pixelFromBottom(32, 32);
    // Stops here if the node is not lit yet, since the later readings would then say nothing about
    // the change.
    ASSERT_TRUE(near(before, c.colour)) << "before the change: " << text(before);

    handler->pending = change;
    // The frame of the change, the frame after and a few frames later.
    for (int after = 0; after < 5; ++after) {
        frame();
        if (after == 0) {
            EXPECT_TRUE(handler->ranWhileDrawing);
            // The handler empties pending when it takes the function, so a function still there
            // was never run.
            EXPECT_FALSE(handler->pending) << "the change was not made";
        }
        // Frames 2 and 3 are drawn but not read; frame 4 shows whether the new state lasts.
        if (after == 0 || after == 1 || after == 4) {
            const Rgba seen = pixelFromBottom(32, 32);
            EXPECT_TRUE(near(seen, c.colour)) << "frame " << after << " after the change: " << text(seen);
            const Rgba dark = pixelFromBottom(kDarkX, kDarkY);
            EXPECT_TRUE(near(dark, kBlack)) << "frame " << after << " after the change: " << text(dark);
        }
    }
}

// The range follows the array's size, so a case added to kCases gets its own test with no change
// here.
INSTANTIATE_TEST_SUITE_P(GlCases, GlChangedWhileDrawnTest, ::testing::Range<size_t>(0, std::size(kCases)),
                         [](const ::testing::TestParamInfo<size_t>& info) { return kCases[info.param].id; });

} // namespace
