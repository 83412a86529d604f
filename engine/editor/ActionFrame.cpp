/*
 * Turns a stored keyframe into a timed engine action. A concrete frame builds an action that ends
 * at its own value and passes it through getEasingAction, which wraps it in the curve picked by
 * the easing type. Callers may also hand over the preceding frame: rotation uses it to build a
 * relative turn, while the base class drops it and dispatches to the one-argument form. A null
 * result means there is no action to run.
 */
#include "editor/ActionFrame.h"

#include "2d/ActionEase.h"
#include "2d/ActionProperty.h"
#include "base/Log.h"

namespace studio {

using kite::ActionInterval;

ActionInterval* ActionFrame::getAction(float duration)
{
    (void)duration;
    // Reached when a subclass does not override this form; ActionNode skips the null result.
    kite::log("Need a definition of <getAction> for ActionFrame");
    return nullptr;
}

ActionInterval* ActionFrame::getAction(float duration, ActionFrame* sourceFrame)
{
    (void)sourceFrame;
    // The call is virtual, so a move, scale, fade or tint frame lands in its own override even
    // though the source is ignored here.
    return getAction(duration);
}

void ActionFrame::setEasingParameter(const std::vector<float>& parameter)
{
    _easingParameter = parameter;
}

ActionInterval* ActionFrame::getEasingAction(ActionInterval* action)
{
    if (!action)
        return nullptr;
    using namespace kite;
    // The numbers come straight from the animation data, so the mapping is part of the file format
    // and must not be shifted.
    switch (_easingType) {
    case 1:
        return EaseSineIn::create(action);
    case 2:
        return EaseSineOut::create(action);
    case 3:
        return EaseSineInOut::create(action);
    case 4:
        return EaseQuadraticActionIn::create(action);
    case 5:
        return EaseQuadraticActionOut::create(action);
    case 6:
        return EaseQuadraticActionInOut::create(action);
    case 7:
        return EaseCubicActionIn::create(action);
    case 8:
        return EaseCubicActionOut::create(action);
    case 9:
        return EaseCubicActionInOut::create(action);
    case 10:
        return EaseQuarticActionIn::create(action);
    case 11:
        return EaseQuarticActionOut::create(action);
    case 12:
        return EaseQuarticActionInOut::create(action);
    case 13:
        return EaseQuinticActionIn::create(action);
    case 14:
        return EaseQuinticActionOut::create(action);
    case 15:
        return EaseQuinticActionInOut::create(action);
    case 16:
        return EaseExponentialIn::create(action);
    case 17:
        return EaseExponentialOut::create(action);
    case 18:
        return EaseExponentialInOut::create(action);
    case 19:
        return EaseCircleActionIn::create(action);
    case 20:
        return EaseCircleActionOut::create(action);
    case 21:
        return EaseCircleActionInOut::create(action);
    case 22:
        return EaseElasticIn::create(action);
    case 23:
        return EaseElasticOut::create(action);
    case 24:
        return EaseElasticInOut::create(action);
    case 25:
        return EaseBackIn::create(action);
    case 26:
        return EaseBackOut::create(action);
    case 27:
        return EaseBackInOut::create(action);
    case 28:
        return EaseBounceIn::create(action);
    case 29:
        return EaseBounceOut::create(action);
    case 30:
        return EaseBounceInOut::create(action);
    case -1: {
        EaseBezierAction* bezier = EaseBezierAction::create(action);
        if (!bezier)
            return nullptr;
        // Missing control values stay 0 and extra ones are ignored: {0.2, 0.8} becomes (0.2, 0.8,
        // 0, 0).
        float p[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (size_t i = 0; i < 4 && i < _easingParameter.size(); ++i)
            p[i] = _easingParameter[i];
        bezier->setBezierParamer(p[0], p[1], p[2], p[3]);
        return bezier;
    }
    // Type 0 and unlisted numbers run the action unwrapped, without an ease.
    default:
        return action;
    }
}

ActionInterval* ActionMoveFrame::getAction(float duration)
{
    return getEasingAction(kite::MoveTo::create(duration, _position));
}

ActionInterval* ActionScaleFrame::getAction(float duration)
{
    return getEasingAction(kite::ScaleTo::create(duration, _scaleX, _scaleY));
}

ActionInterval* ActionRotationFrame::getAction(float duration)
{
    return getEasingAction(kite::RotateTo::create(duration, _rotation));
}

ActionInterval* ActionRotationFrame::getAction(float duration, ActionFrame* sourceFrame)
{
    auto* source = dynamic_cast<ActionRotationFrame*>(sourceFrame);
    // A null source, or one of another frame type, falls back to the absolute turn.
    if (!source)
        return getAction(duration);
    // The relative turn adds to the angle the widget has at the start, so the widget must already
    // stand at the source rotation; updateActionToTimeLine in ActionNode puts it there first.
    return getEasingAction(kite::RotateBy::create(duration, _rotation - source->getRotation()));
}

ActionInterval* ActionFadeFrame::getAction(float duration)
{
    const auto opacity = static_cast<uint8_t>(static_cast<int>(_opacity));
    return getEasingAction(kite::FadeTo::create(duration, opacity));
}

ActionInterval* ActionTintFrame::getAction(float duration)
{
    return getEasingAction(kite::TintTo::create(duration, _color.r, _color.g, _color.b));
}

} // namespace studio
