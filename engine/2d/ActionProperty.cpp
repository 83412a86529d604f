/*
 * Animates a node's rotation, position, skew, scale, visibility, opacity and colour. The create
 * methods lead to an init that stores the request; startWithTarget then reads the node's current
 * state, and update computes each new value from that start and the progress, so a start has to
 * come before the first update. The actions with an absolute goal turn it into a difference at
 * start, while the relative ones keep the difference they were given. Moves, jumps and curves also
 * absorb shifts made by others between updates, which lets several of them run on one node at
 * once.
 */
#include "2d/ActionProperty.h"

#include <cmath>
#include <new>

#include "2d/ActionMaking.h"
#include "2d/Node.h"

namespace kite {

namespace {

// Truncates toward zero and keeps the low 8 bits, as the colour and opacity channels wrap.
// Values a float-to-int conversion cannot hold (NaN, huge eased progress) read as 0.
uint8_t lowByte(float value)
{
    // Written as a negated range test so that NaN, which fails both comparisons, is caught as
    // well. Converting a float outside the int range is undefined in C++, so this must come before
    // the cast.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return 0;
    // Going through int makes the wrap well defined: 300.7 becomes 300 and then 44, and -1.5
    // becomes -1 and then 255.
    return static_cast<uint8_t>(static_cast<int>(value));
}

// The shortest way from start to destination, with start folded into (-360, 360).
void shortestTurn(float& start, float destination, float& difference)
{
    start = start > 0.0f ? fmodf(start, 360.0f) : fmodf(start, -360.0f);
    difference = destination - start;
    // From 350 to 10 the raw difference is -340; adding 360 gives 20, so the node turns forward
    // through 360 instead of nearly all the way back. A difference of exactly 180 is kept as it
    // is.
    if (difference > 180.0f)
        difference -= 360.0f;
    if (difference < -180.0f)
        difference += 360.0f;
}

float bezierAt(float a, float b, float c, float d, float t)
{
    // The cubic Bernstein weights: the result is a at t 0 and d at t 1, while b and c only pull
    // the curve. At t 0.5 the weights are 0.125, 0.375, 0.375 and 0.125.
    return powf(1.0f - t, 3.0f) * a + 3.0f * t * powf(1.0f - t, 2.0f) * b + 3.0f * powf(t, 2.0f) * (1.0f - t) * c +
           powf(t, 3.0f) * d;
}

} // namespace

// ---- RotateTo -----------------------------------------------------------------

RotateTo* RotateTo::create(float duration, float dstAngle)
{
    return create(duration, dstAngle, dstAngle);
}

RotateTo* RotateTo::create(float duration, float dstAngleX, float dstAngleY)
{
    return detail::initAutoreleased(new (std::nothrow) RotateTo(), [&](RotateTo* a) {
        return a->init(duration, Vec3(dstAngleX, dstAngleY, 0.0f), false);
    });
}

RotateTo* RotateTo::create(float duration, const Vec3& dstAngle3D)
{
    return detail::initAutoreleased(new (std::nothrow) RotateTo(),
                                    [&](RotateTo* a) { return a->init(duration, dstAngle3D, true); });
}

bool RotateTo::init(float duration, const Vec3& dstAngle, bool is3D)
{
    if (!initWithDuration(duration))
        return false;
    _dstAngle = dstAngle;
    // Chooses which node properties are used. startWithTarget and update must branch on it alike,
    // or the angles read would not be the ones written.
    _is3D = is3D;
    return true;
}

RotateTo* RotateTo::clone() const
{
    // Goes through init instead of create, because the create overload that takes a Vec3 would
    // mark a flat rotation as 3D.
    return detail::initAutoreleased(new (std::nothrow) RotateTo(),
                                    [&](RotateTo* a) { return a->init(_duration, _dstAngle, _is3D); });
}

void RotateTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (_is3D) {
        _startAngle = target->getRotation3D();
    } else {
        _startAngle.x = target->getRotationSkewX();
        _startAngle.y = target->getRotationSkewY();
        // Flat rotations carry a destination z of 0 too, so the z difference comes out as 0.
        _startAngle.z = 0.0f;
    }
    // Folds the start angle in place as well as setting the difference, so update must use the
    // stored start and not the node's raw angle: 730 is stored as 10.
    shortestTurn(_startAngle.x, _dstAngle.x, _diffAngle.x);
    shortestTurn(_startAngle.y, _dstAngle.y, _diffAngle.y);
    shortestTurn(_startAngle.z, _dstAngle.z, _diffAngle.z);
}

void RotateTo::update(float time)
{
    if (!_target)
        return;
    if (_is3D) {
        _target->setRotation3D(_startAngle + _diffAngle * time);
    } else {
        _target->setRotationSkewX(_startAngle.x + _diffAngle.x * time);
        _target->setRotationSkewY(_startAngle.y + _diffAngle.y * time);
    }
}

// ---- RotateBy -----------------------------------------------------------------

RotateBy* RotateBy::create(float duration, float deltaAngle)
{
    return create(duration, deltaAngle, deltaAngle);
}

RotateBy* RotateBy::create(float duration, float deltaAngleZ_X, float deltaAngleZ_Y)
{
    return detail::initAutoreleased(new (std::nothrow) RotateBy(), [&](RotateBy* a) {
        return a->init(duration, Vec3(deltaAngleZ_X, deltaAngleZ_Y, 0.0f), false);
    });
}

RotateBy* RotateBy::create(float duration, const Vec3& deltaAngle3D)
{
    return detail::initAutoreleased(new (std::nothrow) RotateBy(),
                                    [&](RotateBy* a) { return a->init(duration, deltaAngle3D, true); });
}

bool RotateBy::init(float duration, const Vec3& deltaAngle, bool is3D)
{
    if (!initWithDuration(duration))
        return false;
    _deltaAngle = deltaAngle;
    // As in RotateTo, this picks the property pair for both reading the start and writing the
    // result.
    _is3D = is3D;
    return true;
}

RotateBy* RotateBy::clone() const
{
    return detail::initAutoreleased(new (std::nothrow) RotateBy(),
                                    [&](RotateBy* a) { return a->init(_duration, _deltaAngle, _is3D); });
}

RotateBy* RotateBy::reverse() const
{
    // Each mode needs its own overload, since the Vec3 one makes a 3D rotation and the two-angle
    // one a flat one.
    if (_is3D)
        return create(_duration, -_deltaAngle);
    return create(_duration, -_deltaAngle.x, -_deltaAngle.y);
}

void RotateBy::startWithTarget(Node* target)
{
    // The start is not folded and the delta not shortened, unlike RotateTo: a delta of 720 really
    // turns the node twice.
    ActionInterval::startWithTarget(target);
    if (_is3D) {
        _startAngle = target->getRotation3D();
    } else {
        _startAngle.x = target->getRotationSkewX();
        _startAngle.y = target->getRotationSkewY();
        _startAngle.z = 0.0f;
    }
}

void RotateBy::update(float time)
{
    if (!_target)
        return;
    if (_is3D) {
        _target->setRotation3D(_startAngle + _deltaAngle * time);
    } else {
        _target->setRotationSkewX(_startAngle.x + _deltaAngle.x * time);
        _target->setRotationSkewY(_startAngle.y + _deltaAngle.y * time);
    }
}

// ---- MoveBy / MoveTo ----------------------------------------------------------

MoveBy* MoveBy::create(float duration, const Vec2& deltaPosition)
{
    // A z delta of 0 leaves the node's depth to itself.
    return create(duration, Vec3(deltaPosition.x, deltaPosition.y, 0.0f));
}

MoveBy* MoveBy::create(float duration, const Vec3& deltaPosition)
{
    return detail::initAutoreleased(new (std::nothrow) MoveBy(),
                                    [&](MoveBy* a) { return a->initWithDuration(duration, deltaPosition); });
}

bool MoveBy::initWithDuration(float duration, const Vec3& deltaPosition)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    _positionDelta = deltaPosition;
    return true;
}

MoveBy* MoveBy::clone() const
{
    return create(_duration, _positionDelta);
}

MoveBy* MoveBy::reverse() const
{
    return create(_duration, -_positionDelta);
}

void MoveBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Both begin equal, so the first update sees no outside movement unless something has moved
    // the node since the start.
    _previousPosition = _startPosition = target->getPosition3D();
}

void MoveBy::update(float time)
{
    if (!_target)
        return;
    const Vec3 current = _target->getPosition3D();
    // Whatever moved the node since the last update is added to the start. With a delta of 100,
    // the node is put at 10 at time 0.1; if something else pushes it to 15, the start becomes 5
    // and time 0.2 gives 25, not 20.
    _startPosition += current - _previousPosition;
    const Vec3 next = _startPosition + _positionDelta * time;
    _target->setPosition3D(next);
    // Remembers the position written here, so that the next difference holds only what others did.
    _previousPosition = next;
}

MoveTo* MoveTo::create(float duration, const Vec2& position)
{
    // A flat goal means z 0: a node at depth 5 is carried back to 0 during the move.
    return create(duration, Vec3(position.x, position.y, 0.0f));
}

MoveTo* MoveTo::create(float duration, const Vec3& position)
{
    return detail::initAutoreleased(new (std::nothrow) MoveTo(),
                                    [&](MoveTo* a) { return a->initWithDuration(duration, position); });
}

bool MoveTo::initWithDuration(float duration, const Vec3& position)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    // Only the goal is known yet; the delta that the inherited update uses is worked out at start.
    _endPosition = position;
    return true;
}

MoveTo* MoveTo::clone() const
{
    return create(_duration, _endPosition);
}

void MoveTo::startWithTarget(Node* target)
{
    MoveBy::startWithTarget(target);
    // Computed anew at each start, so a rerun from another place still heads for the same goal.
    // Since update is the one of MoveBy, a push of 5 during the move also shifts the landing point
    // by 5.
    _positionDelta = _endPosition - target->getPosition3D();
}

// ---- SkewTo / SkewBy ----------------------------------------------------------

SkewTo* SkewTo::create(float t, float sx, float sy)
{
    return detail::initAutoreleased(new (std::nothrow) SkewTo(),
                                    [&](SkewTo* a) { return a->initWithDuration(t, sx, sy); });
}

bool SkewTo::initWithDuration(float t, float sx, float sy)
{
    if (!ActionInterval::initWithDuration(t))
        return false;
    _endSkewX = sx;
    _endSkewY = sy;
    return true;
}

SkewTo* SkewTo::clone() const
{
    return create(_duration, _endSkewX, _endSkewY);
}

void SkewTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // X folds by 180 and Y by 360.
    const float skewX = target->getSkewX();
    // The fold keeps the sign: 200 becomes 20 and -200 becomes -20.
    _startSkewX = skewX > 0.0f ? fmodf(skewX, 180.0f) : fmodf(skewX, -180.0f);
    const float skewY = target->getSkewY();
    _startSkewY = skewY > 0.0f ? fmodf(skewY, 360.0f) : fmodf(skewY, -360.0f);

    _deltaX = _endSkewX - _startSkewX;
    if (_deltaX > 180.0f)
        _deltaX -= 360.0f;
    if (_deltaX < -180.0f)
        _deltaX += 360.0f;
    _deltaY = _endSkewY - _startSkewY;
    // Takes the shorter way round: from 300 to 20 the difference is -280, which becomes 80, and
    // the skew ends at 380, the same angle as 20.
    if (_deltaY > 180.0f)
        _deltaY -= 360.0f;
    if (_deltaY < -180.0f)
        _deltaY += 360.0f;
}

void SkewTo::update(float time)
{
    if (!_target)
        return;
    _target->setSkewX(_startSkewX + _deltaX * time);
    _target->setSkewY(_startSkewY + _deltaY * time);
}

SkewBy* SkewBy::create(float t, float deltaSkewX, float deltaSkewY)
{
    return detail::initAutoreleased(new (std::nothrow) SkewBy(),
                                    [&](SkewBy* a) { return a->initWithDuration(t, deltaSkewX, deltaSkewY); });
}

bool SkewBy::initWithDuration(float t, float sx, float sy)
{
    if (!SkewTo::initWithDuration(t, sx, sy))
        return false;
    // Kept apart from the end fields, which startWithTarget overwrites, so clone and reverse still
    // see the requested amounts after the action has run.
    _skewX = sx;
    _skewY = sy;
    return true;
}

SkewBy* SkewBy::clone() const
{
    return create(_duration, _skewX, _skewY);
}

SkewBy* SkewBy::reverse() const
{
    return create(_duration, -_skewX, -_skewY);
}

void SkewBy::startWithTarget(Node* target)
{
    // Run first for the folded start values. The shortened differences it also computes are
    // replaced below by the full amounts, so a skew by 270 is not turned into one by -90.
    SkewTo::startWithTarget(target);
    _deltaX = _skewX;
    _deltaY = _skewY;
    _endSkewX = _startSkewX + _deltaX;
    _endSkewY = _startSkewY + _deltaY;
}

// ---- JumpBy / JumpTo ----------------------------------------------------------

JumpBy* JumpBy::create(float duration, const Vec2& position, float height, int jumps)
{
    return detail::initAutoreleased(new (std::nothrow) JumpBy(),
                                    [&](JumpBy* a) { return a->initWithDuration(duration, position, height, jumps); });
}

bool JumpBy::initWithDuration(float duration, const Vec2& position, float height, int jumps)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    // A negative count leaves all three fields as they were, and init still succeeds. A count of 0
    // is accepted and gives a straight move.
    if (jumps >= 0) {
        _delta = position;
        _height = height;
        _jumps = jumps;
    }
    return true;
}

JumpBy* JumpBy::clone() const
{
    return create(_duration, _delta, _height, _jumps);
}

JumpBy* JumpBy::reverse() const
{
    // The height keeps its sign, so the way back also arcs upward.
    return create(_duration, -_delta, _height, _jumps);
}

void JumpBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _previousPos = _startPosition = target->getPosition();
}

void JumpBy::update(float time)
{
    if (!_target)
        return;
    // The progress within the current jump: with 2 jumps, time 0.625 gives 1.25 and so 0.25. At
    // time 1 a whole number of jumps leaves 0, so the node lands exactly on the delta.
    const float frac = fmodf(time * static_cast<float>(_jumps), 1.0f);
    // A parabola that is 0 at both ends of a jump and reaches the full height at its middle; at
    // 0.25 it stands at three quarters of the height.
    float y = _height * 4.0f * frac * (1.0f - frac);
    y += _delta.y * time;
    const float x = _delta.x * time;

    const Vec2 current = _target->getPosition();
    // Takes in outside movement as MoveBy does, by shifting the start of the jump.
    _startPosition += current - _previousPos;
    const Vec2 next = _startPosition + Vec2(x, y);
    _target->setPosition(next);
    _previousPos = next;
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps)
{
    return detail::initAutoreleased(new (std::nothrow) JumpTo(),
                                    [&](JumpTo* a) { return a->initWithDuration(duration, position, height, jumps); });
}

bool JumpTo::initWithDuration(float duration, const Vec2& position, float height, int jumps)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    if (jumps >= 0) {
        // Stored apart from _delta, which is derived from it at each start; clone passes on this
        // absolute goal.
        _endPosition = position;
        _height = height;
        _jumps = jumps;
    }
    return true;
}

JumpTo* JumpTo::clone() const
{
    return create(_duration, _endPosition, _height, _jumps);
}

void JumpTo::startWithTarget(Node* target)
{
    // Must come first, because it sets the start position that the subtraction below needs.
    JumpBy::startWithTarget(target);
    _delta = _endPosition - _startPosition;
}

// ---- BezierBy / BezierTo ------------------------------------------------------

BezierBy* BezierBy::create(float t, const _ktBezierConfig& c)
{
    return detail::initAutoreleased(new (std::nothrow) BezierBy(),
                                    [&](BezierBy* a) { return a->initWithDuration(t, c); });
}

bool BezierBy::initWithDuration(float t, const _ktBezierConfig& c)
{
    if (!ActionInterval::initWithDuration(t))
        return false;
    _config = c;
    return true;
}

BezierBy* BezierBy::clone() const
{
    return create(_duration, _config);
}

BezierBy* BezierBy::reverse() const
{
    _ktBezierConfig r;
    r.endPosition = -_config.endPosition;
    // The same curve walked backwards and measured from its old end, which is why the control
    // points trade places. With x values 10, 40 and end 50, the reverse has controls -10 and -40
    // and end -50.
    r.controlPoint_1 = _config.controlPoint_2 - _config.endPosition;
    r.controlPoint_2 = _config.controlPoint_1 - _config.endPosition;
    return create(_duration, r);
}

void BezierBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _previousPosition = _startPosition = target->getPosition();
}

void BezierBy::update(float time)
{
    if (!_target)
        return;
    // The first point is 0 because the other three are offsets from the start position, which is
    // added below.
    const float x = bezierAt(0.0f, _config.controlPoint_1.x, _config.controlPoint_2.x, _config.endPosition.x, time);
    const float y = bezierAt(0.0f, _config.controlPoint_1.y, _config.controlPoint_2.y, _config.endPosition.y, time);

    const Vec2 current = _target->getPosition();
    // An outside shift moves the whole curve along with its start.
    _startPosition += current - _previousPosition;
    const Vec2 next = _startPosition + Vec2(x, y);
    _target->setPosition(next);
    _previousPosition = next;
}

BezierTo* BezierTo::create(float t, const _ktBezierConfig& c)
{
    return detail::initAutoreleased(new (std::nothrow) BezierTo(),
                                    [&](BezierTo* a) { return a->initWithDuration(t, c); });
}

bool BezierTo::initWithDuration(float t, const _ktBezierConfig& c)
{
    if (!ActionInterval::initWithDuration(t))
        return false;
    // The absolute points stay untouched here; the offsets go into _config at start, so clone and
    // later starts work from the original request.
    _toConfig = c;
    return true;
}

BezierTo* BezierTo::clone() const
{
    return create(_duration, _toConfig);
}

void BezierTo::startWithTarget(Node* target)
{
    // Sets the start position first; the three lines below subtract it to get the offsets that the
    // inherited update expects.
    BezierBy::startWithTarget(target);
    _config.controlPoint_1 = _toConfig.controlPoint_1 - _startPosition;
    _config.controlPoint_2 = _toConfig.controlPoint_2 - _startPosition;
    _config.endPosition = _toConfig.endPosition - _startPosition;
}

// ---- ScaleTo / ScaleBy --------------------------------------------------------

ScaleTo* ScaleTo::create(float duration, float s)
{
    return create(duration, s, s, s);
}

ScaleTo* ScaleTo::create(float duration, float sx, float sy)
{
    // The goal for z is 1 here, so a node with another z scale is brought to 1 as well.
    return create(duration, sx, sy, 1.0f);
}

ScaleTo* ScaleTo::create(float duration, float sx, float sy, float sz)
{
    return detail::initAutoreleased(new (std::nothrow) ScaleTo(),
                                    [&](ScaleTo* a) { return a->initWithDuration(duration, sx, sy, sz); });
}

bool ScaleTo::initWithDuration(float duration, float sx, float sy, float sz)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    _endScaleX = sx;
    _endScaleY = sy;
    _endScaleZ = sz;
    return true;
}

ScaleTo* ScaleTo::clone() const
{
    return create(_duration, _endScaleX, _endScaleY, _endScaleZ);
}

void ScaleTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _startScaleX = target->getScaleX();
    _startScaleY = target->getScaleY();
    _startScaleZ = target->getScaleZ();
    // Only the differences are used by update, which lets ScaleBy reuse it by replacing them after
    // this start.
    _deltaX = _endScaleX - _startScaleX;
    _deltaY = _endScaleY - _startScaleY;
    _deltaZ = _endScaleZ - _startScaleZ;
}

void ScaleTo::update(float time)
{
    if (!_target)
        return;
    _target->setScaleX(_startScaleX + _deltaX * time);
    _target->setScaleY(_startScaleY + _deltaY * time);
    _target->setScaleZ(_startScaleZ + _deltaZ * time);
}

ScaleBy* ScaleBy::create(float duration, float s)
{
    return create(duration, s, s, s);
}

ScaleBy* ScaleBy::create(float duration, float sx, float sy)
{
    // Here 1 is a factor, not a goal, so the z scale stays unchanged.
    return create(duration, sx, sy, 1.0f);
}

ScaleBy* ScaleBy::create(float duration, float sx, float sy, float sz)
{
    return detail::initAutoreleased(new (std::nothrow) ScaleBy(),
                                    [&](ScaleBy* a) { return a->initWithDuration(duration, sx, sy, sz); });
}

ScaleBy* ScaleBy::clone() const
{
    return create(_duration, _endScaleX, _endScaleY, _endScaleZ);
}

ScaleBy* ScaleBy::reverse() const
{
    // Scaling is undone by the reciprocal factor: 4 is reversed by 0.25.
    return create(_duration, 1.0f / _endScaleX, 1.0f / _endScaleY, 1.0f / _endScaleZ);
}

void ScaleBy::startWithTarget(Node* target)
{
    ScaleTo::startWithTarget(target);
    // The end fields hold factors here, so the differences from the base start are replaced. A
    // start scale of 2 with factor 3 gives a difference of 6 - 2 = 4, and the node ends at 6.
    _deltaX = _startScaleX * _endScaleX - _startScaleX;
    _deltaY = _startScaleY * _endScaleY - _startScaleY;
    _deltaZ = _startScaleZ * _endScaleZ - _startScaleZ;
}

// ---- Blink --------------------------------------------------------------------

Blink* Blink::create(float duration, int blinks)
{
    return detail::initAutoreleased(new (std::nothrow) Blink(),
                                    [&](Blink* a) { return a->initWithDuration(duration, blinks); });
}

bool Blink::initWithDuration(float duration, int blinks)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    // A negative count is ignored and the previous value stays, with init still succeeding.
    if (blinks >= 0)
        _times = blinks;
    return true;
}

Blink* Blink::clone() const
{
    return create(_duration, _times);
}

Blink* Blink::reverse() const
{
    return create(_duration, _times);
}

void Blink::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Saved at each start for stop, since update overwrites the node's visibility.
    _originalState = target->isVisible();
}

void Blink::stop()
{
    // Restores the visibility the node had at the start; without this, a blink stopped in a hidden
    // half would leave the node hidden. It comes before the base stop, while the target is still
    // at hand.
    if (_target)
        _target->setVisible(_originalState);
    ActionInterval::stop();
}

void Blink::update(float time)
{
    // Once the time is up nothing is written any more; the final visibility is left to stop.
    if (!_target || isDone())
        return;
    // No blinks: an endless slice, so the node stays hidden.
    const float slice = _times > 0 ? 1.0f / static_cast<float>(_times) : INFINITY;
    // Each slice is hidden in its first half and shown in its second. With 2 blinks a slice is 0.5
    // long: at time 0.1 the node is hidden, at 0.3 shown, and at 0.6 hidden again.
    const float m = fmodf(time, slice);
    _target->setVisible(m > slice / 2.0f);
}

// ---- FadeTo / FadeIn / FadeOut ------------------------------------------------

FadeTo* FadeTo::create(float duration, uint8_t opacity)
{
    return detail::initAutoreleased(new (std::nothrow) FadeTo(),
                                    [&](FadeTo* a) { return a->initWithDuration(duration, opacity); });
}

bool FadeTo::initWithDuration(float duration, uint8_t opacity)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    _toOpacity = opacity;
    return true;
}

FadeTo* FadeTo::clone() const
{
    return create(_duration, _toOpacity);
}

void FadeTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _fromOpacity = target->getOpacity();
}

void FadeTo::update(float time)
{
    if (!_target)
        return;
    const float from = _fromOpacity;
    // Progress past 1, as easing can give, wraps instead of clamping: from 0 to 255 at 1.1 the
    // value is 280.5, which becomes 24.
    _target->setOpacity(lowByte(from + (static_cast<float>(_toOpacity) - from) * time));
}

FadeIn* FadeIn::create(float d)
{
    return detail::initAutoreleased(new (std::nothrow) FadeIn(),
                                    [&](FadeIn* a) { return a->initWithDuration(d, 255); });
}

FadeIn::~FadeIn()
{
    // Gives back the reference taken by setReverseAction.
    if (_reverseAction)
        _reverseAction->release();
}

void FadeIn::setReverseAction(FadeTo* ac)
{
    ktRetainAssign(_reverseAction, ac);
}

FadeIn* FadeIn::clone() const
{
    // The copy has no partner, so it fades to the plain end value.
    return create(_duration);
}

FadeTo* FadeIn::reverse() const
{
    FadeOut* out = FadeOut::create(_duration);
    // The new action keeps this one alive to read its start opacity later. The cast is needed
    // because holding a reference changes this object's count. The link runs only from the new
    // action to this one, so the pair forms no cycle.
    out->setReverseAction(const_cast<FadeIn*>(this));
    return out;
}

void FadeIn::startWithTarget(Node* target)
{
    // Bypasses the start of FadeTo, as the end value has to be chosen here too. The choice waits
    // until now because a partner is usually reversed before it has run and has no start opacity
    // at that time.
    ActionInterval::startWithTarget(target);
    // The partner's start opacity once it has started; before that, the plain end value.
    _toOpacity = _reverseAction && _reverseAction->getOriginalTarget() ? _reverseAction->_fromOpacity : 255;
    _fromOpacity = target->getOpacity();
}

FadeOut* FadeOut::create(float d)
{
    return detail::initAutoreleased(new (std::nothrow) FadeOut(),
                                    [&](FadeOut* a) { return a->initWithDuration(d, 0); });
}

FadeOut::~FadeOut()
{
    if (_reverseAction)
        _reverseAction->release();
}

void FadeOut::setReverseAction(FadeTo* ac)
{
    ktRetainAssign(_reverseAction, ac);
}

FadeOut* FadeOut::clone() const
{
    return create(_duration);
}

FadeTo* FadeOut::reverse() const
{
    FadeIn* in = FadeIn::create(_duration);
    in->setReverseAction(const_cast<FadeOut*>(this));
    return in;
}

void FadeOut::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // A fade-out made by reversing a fade-in that began at opacity 60 goes back to 60 instead of
    // 0.
    _toOpacity = _reverseAction && _reverseAction->getOriginalTarget() ? _reverseAction->_fromOpacity : 0;
    _fromOpacity = target->getOpacity();
}

// ---- TintTo / TintBy ----------------------------------------------------------

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue)
{
    return detail::initAutoreleased(new (std::nothrow) TintTo(),
                                    [&](TintTo* a) { return a->initWithDuration(duration, red, green, blue); });
}

TintTo* TintTo::create(float duration, const Color3B& color)
{
    return create(duration, color.r, color.g, color.b);
}

bool TintTo::initWithDuration(float duration, uint8_t red, uint8_t green, uint8_t blue)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    _to = Color3B(red, green, blue);
    return true;
}

TintTo* TintTo::clone() const
{
    return create(_duration, _to.r, _to.g, _to.b);
}

void TintTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Copied at start, since update changes the node's colour and must keep blending from the
    // first one.
    _from = target->getColor();
}

void TintTo::update(float time)
{
    if (!_target)
        return;
    // Blends one channel on its own: from 255 to 55 at time 0.25 gives 205. Results outside 0 to
    // 255 wrap in lowByte.
    auto channel = [time](uint8_t from, uint8_t to) {
        return lowByte(static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * time);
    };
    _target->setColor(Color3B(channel(_from.r, _to.r), channel(_from.g, _to.g), channel(_from.b, _to.b)));
}

TintBy* TintBy::create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue)
{
    return detail::initAutoreleased(new (std::nothrow) TintBy(), [&](TintBy* a) {
        return a->initWithDuration(duration, deltaRed, deltaGreen, deltaBlue);
    });
}

bool TintBy::initWithDuration(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    // Signed and wider than a channel, so a delta can darken as well as brighten by the full
    // range.
    _deltaR = deltaRed;
    _deltaG = deltaGreen;
    _deltaB = deltaBlue;
    return true;
}

TintBy* TintBy::clone() const
{
    return create(_duration, _deltaR, _deltaG, _deltaB);
}

TintBy* TintBy::reverse() const
{
    // Negating an int16_t yields an int, hence the casts back.
    return create(_duration, static_cast<int16_t>(-_deltaR), static_cast<int16_t>(-_deltaG),
                  static_cast<int16_t>(-_deltaB));
}

void TintBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    const Color3B& color = target->getColor();
    // The channels are copied out of the reference, so the colours set during the run do not alter
    // the start.
    _fromR = color.r;
    _fromG = color.g;
    _fromB = color.b;
}

void TintBy::update(float time)
{
    if (!_target)
        return;
    auto channel = [time](int16_t from, int16_t delta) {
        // A sum beyond a channel's range wraps: 250 with a delta of 20 reaches 270 at time 1,
        // which is stored as 14.
        return lowByte(static_cast<float>(from) + static_cast<float>(delta) * time);
    };
    _target->setColor(Color3B(channel(_fromR, _deltaR), channel(_fromG, _deltaG), channel(_fromB, _deltaB)));
}

} // namespace kite
