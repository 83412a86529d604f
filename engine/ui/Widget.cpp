/*
 * Gives widgets their shared behaviour: sizes and positions held both as absolute values and as
 * fractions of the parent, press states, touches, cloning and focus. A size change runs through
 * setContentSize, which records the requested size and its percent and then has onSizeChanged pass
 * the new size to child widgets, which resolve their own in turn. A touch arrives from the
 * listener made in setTouchEnabled, is accepted or refused in onTouchBegan, is offered to the
 * widget parents and ends in the callbacks run by reportTouch. Focus is shared by all widgets
 * through two static pointers, the focused widget and an optional controller that turns
 * directional keys into focus searches. While a LayoutComponent is in use, the percent setters and
 * getters go to it instead.
 */
#include "ui/Widget.h"

#include <new>

#include "2d/ChildChecks.h"
#include "base/EventFocus.h"
#include "base/EventKeyboard.h"
#include "base/EventListenerKeyboard.h"
#include "base/EventListenerTouchOneByOne.h"
#include "platform/Touch.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "ui/Layout.h"
#include "ui/LayoutComponent.h"

namespace kite::ui {

// Not retained; the destructor clears it when this widget dies. setFocused(false) leaves it alone,
// so it names the last widget given the focus, whose own flag may be false by now.
Widget* Widget::_focusedWidget = nullptr;
// Exists only while key navigation is on: enableDpadNavigation makes and deletes it, and so may
// the destructor of the focused widget.
Widget::FocusNavigationController* Widget::_focusNavigationController = nullptr;

namespace {

// Percent of a size, 0 where the parent has no extent.
float ratio(float value, float parent)
{
    // The result is a fraction, not a number up to 100: 50 in a parent of 200 gives 0.25.
    return parent > 0.f ? value / parent : 0.f;
}

} // namespace

// Moves the focus with the directional keys, starting from the widget it was last given.
class Widget::FocusNavigationController
{
public:
    // The key listener's lambda captures this controller, so it has to be unhooked before the
    // controller is gone.
    ~FocusNavigationController() { removeKeyboardEventListener(); }

    void enableFocusNavigation(bool enabled)
    {
        // A repeated call changes nothing, so enabling twice does not register a second listener.
        if (_enabled == enabled)
            return;
        _enabled = enabled;
        if (enabled)
            addKeyboardEventListener();
        else
            removeKeyboardEventListener();
    }
    void setFirstFocusedWidget(Widget* widget) { _firstFocusedWidget = widget; }
    // The widget is not held: one that is going away must not be left behind.
    void forget(Widget* widget)
    {
        if (_firstFocusedWidget == widget)
            _firstFocusedWidget = nullptr;
    }

private:
    void addKeyboardEventListener()
    {
        if (_keyboardListener)
            return;
        _keyboardListener = EventListenerKeyboard::create();
        // The lambda holds a bare pointer to the controller, which is why the destructor and every
        // disabling go through removeKeyboardEventListener.
        _keyboardListener->onKeyPressed = [this](EventKeyboard::KeyCode key, Event* event) {
            onKeypadKeyPressed(key, event);
        };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(_keyboardListener,
                                                                                         _keyboardEventPriority);
    }
    void removeKeyboardEventListener()
    {
        if (!_keyboardListener)
            return;
        // The director may be gone already at process end; its dispatcher took the listener with it.
        if (Director* director = Director::peekInstance())
            director->getEventDispatcher()->removeEventListener(_keyboardListener);
        _keyboardListener = nullptr;
    }
    void onKeypadKeyPressed(EventKeyboard::KeyCode key, Event* event)
    {
        (void)event;
        // Without a starting widget the keys do nothing; setFocused supplies one as soon as some
        // widget gets the focus.
        if (!_enabled || !_firstFocusedWidget)
            return;
        FocusDirection direction;
        switch (key) {
        case EventKeyboard::KeyCode::KEY_DPAD_LEFT:
            direction = FocusDirection::LEFT;
            break;
        case EventKeyboard::KeyCode::KEY_DPAD_RIGHT:
            direction = FocusDirection::RIGHT;
            break;
        case EventKeyboard::KeyCode::KEY_DPAD_UP:
            direction = FocusDirection::UP;
            break;
        case EventKeyboard::KeyCode::KEY_DPAD_DOWN:
            direction = FocusDirection::DOWN;
            break;
        default:
            // Other keys leave the focus where it is.
            return;
        }
        // The widget found becomes the start of the next search, so repeated presses walk on from
        // widget to widget. When nothing else is found, the search gives back the current widget
        // and the start stays put. A found widget is still alive here because dispatchFocusEvent
        // holds it until the frame ends.
        _firstFocusedWidget = _firstFocusedWidget->findNextFocusedWidget(direction, _firstFocusedWidget);
    }

    EventListenerKeyboard* _keyboardListener = nullptr;
    Widget* _firstFocusedWidget = nullptr;
    bool _enabled = false;
    int _keyboardEventPriority = 1;
};

Widget* Widget::create()
{
    // The nothrow form yields null instead of an exception when memory runs out. init is a
    // separate step because it calls virtual hooks such as initRenderer, and from the base
    // constructor those would not reach a subclass.
    return ktCreate(new (std::nothrow) Widget(), [](Widget* made) { return made->init(); });
}

Widget::Widget() = default;

void Widget::addRenderer(Node* renderer, int localZOrder, int tag, const char* role)
{
    // The add comes first and the mark second, so that the parent check at the end can tell
    // whether the add took place and withdraw the mark if it did not.
    addProtectedChild(renderer, localZOrder, tag);
    keepPart(renderer, role);
    // A refused add (a node placed elsewhere) leaves it held all the same, as the widget reads it,
    // but only a part in place is the widget's to keep.
    if (renderer->getParent() != this)
        unmarkKeptPart(renderer, this);
}

void Widget::keepPart(Node* part, const char* role)
{
    // The two lists grow together: the role at index i belongs to the renderer at index i.
    // removeRenderer and keptPartReason rely on that, so any change to one list needs the same
    // change to the other.
    _heldRenderers.pushBack(part);
    _rendererRoles.push_back(role);
    markKeptPart(part, this);
}

void Widget::removeRenderer(Node* renderer)
{
    const ssize_t index = _heldRenderers.getIndex(renderer);
    // A node that is not one of the held parts is left alone, wherever it is.
    if (index == -1)
        return;
    // The mark goes before the removal, since a marked node is meant to stay in the widget.
    unmarkKeptPart(renderer, this);
    // The qualified call goes straight to the ProtectedNode version, past an override in a
    // subclass.
    ProtectedNode::removeProtectedChild(renderer, true);
    // The exit handlers may have changed the list: erase the renderer where it is now.
    const ssize_t now = _heldRenderers.getIndex(renderer);
    if (now != -1) {
        // The same index is erased from both lists, role first, so the remaining pairs still
        // match.
        _rendererRoles.erase(_rendererRoles.begin() + now);
        _heldRenderers.erase(now);
    }
}

std::string Widget::keptPartReason(const Node* part) const
{
    // Builds the text of a refusal. For an "inner container" of a plain widget it reads: the node
    // is the Widget's inner container; a widget's own parts stay in it. A node that is not in the
    // list is called just "part". The cast only serves the lookup in a list of non-const pointers.
    const ssize_t index = _heldRenderers.getIndex(const_cast<Node*>(part));
    const char* role = index == -1 ? "part" : _rendererRoles[static_cast<size_t>(index)];
    return "the node is the " + getDescription() + "'s " + role + "; a widget's own parts stay in it";
}

Widget::~Widget()
{
    // Parts a script still holds outlive the widget, free to go elsewhere.
    for (Node* renderer : _heldRenderers)
        unmarkKeptPart(renderer, this);
    // Removes the listener whose handlers capture this widget and drops the reference to it.
    // Within a destructor the call runs Widget's own version, as the subclass part is already
    // destroyed.
    setTouchEnabled(false);
    if (_focusedWidget == this) {
        // Key navigation ends together with the focused widget; enableDpadNavigation(true) starts
        // it again with a new controller.
        delete _focusNavigationController;
        _focusNavigationController = nullptr;
        _focusedWidget = nullptr;
    } else if (_focusNavigationController) {
        // The controller may still start from this widget although another one has the focus, so
        // its pointer is cleared too.
        _focusNavigationController->forget(this);
    }
    // Gives back the one reference that setLayoutParameter took for each entry.
    for (auto& entry : _layoutParameters)
        entry.second->release();
    _layoutParameters.clear();
}

bool Widget::init()
{
    if (!ProtectedNode::init())
        return false;
    // The renderers have to exist first: setBright calls a press state hook and
    // ignoreContentAdaptWithSize asks for the renderer size, and a subclass may answer both from
    // its renderers.
    initRenderer();
    setBright(true);
    // This default is what moves the focus flags. A callback given to setFocusChangeCallback
    // replaces it, so that callback must call onFocusChange itself if the flags are still to
    // follow.
    _focusChangeCallback = [this](Widget* lost, Widget* gained) { onFocusChange(lost, gained); };
    _nextFocusCallback = nullptr;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // The flag starts as false, so this is a real change and gives the widget the size of its
    // renderer. A widget therefore follows its content until told otherwise.
    ignoreContentAdaptWithSize(true);
    return true;
}

std::string Widget::getDescription() const
{
    return "Widget";
}

void Widget::onEnter()
{
    // The parent may be new or may have changed size while this widget was outside the scene, so
    // size and position are resolved against it again on each entry. With a layout component this
    // step is left out.
    if (!_usingLayoutComponent)
        updateSizeAndPosition();
    ProtectedNode::onEnter();
}

void Widget::onExit()
{
    unscheduleUpdate();
    ProtectedNode::onExit();
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;
    // Runs just before drawing, so a subclass can collect several changes and fit its renderers
    // once. A hidden widget skips this until it is shown.
    adaptRenderers();
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
}

Widget* Widget::getWidgetParent()
{
    // Gives null without a parent and also when the direct parent is a plain node.
    // getAncestorWidget is the one that looks further up.
    return dynamic_cast<Widget*>(getParent());
}

Size Widget::parentSizeForPercent() const
{
    const Node* parent = getParent();
    return parent ? parent->getContentSize() : Size::ZERO;
}

// ---- states ----

void Widget::setEnabled(bool enabled)
{
    // Only stores the flag; the look stays the same, as that is up to setBright. onTouchBegan
    // reads it here and, through isAncestorsEnabled, on the widgets above, so disabling a
    // container also blocks new touches on what is inside it.
    _enabled = enabled;
}

void Widget::setBright(bool bright)
{
    _bright = bright;
    if (_bright) {
        // setBrightStyle returns early when the style is unchanged. Without this reset, a widget
        // dimmed while in the NORMAL style would be bright again but never get its normal look
        // back.
        _brightStyle = BrightStyle::NONE;
        setBrightStyle(BrightStyle::NORMAL);
    } else {
        onPressStateChangedToDisabled();
    }
}

void Widget::setBrightStyle(BrightStyle style)
{
    if (_brightStyle == style)
        return;
    _brightStyle = style;
    switch (_brightStyle) {
    case BrightStyle::NORMAL:
        onPressStateChangedToNormal();
        break;
    case BrightStyle::HIGHLIGHT:
        onPressStateChangedToPressed();
        break;
    // NONE only marks that no style has been applied and has no hook.
    default:
        break;
    }
}

void Widget::setHighlighted(bool highlight)
{
    if (highlight == _highlight)
        return;
    // The flag is more than a look: onTouchEnded reads it to decide between a click and a cancel.
    // It is kept up to date even when the widget is not bright and goes on showing the disabled
    // look.
    _highlight = highlight;
    if (_bright)
        setBrightStyle(_highlight ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL);
    else
        onPressStateChangedToDisabled();
}

// ---- flipping and scale ----

void Widget::setFlippedX(bool flippedX)
{
    // The scale is read under the old flag and written under the new one, so callers see the same
    // scale before and after. With scale 2, flipping stores -2 in the node while getScaleX still
    // returns 2.
    const float scale = getScaleX();
    _flippedX = flippedX;
    setScaleX(scale);
}

void Widget::setFlippedY(bool flippedY)
{
    const float scale = getScaleY();
    _flippedY = flippedY;
    setScaleY(scale);
}

void Widget::setScaleX(float scaleX)
{
    // The minus sign lives only in the node's stored scale. getScaleX takes it off again, so
    // flipping never shows up in the scale a caller reads.
    ProtectedNode::setScaleX(_flippedX ? -scaleX : scaleX);
}

float Widget::getScaleX() const
{
    const float scale = ProtectedNode::getScaleX();
    return _flippedX ? -scale : scale;
}

void Widget::setScaleY(float scaleY)
{
    ProtectedNode::setScaleY(_flippedY ? -scaleY : scaleY);
}

float Widget::getScaleY() const
{
    const float scale = ProtectedNode::getScaleY();
    return _flippedY ? -scale : scale;
}

void Widget::setScale(float scale)
{
    // Goes through the widget's own setters so that the flips are kept on both axes.
    setScaleX(scale);
    setScaleY(scale);
    setScaleZ(scale);
}

float Widget::getScale() const
{
    // Stands for both axes only while they are equal; after setScale(2, 3) it returns 2.
    return getScaleX();
}

void Widget::setScale(float scaleX, float scaleY)
{
    setScaleX(scaleX);
    setScaleY(scaleY);
}

// ---- position ----

void Widget::setPosition(const Vec2& position)
{
    // Only a running widget under a widget parent refreshes its percent here, for example (50, 30)
    // in a 200 by 100 parent gives (0.25, 0.3). Outside the scene the stored percent stays
    // untouched, so one set beforehand is still there when onEnter resolves it.
    if (!_usingLayoutComponent && _running) {
        if (Widget* parent = getWidgetParent()) {
            const Size size = parent->getContentSize();
            // One missing extent clears both fractions, which also avoids a division by zero.
            if (size.width <= 0.f || size.height <= 0.f)
                _positionPercent = Vec2::ZERO;
            else
                _positionPercent = Vec2(position.x / size.width, position.y / size.height);
        }
    }
    ProtectedNode::setPosition(position);
}

void Widget::setPositionPercent(const Vec2& percent)
{
    // With a layout component the percent is stored there, the layout is refreshed at once and the
    // widget's own field is left for getPositionPercent to update.
    if (_usingLayoutComponent) {
        LayoutComponent* component = getOrCreateLayoutComponent();
        component->setPositionPercentX(percent.x);
        component->setPositionPercentY(percent.y);
        component->refreshLayout();
        return;
    }
    _positionPercent = percent;
    // Before the widget runs, only the percent is stored. It takes effect in
    // updateSizeAndPosition, provided the position type is PERCENT.
    if (_running) {
        if (Widget* parent = getWidgetParent()) {
            const Size size = parent->getContentSize();
            setPosition(Vec2(size.width * percent.x, size.height * percent.y));
        }
    }
}

const Vec2& Widget::getPositionPercent()
{
    // Refreshes the local copy from the component first, which is why the method is not const. The
    // reference returned is to that field, so copy the value if it must outlast later changes.
    if (_usingLayoutComponent) {
        LayoutComponent* component = getOrCreateLayoutComponent();
        _positionPercent = Vec2(component->getPositionPercentX(), component->getPositionPercentY());
    }
    return _positionPercent;
}

void Widget::setPositionType(PositionType type)
{
    // Changing the type moves nothing by itself; the next updateSizeAndPosition acts on it.
    _positionType = type;
    if (_usingLayoutComponent) {
        LayoutComponent* component = getOrCreateLayoutComponent();
        component->setPositionPercentXEnabled(type != PositionType::ABSOLUTE);
        component->setPositionPercentYEnabled(type != PositionType::ABSOLUTE);
    }
}

LayoutComponent* Widget::getOrCreateLayoutComponent()
{
    return LayoutComponent::bindLayoutComponent(this);
}

float Widget::getLeftBoundary() const
{
    // Edges are in the parent's space and leave scale and rotation out. At x 100 with anchor 0.5
    // and width 40, the left edge is 80 and the right edge 120.
    return getPosition().x - getAnchorPoint().x * _contentSize.width;
}

float Widget::getRightBoundary() const
{
    return getLeftBoundary() + _contentSize.width;
}

float Widget::getBottomBoundary() const
{
    return getPosition().y - getAnchorPoint().y * _contentSize.height;
}

float Widget::getTopBoundary() const
{
    return getBottomBoundary() + _contentSize.height;
}

Vec2 Widget::getWorldPosition() const
{
    // This is where the anchor point lies in the world: the anchor fraction times the size gives
    // the point in the widget's own space, which is then converted.
    return convertToWorldSpace(Vec2(getAnchorPoint().x * _contentSize.width, getAnchorPoint().y * _contentSize.height));
}

// ---- size ----

void Widget::setContentSize(const Size& contentSize)
{
    // The base size must be set before the renderer is asked, because the default
    // getVirtualRendererSize returns _contentSize. A plain widget then gets back exactly the size
    // just set.
    ProtectedNode::setContentSize(contentSize);
    // _customSize keeps what was asked for, while _contentSize may be replaced by the renderer's
    // size on the next lines.
    _customSize = contentSize;
    if (!_unifySize && _ignoreSize)
        _contentSize = getVirtualRendererSize();
    // The percent comes from the requested size, not from the size the renderer imposed. For 100
    // by 50 in a parent of 400 by 200 it is (0.25, 0.25).
    if (!_usingLayoutComponent && _running) {
        const Size parent = parentSizeForPercent();
        _sizePercent = Vec2(ratio(_customSize.width, parent.width), ratio(_customSize.height, parent.height));
    }
    // Comes last so that children are resolved against the final content size.
    onSizeChanged();
}

void Widget::setSizePercent(const Vec2& percent)
{
    if (_usingLayoutComponent) {
        LayoutComponent* component = getOrCreateLayoutComponent();
        component->setUsingPercentContentSize(true);
        component->setPercentContentSize(percent);
        component->refreshLayout();
        return;
    }
    _sizePercent = percent;
    // Outside the scene the old size stays for now, and onEnter applies the percent if the size
    // type is PERCENT.
    Size size = _customSize;
    if (_running) {
        const Size parent = parentSizeForPercent();
        size = Size(parent.width * percent.x, parent.height * percent.y);
    }
    setContentSize(_ignoreSize ? getVirtualRendererSize() : size);
    // setContentSize has just written its argument into _customSize, which may be the renderer's
    // size. The size worked out from the percent is put back: 0.5 of a 400 wide parent stays 200
    // even while the widget shows its renderer's width.
    _customSize = size;
}

void Widget::setSizeType(SizeType type)
{
    // Like the position type, this takes effect at the next update and does not resize the widget
    // here.
    _sizeType = type;
    if (_usingLayoutComponent)
        getOrCreateLayoutComponent()->setUsingPercentContentSize(_sizeType == SizeType::PERCENT);
}

const Vec2& Widget::getSizePercent()
{
    if (_usingLayoutComponent)
        _sizePercent = getOrCreateLayoutComponent()->getPercentContentSize();
    return _sizePercent;
}

void Widget::ignoreContentAdaptWithSize(bool ignore)
{
    // With unified sizes the argument is not used and the flag keeps its value; the call just
    // applies the custom size again.
    if (_unifySize) {
        setContentSize(_customSize);
        return;
    }
    if (_ignoreSize == ignore)
        return;
    _ignoreSize = ignore;
    // Either way the size goes through setContentSize, so the percent and the children follow the
    // switch.
    setContentSize(_ignoreSize ? getVirtualRendererSize() : _customSize);
}

void Widget::updateContentSizeWithTextureSize(const Size& size)
{
    // For subclasses whose renderer got a new natural size. A widget with a fixed size applies its
    // own size again, which still runs onSizeChanged and lets the subclass refit its content.
    setContentSize(_unifySize || _ignoreSize ? size : _customSize);
}

void Widget::updateSizeAndPosition()
{
    updateSizeAndPosition(parentSizeForPercent());
}

void Widget::updateSizeAndPosition(const Size& parentSize)
{
    // The type decides which value leads. ABSOLUTE keeps the size and recomputes the percent;
    // PERCENT keeps the percent and recomputes the size, so 0.25 in a 400 wide parent gives 100.
    switch (_sizeType) {
    case SizeType::ABSOLUTE:
        setContentSize(_ignoreSize ? getVirtualRendererSize() : _customSize);
        // Computed here as well because setContentSize does it only while the widget is running,
        // and against the parent's size rather than the one passed in.
        _sizePercent = Vec2(ratio(_customSize.width, parentSize.width), ratio(_customSize.height, parentSize.height));
        break;
    case SizeType::PERCENT: {
        const Size size(parentSize.width * _sizePercent.x, parentSize.height * _sizePercent.y);
        setContentSize(_ignoreSize ? getVirtualRendererSize() : size);
        _customSize = size;
        break;
    }
    }

    // Position follows the same scheme as size but has a type of its own, so a widget can have a
    // fixed size at a relative place.
    Vec2 position = getPosition();
    switch (_positionType) {
    case PositionType::ABSOLUTE:
        if (parentSize.width <= 0.f || parentSize.height <= 0.f)
            _positionPercent = Vec2::ZERO;
        else
            _positionPercent = Vec2(position.x / parentSize.width, position.y / parentSize.height);
        break;
    case PositionType::PERCENT:
        position = Vec2(parentSize.width * _positionPercent.x, parentSize.height * _positionPercent.y);
        break;
    }
    setPosition(position);
}

void Widget::onSizeChanged()
{
    // The component takes over the arranging of children, so they are not updated from here.
    if (_usingLayoutComponent)
        return;
    // Only direct children that are widgets are told. Each one ends in its own setContentSize and
    // so passes the change on, but a plain node in between stops it.
    for (ssize_t i = 0; i < _children.size(); ++i) {
        if (auto* child = dynamic_cast<Widget*>(_children.at(i)))
            child->updateSizeAndPosition(_contentSize);
    }
}

// ---- renderers ----

void Widget::updateChildrenDisplayedRGBA()
{
    setColor(getColor());
    setOpacity(getOpacity());
}

GLProgramState* Widget::getNormalGLProgramState() const
{
    return GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
}

GLProgramState* Widget::getGrayGLProgramState() const
{
    return GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_GRAYSCALE);
}

// ---- layout parameters ----

void Widget::setLayoutParameter(LayoutParameter* parameter)
{
    // A first parameter of a type is retained and added, and a later one takes over that slot. The
    // map thus holds one reference per entry, which the destructor relies on.
    if (!parameter)
        return;
    const LayoutParameter::Type type = parameter->getLayoutType();
    _layoutParameterType = type;
    auto found = _layoutParameters.find(type);
    if (found == _layoutParameters.end()) {
        parameter->retain();
        _layoutParameters.emplace(type, parameter);
    } else {
        ktRetainAssign(found->second, parameter);
    }
}

LayoutParameter* Widget::getLayoutParameter() const
{
    // Gives the parameter of the type set last, or null before any was set. Parameters of other
    // types stay in the map but are not returned.
    auto found = _layoutParameters.find(_layoutParameterType);
    return found == _layoutParameters.end() ? nullptr : found->second;
}

// ---- cloning ----

Widget* Widget::clone()
{
    // The instance comes from a virtual method, so a subclass yields its own type. Properties are
    // copied before the children are added.
    Widget* made = createCloneInstance();
    if (!made)
        return nullptr;
    made->copyProperties(this);
    made->copyClonedWidgetChildren(this);
    return made;
}

Widget* Widget::createCloneInstance()
{
    // A subclass must override this, or its clones are plain widgets.
    return Widget::create();
}

void Widget::copyClonedWidgetChildren(Widget* model)
{
    const auto& children = model->getChildren();
    for (ssize_t i = 0; i < children.size(); ++i) {
        auto* child = dynamic_cast<Widget*>(children.at(i));
        // A plain node is skipped together with everything below it, including widgets.
        if (!child)
            continue;
        Widget* copy = child->createCloneInstance();
        if (!copy)
            continue;
        // The same steps as in clone, taken child by child, so each subtree is complete before it
        // is added to this widget.
        copy->copyProperties(child);
        copy->copyClonedWidgetChildren(child);
        addChild(copy);
    }
}

void Widget::copyProperties(Widget* model)
{
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    setBright(model->isBright());
    setTouchEnabled(model->isTouchEnabled());
    setLocalZOrder(model->getLocalZOrder());
    setTag(model->getTag());
    setName(model->getName());
    setActionTag(model->getActionTag());
    // Written directly, because ignoreContentAdaptWithSize would resize the widget at this point.
    _ignoreSize = model->_ignoreSize;
    setContentSize(model->_contentSize);
    // setContentSize has just stored the content size as the custom size; the model's requested
    // size is put back here.
    _customSize = model->_customSize;
    _sizeType = model->getSizeType();
    _sizePercent = model->_sizePercent;
    _positionType = model->_positionType;
    _positionPercent = model->_positionPercent;
    setPosition(model->getPosition());
    setAnchorPoint(model->getAnchorPoint());
    // getScaleX returns the scale without the flip, and the flips are set only further down. For a
    // flipped model with scale 2 a fresh clone first gets 2 and then stores -2 when setFlippedX
    // runs.
    setScaleX(model->getScaleX());
    setScaleY(model->getScaleY());
    setRotation(model->getRotation());
    setRotationSkewX(model->getRotationSkewX());
    setRotationSkewY(model->getRotationSkewY());
    setFlippedX(model->isFlippedX());
    setFlippedY(model->isFlippedY());
    setColor(model->getColor());
    setOpacity(model->getOpacity());
    _touchCallback = model->_touchCallback;
    _legacyTouchTarget = model->_legacyTouchTarget;
    _legacyTouchSelector = model->_legacyTouchSelector;
    _clickCallback = model->_clickCallback;
    setFocused(model->_focused);
    setFocusEnabled(model->_focusEnabled);
    _propagateTouchEvents = model->_propagateTouchEvents;

    // The hook runs once the common properties are in place, so an override can rely on the size
    // and the flags.
    copySpecialProperties(model);

    // Parameters are cloned, not shared, so changing the margins of one widget's parameter leaves
    // the other widget alone.
    for (auto& entry : model->_layoutParameters)
        setLayoutParameter(entry.second->clone());
}

// ---- touch ----

void Widget::setTouchEnabled(bool enabled)
{
    // Without this check a second enabling would register another listener and lose the pointer to
    // the first.
    if (enabled == _touchEnabled)
        return;
    _touchEnabled = enabled;
    if (_touchEnabled) {
        _touchListener = EventListenerTouchOneByOne::create();
        // The widget's own reference, given back when touch is disabled.
        _touchListener->retain();
        // Each new listener starts out swallowing touches. setSwallowTouches has no effect without
        // a listener, so call it after touch is enabled, and again after touch was switched off
        // and on.
        _touchListener->setSwallowTouches(true);
        // Each handler keeps the widget alive to its end: a listener it calls may remove the
        // widget or drop the last other reference to it.
        _touchListener->onTouchBegan = [this](Touch* touch, Event* event) {
            retain();
            const bool taken = onTouchBegan(touch, event);
            release();
            return taken;
        };
        _touchListener->onTouchMoved = [this](Touch* touch, Event* event) {
            retain();
            onTouchMoved(touch, event);
            release();
        };
        _touchListener->onTouchEnded = [this](Touch* touch, Event* event) {
            retain();
            onTouchEnded(touch, event);
            release();
        };
        _touchListener->onTouchCancelled = [this](Touch* touch, Event* event) {
            retain();
            onTouchCancelled(touch, event);
            release();
        };
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
    } else {
        // Unregistered while the widget's reference still holds the listener; only then is the
        // reference dropped.
        _eventDispatcher->removeEventListener(_touchListener);
        ktRetainAssign(_touchListener, static_cast<EventListenerTouchOneByOne*>(nullptr));
    }
}

void Widget::setSwallowTouches(bool swallow)
{
    if (_touchListener)
        _touchListener->setSwallowTouches(swallow);
}

bool Widget::isSwallowTouches() const
{
    return _touchListener && _touchListener->isSwallowTouches();
}

void Widget::addTouchEventListener(Ref* target, LegacyTouchSelector selector)
{
    // This form works beside the callback form: if both are set, reportTouch calls both.
    _legacyTouchTarget = target;
    _legacyTouchSelector = selector;
}

bool Widget::hitTest(const Vec2& worldPoint)
{
    // The point is brought into the widget's own space, so its scale and rotation need no extra
    // handling. The edges count as inside: with a size of 100 by 40, the point (100, 40) is a hit.
    const Vec2 local = convertToNodeSpace(worldPoint);
    return local.x >= 0.f && local.y >= 0.f && local.x <= _contentSize.width && local.y <= _contentSize.height;
}

bool Widget::isClippingParentContainsPoint(const Vec2& worldPoint)
{
    _affectByClipping = false;
    Layout* clippingParent = nullptr;
    // Looks for the nearest clipping layout above. The climb goes from widget to widget and ends
    // at the first parent that is a plain node.
    for (Widget* parent = getWidgetParent(); parent; parent = parent->getWidgetParent()) {
        auto* layout = dynamic_cast<Layout*>(parent);
        if (layout && layout->isClippingEnabled()) {
            _affectByClipping = true;
            clippingParent = layout;
            break;
        }
    }
    if (!clippingParent)
        return true;
    if (!clippingParent->hitTest(worldPoint))
        return false;
    // The layout found may itself lie inside another clipping one, so the question is repeated
    // from there. The point has to be inside each of them.
    return clippingParent->isClippingParentContainsPoint(worldPoint);
}

Widget* Widget::getAncestorWidget(Node* node)
{
    // Plain nodes in between are passed over, so isAncestorsEnabled also finds a disabled widget
    // that sits above one.
    for (Node* parent = node->getParent(); parent; parent = parent->getParent()) {
        if (auto* widget = dynamic_cast<Widget*>(parent))
            return widget;
    }
    return nullptr;
}

bool Widget::isAncestorsEnabled()
{
    for (Widget* ancestor = getAncestorWidget(this); ancestor; ancestor = getAncestorWidget(ancestor)) {
        if (!ancestor->isEnabled())
            return false;
    }
    return true;
}

bool Widget::isAncestorsVisible(Node* node)
{
    // Unlike the enabled check this one looks at plain nodes too, since any hidden node hides what
    // is below it.
    for (Node* parent = node->getParent(); parent; parent = parent->getParent()) {
        if (!parent->isVisible())
            return false;
    }
    return true;
}

namespace {

// The parent's listeners may remove or release it while it looks at the touch.
void interceptInParent(Widget* parent, Widget::TouchEventType event, Widget* sender, Touch* touch)
{
    if (!parent)
        return;
    parent->retain();
    parent->interceptTouchEvent(event, sender, touch);
    parent->release();
}

} // namespace

bool Widget::onTouchBegan(Touch* touch, Event* event)
{
    (void)event;
    _hit = false;
    if (isVisible() && isEnabled() && isAncestorsEnabled() && isAncestorsVisible(this)) {
        _touchBeganPosition = touch->getLocation();
        // A point inside the widget still misses if a clipping layout above cuts that area off.
        _hit = hitTest(_touchBeganPosition) && isClippingParentContainsPoint(_touchBeganPosition);
    }
    // Returning false declines the touch, so its later moves and its end do not come to this
    // widget.
    if (!_hit)
        return false;
    // The pressed look comes first, then the parents, then the widget's own listeners, so a
    // listener already finds the widget highlighted.
    setHighlighted(true);
    if (_propagateTouchEvents)
        interceptInParent(getWidgetParent(), TouchEventType::BEGAN, this, touch);
    pushDownEvent();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event* event)
{
    (void)event;
    _touchMovePosition = touch->getLocation();
    // The highlight follows the finger: sliding off the widget clears it and sliding back sets it
    // again.
    setHighlighted(hitTest(_touchMovePosition));
    if (_propagateTouchEvents)
        interceptInParent(getWidgetParent(), TouchEventType::MOVED, this, touch);
    moveEvent();
}

void Widget::onTouchEnded(Touch* touch, Event* event)
{
    (void)event;
    _touchEndPosition = touch->getLocation();
    if (_propagateTouchEvents)
        interceptInParent(getWidgetParent(), TouchEventType::ENDED, this, touch);
    // Saved before the reset below clears it, but after the parents have seen the touch. A parent
    // that took the highlight away in interceptTouchEvent thereby turns the release into a cancel,
    // and so does a finger that ended its moves outside.
    const bool highlighted = _highlight;
    setHighlighted(false);
    if (highlighted)
        releaseUpEvent();
    else
        cancelUpEvent();
}

void Widget::onTouchCancelled(Touch* touch, Event* event)
{
    (void)touch;
    (void)event;
    // A cancelled touch is reported to the widget's own listeners only; the parents are not told
    // and no position is stored.
    setHighlighted(false);
    cancelUpEvent();
}

void Widget::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    // The base only hands the touch further up and keeps the original sender. An override that
    // does not call this version ends the climb at its widget.
    interceptInParent(getWidgetParent(), event, sender, touch);
}

void Widget::reportTouch(TouchEventType type)
{
    // The legacy members are read after the callback has run, so the caller must hold a reference
    // to the widget across this call, as the four event methods below do.
    if (_touchCallback)
        _touchCallback(this, type);
    if (_legacyTouchTarget && _legacyTouchSelector)
        (_legacyTouchTarget->*_legacyTouchSelector)(this, type);
}

// Each step keeps the widget alive: a listener may remove or release it.
void Widget::pushDownEvent()
{
    retain();
    reportTouch(TouchEventType::BEGAN);
    release();
}

void Widget::moveEvent()
{
    retain();
    reportTouch(TouchEventType::MOVED);
    release();
}

void Widget::releaseUpEvent()
{
    retain();
    reportTouch(TouchEventType::ENDED);
    // The click follows the ENDED report and comes only from here, so a cancelled touch never
    // produces one.
    if (_clickCallback)
        _clickCallback(this);
    release();
}

void Widget::cancelUpEvent()
{
    retain();
    reportTouch(TouchEventType::CANCELED);
    release();
}

// ---- focus ----

void Widget::setFocused(bool focus)
{
    _focused = focus;
    if (!focus)
        return;
    // The previous widget keeps its own flag; clearing that is the job of onFocusChange.
    _focusedWidget = this;
    if (_focusNavigationController)
        _focusNavigationController->setFirstFocusedWidget(this);
}

Widget* Widget::getCurrentFocusedWidget() const
{
    return _focusedWidget;
}

void Widget::requestFocus()
{
    if (this == _focusedWidget)
        return;
    // The flags are changed by the callbacks, not here. At the first request there is no focused
    // widget and the losing side is null, which the dispatch accepts.
    dispatchFocusEvent(_focusedWidget, this);
}

void Widget::onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus)
{
    // The losing widget is handled first. With default callbacks a single change runs this twice,
    // once for each widget, and the second run ends in the same state.
    if (widgetLostFocus)
        widgetLostFocus->setFocused(false);
    if (widgetGetFocus)
        widgetGetFocus->setFocused(true);
}

void Widget::dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus)
{
    // A caller may name a widget that does not have the focus, such as a container running a
    // search. The widget recorded as focused then takes its place.
    if (widgetLoseFocus && !widgetLoseFocus->isFocused())
        widgetLoseFocus = _focusedWidget;
    // Also covers two null widgets, so nobody is told about a change that is none.
    if (widgetGetFocus == widgetLoseFocus)
        return;
    // Every listener gets both widgets alive, though an earlier one removed or released them;
    // they are let go with the frame, as the widget that got the focus is handed on to the callers
    // of a focus search.
    if (widgetLoseFocus)
        widgetLoseFocus->retain();
    if (widgetGetFocus)
        widgetGetFocus->retain();
    if (widgetGetFocus && widgetGetFocus->_focusChangeCallback)
        widgetGetFocus->_focusChangeCallback(widgetLoseFocus, widgetGetFocus);
    if (widgetLoseFocus && widgetLoseFocus->_focusChangeCallback)
        widgetLoseFocus->_focusChangeCallback(widgetLoseFocus, widgetGetFocus);
    // The event lives on the stack and is gone when this method returns, so a listener must not
    // keep its address.
    EventFocus event(widgetLoseFocus, widgetGetFocus);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    if (widgetGetFocus)
        widgetGetFocus->autorelease();
    if (widgetLoseFocus)
        widgetLoseFocus->autorelease();
}

Widget* Widget::findNextFocusedWidget(FocusDirection direction, Widget* current)
{
    // A callback set on this widget goes first. If it returns null, the ordinary search below
    // decides.
    if (_nextFocusCallback) {
        Widget* next = _nextFocusCallback(direction);
        if (next) {
            dispatchFocusEvent(this, next);
            return next;
        }
    }
    auto* currentLayout = dynamic_cast<Layout*>(current);
    // A widget that lacks the focus and is not asked on behalf of a layout has nothing to move, so
    // the current widget is given back.
    if (!isFocused() && !currentLayout)
        return current;
    // The layout above is asked before the current one, as the container is what knows the
    // neighbours.
    if (auto* parentLayout = dynamic_cast<Layout*>(getParent()))
        return parentLayout->findNextFocusedWidget(direction, current);
    if (currentLayout)
        return currentLayout->findNextFocusedWidget(direction, current);
    return current;
}

void Widget::enableDpadNavigation(bool enable)
{
    if (enable) {
        if (!_focusNavigationController) {
            _focusNavigationController = new FocusNavigationController();
            // A new controller starts from the widget that already has the focus; otherwise it
            // waits for the next setFocused.
            if (_focusedWidget)
                _focusNavigationController->setFirstFocusedWidget(_focusedWidget);
        }
        _focusNavigationController->enableFocusNavigation(true);
    } else {
        // Deleting null is harmless, so disabling twice is fine. The controller's destructor takes
        // the key listener out.
        delete _focusNavigationController;
        _focusNavigationController = nullptr;
    }
}

} // namespace kite::ui
