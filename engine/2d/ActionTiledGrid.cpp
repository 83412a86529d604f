/*
 * Turns a node's grid into moving, shrinking or hidden tiles: an update reads a tile's original
 * quad, changes a copy and hands it to setTile, so offsets are measured from the untouched grid
 * and don't pile up. ShuffleTiles and TurnOffTiles draw a random order in startWithTarget, and
 * their updates do nothing while that order is absent. SplitRows and SplitCols read the window
 * size at the same point. The fade effects share one update loop and differ through their
 * overrides of testFunc and transformTile. Random numbers come from the global rand sequence,
 * which a seeded effect restarts.
 */
#include "2d/ActionTiledGrid.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>

#include "2d/ActionMaking.h"
#include "2d/TiledGrid3D.h"
#include "runtime/Director.h"

namespace kite {

namespace {

constexpr float kPi = 3.1415927f;
constexpr unsigned int kNoSeed = static_cast<unsigned int>(-1);

// A whole number in [-range, range - 1]; callers keep range at 1 or more.
float randomOffset(int range)
{
    // For a range of 3 the remainder is 0 to 5, so the result runs from -3 to 2.
    return static_cast<float>(std::rand() % (2 * range) - range);
}

// Goes column by column with the row changing fastest, so tile (i, j) is call number i * h + j,
// counted from 0. ShuffleTiles depends on this order, both for its index arithmetic and for
// walking its tile array with a plain pointer.
template <typename F> void forEachTile(const Size& gridSize, F f)
{
    // Fractions of the size are cut off, and a zero or negative side means f is not called.
    const int w = static_cast<int>(gridSize.width);
    const int h = static_cast<int>(gridSize.height);
    for (int i = 0; i < w; ++i)
        for (int j = 0; j < h; ++j)
            f(i, j, Vec2(static_cast<float>(i), static_cast<float>(j)));
}

// Offsets x of every corner, then y, then (when asked) z, each drawn anew.
void shakeQuad(Quad3& q, int range, bool alsoZ)
{
    Vec3* corners[4] = {&q.bl, &q.br, &q.tl, &q.tr};
    // One loop per axis fixes the order in which numbers are taken from rand: 8 for a quad, or 12
    // with z.
    for (Vec3* c : corners)
        c->x += randomOffset(range);
    for (Vec3* c : corners)
        c->y += randomOffset(range);
    if (alsoZ)
        for (Vec3* c : corners)
            c->z += randomOffset(range);
}

// A new order of 0 .. count - 1, shuffled from the top down; draws exactly count numbers.
unsigned int* shuffledOrder(unsigned int seed, unsigned int count)
{
    // This reseeds the generator for the whole process, so a fixed seed repeats the order and also
    // restarts the sequence that the shaking effects draw from.
    if (seed != kNoSeed)
        std::srand(seed);
    // At least one element is allocated, so an empty grid still gets a valid pointer and null
    // means just that memory ran out.
    auto* order = new (std::nothrow) unsigned int[count > 0 ? count : 1];
    if (!order)
        return nullptr;
    for (unsigned int k = 0; k < count; ++k)
        order[k] = k;
    // Testing k before the decrement lets the body see count - 1 down to 0 without the unsigned
    // index wrapping. With a count of 3 the swap partners come from 0..2, 0..1 and 0..0; the last
    // swap changes nothing but still uses up a number.
    for (unsigned int k = count; k-- > 0;) {
        const unsigned int other = static_cast<unsigned int>(std::rand()) % (k + 1);
        std::swap(order[k], order[other]);
    }
    // The caller owns the array and must free it with delete[].
    return order;
}

} // namespace

// ---- ShakyTiles3D --------------------------------------------------------------

ShakyTiles3D* ShakyTiles3D::create(float duration, const Size& gridSize, int range, bool shakeZ)
{
    return detail::initAutoreleased(new (std::nothrow) ShakyTiles3D(), [&](ShakyTiles3D* a) {
        return a->initWithDuration(duration, gridSize, range, shakeZ);
    });
}

bool ShakyTiles3D::initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _range = range;
    _shakeZ = shakeZ;
    return true;
}

ShakyTiles3D* ShakyTiles3D::clone() const
{
    return create(_duration, _gridSize, _range, _shakeZ);
}

void ShakyTiles3D::update(float time)
{
    (void)time;
    // No offsets to draw from: the remainder by 2 * range would divide by zero or go negative.
    if (_range < 1)
        return;
    forEachTile(_gridSize, [&](int, int, const Vec2& pos) {
        // Starting from the original quad makes the tile jitter around its place; adding to the
        // last shown quad would let it wander off.
        Quad3 q = getOriginalTile(pos);
        shakeQuad(q, _range, _shakeZ);
        setTile(pos, q);
    });
}

// ---- ShatteredTiles3D ----------------------------------------------------------

ShatteredTiles3D* ShatteredTiles3D::create(float duration, const Size& gridSize, int range, bool shatterZ)
{
    return detail::initAutoreleased(new (std::nothrow) ShatteredTiles3D(), [&](ShatteredTiles3D* a) {
        return a->initWithDuration(duration, gridSize, range, shatterZ);
    });
}

bool ShatteredTiles3D::initWithDuration(float duration, const Size& gridSize, int range, bool shatterZ)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    // Cleared here, so a newly created or cloned action shatters on its first update.
    _once = false;
    _range = range;
    _shatterZ = shatterZ;
    return true;
}

ShatteredTiles3D* ShatteredTiles3D::clone() const
{
    return create(_duration, _gridSize, _range, _shatterZ);
}

void ShatteredTiles3D::update(float time)
{
    (void)time;
    // The offsets are random, so another pass would give the tiles a different shape.
    if (_once)
        return;
    if (_range >= 1) {
        forEachTile(_gridSize, [&](int, int, const Vec2& pos) {
            Quad3 q = getOriginalTile(pos);
            shakeQuad(q, _range, _shatterZ);
            setTile(pos, q);
        });
    }
    // Set even when the range is below 1 and nothing moved, so later updates return at once.
    _once = true;
}

// ---- ShuffleTiles --------------------------------------------------------------

ShuffleTiles* ShuffleTiles::create(float duration, const Size& gridSize, unsigned int seed)
{
    return detail::initAutoreleased(new (std::nothrow) ShuffleTiles(),
                                    [&](ShuffleTiles* a) { return a->initWithDuration(duration, gridSize, seed); });
}

bool ShuffleTiles::initWithDuration(float duration, const Size& gridSize, unsigned int seed)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _seed = seed;
    return true;
}

ShuffleTiles::~ShuffleTiles()
{
    // Both pointers are null until the first start, and delete[] accepts null, so an action that
    // never ran can be destroyed too.
    delete[] _tilesOrder;
    delete[] _tiles;
}

ShuffleTiles* ShuffleTiles::clone() const
{
    // The seed is passed on, not the drawn order. With a fixed seed the copy draws the same order
    // again at its own start; without one it draws its own.
    return create(_duration, _gridSize, _seed);
}

// Gives the way from a tile to its drawn destination, counted in tiles. In a grid 4 wide and 3
// high, tile (1, 2) is entry 1 * 3 + 2 = 5; if that entry holds 7, the destination is column 7 / 3
// = 2, row 7 % 3 = 1, and the result is (1, -1).
Size ShuffleTiles::getDelta(const Size& pos) const
{
    const unsigned int h = static_cast<unsigned int>(_gridSize.height);
    const unsigned int at = static_cast<unsigned int>(pos.width) * h + static_cast<unsigned int>(pos.height);
    // Covers a call before the start, a height of 0 that would divide by zero below, and a
    // position past the end of the order.
    if (!_tilesOrder || h == 0 || at >= _tilesCount)
        return Size::ZERO;
    const unsigned int idx = _tilesOrder[at];
    return Size(static_cast<float>(idx / h) - pos.width, static_cast<float>(idx % h) - pos.height);
}

void ShuffleTiles::placeTile(const Vec2& pos, Tile* t)
{
    TiledGrid3D* grid = nodeTiledGrid();
    if (!grid || !t)
        return;
    Quad3 q = getOriginalTile(pos);
    const Vec2& step = grid->getStep();
    // The offset is in tiles, so the step turns it into grid units. The cast then drops the
    // fraction towards zero: 1.5 tiles of step 5 give 7, and -1.5 give -7.
    const float dx = static_cast<float>(static_cast<int>(t->position.x * step.x));
    const float dy = static_cast<float>(static_cast<int>(t->position.y * step.y));
    for (Vec3* c : {&q.bl, &q.br, &q.tl, &q.tr}) {
        c->x += dx;
        c->y += dy;
    }
    setTile(pos, q);
}

void ShuffleTiles::startWithTarget(Node* target)
{
    TiledGrid3DAction::startWithTarget(target);

    // A repeated start draws a new order, so the arrays of the previous run are freed first.
    delete[] _tilesOrder;
    delete[] _tiles;
    // Cleared before the early return below, so neither update nor the destructor can reach the
    // freed array. _tilesOrder needs no such step because it is assigned right after.
    _tiles = nullptr;
    const int w = static_cast<int>(_gridSize.width);
    const int h = static_cast<int>(_gridSize.height);
    _tilesCount = w > 0 && h > 0 ? static_cast<unsigned int>(w * h) : 0;
    _tilesOrder = shuffledOrder(_seed, _tilesCount);
    if (!_tilesOrder) {
        _tilesCount = 0;
        return;
    }
    _tiles = new (std::nothrow) Tile[_tilesCount > 0 ? _tilesCount : 1];
    // With no tile array update returns at once; the order stays allocated until the next start or
    // the destructor.
    if (!_tiles) {
        _tilesCount = 0;
        return;
    }
    // getDelta reads _tilesOrder and _tilesCount, so both must be set before this loop.
    Tile* tile = _tiles;
    forEachTile(_gridSize, [&](int, int, const Vec2& pos) {
        tile->position = pos;
        tile->startPosition = pos;
        tile->delta = getDelta(Size(pos.x, pos.y));
        ++tile;
    });
}

void ShuffleTiles::update(float time)
{
    if (!_tiles)
        return;
    // Walks the array in the order in which the start filled it. Both loops take their bounds from
    // _gridSize, so that size must not change while the action runs.
    Tile* tile = _tiles;
    forEachTile(_gridSize, [&](int, int, const Vec2& pos) {
        // From here on position holds the offset travelled so far, as placeTile expects, and no
        // longer the grid place stored at the start. A delta of (1, -1) gives (0.5, -0.5) at half
        // time.
        tile->position = Vec2(tile->delta.width * time, tile->delta.height * time);
        placeTile(pos, tile);
        ++tile;
    });
}

// ---- FadeOutTRTiles and family -------------------------------------------------

FadeOutTRTiles* FadeOutTRTiles::create(float duration, const Size& gridSize)
{
    return detail::initAutoreleased(new (std::nothrow) FadeOutTRTiles(),
                                    [&](FadeOutTRTiles* a) { return a->initWithDuration(duration, gridSize); });
}

FadeOutTRTiles* FadeOutTRTiles::clone() const
{
    return create(_duration, _gridSize);
}

// Compares the tile's column plus row with a front that grows with time; the sixth power makes
// tiles behind the front shrink fast. On a 10 by 10 grid at time 0.5 the front is 10: tile (5, 5)
// gives 1 and stays whole, (4, 4) gives 0.8 to the sixth, about 0.26, and (0, 0) gives 0 and is
// hidden.
float FadeOutTRTiles::testFunc(const Size& pos, float time)
{
    const float n = _gridSize.width * time + _gridSize.height * time;
    // At time 0 the division has no divisor, and 1 shows the tiles whole.
    if (n == 0.0f)
        return 1.0f;
    return std::pow((pos.width + pos.height) / n, 6.0f);
}

void FadeOutTRTiles::turnOnTile(const Vec2& pos)
{
    setTile(pos, getOriginalTile(pos));
}

void FadeOutTRTiles::turnOffTile(const Vec2& pos)
{
    setTile(pos, Quad3{});
}

void FadeOutTRTiles::transformTile(const Vec2& pos, float distance)
{
    TiledGrid3D* grid = nodeTiledGrid();
    if (!grid)
        return;
    Quad3 q = getOriginalTile(pos);
    const Vec2& step = grid->getStep();
    // Opposite edges both move in by this much, so the side shrinks to distance times the step:
    // with a step of 20 and a distance of 0.5, dx is 5 and the width drops from 20 to 10.
    const float dx = (1.0f - distance) * step.x / 2;
    const float dy = (1.0f - distance) * step.y / 2;
    q.bl.x += dx;
    q.bl.y += dy;
    q.br.x -= dx;
    q.br.y += dy;
    q.tl.x += dx;
    q.tl.y -= dy;
    q.tr.x -= dx;
    q.tr.y -= dy;
    setTile(pos, q);
}

void FadeOutTRTiles::update(float time)
{
    forEachTile(_gridSize, [&](int i, int j, const Vec2& pos) {
        const float distance = testFunc(Size(static_cast<float>(i), static_cast<float>(j)), time);
        // Whole tiles are written back as well, so a tile that was shrunk or hidden returns when
        // time runs backwards.
        if (distance == 0.0f)
            turnOffTile(pos);
        else if (distance < 1.0f)
            transformTile(pos, distance);
        else
            turnOnTile(pos);
    });
}

FadeOutBLTiles* FadeOutBLTiles::create(float duration, const Size& gridSize)
{
    return detail::initAutoreleased(new (std::nothrow) FadeOutBLTiles(),
                                    [&](FadeOutBLTiles* a) { return a->initWithDuration(duration, gridSize); });
}

// Each variant needs its own clone, since the inherited one would create a FadeOutTRTiles with a
// different sweep.
FadeOutBLTiles* FadeOutBLTiles::clone() const
{
    return create(_duration, _gridSize);
}

// The base ratio turned over: the front falls from width plus height to 0 and the tile's own sum
// is the divisor, so tiles far from the origin go first. On a 10 by 10 grid at time 0.5, tile (8,
// 8) gives 10 / 16 to the sixth, about 0.06, while (5, 5) is still whole.
float FadeOutBLTiles::testFunc(const Size& pos, float time)
{
    const float s = pos.width + pos.height;
    // The origin tile would divide by zero, so it counts as whole at any time.
    if (s == 0.0f)
        return 1.0f;
    return std::pow(((1.0f - time) * _gridSize.height + (1.0f - time) * _gridSize.width) / s, 6.0f);
}

FadeOutUpTiles* FadeOutUpTiles::create(float duration, const Size& gridSize)
{
    return detail::initAutoreleased(new (std::nothrow) FadeOutUpTiles(),
                                    [&](FadeOutUpTiles* a) { return a->initWithDuration(duration, gridSize); });
}

FadeOutUpTiles* FadeOutUpTiles::clone() const
{
    return create(_duration, _gridSize);
}

// The column plays no part, so a row shrinks as one. With 10 rows at time 0.5 the front is 5: row
// 5 is whole, row 4 gives about 0.26 and row 0 gives 0.
float FadeOutUpTiles::testFunc(const Size& pos, float time)
{
    const float n = _gridSize.height * time;
    if (n == 0.0f)
        return 1.0f;
    return std::pow(pos.height / n, 6.0f);
}

// Leaves x alone, so tiles flatten towards their middle line and a row stays joined from side to
// side. FadeOutDownTiles inherits this shape.
void FadeOutUpTiles::transformTile(const Vec2& pos, float distance)
{
    TiledGrid3D* grid = nodeTiledGrid();
    if (!grid)
        return;
    Quad3 q = getOriginalTile(pos);
    const float dy = (1.0f - distance) * grid->getStep().y / 2;
    q.bl.y += dy;
    q.br.y += dy;
    q.tl.y -= dy;
    q.tr.y -= dy;
    setTile(pos, q);
}

FadeOutDownTiles* FadeOutDownTiles::create(float duration, const Size& gridSize)
{
    return detail::initAutoreleased(new (std::nothrow) FadeOutDownTiles(),
                                    [&](FadeOutDownTiles* a) { return a->initWithDuration(duration, gridSize); });
}

FadeOutDownTiles* FadeOutDownTiles::clone() const
{
    return create(_duration, _gridSize);
}

// The front falls from the grid height to 0, so high rows go first. With 10 rows at time 0.5, row
// 8 gives 5 / 8 to the sixth, about 0.06, and row 5 is still whole.
float FadeOutDownTiles::testFunc(const Size& pos, float time)
{
    if (pos.height == 0.0f)
        return 1.0f;
    return std::pow((1.0f - time) * _gridSize.height / pos.height, 6.0f);
}

// ---- TurnOffTiles --------------------------------------------------------------

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize)
{
    return create(duration, gridSize, 0);
}

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize, unsigned int seed)
{
    return detail::initAutoreleased(new (std::nothrow) TurnOffTiles(),
                                    [&](TurnOffTiles* a) { return a->initWithDuration(duration, gridSize, seed); });
}

bool TurnOffTiles::initWithDuration(float duration, const Size& gridSize, unsigned int seed)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _seed = seed;
    return true;
}

TurnOffTiles::~TurnOffTiles()
{
    delete[] _tilesOrder;
}

TurnOffTiles* TurnOffTiles::clone() const
{
    return create(_duration, _gridSize, _seed);
}

void TurnOffTiles::turnOnTile(const Vec2& pos)
{
    setTile(pos, getOriginalTile(pos));
}

void TurnOffTiles::turnOffTile(const Vec2& pos)
{
    setTile(pos, Quad3{});
}

void TurnOffTiles::startWithTarget(Node* target)
{
    TiledGrid3DAction::startWithTarget(target);
    delete[] _tilesOrder;
    const int w = static_cast<int>(_gridSize.width);
    const int h = static_cast<int>(_gridSize.height);
    _tilesCount = w > 0 && h > 0 ? static_cast<unsigned int>(w * h) : 0;
    _tilesOrder = shuffledOrder(_seed, _tilesCount);
    // Keeps the count in step with the missing array.
    if (!_tilesOrder)
        _tilesCount = 0;
}

void TurnOffTiles::update(float time)
{
    if (!_tilesOrder)
        return;
    const unsigned int h = static_cast<unsigned int>(_gridSize.height);
    // The fraction is dropped: 10 tiles at time 0.37 give 3, so the first three entries of the
    // order are hidden. At time 1 the count covers the whole order.
    const unsigned int n = static_cast<unsigned int>(_tilesCount * time);
    // Both hidden and shown tiles are set again, so the picture follows from time alone. A count
    // above 0 means the height was at least 1 at the start, which keeps the divisions by h valid.
    for (unsigned int k = 0; k < _tilesCount; ++k) {
        const unsigned int idx = _tilesOrder[k];
        const Vec2 pos(static_cast<float>(idx / h), static_cast<float>(idx % h));
        if (k < n)
            turnOffTile(pos);
        else
            turnOnTile(pos);
    }
}

// ---- WavesTiles3D --------------------------------------------------------------

WavesTiles3D* WavesTiles3D::create(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    return detail::initAutoreleased(new (std::nothrow) WavesTiles3D(), [&](WavesTiles3D* a) {
        return a->initWithDuration(duration, gridSize, waves, amplitude);
    });
}

bool WavesTiles3D::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

WavesTiles3D* WavesTiles3D::clone() const
{
    // The amplitude rate is not handed over; the copy starts at 1.
    return create(_duration, _gridSize, _waves, _amplitude);
}

void WavesTiles3D::update(float time)
{
    forEachTile(_gridSize, [&](int, int, const Vec2& pos) {
        Quad3 q = getOriginalTile(pos);
        // With 2 waves the time part of the angle runs to 4 pi, two full periods. The position
        // part delays tiles along the diagonal, one radian for 100 units of x + y.
        const float z = std::sin(time * kPi * _waves * 2 + (q.bl.y + q.bl.x) * 0.01f) * _amplitude * _amplitudeRate;
        // The four corners share one height, so a tile moves without tilting. The height replaces
        // the original z, where JumpTiles3D adds to it.
        q.bl.z = z;
        q.br.z = z;
        q.tl.z = z;
        q.tr.z = z;
        setTile(pos, q);
    });
}

// ---- JumpTiles3D ---------------------------------------------------------------

JumpTiles3D* JumpTiles3D::create(float duration, const Size& gridSize, unsigned int numberOfJumps, float amplitude)
{
    return detail::initAutoreleased(new (std::nothrow) JumpTiles3D(), [&](JumpTiles3D* a) {
        return a->initWithDuration(duration, gridSize, numberOfJumps, amplitude);
    });
}

bool JumpTiles3D::initWithDuration(float duration, const Size& gridSize, unsigned int numberOfJumps, float amplitude)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _jumps = numberOfJumps;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

JumpTiles3D* JumpTiles3D::clone() const
{
    return create(_duration, _gridSize, _jumps, _amplitude);
}

void JumpTiles3D::update(float time)
{
    const float s1 = std::sin(kPi * time * _jumps * 2) * _amplitude * _amplitudeRate;
    // Adding 1 inside the brackets shifts the angle by pi, which makes s2 the opposite of s1. With
    // one jump at time 0.25, s1 is the full amplitude and s2 the same amount below zero.
    const float s2 = std::sin(kPi * (time * _jumps * 2 + 1)) * _amplitude * _amplitudeRate;
    forEachTile(_gridSize, [&](int i, int j, const Vec2& pos) {
        Quad3 q = getOriginalTile(pos);
        // Tiles that share an edge differ by one in i + j, so they get opposite offsets.
        const float s = (i + j) % 2 == 0 ? s1 : s2;
        q.bl.z += s;
        q.br.z += s;
        q.tl.z += s;
        q.tr.z += s;
        setTile(pos, q);
    });
}

// ---- SplitRows, SplitCols ------------------------------------------------------

SplitRows* SplitRows::create(float duration, unsigned int rows)
{
    return detail::initAutoreleased(new (std::nothrow) SplitRows(),
                                    [&](SplitRows* a) { return a->initWithDuration(duration, rows); });
}

bool SplitRows::initWithDuration(float duration, unsigned int rows)
{
    _rows = rows;
    // The grid is one tile wide, so a row is a single tile and update can keep x at 0.
    return GridAction::initWithDuration(duration, Size(1, static_cast<float>(rows)));
}

SplitRows* SplitRows::clone() const
{
    return create(_duration, _rows);
}

void SplitRows::startWithTarget(Node* target)
{
    TiledGrid3DAction::startWithTarget(target);
    // Read once per start, so a window resized during the run doesn't change the distance.
    _winSize = Director::getInstance()->getWinSizeInPixels();
}

void SplitRows::update(float time)
{
    for (unsigned int j = 0; j < _rows; ++j) {
        const Vec2 pos(0, static_cast<float>(j));
        Quad3 q = getOriginalTile(pos);
        // Even rows go left and odd rows right, a full window width by time 1. In a window 800
        // wide at time 0.25, row 0 has moved by -200 and row 1 by 200.
        const float direction = j % 2 == 1 ? 1.0f : -1.0f;
        const float d = direction * _winSize.width * time;
        q.bl.x += d;
        q.br.x += d;
        q.tl.x += d;
        q.tr.x += d;
        setTile(pos, q);
    }
}

SplitCols* SplitCols::create(float duration, unsigned int cols)
{
    return detail::initAutoreleased(new (std::nothrow) SplitCols(),
                                    [&](SplitCols* a) { return a->initWithDuration(duration, cols); });
}

bool SplitCols::initWithDuration(float duration, unsigned int cols)
{
    _cols = cols;
    // One tile high, so a column is a single tile.
    return GridAction::initWithDuration(duration, Size(static_cast<float>(cols), 1));
}

SplitCols* SplitCols::clone() const
{
    return create(_duration, _cols);
}

void SplitCols::startWithTarget(Node* target)
{
    TiledGrid3DAction::startWithTarget(target);
    _winSize = Director::getInstance()->getWinSizeInPixels();
}

void SplitCols::update(float time)
{
    for (unsigned int i = 0; i < _cols; ++i) {
        const Vec2 pos(static_cast<float>(i), 0);
        Quad3 q = getOriginalTile(pos);
        // Even columns go down and odd ones up, reaching a full window height at time 1.
        const float direction = i % 2 == 1 ? 1.0f : -1.0f;
        const float d = direction * _winSize.height * time;
        q.bl.y += d;
        q.br.y += d;
        q.tl.y += d;
        q.tr.y += d;
        setTile(pos, q);
    }
}

} // namespace kite
