/*
 * Describes keyframes as small reference-counted objects, one class per animated property, that
 * can produce the engine action leading to their value. The base holds the timing and easing they
 * share; a subclass constructor sets the frame type, by which ActionNode chooses the track, and
 * the subclass overrides getAction. An action is built from whatever is stored when getAction
 * runs, so later changes to a frame do not reach actions made before.
 */
#pragma once

#include <vector>

#include "base/Ref.h"
#include "base/Types.h"
#include "math/Vec2.h"

namespace kite {
class ActionInterval;
}

namespace studio {

// The values index the track array of ActionNode, so they must run from 0 without gaps, and
// kKeyframeMax must stay last as the track count.
enum FrameType
{
    kKeyframeMove = 0,
    kKeyframeScale,
    kKeyframeRotate,
    kKeyframeTint,
    kKeyframeFade,
    kKeyframeMax
};

// One keyframe of an old editor animation: it makes the engine action that takes a widget from
// the previous keyframe of its track to this one, eased by its easing type.
class ActionFrame : public kite::Ref
{
public:
    ActionFrame() = default;
    ~ActionFrame() override = default;

    void setFrameIndex(int index) { _frameIndex = index; }
    int getFrameIndex() const { return _frameIndex; }
    void setFrameTime(float time) { _frameTime = time; }
    float getFrameTime() const { return _frameTime; }
    void setFrameType(int type) { _frameType = type; }
    int getFrameType() const { return _frameType; }
    // -1 selects the Bezier curve fed by the easing parameters, 1 to 30 the fixed curves, other
    // values no easing.
    void setEasingType(int type) { _easingType = type; }
    int getEasingType() const { return _easingType; }

    // The one-argument form aims at the absolute value; the other may take the preceding frame
    // into account.
    virtual kite::ActionInterval* getAction(float duration);
    virtual kite::ActionInterval* getAction(float duration, ActionFrame* sourceFrame);
    virtual void setEasingParameter(const std::vector<float>& parameter);
    const std::vector<float>& getEasingParameter() const { return _easingParameter; }
    // The action wrapped in the ease of this frame's easing type; null for null.
    virtual kite::ActionInterval* getEasingAction(kite::ActionInterval* action);

protected:
    int _frameType = 0;
    int _frameIndex = 0;
    float _frameTime = 0.0f;
    int _easingType = 0;
    // Read for easing type -1, where the first four values are used.
    std::vector<float> _easingParameter;
};

class ActionMoveFrame : public ActionFrame
{
public:
    ActionMoveFrame() { _frameType = kKeyframeMove; }
    void setPosition(const kite::Vec2& position) { _position = position; }
    kite::Vec2 getPosition() const { return _position; }
    // Overriding this overload hides the two-argument one by name; the using declaration makes it
    // callable on this type again.
    kite::ActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

private:
    kite::Vec2 _position;
};

class ActionScaleFrame : public ActionFrame
{
public:
    ActionScaleFrame() { _frameType = kKeyframeScale; }
    void setScaleX(float scale) { _scaleX = scale; }
    float getScaleX() const { return _scaleX; }
    void setScaleY(float scale) { _scaleY = scale; }
    float getScaleY() const { return _scaleY; }
    kite::ActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

private:
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
};

class ActionRotationFrame : public ActionFrame
{
public:
    ActionRotationFrame() { _frameType = kKeyframeRotate; }
    void setRotation(float rotation) { _rotation = rotation; }
    float getRotation() const { return _rotation; }
    // Both overloads are overridden here, so no using declaration is needed.
    kite::ActionInterval* getAction(float duration) override;
    // From a source frame the step is relative: 350 to 10 turns by -340.
    kite::ActionInterval* getAction(float duration, ActionFrame* sourceFrame) override;

private:
    float _rotation = 0.0f;
};

class ActionFadeFrame : public ActionFrame
{
public:
    ActionFadeFrame() { _frameType = kKeyframeFade; }
    void setOpacity(int opacity) { _opacity = static_cast<float>(opacity); }
    int getOpacity() const { return static_cast<int>(_opacity); }
    kite::ActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

private:
    // Starts fully opaque; kept as a float and cut back to an int when read.
    float _opacity = 255.0f;
};

class ActionTintFrame : public ActionFrame
{
public:
    ActionTintFrame() { _frameType = kKeyframeTint; }
    void setColor(const kite::Color3B& color) { _color = color; }
    kite::Color3B getColor() const { return _color; }
    kite::ActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

private:
    kite::Color3B _color{255, 255, 255};
};

} // namespace studio
