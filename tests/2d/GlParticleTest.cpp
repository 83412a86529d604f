/*
 * Drives particle systems, batch nodes and the ready-made presets through a real director and
 * renderer, then checks their counts, quads, atlas ranges, log lines and rendered pixels. Some
 * tests step a system by hand: addParticle() or a high emission rate fills the pool, and update()
 * writes the quads that are then read. Others put systems in a scene, run it and advance a test
 * clock through frame(), beginning with a zero-length frame before any time passes. Textures are
 * compared by pointer, which works because the texture cache gives one object for one path. The
 * fixture puts back the search paths it changes, since FileUtils is a singleton that outlives each
 * test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/GlTestFixture.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/LogCapture.h"

#include "2d/Node.h"
#include "2d/ParticleBatchNode.h"
#include "2d/ParticlePresets.h"
#include "2d/ParticleSystemQuad.h"
#include "2d/Scene.h"
#include "2d/SpriteFrame.h"
#include "base/Scheduler.h"
#include "platform/FileUtils.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "renderer/VertexBuffer.h"

using namespace kite;

namespace {

// Ends in a slash because file names are appended to it directly. The result doubles as the start
// of the cache keys the tests look up.
const std::string kParticles = std::string(KITE_TEST_FIXTURES) + "/particles/";

// A quad system whose state the test may read.
class OpenQuadSystem : public ParticleSystemQuad
{
public:
    static OpenQuadSystem* create(int total)
    {
        return ktCreate(new OpenQuadSystem(), [&](OpenQuadSystem* s) { return s->initWithTotalParticles(total); });
    }
    // Reads the inherited _particleIdx after an update. With one live particle it must be 1, which
    // shows that entry 0 of the quad array was filled before a test inspects it.
    int written() const { return _particleIdx; }
};

// Every spread 0 and a long life: particles appear at the node's origin, in the order emitted.
template <typename System> System* still(System* s, float size = 10.f)
{
    // Far longer than the time the tests step, so no particle dies of age unless a test sets a
    // shorter life afterwards, as the one that changes the total does.
    s->setLife(100.f);
    s->setStartSize(size);
    s->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    s->setStartColor(Color4F(1.f, 1.f, 1.f, 1.f));
    // Equal start and end colours keep a particle's colour constant over its life. A test that
    // changes one must change the other too.
    s->setEndColor(Color4F(1.f, 1.f, 1.f, 1.f));
    s->setPositionType(ParticleSystem::PositionType::GROUPED);
    // Emission does not end with elapsed time, so a system prepared here stays active and can
    // refill its pool later in a test.
    s->setDuration(ParticleSystem::DURATION_INFINITY);
    return s;
}

class GlParticleTest : public test::HeadlessDirectorFixture
{
protected:
    // The 64 by 64 view is relied on elsewhere: frameBuffer() sizes its array from it, and the
    // drawing tests treat (32, 32) as the centre.
    GlParticleTest() : HeadlessDirectorFixture("particles", 64, 64) {}

    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        // A fatal assertion in the base SetUp() only leaves that function, so control comes back
        // here. Without this check the lines below would run on a fixture that is not ready.
        if (HasFatalFailure())
            return;
        // Must be read before the fixture folder is added, or TearDown() would put the added
        // folder back as well.
        savedSearchPaths = FileUtils::getInstance()->getSearchPaths();
        // Lets tests name lists relatively, such as "fx/fire.plist", while cache keys still hold
        // the full path.
        FileUtils::getInstance()->addSearchPath(kParticles, true);
        useTestClock();
    }
    void TearDown() override
    {
        FileUtils::getInstance()->setSearchPaths(savedSearchPaths);
        HeadlessDirectorFixture::TearDown();
    }
    // Moves the test clock on by dt seconds and runs one pass of the main loop, so the time a
    // scene sees does not depend on the speed of the machine. Scene tests call it with 0 first,
    // then with real steps.
    void frame(float dt)
    {
        // The cast cuts off the fraction, so half a microsecond is added to round to the nearest.
        // A float product a little under 50000 for 0.05 s would otherwise become 49999. This holds
        // for dt of zero or more.
        micros += static_cast<long long>(dt * 1000000.f + 0.5f);
        director->mainLoop();
    }
    // Goes through the cache with the full path, so asking twice gives the same pointer. Tests use
    // that to tell which image a system picked.
    Texture2D* image(const std::string& name) { return director->getTextureCache()->addImage(kParticles + name); }
    std::vector<unsigned char> frameBuffer()
    {
        // Four bytes a pixel, 16,384 in all, with the top row first. Byte i + 3 of a pixel
        // starting at i is its alpha.
        std::vector<unsigned char> pixels(64 * 64 * 4);
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so need
        // a void function.
        EXPECT_TRUE(view->readPixelsTopDown(pixels.data()));
        return pixels;
    }

    std::vector<std::string> savedSearchPaths;
};

TEST_F(GlParticleTest, ListsFindTheirImagesBesideThemselves)
{
    struct Case
    {
        std::string list;
        // The expected image, relative to kParticles, whatever form the list's own path takes.
        std::string image;
    };
    const Case cases[] = {
        {"fx/fire.plist", "fx/fire.png"},  // a bare name, beside the list
        {"fx/named.plist", "fx/fire.png"}, // already names the list's folder
        {"fx/other.plist", "fx/fire.png"}, // another folder: the list's is used
        {"top.plist", "img/dot.png"},      // a list without a folder takes the name as it is
        {kParticles + "fx/other.plist", "fx/fire.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        ParticleSystemQuad* s = ParticleSystemQuad::create(c.list);
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->getTexture(), nullptr);
        // Pointer equality shows more than a matching picture: the path worked out from the list
        // must lead to the very cache entry that the full path gives.
        EXPECT_EQ(s->getTexture(), image(c.image));
        // The lists share these numbers, so one set of checks shows that the rest of each list was
        // read, whichever way its image was found.
        EXPECT_EQ(s->getTotalParticles(), 20);
        EXPECT_FLOAT_EQ(s->getPositionX(), 30.f);
        EXPECT_FLOAT_EQ(s->getEmissionRate(), 10.f);
    }
}

// Covers images stored inside the list itself, one compressed with gzip and one with zlib. Such an
// image has no file name of its own, so what matters besides decoding is the key it is cached
// under.
TEST_F(GlParticleTest, EmbeddedImagesDecodeAndKeepAKeyOfTheirOwn)
{
    ParticleSystemQuad* red = ParticleSystemQuad::create("embedded/red_gzip.plist");
    ParticleSystemQuad* green = ParticleSystemQuad::create("embedded/green_zlib.plist");
    ASSERT_NE(red, nullptr);
    ASSERT_NE(green, nullptr);
    ASSERT_NE(red->getTexture(), nullptr);
    ASSERT_NE(green->getTexture(), nullptr);
    EXPECT_EQ(red->getTexture()->getPixelsWide(), 4);
    // Two lists of one folder with unnamed images: each keeps its own, cached under the list's path.
    EXPECT_NE(red->getTexture(), green->getTexture());
    TextureCache* cache = director->getTextureCache();
    // The key is the list's full path, although the list was asked for by its relative name.
    EXPECT_EQ(cache->getTextureForKey(kParticles + "embedded/red_gzip.plist"), red->getTexture());
    EXPECT_EQ(cache->getTextureForKey(kParticles + "embedded/green_zlib.plist"), green->getTexture());
    // The same list again finds its image in the cache.
    EXPECT_EQ(ParticleSystemQuad::create("embedded/red_gzip.plist")->getTexture(), red->getTexture());

    // A dictionary of no file with an unnamed image is not cached under a shared key.
    ValueMap d = FileUtils::getInstance()->getValueMapFromFile(kParticles + "embedded/green_zlib.plist");
    ValueMap copy = d;
    ParticleSystemQuad* a = ParticleSystemQuad::create(d);
    // Both maps hold the same content, yet the textures must differ: with no file path there is
    // nothing to build a distinct key from, and a shared one could hand a later dictionary the
    // wrong image.
    ParticleSystemQuad* b = ParticleSystemQuad::create(copy);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a->getTexture(), nullptr);
    EXPECT_NE(a->getTexture(), b->getTexture());
    EXPECT_EQ(cache->getTextureForKey(""), nullptr);
}

TEST_F(GlParticleTest, BrokenListsFailTheLoad)
{
    struct Case
    {
        const char* list;
        // Null where only the failed load is checked; otherwise a piece of text the log must
        // contain.
        const char* logLine;
    };
    const Case cases[] = {
        {"embedded/bad_base64.plist", nullptr},
        {"embedded/bad_stream.plist", nullptr},
        {"embedded/bomb.plist", nullptr}, // a real image, padded past the embedded-image cap
        {"emitter2.plist", nullptr},
        {"hostile_max.plist", "2147483647 particles is outside 0 to 16384"},
        {"negative_max.plist", "-5 particles is outside 0 to 16384"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // Made anew for each list, so a line logged for an earlier one cannot satisfy the check
        // for this one.
        test::LogCapture logs;
        EXPECT_EQ(ParticleSystemQuad::create(c.list), nullptr);
        // The base class factory must refuse the same lists. Both calls run under one capture, so
        // the log check passes if either of them wrote the line.
        EXPECT_EQ(ParticleSystem::create(c.list), nullptr);
        if (c.logLine) {
            EXPECT_TRUE(logs.contains(c.logLine));
        }
    }
}

// A list that cannot be found is treated unlike a broken one: the caller gets a usable, empty
// system and not null.
TEST_F(GlParticleTest, AMissingListGivesASystemThatNeverEmits)
{
    ParticleSystemQuad* s = ParticleSystemQuad::create("no_such_list.plist");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getTotalParticles(), 0);
    EXPECT_EQ(s->getTexture(), nullptr);
    // An update with a pool of zero must neither emit nor touch a quad, and afterwards the system
    // reports itself inactive.
    s->update(0.016f);
    EXPECT_FALSE(s->isActive());
    EXPECT_EQ(s->getParticleCount(), 0u);

    // The minimal list: a working system without a texture.
    ParticleSystemQuad* minimal = ParticleSystemQuad::create("minimal.plist");
    ASSERT_NE(minimal, nullptr);
    EXPECT_EQ(minimal->getTotalParticles(), 10);
    EXPECT_EQ(minimal->getTexture(), nullptr);
}

// Checks the four corners and the colour written for one particle. Turning clockwise takes an
// offset (x, y) from the centre to (y, -x): the bottom-left offset (-5, -5) becomes (-5, 5), so
// that corner lands on (15, 35). Colours are cut and not rounded: 0.5 x 255 = 127.5 gives 127.
// When opacity modifies RGB, green is 0.5 x 0.5 x 255 = 63.75, giving 63, while alpha stays 127.
TEST_F(GlParticleTest, QuadsFollowSizeRotationAndColour)
{
    struct Case
    {
        const char* name;
        float spin;
        bool opacityModifiesRGB;
        Vec2 bl, br, tl, tr;
        Color4B color;
    };
    // A square of edge 10 around (20, 30); a quarter turn clockwise brings the bottom-left corner to the top-left.
    const Case cases[] = {
        {"upright", 0.f, false, Vec2(15, 25), Vec2(25, 25), Vec2(15, 35), Vec2(25, 35), Color4B(255, 127, 0, 127)},
        {"quarter turn", 90.f, true, Vec2(15, 35), Vec2(15, 25), Vec2(25, 35), Vec2(25, 25), Color4B(127, 63, 0, 127)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenQuadSystem* s = still(OpenQuadSystem::create(2));
        s->setTexture(image("wide.png"));
        s->setSourcePosition(Vec2(20.f, 30.f));
        s->setStartSpin(c.spin);
        // Same as the start spin, so the angle does not drift with age.
        s->setEndSpin(c.spin);
        s->setStartColor(Color4F(1.f, 0.5f, 0.f, 0.5f));
        s->setEndColor(Color4F(1.f, 0.5f, 0.f, 0.5f));
        // Set after the texture, so the case's value is the one in force when the quad is written.
        s->setOpacityModifyRGB(c.opacityModifiesRGB);
        // Emits one particle directly, without waiting for the emission rate. The zero-length
        // update that follows writes its quad but neither ages nor moves it, so the corners can be
        // given exactly.
        ASSERT_TRUE(s->addParticle());
        s->update(0.f);
        ASSERT_EQ(s->written(), 1);
        const V3F_C4B_T2F_Quad& q = s->getQuads()[0];
        const std::pair<const V3F_C4B_T2F*, Vec2> corners[] = {
            {&q.bl, c.bl}, {&q.br, c.br}, {&q.tl, c.tl}, {&q.tr, c.tr}};
        for (const auto& corner : corners) {
            EXPECT_NEAR(corner.first->vertices.x, corner.second.x, 1e-3f);
            EXPECT_NEAR(corner.first->vertices.y, corner.second.y, 1e-3f);
            EXPECT_EQ(corner.first->vertices.z, 0.f);
            // The channels are cast to int for the failure message because a stream prints
            // unsigned char as a character.
            EXPECT_FALSE(corner.first->colors != c.color)
                << int(corner.first->colors.r) << "," << int(corner.first->colors.g) << ","
                << int(corner.first->colors.b) << "," << int(corner.first->colors.a);
        }
    }
}

// Coordinates are pixels divided by the texture's size. For the middle case on a 64 by 32 image, u
// runs from 16 / 64 = 0.25 to 48 / 64 = 0.75, and v from 8 / 32 = 0.25 to 24 / 32 = 0.75. The top
// edge has the smaller v.
TEST_F(GlParticleTest, TextureCoordinatesComeFromTheRectangle)
{
    struct Case
    {
        const char* name;
        Rect rect;
        float left, right, top, bottom;
    };
    const Case cases[] = {
        {"whole 64 x 32", Rect(0, 0, 64, 32), 0.f, 1.f, 0.f, 1.f},
        {"middle", Rect(16, 8, 32, 16), 0.25f, 0.75f, 0.25f, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystemQuad* s = ParticleSystemQuad::createWithTotalParticles(3);
        s->setTextureWithRect(image("wide.png"), c.rect);
        // No particle has been emitted and no update has run: setting the rectangle fills the
        // coordinates of the whole pool at once.
        for (int i = 0; i < 3; ++i) {
            const V3F_C4B_T2F_Quad& q = s->getQuads()[i];
            EXPECT_FLOAT_EQ(q.tl.texCoords.u, c.left);
            EXPECT_FLOAT_EQ(q.bl.texCoords.u, c.left);
            EXPECT_FLOAT_EQ(q.tr.texCoords.u, c.right);
            EXPECT_FLOAT_EQ(q.br.texCoords.u, c.right);
            EXPECT_FLOAT_EQ(q.tl.texCoords.v, c.top);
            EXPECT_FLOAT_EQ(q.tr.texCoords.v, c.top);
            EXPECT_FLOAT_EQ(q.bl.texCoords.v, c.bottom);
            EXPECT_FLOAT_EQ(q.br.texCoords.v, c.bottom);
        }
    }
}

TEST_F(GlParticleTest, AFrameGivesItsWholeTextureAndBuffersCanBeRemade)
{
    ParticleSystemQuad* s = ParticleSystemQuad::createWithTotalParticles(2);
    s->setTag(7);
    EXPECT_EQ(s->getDescription(), "<ParticleSystemQuad | Tag = 7, Total Particles = 2>");
    // Only the frame's texture is taken, with its full extent.
    s->setDisplayFrame(SpriteFrame::createWithTexture(image("wide.png"), Rect(16, 8, 8, 8)));
    EXPECT_EQ(s->getTexture(), image("wide.png"));
    // The frame's rectangle begins at x = 16 of 64, so a system that honoured it would give 0.25
    // here. Zero shows it was ignored.
    EXPECT_FLOAT_EQ(s->getQuads()[1].tl.texCoords.u, 0.f);
    EXPECT_FLOAT_EQ(s->getQuads()[1].br.texCoords.u, 1.f);
    // A null frame is accepted and leaves the current texture in place.
    s->setDisplayFrame(nullptr);
    EXPECT_EQ(s->getTexture(), image("wide.png"));

    // After a lost context the mirror buffers are made again.
    VertexBuffer* before = s->getVertexBuffer();
    ASSERT_NE(before, nullptr);
    // Calls the listener by hand in place of a real context loss.
    s->listenRendererRecreated(nullptr);
    EXPECT_NE(s->getVertexBuffer(), nullptr);
    // Two particles with four vertices each.
    EXPECT_EQ(s->getVertexBuffer()->getVertexNumber(), 8);
}

// Growing and shrinking take different routes. A larger total needs new arrays and loses the live
// particles at once; a smaller one keeps the arrays and restarts the system. Both set the emission
// rate again to total / life, so the test raises the rate anew each time it wants a full pool.
TEST_F(GlParticleTest, ChangingTheTotalGrowsOrOnlyLowersIt)
{
    OpenQuadSystem* s = still(OpenQuadSystem::create(10));
    // Replaces the long life from still() so that the recalculated rates are easy to follow: 20 /
    // 4 = 5, and later 5 / 4 = 1.25.
    s->setLife(4.f);
    s->setTexture(image("wide.png"));
    s->setEmissionRate(1000.f);
    // Asks for 1000 x 0.1 = 100 particles, which the pool caps at 10.
    s->update(0.1f);
    ASSERT_EQ(s->getParticleCount(), 10u);

    s->setTotalParticles(20);
    EXPECT_EQ(s->getTotalParticles(), 20);
    EXPECT_EQ(s->getParticleCount(), 0u) << "growing loses the live particles";
    EXPECT_FLOAT_EQ(s->getEmissionRate(), 5.f);
    EXPECT_TRUE(s->isActive());
    // The texture is not set again after growing, so the new quads, 10 to 19 included, must
    // receive their coordinates from the change itself.
    for (int i = 0; i < 20; ++i) {
        EXPECT_FLOAT_EQ(s->getQuads()[i].br.texCoords.u, 1.f) << i;
        EXPECT_FLOAT_EQ(s->getQuads()[i].br.texCoords.v, 1.f) << i;
    }
    s->setEmissionRate(1000.f);
    s->update(0.1f);
    EXPECT_EQ(s->getParticleCount(), 20u);

    const V3F_C4B_T2F_Quad* quads = s->getQuads();
    s->setTotalParticles(5);
    EXPECT_EQ(s->getTotalParticles(), 5);
    EXPECT_EQ(s->getQuads(), quads) << "shrinking keeps the arrays";
    EXPECT_FLOAT_EQ(s->getEmissionRate(), 5.f / 4.f);
    // The old particles are removed during an update and not by setTotalParticles(), so the count
    // is read only after this one.
    s->update(0.f);
    EXPECT_EQ(s->getParticleCount(), 0u) << "restarted: every live particle died";
    s->setEmissionRate(1000.f);
    s->update(0.1f);
    EXPECT_EQ(s->getParticleCount(), 5u);

    test::LogCapture logs;
    // One past the upper limit: the request is logged and the total of 5 stays.
    s->setTotalParticles(ParticleSystem::kMaxTotalParticles + 1);
    EXPECT_EQ(s->getTotalParticles(), 5);
    EXPECT_TRUE(logs.contains("particles is outside 0 to 16384"));
}

TEST_F(GlParticleTest, OneParticleShowsTheDotAtItsPoint)
{
    Scene* scene = Scene::create();
    OpenQuadSystem* s = still(OpenQuadSystem::create(1), 32.f);
    s->setTexture(getDefaultParticleTexture());
    s->setEmissionRate(1000.f);
    s->setPosition(32.f, 32.f);
    scene->addChild(s);
    director->runWithScene(scene);
    // The zero-length frame comes first, before any time is given to the system. The next one, at
    // 1000 a second for 0.016 s, asks for 16 particles and fills the pool of one.
    frame(0.f);
    frame(0.016f);
    frame(0.016f);
    ASSERT_EQ(s->getParticleCount(), 1u);

    // Coordinates count from the bottom left, as node positions do. Index 0 is red and index 3 is
    // alpha.
    const std::vector<unsigned char> centre = pixelFromBottom(32, 32);
    EXPECT_GT(centre[0], 200);
    EXPECT_GT(centre[3], 200);
    // The quad spans 16 to 48; its corners lie outside the dot.
    for (const auto& corner : {std::make_pair(17, 17), std::make_pair(46, 17), std::make_pair(17, 46),
                               std::make_pair(46, 46), std::make_pair(5, 5)}) {
        EXPECT_EQ(pixelFromBottom(corner.first, corner.second)[3], 0) << corner.first << "," << corner.second;
    }
    // Half way out along an axis the dot is partly transparent.
    const std::vector<unsigned char> side = pixelFromBottom(32 + 8, 32);
    EXPECT_GT(side[3], 40);
    EXPECT_LT(side[3], 200);
}

// Covers a system that was given no texture and one whose texture was taken away. Both still emit
// and age their particles; only the drawing is left out.
TEST_F(GlParticleTest, ASystemWithoutATextureIsSafeAndQueuesNothing)
{
    Scene* scene = Scene::create();
    OpenQuadSystem* bare = still(OpenQuadSystem::create(4));
    bare->setEmissionRate(1000.f);
    bare->setPosition(32.f, 32.f);
    scene->addChild(bare);
    OpenQuadSystem* dropped = still(OpenQuadSystem::create(4));
    dropped->setTexture(image("wide.png"));
    dropped->setTexture(nullptr);
    EXPECT_EQ(dropped->getTexture(), nullptr);
    dropped->setEmissionRate(1000.f);
    scene->addChild(dropped);
    director->runWithScene(scene);
    frame(0.f);
    frame(0.016f);
    frame(0.016f);
    EXPECT_EQ(bare->getParticleCount(), 4u);
    EXPECT_EQ(dropped->getParticleCount(), 4u);
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 0);
    EXPECT_EQ(pixelFromBottom(32, 32)[3], 0);

    // With no live particle nothing is queued either.
    ParticleSystemQuad* idle = ParticleSystemQuad::createWithTotalParticles(4);
    idle->setTexture(image("wide.png"));
    scene->removeAllChildren();
    scene->addChild(idle);
    frame(0.016f);
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 0);
}

// Follows the atlas ranges through adding, reordering and removing. Each system owns as many
// consecutive quads as its total, and its index is the sum of the totals before it in child order.
// A change to one child must therefore shift the index of those behind it and keep the ranges free
// of gaps.
TEST_F(GlParticleTest, BatchNodeKeepsRangesInChildOrder)
{
    // Room for only 8 quads, so adding 35 also makes the atlas grow.
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(image("wide.png"), 8);
    TextureAtlas* atlas = batch->getTextureAtlas();
    ParticleSystemQuad* a = ParticleSystemQuad::createWithTotalParticles(10);
    ParticleSystemQuad* b = ParticleSystemQuad::createWithTotalParticles(20);
    ParticleSystemQuad* c = ParticleSystemQuad::createWithTotalParticles(5);
    for (ParticleSystemQuad* s : {a, b, c})
        batch->addChild(s, 0, 0);
    // Totals of 10, 20 and 5 give starts at 0, 0 + 10 and 10 + 20, and 35 quads in use.
    EXPECT_EQ(a->getAtlasIndex(), 0);
    EXPECT_EQ(b->getAtlasIndex(), 10);
    EXPECT_EQ(c->getAtlasIndex(), 30);
    EXPECT_EQ(atlas->getTotalQuads(), 35);
    EXPECT_GE(atlas->getCapacity(), 35);
    EXPECT_EQ(a->getBatchNode(), batch);
    EXPECT_EQ(a->getQuads(), nullptr) << "the quads live in the atlas now";

    // z -1 goes first and moves everyone up by its size.
    ParticleSystemQuad* first = ParticleSystemQuad::createWithTotalParticles(7);
    batch->addChild(first, -1, 0);
    EXPECT_EQ(batch->getChildren().at(0), first);
    EXPECT_EQ(first->getAtlasIndex(), 0);
    // Each of the three earlier starts moves up by 7: 0 to 7, 10 to 17 and 30 to 37.
    EXPECT_EQ(a->getAtlasIndex(), 7);
    EXPECT_EQ(b->getAtlasIndex(), 17);
    EXPECT_EQ(c->getAtlasIndex(), 37);
    EXPECT_EQ(atlas->getTotalQuads(), 42);

    // Reordering the last child to the front moves its quads along.
    atlas->getQuads()[37].tl.vertices.z = 42.f;
    // Quad 37 is c's first, and the odd z written there serves as a marker to find again at c's
    // new start. The order becomes c, first, a, b with sizes 5, 7, 10 and 20, so first starts at 5
    // and b at 5 + 7 + 10 = 22.
    batch->reorderChild(c, -2);
    EXPECT_EQ(batch->getChildren().at(0), c);
    EXPECT_EQ(c->getLocalZOrder(), -2);
    EXPECT_EQ(c->getAtlasIndex(), 0);
    EXPECT_EQ(first->getAtlasIndex(), 5);
    EXPECT_EQ(b->getAtlasIndex(), 22);
    EXPECT_FLOAT_EQ(atlas->getQuads()[0].tl.vertices.z, 42.f);
    // The system's own order moves it the same way, and back.
    for (int z : {-3, 0}) {
        b->setLocalZOrder(z);
        // At -3 b precedes c at -2. Back at 0 it ties with a and goes behind it, to place 3, which
        // returns its start to 22.
        EXPECT_EQ(batch->getChildren().at(z < 0 ? 0 : 3), b) << z;
        EXPECT_EQ(b->getLocalZOrder(), z);
    }
    EXPECT_EQ(b->getAtlasIndex(), 22);

    // Removing the middle child closes its gap; the system draws alone with the batch node's texture.
    a->retain();
    // The extra retain keeps a alive once the batch node gives up its reference, since its state
    // is read below.
    batch->removeChild(a, true);
    EXPECT_EQ(a->getBatchNode(), nullptr);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_NE(a->getQuads(), nullptr);
    EXPECT_EQ(a->getTexture(), batch->getTexture());
    // With a's 10 quads gone, b follows c and first at 5 + 7 = 12, and 42 - 10 = 32 quads remain.
    EXPECT_EQ(b->getAtlasIndex(), 12);
    EXPECT_EQ(atlas->getTotalQuads(), 32);
    a->release();

    // Not a child: nothing happens.
    ParticleSystemQuad* stranger = ParticleSystemQuad::createWithTotalParticles(3);
    batch->removeChild(stranger, true);
    EXPECT_EQ(atlas->getTotalQuads(), 32);
    // The remaining children are c, first and b.
    EXPECT_EQ(batch->getChildrenCount(), 3);

    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(atlas->getTotalQuads(), 0);
    EXPECT_EQ(b->getBatchNode(), nullptr);
}

TEST_F(GlParticleTest, BatchNodeRefusesWhatItCannotHold)
{
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(image("wide.png"));
    ParticleSystemQuad* big = ParticleSystemQuad::createWithTotalParticles(10000);
    batch->addChild(big);
    {
        test::LogCapture logs;
        batch->addChild(Node::create());
        EXPECT_EQ(batch->getChildrenCount(), 1);
        EXPECT_TRUE(logs.contains("only particle systems"));
    }
    {
        // 20,000 quads are past what 16-bit indices reach.
        test::LogCapture logs;
        // Each quad has four vertices, so two systems of 10,000 need 80,000, while a 16-bit index
        // reaches 65,536. One such system, at 40,000, still fits.
        ParticleSystemQuad* more = ParticleSystemQuad::createWithTotalParticles(10000);
        batch->addChild(more);
        EXPECT_EQ(batch->getChildrenCount(), 1);
        // A refused system must be left as it was, without batch node or parent, and the atlas
        // total must not move.
        EXPECT_EQ(more->getBatchNode(), nullptr);
        EXPECT_EQ(more->getParent(), nullptr);
        EXPECT_TRUE(logs.contains("more than the atlas can address"));
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 10000);
    }
    {
        test::LogCapture logs;
        // The total fixes the range a system holds in the atlas, so even a smaller one is refused
        // while it is in the batch node.
        big->setTotalParticles(10);
        EXPECT_EQ(big->getTotalParticles(), 10000);
        EXPECT_TRUE(logs.contains("a system in a batch node keeps its total"));
    }
    // Only 3 falls in the range 0 to 9,999 that big occupies; the other two lie below it and far
    // above it.
    batch->disableParticle(3);
    batch->disableParticle(-1);
    batch->disableParticle(1 << 20);
    EXPECT_EQ(batch->getTextureAtlas()->getQuads()[3].br.vertices.x, 0.f);
}

// Renders the same two systems twice, as direct children of the scene and inside a batch node, and
// compares the pictures. Both runs use the same settings and the same time steps, and still()
// brings in no random spread, so the particles ought to land in the same places.
TEST_F(GlParticleTest, BatchedSystemsDrawAsTheyDoAlone)
{
    auto makeScene = [&](bool batched, std::vector<ParticleSystemQuad*>& systems) {
        Scene* scene = Scene::create();
        Node* holder = scene;
        if (batched) {
            // Room for 2 quads against the 6 that the two systems need, so the batched run also
            // depends on the atlas growing.
            ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(getDefaultParticleTexture(), 2);
            scene->addChild(batch);
            holder = batch;
        }
        const Vec2 places[] = {Vec2(20.f, 20.f), Vec2(40.f, 44.f)};
        for (const Vec2& place : places) {
            ParticleSystemQuad* s = still(ParticleSystemQuad::createWithTotalParticles(3), 20.f);
            s->setTexture(getDefaultParticleTexture());
            s->setStartColor(Color4F(1.f, 0.5f, 0.25f, 1.f));
            s->setEndColor(Color4F(1.f, 0.5f, 0.25f, 1.f));
            s->setSpeed(40.f);
            // One particle every 0.05 s, so with a speed of 40 they leave the origin one after
            // another and spread out. Six frames of 0.05 s allow for more than the pool of 3.
            s->setEmissionRate(20.f);
            s->setPosition(place);
            holder->addChild(s);
            systems.push_back(s);
        }
        return scene;
    };

    std::vector<ParticleSystemQuad*> alone;
    // The systems' pointers are collected in the vector passed in, so their counts can be checked
    // after the frames have run.
    director->runWithScene(makeScene(false, alone));
    frame(0.f);
    for (int i = 0; i < 6; ++i)
        frame(0.05f);
    const std::vector<unsigned char> expected = frameBuffer();
    EXPECT_EQ(alone[0]->getParticleCount(), 3u);

    std::vector<ParticleSystemQuad*> batched;
    director->replaceScene(makeScene(true, batched));
    frame(0.f);
    for (int i = 0; i < 6; ++i)
        frame(0.05f);
    EXPECT_EQ(batched[0]->getParticleCount(), 3u);
    // One draw for both systems, which is the gain from sharing the atlas.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
    const std::vector<unsigned char> actual = frameBuffer();
    int lit = 0;
    for (size_t i = 0; i < expected.size(); i += 4) {
        // Counts the pixels with some alpha. Without this, two blank pictures would match and the
        // test would pass with nothing drawn.
        lit += expected[i + 3] > 0;
        // Allows a small difference in each channel, as the two paths may round differently.
        ASSERT_TRUE(test::rgbaNear(&actual[i], &expected[i], 2)) << "pixel " << i / 4;
    }
    EXPECT_GT(lit, 200) << "the particles were drawn";
}

TEST_F(GlParticleTest, AnEmptyBatchNodeQueuesNothing)
{
    Scene* scene = Scene::create();
    scene->addChild(ParticleBatchNode::create(kParticles + "wide.png"));
    director->runWithScene(scene);
    frame(0.f);
    frame(0.016f);
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 0);
}

// Checks the fixed settings of each preset. For most of them the expected rate is count / life, as
// with the galaxy's 200 / 4 = 50; the explosion divides by its 0.1 s duration instead, and snow
// and rain have fixed rates.
TEST_F(GlParticleTest, PresetsCarryTheirValues)
{
    const float w = director->getWinSize().width;
    const float h = director->getWinSize().height;
    Texture2D* dot = getDefaultParticleTexture();
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->getPixelsWide(), 32);
    EXPECT_EQ(dot->getPixelsHigh(), 32);
    EXPECT_EQ(director->getTextureCache()->getTextureForKey("/__firePngData"), dot);
    // Whether the decoded dot has premultiplied alpha is asked and not assumed. The expected blend
    // function and opacity flag below follow from the answer.
    const bool premultiplied = dot->hasPremultipliedAlpha();

    struct Case
    {
        const char* name;
        // Wraps each create() because the presets return different pointer types; the lambda's
        // result converts to the common base.
        std::function<ParticleSystemQuad*()> make;
        int count;
        float rate;
        BlendFunc blend;
        bool opacityModifiesRGB;
        Vec2 position;
    };
    const BlendFunc plain = premultiplied ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    const Case cases[] = {
        {"fire", [] { return ParticleFire::create(); }, 250, 250 / 3.f, BlendFunc::ADDITIVE, premultiplied,
         Vec2(w / 2, 60)},
        {"fireworks", [] { return ParticleFireworks::create(); }, 1500, 1500 / 3.5f, plain, premultiplied,
         Vec2(w / 2, h / 2)},
        {"sun", [] { return ParticleSun::create(); }, 350, 350.f, BlendFunc::ADDITIVE, false, Vec2(w / 2, h / 2)},
        {"galaxy", [] { return ParticleGalaxy::create(); }, 200, 50.f, BlendFunc::ADDITIVE, premultiplied,
         Vec2(w / 2, h / 2)},
        {"flower", [] { return ParticleFlower::create(); }, 250, 62.5f, BlendFunc::ADDITIVE, premultiplied,
         Vec2(w / 2, h / 2)},
        {"meteor", [] { return ParticleMeteor::create(); }, 150, 75.f, BlendFunc::ADDITIVE, premultiplied,
         Vec2(w / 2, h / 2)},
        {"spiral", [] { return ParticleSpiral::create(); }, 500, 500 / 12.f, plain, premultiplied, Vec2(w / 2, h / 2)},
        {"explosion", [] { return ParticleExplosion::create(); }, 700, 700 / 0.1f, plain, premultiplied,
         Vec2(w / 2, h / 2)},
        {"smoke", [] { return ParticleSmoke::create(); }, 200, 50.f, plain, premultiplied, Vec2(w / 2, 0)},
        {"snow", [] { return ParticleSnow::create(); }, 700, 10.f, plain, premultiplied, Vec2(w / 2, h + 10)},
        {"rain", [] { return ParticleRain::create(); }, 1000, 20.f, plain, premultiplied, Vec2(w / 2, h)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystemQuad* s = c.make();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getTotalParticles(), c.count);
        // The tolerance scales with the value, since a fixed one would be too strict for the
        // explosion's 7,000 a second or too loose for the snow's 10.
        EXPECT_NEAR(s->getEmissionRate(), c.rate, c.rate * 1e-5f);
        EXPECT_EQ(s->getBlendFunc().src, c.blend.src);
        EXPECT_EQ(s->getBlendFunc().dst, c.blend.dst);
        EXPECT_EQ(s->isOpacityModifyRGB(), c.opacityModifiesRGB);
        EXPECT_FLOAT_EQ(s->getPositionX(), c.position.x);
        EXPECT_FLOAT_EQ(s->getPositionY(), c.position.y);
        EXPECT_EQ(s->getTexture(), dot) << "one shared texture";
        EXPECT_EQ(s->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
        EXPECT_FLOAT_EQ(s->getEndSize(), -1.f);
    }
    // The snow's rate does not follow the count; the fire's does.
    EXPECT_FLOAT_EQ(ParticleSnow::createWithTotalParticles(50)->getEmissionRate(), 10.f);
    // 30 particles over a life of 3 s.
    EXPECT_FLOAT_EQ(ParticleFire::createWithTotalParticles(30)->getEmissionRate(), 10.f);
    // A negative total gives null, as it does when it comes from a list.
    EXPECT_EQ(ParticleFire::createWithTotalParticles(-3), nullptr);
}

TEST_F(GlParticleTest, TheSunsColoursAreNotPremultiplied)
{
    for (bool sun : {true, false}) {
        SCOPED_TRACE(sun ? "sun" : "fire");
        // The casts are needed because the two branches of ?: have unrelated pointer types and
        // must be brought to one.
        ParticleSystemQuad* s = sun ? static_cast<ParticleSystemQuad*>(ParticleSun::create())
                                    : static_cast<ParticleSystemQuad*>(ParticleFire::create());
        // The presets come with colour variance; clearing it makes red exactly 1, so the byte read
        // below can be predicted.
        s->setStartColorVar(Color4F());
        s->setStartColor(Color4F(1.f, 1.f, 1.f, 0.5f));
        s->setLifeVar(0.f);
        s->setPositionType(ParticleSystem::PositionType::GROUPED);
        ASSERT_TRUE(s->addParticle());
        s->update(0.f);
        const unsigned char red = s->getQuads()[0].tl.colors.r;
        const bool premultiplied = getDefaultParticleTexture()->hasPremultipliedAlpha();
        // Red is multiplied by the alpha of 0.5 only for the fire with a premultiplied texture: 1
        // x 0.5 x 255 = 127.5, cut to 127. The sun keeps 255 in either case.
        EXPECT_EQ(red, (!sun && premultiplied) ? 127 : 255);
    }
}

TEST_F(GlParticleTest, AnExplosionFillsStopsAndLeaves)
{
    Scene* scene = Scene::create();
    ParticleExplosion* boom = ParticleExplosion::create();
    boom->setAutoRemoveOnFinish(true);
    // Finishing removes the system from its parent, which drops the parent's reference. This one
    // keeps the object valid for the checks after the loop, until the release near the end.
    boom->retain();
    scene->addChild(boom);
    director->runWithScene(scene);
    frame(0.f);
    // At 7,000 a second each 0.05 s step asks for 350 particles, so two steps are enough for 700.
    // The third takes the elapsed time past the duration.
    frame(0.05f);
    frame(0.05f);
    frame(0.05f);
    EXPECT_EQ(boom->getParticleCount(), 700u) << "7,000 a second fill the pool within the first updates";
    EXPECT_FALSE(boom->isActive()) << "0.15 s is past the 0.1 s duration";
    int frames = 0;
    // The limit of 40 frames, 10 s in all, ends the loop if the system does not leave, and the
    // parent check below then fails instead of the test hanging.
    while (boom->getParent() && frames < 40) {
        frame(0.25f);
        ++frames;
    }
    EXPECT_EQ(boom->getParent(), nullptr) << "left its parent when the last particle died";
    EXPECT_EQ(boom->getParticleCount(), 0u);
    boom->release();
    // Eight frames are only 2 s, less than the shortest life, so leaving that early would mean
    // live particles were thrown away.
    EXPECT_GT(frames, 8) << "particles live 3 to 7 seconds";
}

} // namespace
