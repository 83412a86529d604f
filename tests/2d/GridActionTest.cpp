/*
 * Drives grid effects by hand, calling update with a fraction of the duration, and reads the moved
 * vertices straight from the grid on a shared node. Effects on a Grid3D bend vertices shared by
 * neighbouring cells, while tile effects move the four corners of a tile on their own. Starting an
 * effect normally gives the node a new grid, so most tests can start several in a row; the reuse
 * test covers the exception. The last test renders frames to see that the grid reaches the screen
 * and that stopping it restores the plain node.
 */
#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "2d/ActionGrid.h"
#include "2d/ActionGrid3D.h"
#include "2d/ActionPageTurn3D.h"
#include "2d/ActionTiledGrid.h"
#include "2d/Grid3D.h"
#include "2d/LayerColor.h"
#include "2d/NodeGrid.h"
#include "2d/Scene.h"
#include "2d/TiledGrid3D.h"

using namespace kite;

namespace {

// A 96 x 64 window: a 2 x 2 grid has 48 x 32 cells.
class GlGridActionTest : public test::HeadlessDirectorFixture
{
protected:
    GlGridActionTest() : HeadlessDirectorFixture("grid-actions", 96, 64) {}

    void SetUp() override
    {
        // The base fixture comes first. If it fails, node stays null, which TearDown allows for.
        HeadlessDirectorFixture::SetUp();
        if (HasFatalFailure())
            return;
        node = NodeGrid::create();
        node->retain();
    }
    // Gives back the references taken by start and SetUp before the base fixture goes down.
    void TearDown() override
    {
        for (Action* a : kept)
            a->release();
        if (node)
            node->release();
        HeadlessDirectorFixture::TearDown();
    }
    // Started on the grid node and kept past the frame's autorelease pool.
    template <typename A> A* start(A* action)
    {
        // The extra reference is given back in TearDown. The action is started directly, so time
        // moves only when a test calls update.
        EXPECT_NE(action, nullptr);
        action->retain();
        kept.push_back(action);
        action->startWithTarget(node);
        return action;
    }
    // Null when the node has no grid or one of the other kind; the finiteness test uses that to
    // tell the two apart.
    Grid3D* grid3D() { return dynamic_cast<Grid3D*>(node->getGrid()); }
    TiledGrid3D* tiled() { return dynamic_cast<TiledGrid3D*>(node->getGrid()); }
    // The current vertex (x, y) of a Grid3D of the given height in cells.
    Vec3 vertex(int x, int y, int rows)
    {
        // Vertices lie column by column, rows + 1 to a column and three floats each: (1, 1) with 2
        // rows starts at (1 x 3 + 1) x 3 = 12.
        const float* v = grid3D()->getVertices() + (x * (rows + 1) + y) * 3;
        return Vec3(v[0], v[1], v[2]);
    }
    Quad3 tile(int x, int y, int rows)
    {
        // A tile owns 4 corners x 3 floats = 12 values, so tile (1, 1) with 2 rows starts at (1 x
        // 2 + 1) x 12 = 36.
        const float* v = tiled()->getVertices() + (x * rows + y) * 12;
        Quad3 q;
        q.bl = Vec3(v[0], v[1], v[2]);
        q.br = Vec3(v[3], v[4], v[5]);
        q.tl = Vec3(v[6], v[7], v[8]);
        q.tr = Vec3(v[9], v[10], v[11]);
        return q;
    }
    // A hidden tile has all twelve values at zero. A whole tile at the origin does not match,
    // since its other corners are not zero.
    bool tileOff(int x, int y, int rows)
    {
        const float* v = tiled()->getVertices() + (x * rows + y) * 12;
        for (int i = 0; i < 12; ++i)
            if (v[i] != 0.0f)
                return false;
        return true;
    }

    NodeGrid* node = nullptr;
    std::vector<Action*> kept;
};

// The tolerance of a thousandth of a pixel absorbs float rounding in the sines and powers.
void expectNear(const Vec3& v, float x, float y, float z, const std::string& what)
{
    EXPECT_NEAR(v.x, x, 1e-3f) << what;
    EXPECT_NEAR(v.y, y, 1e-3f) << what;
    EXPECT_NEAR(v.z, z, 1e-3f) << what;
}

// The values follow from the vertex position. Waves3D at (48, 32) and t = 0 gives sin((48 + 32) x
// 0.01) x 10 = 7.1736, and a quarter wave later cos(0.8) x 10 = 6.9671. The ripple at (48, 0) is
// 32 from the centre, 8 inside the radius of 40, so it is scaled by (8 / 40)^2 = 0.04.
TEST_F(GlGridActionTest, VertexEffectsMatchHandComputedValues)
{
    struct Case
    {
        const char* name;
        std::function<Grid3DAction*()> make;
        float t;
        int x, y;
        Vec3 expected;
    };
    const Size g(2, 2);
    // Twirl measures distance in cells: the far corner is sqrt(2) = 1.414 from the middle, so it
    // turns by -0.1414 radians. The lens at (-1, -1) is 1.414 from vertex (0, 0), leaving 8.586 of
    // its radius of 10, and (8.586 / 10)^0.7 x 10 x 0.7 = 6.2914.
    const Case cases[] = {
        {"waves3d t=0 is already displaced", [&] { return Waves3D::create(1, g, 1, 10); }, 0, 1, 1,
         Vec3(48, 32, 7.173561f)},
        {"waves3d t=0.25", [&] { return Waves3D::create(1, g, 1, 10); }, 0.25f, 1, 1, Vec3(48, 32, 6.967067f)},
        {"waves3d t=0.25 far corner", [&] { return Waves3D::create(1, g, 1, 10); }, 0.25f, 2, 2,
         Vec3(96, 64, -0.291995f)},
        {"waves3d whole waves: t=1 as t=0", [&] { return Waves3D::create(1, g, 2, 10); }, 1, 1, 1,
         Vec3(48, 32, 7.173561f)},
        {"ripple centre", [&] { return Ripple3D::create(1, g, Vec2(48, 32), 40, 1, 5); }, 0.25f, 1, 1,
         Vec3(48, 32, -3.268218f)},
        {"ripple inside the radius", [&] { return Ripple3D::create(1, g, Vec2(48, 32), 40, 1, 5); }, 0.25f, 1, 0,
         Vec3(48, 0, 0.139341f)},
        {"ripple beyond the radius", [&] { return Ripple3D::create(1, g, Vec2(48, 32), 40, 1, 5); }, 0.25f, 0, 1,
         Vec3(0, 32, 0)},
        {"twirl turns by -d x amplitude x 0.1", [&] { return Twirl::create(1, g, Vec2(48, 32), 1, 1); }, 0.25f, 2, 2,
         Vec3(91.010386f, 70.446153f, 0)},
        {"twirl leaves the middle", [&] { return Twirl::create(1, g, Vec2(48, 32), 1, 1); }, 0.25f, 1, 1,
         Vec3(48, 32, 0)},
        {"waves vertical only", [&] { return Waves::create(1, g, 1, 10, false, true); }, 0, 1, 1,
         Vec3(51.145666f, 32, 0)},
        {"waves with no direction", [&] { return Waves::create(1, g, 1, 10, false, false); }, 0.3f, 1, 1,
         Vec3(48, 32, 0)},
        {"liquid keeps the border", [&] { return Liquid::create(1, g, 1, 10); }, 0.3f, 0, 1, Vec3(0, 32, 0)},
        {"lens at its default position", [&] { return Lens3D::create(1, g, Vec2(-1, -1), 10); }, 0.7f, 0, 0,
         Vec3(0, 0, 6.291354f)},
        {"lens out of its reach", [&] { return Lens3D::create(1, g, Vec2(-1, -1), 10); }, 0.7f, 1, 1, Vec3(48, 32, 0)},
    };
    for (const Case& c : cases) {
        // Each start brings a fresh flat grid, so no case inherits the displacement of the one
        // before.
        Grid3DAction* action = start(c.make());
        action->update(c.t);
        expectNear(vertex(c.x, c.y, 2), c.expected.x, c.expected.y, c.expected.z, c.name);
    }
}

TEST_F(GlGridActionTest, SingleCellFlipsMirrorThePicture)
{
    EXPECT_EQ(FlipX3D::create(1)->clone() != nullptr, true);
    start(FlipX3D::create(1))->update(1);
    // The near edge has come to the far side and the far edge to the near side.
    EXPECT_NEAR(vertex(0, 0, 1).x, 96, 1e-3f);
    // The opposite corner moves the other way, 96 to 0, so the picture is mirrored and not just
    // shifted.
    EXPECT_NEAR(vertex(1, 1, 1).x, 0, 1e-3f);
    start(FlipY3D::create(1))->update(1);
    EXPECT_NEAR(vertex(0, 0, 1).y, 64, 1e-3f);
    EXPECT_NEAR(vertex(1, 1, 1).y, 0, 1e-3f);

    auto* flip = FlipX3D::create(1);
    // A flip works on a single cell, so any other grid size is refused. The object comes from
    // create and needs no release.
    EXPECT_FALSE(flip->initWithSize(Size(2, 1), 1));
}

TEST_F(GlGridActionTest, PageTurnCurlsFromTheRightAroundTheLeftHinge)
{
    const Size g(4, 4); // cells of 24 x 16
    PageTurn3D* turn = start(PageTurn3D::create(1, g));
    ASSERT_NE(grid3D(), nullptr);
    // The turned page lies over itself, so the depth test has to decide which part is in front.
    EXPECT_TRUE(grid3D()->getNeedDepthTestForBlit());

    turn->update(0);
    // The flat page sits at z = 0.5 instead of 0, the height that the later checks build on.
    for (int x = 0; x <= 4; ++x)
        for (int y = 0; y <= 4; ++y)
            expectNear(vertex(x, y, 4), 24.f * x, 16.f * y, 0.5f, "flat at the start");

    turn->update(0.5f);
    for (int y = 0; y <= 4; ++y)
        expectNear(vertex(0, y, 4), 0, 16.f * y, 0.5f, "the left edge is the hinge");
    EXPECT_LT(vertex(4, 0, 4).x, 96.f) << "the right edge has curled";

    // Folded onto the left edge at the end, with every value a number.
    turn->update(1);
    for (int x = 0; x <= 4; ++x) {
        for (int y = 0; y <= 4; ++y) {
            const Vec3 v = vertex(x, y, 4);
            // Checked on its own so that a value that is not a number is reported as such.
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << x << "," << y;
            EXPECT_FLOAT_EQ(v.x, 0) << x << "," << y;
            EXPECT_GE(v.z, 0.5f);
        }
    }
}

TEST_F(GlGridActionTest, EveryEffectIsFiniteAtBothEnds)
{
    const Size g(3, 2);
    // Flips and splits choose their own grid size, so the check below asks the node's grid and not
    // g.
    const std::vector<std::pair<const char*, std::function<GridAction*()>>> effects = {
        {"Waves3D", [&] { return Waves3D::create(1, g, 2, 5); }},
        {"FlipX3D", [] { return FlipX3D::create(1); }},
        {"FlipY3D", [] { return FlipY3D::create(1); }},
        {"Lens3D", [&] { return Lens3D::create(1, g, Vec2(40, 30), 50); }},
        {"Ripple3D", [&] { return Ripple3D::create(1, g, Vec2(40, 30), 50, 2, 5); }},
        {"Shaky3D", [&] { return Shaky3D::create(1, g, 3, true); }},
        {"Liquid", [&] { return Liquid::create(1, g, 2, 5); }},
        {"Waves", [&] { return Waves::create(1, g, 2, 5, true, true); }},
        {"Twirl", [&] { return Twirl::create(1, g, Vec2(40, 30), 2, 5); }},
        {"PageTurn3D", [&] { return PageTurn3D::create(1, g); }},
        {"ShakyTiles3D", [&] { return ShakyTiles3D::create(1, g, 3, true); }},
        {"ShatteredTiles3D", [&] { return ShatteredTiles3D::create(1, g, 3, true); }},
        {"ShuffleTiles", [&] { return ShuffleTiles::create(1, g, 7); }},
        {"FadeOutTRTiles", [&] { return FadeOutTRTiles::create(1, g); }},
        {"FadeOutBLTiles", [&] { return FadeOutBLTiles::create(1, g); }},
        {"FadeOutUpTiles", [&] { return FadeOutUpTiles::create(1, g); }},
        {"FadeOutDownTiles", [&] { return FadeOutDownTiles::create(1, g); }},
        {"TurnOffTiles", [&] { return TurnOffTiles::create(1, g); }},
        {"WavesTiles3D", [&] { return WavesTiles3D::create(1, g, 2, 5); }},
        {"JumpTiles3D", [&] { return JumpTiles3D::create(1, g, 2, 5); }},
        {"SplitRows", [] { return SplitRows::create(1, 3); }},
        {"SplitCols", [] { return SplitCols::create(1, 3); }},
    };
    for (const auto& effect : effects) {
        // The ASSERTs below end the whole test at the first broken effect, as its vertices could
        // not be read.
        GridAction* action = start(effect.second());
        ASSERT_NE(node->getGrid(), nullptr) << effect.first;
        ASSERT_TRUE(node->getGrid()->isActive()) << effect.first;
        for (float t : {0.0f, 1.0f}) {
            action->update(t);
            const float* v = grid3D() ? grid3D()->getVertices() : tiled()->getVertices();
            const Size& size = node->getGrid()->getGridSize();
            // A 3 x 2 Grid3D has 4 x 3 = 12 shared vertices, a tiled grid of that size 6 x 4 = 24
            // corners; at three floats each that is 36 or 72 values.
            const int count = grid3D() ? static_cast<int>((size.width + 1) * (size.height + 1))
                                       : static_cast<int>(size.width * size.height * 4);
            for (int i = 0; i < count * 3; ++i)
                ASSERT_TRUE(std::isfinite(v[i])) << effect.first << " at t=" << t << ", value " << i;
        }
    }
}

TEST_F(GlGridActionTest, ShakesWithARangeBelowOneMoveNothing)
{
    const Size g(2, 2);
    // Zero and a negative range leave no room for a random offset, so the vertices must stay
    // exactly where the flat grid has them.
    for (int range : {0, -3}) {
        SCOPED_TRACE(range);
        start(Shaky3D::create(1, g, range, true))->update(0.5f);
        expectNear(vertex(1, 1, 2), 48, 32, 0, "Shaky3D");
        start(ShakyTiles3D::create(1, g, range, true))->update(0.5f);
        expectNear(tile(1, 1, 2).bl, 48, 32, 0, "ShakyTiles3D");
        start(ShatteredTiles3D::create(1, g, range, true))->update(0.5f);
        expectNear(tile(1, 1, 2).tr, 96, 64, 0, "ShatteredTiles3D");
    }
    // A range of one moves by -1 or 0.
    start(Shaky3D::create(1, g, 1, false))->update(0.5f);
    // 48 - 1 or 48 + 0; which one depends on the random number, so both are accepted.
    EXPECT_TRUE(vertex(1, 1, 2).x == 47 || vertex(1, 1, 2).x == 48);
}

TEST_F(GlGridActionTest, ShatteredTilesShatterOnceOnly)
{
    ShatteredTiles3D* shatter = start(ShatteredTiles3D::create(1, Size(2, 2), 5, false));
    shatter->update(0.1f);
    const Quad3 first = tile(1, 1, 2);
    // Later updates draw no random number and leave the tiles where they are.
    std::srand(9);
    // The first number after seed 9. Reseeding and getting it again after the update proves that
    // the update drew nothing from the shared generator.
    const int expected = std::rand();
    std::srand(9);
    shatter->update(0.6f);
    EXPECT_EQ(std::rand(), expected);
    // The comparison is exact, because the tiles are not even computed again between the two
    // updates.
    EXPECT_EQ(tile(1, 1, 2).bl.x, first.bl.x);
    EXPECT_EQ(tile(1, 1, 2).tr.y, first.tr.y);
}

TEST_F(GlGridActionTest, TurnOffTilesHideASeededOrder)
{
    const Size g(4, 2);
    // Returns the hidden tiles at t = 0.5 as column x 2 + row, in rising order, so two runs can be
    // compared as lists.
    auto offAtHalf = [&](TurnOffTiles* action) {
        start(action)->update(0.5f);
        std::vector<int> off;
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 2; ++y)
                if (tileOff(x, y, 2))
                    off.push_back(x * 2 + y);
        return off;
    };
    const std::vector<int> first = offAtHalf(TurnOffTiles::create(1, g));
    // Half of the 4 x 2 = 8 tiles are off at half time.
    EXPECT_EQ(first.size(), 4u);
    EXPECT_EQ(offAtHalf(TurnOffTiles::create(1, g)), first) << "seed 0 twice: the same order";

    TurnOffTiles* all = start(TurnOffTiles::create(1, g));
    all->update(0);
    // The same action goes on to t = 1 below, so it has to show tiles and hide them as t asks.
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            expectNear(tile(x, y, 2).bl, 24.f * x, 32.f * y, 0, "every tile on at t = 0");
    all->update(1);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            EXPECT_TRUE(tileOff(x, y, 2)) << "every tile off at t = 1";
}

TEST_F(GlGridActionTest, FadeOutTilesSweep)
{
    const Size g(3, 2); // tiles of 32 x 32
    FadeOutTRTiles* tr = start(FadeOutTRTiles::create(1, g));
    tr->update(0);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y)
            EXPECT_FALSE(tileOff(x, y, 2)) << "all on at t = 0";
    tr->update(0.5f);
    // The sweep starts in this corner. A tile with distance 0 is switched off, one with distance 1
    // or more is drawn whole.
    EXPECT_TRUE(tileOff(0, 0, 2)) << "(0, 0) has distance 0 once t > 0";
    // Distance (3 / 2.5)^6 is above 1, so the sweep has not reached this tile: 2 + 1 is its cell
    // sum and 2.5 is (3 + 2) x 0.5.
    expectNear(tile(2, 1, 2).bl, 64, 32, 0, "far tile whole");
    // (1, 0): distance (1 / 2.5)^6, shrunk towards its centre.
    expectNear(tile(1, 0, 2).bl, 32 + 15.934464f, 15.934464f, 0, "shrinking bl");
    expectNear(tile(1, 0, 2).tr, 64 - 15.934464f, 32 - 15.934464f, 0, "shrinking tr");

    FadeOutDownTiles* down = start(FadeOutDownTiles::create(1, g));
    down->update(1);
    expectNear(tile(1, 0, 2).tr, 64, 32, 0, "row 0 stays on to the end");
    // Row 1 is gone at the same moment, so the sweep runs downwards and ends at row 0.
    EXPECT_TRUE(tileOff(1, 1, 2));

    FadeOutUpTiles* up = start(FadeOutUpTiles::create(1, g));
    up->update(0.75f);
    // (0, 1): distance (1 / 1.5)^6, flattened towards its middle line only.
    const float dy = (1 - std::pow(1 / 1.5f, 6.0f)) * 16;
    // 1.5 is the grid height 2 x 0.75. The factor is 1 - 0.0878, so dy is about 14.6 and the tile
    // shrinks to y = 46.6 to 49.4 at full width.
    expectNear(tile(0, 1, 2).bl, 0, 32 + dy, 0, "flattening bl");
    expectNear(tile(0, 1, 2).tr, 32, 64 - dy, 0, "flattening tr");

    FadeOutBLTiles* bl = start(FadeOutBLTiles::create(1, g));
    bl->update(1);
    EXPECT_FALSE(tileOff(0, 0, 2)) << "(0, 0) has distance 1";
    EXPECT_TRUE(tileOff(2, 1, 2));
}

TEST_F(GlGridActionTest, SplitsJumpsAndShufflesMoveWholeTiles)
{
    SplitRows* rows = start(SplitRows::create(1, 3));
    rows->update(1);
    // Neighbouring rows leave in opposite directions by the full width of 96. Row 2 goes left like
    // row 0, so its right edge moves from 96 to 0.
    EXPECT_NEAR(tile(0, 0, 3).bl.x, -96, 1e-3f);
    EXPECT_NEAR(tile(0, 1, 3).bl.x, 96, 1e-3f);
    EXPECT_NEAR(tile(0, 2, 3).tr.x, 0, 1e-3f);

    SplitCols* cols = start(SplitCols::create(1, 3));
    cols->update(0.5f);
    // Half time moves a column by half the height, 64 x 0.5 = 32, with neighbours going opposite
    // ways.
    EXPECT_NEAR(tile(0, 0, 1).bl.y, -32, 1e-3f);
    EXPECT_NEAR(tile(1, 0, 1).bl.y, 32, 1e-3f);

    JumpTiles3D* jump = start(JumpTiles3D::create(1, Size(2, 2), 1, 10));
    jump->update(0);
    EXPECT_NEAR(tile(0, 0, 2).bl.z, 0, 1e-4f);
    EXPECT_NEAR(tile(1, 0, 2).bl.z, 0, 1e-4f);
    jump->update(0.25f);
    // A quarter of one jump is the peak, sin(pi / 2) x 10 = 10; neighbouring tiles move in
    // opposite phase.
    EXPECT_NEAR(tile(0, 0, 2).tr.z, 10, 1e-4f);
    EXPECT_NEAR(tile(1, 0, 2).tr.z, -10, 1e-4f);

    WavesTiles3D* waves = start(WavesTiles3D::create(1, Size(2, 2), 1, 10));
    waves->update(0.25f);
    // sin(pi / 2 + (32 + 48) x 0.01) x 10 on all four corners of tile (1, 1).
    EXPECT_NEAR(tile(1, 1, 2).bl.z, std::cos(0.8f) * 10, 1e-3f);
    EXPECT_NEAR(tile(1, 1, 2).tr.z, std::cos(0.8f) * 10, 1e-3f);

    // One tile: one random number drawn, and it stays where it is.
    std::srand(5);
    std::rand();
    // The second number after seed 5, expected next once the shuffle has seeded the generator with
    // 5 itself and drawn one number.
    const int second = std::rand();
    ShuffleTiles* one = start(ShuffleTiles::create(1, Size(1, 1), 5));
    EXPECT_EQ(std::rand(), second);
    one->update(1);
    expectNear(tile(0, 0, 1).tr, 96, 64, 0, "a single tile stays");

    // Every tile lands on another tile's place: the corners at t = 1 are a permutation.
    ShuffleTiles* shuffle = start(ShuffleTiles::create(1, Size(3, 2), 11));
    shuffle->update(1);
    // One counter per target place. A place hit twice leaves another at zero, so six ones prove a
    // permutation.
    std::vector<int> seen(6, 0);
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 2; ++y) {
            const Vec3 at = tile(x, y, 2).bl;
            // Tiles are 96 / 3 = 32 by 64 / 2 = 32, so dividing gives the cell; rounding absorbs
            // small float errors.
            const int tx = static_cast<int>(std::lround(at.x / 32));
            const int ty = static_cast<int>(std::lround(at.y / 32));
            ASSERT_TRUE(tx >= 0 && tx < 3 && ty >= 0 && ty < 2) << x << "," << y;
            ++seen[tx * 2 + ty];
            const Size delta = shuffle->getDelta(Size(static_cast<float>(x), static_cast<float>(y)));
            // The delta is counted in cells: start column plus delta must be the column where the
            // tile was drawn.
            EXPECT_EQ(tx, x + static_cast<int>(delta.width));
        }
    }
    EXPECT_EQ(seen, std::vector<int>(6, 1));
}

TEST_F(GlGridActionTest, ReuseStopAndReverse)
{
    const Size g(2, 2);
    Waves3D* first = start(Waves3D::create(1, g, 1, 10));
    first->update(0.25f);
    GridBase* grid = node->getGrid();
    // Copied before the next effect writes to the same vertices.
    const Vec3 distorted = vertex(1, 1, 2);

    // Reused: the next effect starts from the distorted vertices on the same grid.
    start(ReuseGrid::create(1));
    // One reuse is now pending, so the next effect of any size keeps this grid.
    EXPECT_EQ(grid->getReuseGrid(), 1);
    Waves3D* second = start(Waves3D::create(1, g, 1, 10));
    EXPECT_EQ(node->getGrid(), grid);
    // The second effect takes the distorted position as its original, so effects add up on a
    // reused grid.
    expectNear(second->getOriginalVertex(Vec2(1, 1)), distorted.x, distorted.y, distorted.z, "reused");

    // A reused grid of another size stays, and the effect writes nothing outside it.
    start(ReuseGrid::create(1));
    Waves3D* bigger = start(Waves3D::create(1, Size(5, 5), 1, 10));
    EXPECT_EQ(node->getGrid(), grid);
    bigger->update(0.5f);
    // The effect was made for 5 x 5 cells, yet the grid keeps its 2 x 2 and its smaller vertex
    // array.
    EXPECT_EQ(node->getGrid()->getGridSize().width, 2);

    // Without reuses left the grid is replaced and the old one switched off.
    grid->setReuseGrid(0);
    start(Waves3D::create(1, g, 1, 10));
    EXPECT_NE(node->getGrid(), grid);
    // The replaced grid is switched off as well as detached, so it can no longer take part in
    // drawing.
    EXPECT_FALSE(grid->isActive());
    EXPECT_TRUE(node->getGrid()->isActive());

    // StopGrid deactivates; a second one does nothing.
    start(StopGrid::create());
    EXPECT_FALSE(node->getGrid()->isActive());
    start(StopGrid::create());
    EXPECT_FALSE(node->getGrid()->isActive());
    EXPECT_NE(StopGrid::create()->reverse(), nullptr);
    EXPECT_NE(ReuseGrid::create(2)->clone(), nullptr);

    // Reversed, an effect plays from t = 1 down to t = 0.
    Waves3D* forward = Waves3D::create(1, g, 1, 10);
    ActionInterval* backward = start(forward->reverse());
    // The reversed action passes 1 - 0.25 = 0.75 on to the effect.
    backward->update(0.25f);
    const float atThreeQuarters = vertex(1, 1, 2).z;
    // The plain effect on a fresh grid gives the reference for t = 0.75.
    start(Waves3D::create(1, g, 1, 10))->update(0.75f);
    EXPECT_FLOAT_EQ(vertex(1, 1, 2).z, atThreeQuarters);

    // A clone starts with its amplitude rate at 1 again.
    forward->setAmplitudeRate(0.5f);
    // The rate is a running value and not a creation argument, so it is not copied; the lens
    // effect below likewise returns to its default.
    EXPECT_FLOAT_EQ(forward->clone()->getAmplitudeRate(), 1.0f);
    auto* lens = Lens3D::create(1, g, Vec2(-1, -1), 10);
    lens->setLensEffect(0.2f);
    EXPECT_FLOAT_EQ(lens->clone()->getLensEffect(), 0.7f);
}

// The lens works out its vertices when its position is new and leaves them alone on other updates,
// so changes to its strength or direction take effect with the next move.
TEST_F(GlGridActionTest, LensComputesAgainOnlyWhenItMoves)
{
    Lens3D* lens = start(Lens3D::create(1, Size(2, 2), Vec2(-1, -1), 10));
    lens->update(0.1f);
    const float z = vertex(0, 0, 2).z;
    EXPECT_GT(z, 0);
    lens->setLensEffect(2);
    lens->update(0.2f);
    // The third argument changes nothing either: the later t leaves z at its old value.
    EXPECT_FLOAT_EQ(vertex(0, 0, 2).z, z) << "a new lens effect waits for a position change";
    lens->setPosition(Vec2(50, 33));
    lens->setConcave(true);
    lens->update(0.3f);
    // The lens now sits at (50, 33) with a reach of 10. Vertex (0, 0) is about 60 away and goes
    // back to flat, while (48, 32) is 2.2 away and gets displaced.
    EXPECT_FLOAT_EQ(vertex(0, 0, 2).z, 0) << "(0, 0) is now out of reach";
    EXPECT_LT(vertex(1, 1, 2).z, 0) << "concave";
    lens->setPosition(Vec2(50, 33));
    lens->setConcave(false);
    lens->update(0.4f);
    // Setting an equal position does not count as a move, so the vertex stays concave although
    // concave was just turned off.
    EXPECT_LT(vertex(1, 1, 2).z, 0) << "the same position computes nothing new";
}

// There is nothing to compare: the test passes if start and update return without touching a grid
// the node does not have.
TEST_F(GlGridActionTest, GridEffectsNeedAGridNode)
{
    // Any other node is left alone instead of being taken for a grid node.
    Node* plain = Node::create();
    Waves3D* waves = Waves3D::create(1, Size(2, 2), 1, 10);
    waves->startWithTarget(plain);
    waves->update(0.5f);
    StopGrid::create()->startWithTarget(plain);
    ReuseGrid::create(1)->startWithTarget(plain);
    TurnOffTiles* off = TurnOffTiles::create(1, Size(2, 2));
    off->startWithTarget(plain);
    off->update(0.5f);
}

TEST_F(GlGridActionTest, StoppedGridDrawsTheNodeAgain)
{
    // A clock that stands still gives the frames no time to advance, so what is drawn depends on
    // the manual updates alone.
    director->setTimeSource([](Director::TimeValue& now) {
        now.seconds = 1;
        now.microseconds = 0;
        return true;
    });
    const std::vector<unsigned char> red{255, 0, 0};
    const std::vector<unsigned char> clear{0, 0, 0};
    // Drops alpha, since the expected colours hold three values.
    auto rgb = [this](int x, int y) {
        std::vector<unsigned char> p = pixelAt(x, y);
        p.resize(3);
        return p;
    };
    Scene* scene = Scene::create();
    scene->addChild(node);
    // The layer is a child of the grid node, so it is drawn through the grid whenever one is
    // active.
    node->addChild(LayerColor::create(Color4B(255, 0, 0, 255)));
    director->runWithScene(scene);
    director->mainLoop();
    // Shows that the layer covers the centre before any effect, so the black pixel below can be
    // put down to the tiles.
    EXPECT_EQ(rgb(48, 32), red);

    // Every tile off: nothing of the layer shows through the grid.
    start(TurnOffTiles::create(1, Size(4, 2)))->update(1);
    director->mainLoop();
    EXPECT_EQ(rgb(48, 32), clear);

    // Half of a split: columns moved away by half the height show the clear colour in part.
    start(SplitCols::create(1, 2))->update(0.5f);
    director->mainLoop();
    // Two columns of 48 pixels, read at their middles 24 and 72. Half time shifts them by 64 / 2 =
    // 32, which empties the upper half of the left one and the lower half of the right one; y
    // counts from the top here.
    EXPECT_EQ(rgb(24, 8), clear) << "column 0 slid down";
    EXPECT_EQ(rgb(24, 56), red);
    EXPECT_EQ(rgb(72, 8), red) << "column 1 slid up";
    EXPECT_EQ(rgb(72, 56), clear);

    start(StopGrid::create());
    director->mainLoop();
    // These two points were clear under the split, so red proves that the node is drawn without
    // the grid again.
    EXPECT_EQ(rgb(24, 8), red);
    EXPECT_EQ(rgb(72, 56), red);
}

} // namespace
