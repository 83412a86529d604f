/*
 * Bends a NodeGrid's picture by moving the vertices of its grid as the action runs. An update
 * takes the progress, 1 at the end, reads vertices with getOriginalVertex, displaces them and
 * writes them with setVertex; since it starts from the originals and not from the last frame,
 * displacements do not pile up. The create methods hand their arguments to an init method, which
 * stores them once the base class has accepted the duration and size, and clone goes back through
 * create with the stored values. The flips work on the four corners of one cell, and the lens
 * skips updates while it is not dirty.
 */
#include "2d/ActionGrid3D.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "2d/ActionMaking.h"

namespace kite {

namespace {

constexpr float kPi = 3.1415927f;

// A whole number in [-range, range - 1]; callers keep range at 1 or more.
float randomOffset(int range)
{
    // With a range of 3 the remainder by 6 is 0 to 5, and taking off 3 leaves -3 to 2.
    return static_cast<float>(std::rand() % (2 * range) - range);
}

// Both bounds are included because points, not cells, are visited: a 4 x 3 grid gives 5 x 4 = 20
// calls. The size is the action's own; if a reused grid is smaller, getOriginalVertex and
// setVertex deal with the points outside it.
template <typename F> void forEachVertex(const Size& gridSize, F f)
{
    const int w = static_cast<int>(gridSize.width);
    const int h = static_cast<int>(gridSize.height);
    for (int i = 0; i <= w; ++i)
        for (int j = 0; j <= h; ++j)
            f(Vec2(static_cast<float>(i), static_cast<float>(j)));
}

} // namespace

// ---- Waves3D -------------------------------------------------------------------

Waves3D* Waves3D::create(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    return detail::initAutoreleased(new (std::nothrow) Waves3D(), [&](Waves3D* a) {
        return a->initWithDuration(duration, gridSize, waves, amplitude);
    });
}

bool Waves3D::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

Waves3D* Waves3D::clone() const
{
    return create(_duration, _gridSize, _waves, _amplitude);
}

void Waves3D::update(float time)
{
    forEachVertex(_gridSize, [&](const Vec2& pos) {
        Vec3 v = getOriginalVertex(pos);
        // The sine runs through _waves full cycles over the action: with 2 waves, one cycle is
        // done at time 0.5. The (x + y) * 0.01 term shifts the phase along the diagonal, so
        // neighbouring vertices are at different heights. It also means that the grid is already
        // bent at time 0: where x + y is 157 the sine is close to 1.
        v.z += std::sin(kPi * time * _waves * 2 + (v.x + v.y) * 0.01f) * _amplitude * _amplitudeRate;
        setVertex(pos, v);
    });
}

// ---- FlipX3D, FlipY3D ----------------------------------------------------------

FlipX3D* FlipX3D::create(float duration)
{
    return detail::initAutoreleased(new (std::nothrow) FlipX3D(),
                                    [&](FlipX3D* a) { return a->initWithDuration(duration); });
}

bool FlipX3D::initWithDuration(float duration)
{
    return initWithSize(Size(1, 1), duration);
}

bool FlipX3D::initWithSize(const Size& gridSize, float duration)
{
    // update addresses only the corners (0, 0) to (1, 1), so any other size is refused.
    if (gridSize.width != 1 || gridSize.height != 1)
        return false;
    return GridAction::initWithDuration(duration, gridSize);
}

FlipX3D* FlipX3D::clone() const
{
    return create(_duration);
}

// Moves the two side edges past each other in x while one gains depth and the other loses it. With
// a cell from x = 0 to 100, time 0.5 gives mx of about 0.707 and so dx of about 29.3 and dz of 25:
// the near edge is at x = 29.3 and z + 25, the far edge at 70.7 and z - 25. At time 1 dx reaches
// about 100, and the edges have changed places.
void FlipX3D::update(float time)
{
    const float mz = std::sin(kPi * time);
    const float mx = std::cos(kPi * time / 2);
    const Vec3 q = getOriginalVertex(Vec2(1, 1));
    const Vec3 o = getOriginalVertex(Vec2(0, 0));
    Vec2 a, b, c, d;
    float w;
    // The corners are sorted by their original x, so a and b are the edge with the smaller x and c
    // and d the one with the larger, even when the grid is laid out mirrored. The larger x serves
    // as the width.
    if (q.x > o.x) {
        a = Vec2(0, 0), b = Vec2(0, 1), c = Vec2(1, 0), d = Vec2(1, 1);
        w = q.x;
    } else {
        a = Vec2(1, 0), b = Vec2(1, 1), c = Vec2(0, 0), d = Vec2(0, 1);
        w = o.x;
    }
    // A quarter cosine takes dx from 0 to the full width over the action, while the half sine in
    // mz makes the depth peak in the middle.
    const float dx = w - w * mx;
    const float dz = std::fabs(std::floor(w * mz / 4.0f));

    for (const Vec2& near : {a, b}) {
        Vec3 v = getOriginalVertex(near);
        v.x = dx;
        v.z += dz;
        setVertex(near, v);
    }
    for (const Vec2& far : {c, d}) {
        Vec3 v = getOriginalVertex(far);
        // The far edge moves back by the same dx that the near edge moves forward, which keeps the
        // turn symmetrical.
        v.x -= dx;
        v.z -= dz;
        setVertex(far, v);
    }
}

FlipY3D* FlipY3D::create(float duration)
{
    return detail::initAutoreleased(new (std::nothrow) FlipY3D(),
                                    [&](FlipY3D* a) { return a->initWithDuration(duration); });
}

FlipY3D* FlipY3D::clone() const
{
    return create(_duration);
}

// The same turn as in FlipX3D::update with y in place of x. The initWithDuration that it inherits
// through FlipX3D fixes the grid at 1 x 1, so the four corners used here are the whole grid.
void FlipY3D::update(float time)
{
    const float mz = std::sin(kPi * time);
    const float my = std::cos(kPi * time / 2);
    const Vec3 q = getOriginalVertex(Vec2(1, 1));
    const Vec3 o = getOriginalVertex(Vec2(0, 0));
    Vec2 a, b, c, d;
    float h;
    // Here a and c are the edge with the smaller y, and b and d the one with the larger; the loops
    // below therefore pair the corners differently from FlipX3D.
    if (q.y > o.y) {
        a = Vec2(0, 0), b = Vec2(0, 1), c = Vec2(1, 0), d = Vec2(1, 1);
        h = q.y;
    } else {
        a = Vec2(0, 1), b = Vec2(0, 0), c = Vec2(1, 1), d = Vec2(1, 0);
        h = o.y;
    }
    const float dy = h - h * my;
    const float dz = std::fabs(std::floor(h * mz / 4.0f));

    for (const Vec2& near : {a, c}) {
        Vec3 v = getOriginalVertex(near);
        v.y = dy;
        v.z += dz;
        setVertex(near, v);
    }
    for (const Vec2& far : {b, d}) {
        Vec3 v = getOriginalVertex(far);
        v.y -= dy;
        v.z -= dz;
        setVertex(far, v);
    }
}

// ---- Lens3D --------------------------------------------------------------------

Lens3D* Lens3D::create(float duration, const Size& gridSize, const Vec2& position, float radius)
{
    return detail::initAutoreleased(new (std::nothrow) Lens3D(), [&](Lens3D* a) {
        return a->initWithDuration(duration, gridSize, position, radius);
    });
}

bool Lens3D::initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _position = Vec2(-1, -1);
    setPosition(position);
    _radius = radius;
    _lensEffect = 0.7f;
    _concave = false;
    // Set whatever setPosition decided: a position of (-1, -1) equals the value assigned above and
    // would otherwise not mark the lens dirty, so the first update would draw nothing.
    _dirty = true;
    return true;
}

void Lens3D::setPosition(const Vec2& position)
{
    if (!position.equals(_position)) {
        _position = position;
        _dirty = true;
    }
}

Lens3D* Lens3D::clone() const
{
    Lens3D* copy = create(_duration, _gridSize, _position, _radius);
    return copy;
}

// Time plays no part, since the lens stands still unless it is moved. One pass writes every
// vertex, those outside the radius with their original place, so that a lens that has moved leaves
// no bulge behind.
void Lens3D::update(float time)
{
    (void)time;
    if (!_dirty)
        return;
    forEachVertex(_gridSize, [&](const Vec2& pos) {
        Vec3 v = getOriginalVertex(pos);
        Vec2 toCentre = _position - Vec2(v.x, v.y);
        const float d = toCentre.length();
        if (d < _radius) {
            float p = (_radius - d) / _radius;
            // Keeps the logarithm below finite.
            if (p == 0.0f)
                p = 0.001f;
            // This is _radius * p to the power _lensEffect. With a radius of 100, a distance of 50
            // and an effect of 0.7, p is 0.5 and newR about 61.6, so z changes by about 61.6 * 0.7
            // = 43.
            const float newR = _radius * std::exp(std::log(p) * _lensEffect);
            // A vertex exactly at the centre has no direction to normalize and keeps its depth.
            if (d > 0) {
                toCentre.normalize();
                const float length = (toCentre * newR).length();
                v.z += (_concave ? -1.0f : 1.0f) * length * _lensEffect;
            }
        }
        setVertex(pos, v);
    });
    // Later updates return at once until setPosition gets a different position or the action is
    // initialized again.
    _dirty = false;
}

// ---- Ripple3D ------------------------------------------------------------------

Ripple3D* Ripple3D::create(float duration, const Size& gridSize, const Vec2& position, float radius, unsigned int waves,
                           float amplitude)
{
    return detail::initAutoreleased(new (std::nothrow) Ripple3D(), [&](Ripple3D* a) {
        return a->initWithDuration(duration, gridSize, position, radius, waves, amplitude);
    });
}

bool Ripple3D::initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius,
                                unsigned int waves, float amplitude)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _position = position;
    _radius = radius;
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

Ripple3D* Ripple3D::clone() const
{
    return create(_duration, _gridSize, _position, _radius, _waves, _amplitude);
}

// Since r grows towards the centre, a rising time carries a given phase to a smaller r, and the
// rings travel outwards. A radius of 0 lets no vertex pass the distance test, so the division by
// _radius is not reached.
void Ripple3D::update(float time)
{
    forEachVertex(_gridSize, [&](const Vec2& pos) {
        Vec3 v = getOriginalVertex(pos);
        const float d = (_position - Vec2(v.x, v.y)).length();
        if (d < _radius) {
            const float r = _radius - d;
            // Squaring makes the wave fade smoothly to nothing at the rim: the factor is 1 at the
            // centre, 0.25 halfway out and 0 at the radius.
            const float rate = (r / _radius) * (r / _radius);
            v.z += rate * std::sin(r * 0.1f + time * kPi * _waves * 2) * _amplitude * _amplitudeRate;
        }
        setVertex(pos, v);
    });
}

// ---- Shaky3D -------------------------------------------------------------------

Shaky3D* Shaky3D::create(float duration, const Size& gridSize, int range, bool shakeZ)
{
    return detail::initAutoreleased(new (std::nothrow) Shaky3D(),
                                    [&](Shaky3D* a) { return a->initWithDuration(duration, gridSize, range, shakeZ); });
}

bool Shaky3D::initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _range = range;
    _shakeZ = shakeZ;
    return true;
}

Shaky3D* Shaky3D::clone() const
{
    return create(_duration, _gridSize, _range, _shakeZ);
}

void Shaky3D::update(float time)
{
    (void)time;
    // No offsets to draw from: the remainder by 2 * range would divide by zero or go negative.
    if (_range < 1)
        return;
    forEachVertex(_gridSize, [&](const Vec2& pos) {
        Vec3 v = getOriginalVertex(pos);
        // Each axis takes its own draw, so a vertex does not just move along a diagonal.
        v.x += randomOffset(_range);
        v.y += randomOffset(_range);
        if (_shakeZ)
            v.z += randomOffset(_range);
        setVertex(pos, v);
    });
}

// ---- Liquid --------------------------------------------------------------------

Liquid* Liquid::create(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    return detail::initAutoreleased(new (std::nothrow) Liquid(), [&](Liquid* a) {
        return a->initWithDuration(duration, gridSize, waves, amplitude);
    });
}

bool Liquid::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

Liquid* Liquid::clone() const
{
    return create(_duration, _gridSize, _waves, _amplitude);
}

void Liquid::update(float time)
{
    const int w = static_cast<int>(_gridSize.width);
    const int h = static_cast<int>(_gridSize.height);
    // Starting at 1 and stopping before w and h leaves out the border: a 4 x 3 grid moves 3 x 2 =
    // 6 vertices, and a grid one cell wide or high moves none.
    for (int i = 1; i < w; ++i) {
        for (int j = 1; j < h; ++j) {
            const Vec2 pos(static_cast<float>(i), static_cast<float>(j));
            Vec3 v = getOriginalVertex(pos);
            // Each axis takes its phase from its own coordinate, so the surface is stretched and
            // squeezed along x and y independently.
            v.x += std::sin(time * kPi * _waves * 2 + v.x * 0.01f) * _amplitude * _amplitudeRate;
            v.y += std::sin(time * kPi * _waves * 2 + v.y * 0.01f) * _amplitude * _amplitudeRate;
            setVertex(pos, v);
        }
    }
}

// ---- Waves ---------------------------------------------------------------------

Waves* Waves::create(float duration, const Size& gridSize, unsigned int waves, float amplitude, bool horizontal,
                     bool vertical)
{
    return detail::initAutoreleased(new (std::nothrow) Waves(), [&](Waves* a) {
        return a->initWithDuration(duration, gridSize, waves, amplitude, horizontal, vertical);
    });
}

bool Waves::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude, bool horizontal,
                             bool vertical)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    _horizontal = horizontal;
    _vertical = vertical;
    return true;
}

Waves* Waves::clone() const
{
    return create(_duration, _gridSize, _waves, _amplitude, _horizontal, _vertical);
}

void Waves::update(float time)
{
    forEachVertex(_gridSize, [&](const Vec2& pos) {
        Vec3 v = getOriginalVertex(pos);
        if (_vertical)
            v.x += std::sin(time * kPi * _waves * 2 + v.y * 0.01f) * _amplitude * _amplitudeRate;
        // With both directions on, v.x has already been shifted by the step above, so the phase
        // here comes from the moved x. Swapping the two steps would change the picture.
        if (_horizontal)
            v.y += std::sin(time * kPi * _waves * 2 + v.x * 0.01f) * _amplitude * _amplitudeRate;
        setVertex(pos, v);
    });
}

// ---- Twirl ---------------------------------------------------------------------

Twirl* Twirl::create(float duration, const Size& gridSize, Vec2 position, unsigned int twirls, float amplitude)
{
    return detail::initAutoreleased(new (std::nothrow) Twirl(), [&](Twirl* a) {
        return a->initWithDuration(duration, gridSize, position, twirls, amplitude);
    });
}

bool Twirl::initWithDuration(float duration, const Size& gridSize, Vec2 position, unsigned int twirls, float amplitude)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _position = position;
    _twirls = twirls;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

Twirl* Twirl::clone() const
{
    return create(_duration, _gridSize, _position, _twirls, _amplitude);
}

// Turns each vertex about _position by an angle of its own. The angle grows with the distance from
// the middle of the grid, counted in cells, and not with the distance from _position, so moving
// the centre does not change how far a vertex turns.
void Twirl::update(float time)
{
    const Vec2 c = _position;
    forEachVertex(_gridSize, [&](const Vec2& pos) {
        Vec3 v = getOriginalVertex(pos);
        const Vec2 fromMiddle(pos.x - _gridSize.width / 2.0f, pos.y - _gridSize.height / 2.0f);
        const float d = fromMiddle.length();
        // The quarter-turn offset makes the cosine start near 0, so the grid starts out unturned.
        // For d = 2, one twirl and an amplitude of 1, time 0.25 gives a cosine of -1 and an angle
        // of 2 * -1 * 0.1 = -0.2 radians; at time 0.5 it is back near 0.
        const float a = d * std::cos(kPi / 2.0f + time * kPi * _twirls * 2) * _amplitude * _amplitudeRate * 0.1f;
        const float dx = v.x - c.x;
        const float dy = v.y - c.y;
        // dx and dy were taken before v is changed, so both lines rotate the same original offset.
        v.x = c.x + std::sin(a) * dy + std::cos(a) * dx;
        v.y = c.y + std::cos(a) * dy - std::sin(a) * dx;
        setVertex(pos, v);
    });
}

} // namespace kite
