/*
 * Declares the widget base class together with the hooks that a subclass fills in. init calls
 * initRenderer once, the press state hooks then set the look, adaptRenderers runs before each
 * drawing, and createCloneInstance with copySpecialProperties serves cloning. A size exists in
 * three forms, namely the content size in effect, the custom size asked for and the percent of the
 * parent, and the size type says which one leads when the parent changes. Listeners are stored as
 * one function object per kind, so setting a new one replaces the old.
 */
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "2d/ProtectedNode.h"
#include "ui/LayoutParameter.h"
#include "ui/LayoutParameterProtocol.h"

namespace kite {

class EventListenerTouchOneByOne;
class GLProgramState;
class Touch;
class Event;

namespace ui {

// The base of every widget: sizes and positions that can follow the parent's size, content that
// adapts to the widget's renderer, flipping, enabled and highlight states, touches, keyboard focus
// and the layout parameters its container reads.
class LayoutComponent;

// Reference counted: the destructor is protected, so outside code can neither delete a widget nor
// put one on the stack, and has to use create and release.
class Widget : public ProtectedNode, public LayoutParameterProtocol
{
public:
    enum class FocusDirection
    {
        LEFT,
        RIGHT,
        UP,
        DOWN
    };
    // Says which value survives a change of the parent's size: the position itself or its fraction
    // of the parent.
    enum class PositionType
    {
        ABSOLUTE,
        PERCENT
    };
    enum class SizeType
    {
        ABSOLUTE,
        PERCENT
    };
    // CANCELED is also sent when the finger is lifted while the widget is not highlighted, not
    // only when the system ends the touch.
    enum class TouchEventType
    {
        BEGAN,
        MOVED,
        ENDED,
        CANCELED
    };
    enum class TextureResType
    {
        LOCAL = 0,
        PLIST = 1
    };
    enum class BrightStyle
    {
        // Lies outside the real styles, so that the next setBrightStyle always counts as a change.
        NONE = -1,
        NORMAL,
        HIGHLIGHT
    };

    using TouchCallback = std::function<void(Ref*, TouchEventType)>;
    using ClickCallback = std::function<void(Ref*)>;
    using StudioEventCallback = std::function<void(Ref*, int)>;
    // The old target-and-member-function form of the touch listener.
    using LegacyTouchSelector = void (Ref::*)(Ref*, TouchEventType);
    using FocusChangeCallback = std::function<void(Widget*, Widget*)>;
    using NextFocusCallback = std::function<Widget*(FocusDirection)>;

    // Sets only the member defaults. Renderers, anchor and the default focus callback come from
    // init, which create runs.
    Widget();
    static Widget* create();

    // ---- states ----
    virtual void setEnabled(bool enabled);
    // The widget's own flag alone; a disabled ancestor does not show here though it blocks
    // touches.
    bool isEnabled() const { return _enabled; }
    void setBright(bool bright);
    bool isBright() const { return _bright; }
    void setBrightStyle(BrightStyle style);
    bool isHighlighted() const { return _highlight; }
    void setHighlighted(bool highlight);

    // ---- touch ----
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const;
    // When off, touches that start on this widget are not offered to its parents, so a container
    // above cannot react to them.
    void setPropagateTouchEvents(bool propagate) { _propagateTouchEvents = propagate; }
    bool isPropagateTouchEvents() const { return _propagateTouchEvents; }
    void addTouchEventListener(const TouchCallback& callback) { _touchCallback = callback; }
    // Deprecated form: the target is not retained.
    void addTouchEventListener(Ref* target, LegacyTouchSelector selector);
    void addClickEventListener(const ClickCallback& callback) { _clickCallback = callback; }
    // Only stored here; the base class never calls it and leaves that to subclasses.
    virtual void addStudioEventListener(const StudioEventCallback& callback) { _studioEventCallback = callback; }
    // The three positions are in world coordinates and each keeps the value of the latest event of
    // its kind. After a touch without a move, the move position is still that of an earlier touch.
    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }
    virtual bool hitTest(const Vec2& worldPoint);
    bool isClippingParentContainsPoint(const Vec2& worldPoint);
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    virtual void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch);

    // ---- flipping and scale ----
    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return _flippedY; }
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    float getScale() const override;
    void setScale(float scaleX, float scaleY) override;

    // ---- position ----
    using Node::setPosition;
    // An override hides the other overloads of the same name; the using line above keeps them
    // callable on a widget.
    void setPosition(const Vec2& position) override;
    void setPositionPercent(const Vec2& percent);
    const Vec2& getPositionPercent();
    void setPositionType(PositionType type);
    PositionType getPositionType() const { return _positionType; }
    float getLeftBoundary() const;
    float getRightBoundary() const;
    float getBottomBoundary() const;
    float getTopBoundary() const;
    Vec2 getWorldPosition() const;

    // ---- size ----
    void setContentSize(const Size& contentSize) override;
    virtual void setSize(const Size& size) { setContentSize(size); }
    virtual void setSizePercent(const Vec2& percent);
    void setSizeType(SizeType type);
    SizeType getSizeType() const { return _sizeType; }
    // The size asked for, which differs from the content size while the widget follows its
    // renderer.
    const Size& getCustomSize() const { return _customSize; }
    const Vec2& getSizePercent();
    virtual const Size& getLayoutSize() { return _contentSize; }
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return _ignoreSize; }
    void updateSizeAndPosition();
    void updateSizeAndPosition(const Size& parentSize);
    // Changes the flag only; the size follows at the next call that sets it.
    void setUnifySizeEnabled(bool enabled) { _unifySize = enabled; }
    bool isUnifySizeEnabled() const { return _unifySize; }
    // The node's layout component, made and added when it has none.
    LayoutComponent* getOrCreateLayoutComponent();
    // Switches where percents are kept and stops the widget from resolving its own size on entry
    // and those of its children on a resize. It creates no component by itself.
    void setLayoutComponentEnabled(bool enabled) { _usingLayoutComponent = enabled; }
    bool isLayoutComponentEnabled() const { return _usingLayoutComponent; }

    // ---- renderers ----
    virtual Node* getVirtualRenderer() { return this; }
    // A subclass with real content returns its natural size here. The default makes a plain widget
    // keep the size it was given.
    virtual Size getVirtualRendererSize() const { return _contentSize; }
    void updateChildrenDisplayedRGBA();
    GLProgramState* getNormalGLProgramState() const;
    GLProgramState* getGrayGLProgramState() const;

    // ---- layout parameters ----
    // Null is ignored; a parameter replaces the one of its type and makes its type current.
    void setLayoutParameter(LayoutParameter* parameter);
    LayoutParameter* getLayoutParameter() const override;

    // ---- tree, cloning, editor data ----
    Widget* getWidgetParent();
    Widget* clone();
    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }
    void setCallbackName(const std::string& name) { _callbackName = name; }
    const std::string& getCallbackName() const { return _callbackName; }
    void setCallbackType(const std::string& type) { _callbackType = type; }
    const std::string& getCallbackType() const { return _callbackType; }

    // ---- focus ----
    bool isFocused() const { return _focused; }
    void setFocused(bool focus);
    bool isFocusEnabled() const { return _focusEnabled; }
    void setFocusEnabled(bool enable) { _focusEnabled = enable; }
    virtual Widget* findNextFocusedWidget(FocusDirection direction, Widget* current);
    void requestFocus();
    Widget* getCurrentFocusedWidget() const;
    static void enableDpadNavigation(bool enable);
    void setFocusChangeCallback(const FocusChangeCallback& callback) { _focusChangeCallback = callback; }
    void setNextFocusCallback(const NextFocusCallback& callback) { _nextFocusCallback = callback; }
    void onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus);
    void dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus);

    // ---- node ----
    std::string getDescription() const override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    bool init() override;

protected:
    // Defined in the source file; the header needs it only as a pointer type.
    class FocusNavigationController;

    ~Widget() override;

    // An override has to call this version, or child widgets no longer follow the widget's size.
    virtual void onSizeChanged();
    virtual void initRenderer() {}
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    // Can run repeatedly without a change of state, as each change of the highlight on a dimmed
    // widget calls it again, so an override must bear that.
    virtual void onPressStateChangedToDisabled() {}
    virtual void releaseUpEvent();
    virtual void cancelUpEvent();
    // Runs on every visit of a visible widget, so an override should return quickly when nothing
    // has changed.
    virtual void adaptRenderers() {}
    virtual Widget* createCloneInstance();
    // Children have not been copied yet when this runs within clone, and the layout parameters
    // follow after it.
    virtual void copySpecialProperties(Widget* model) { (void)model; }
    virtual void copyClonedWidgetChildren(Widget* model);

    void pushDownEvent();
    void moveEvent();
    // The touch callback, then the legacy selector.
    void reportTouch(TouchEventType type);
    void copyProperties(Widget* model);
    void updateContentSizeWithTextureSize(const Size& size);
    // The size percent's parent: the widget parent, or the plain parent when that is no widget.
    Size parentSizeForPercent() const;
    bool isAncestorsEnabled();
    bool isAncestorsVisible(Node* node);
    static Widget* getAncestorWidget(Node* node);
    // Adds one of the widget's own parts (a renderer, a scroll view's inner container), held and
    // marked kept while the widget has it: the widget goes on using it, so nothing else moves it.
    // role names it in the refusal a caller gets ("inner container").
    void addRenderer(Node* renderer, int localZOrder, int tag, const char* role);
    void removeRenderer(Node* renderer);
    // Holds and keeps a part the widget placed itself further down its tree (a slider's ball images).
    void keepPart(Node* part, const char* role);
    std::string keptPartReason(const Node* part) const override;

    FocusChangeCallback _focusChangeCallback;
    NextFocusCallback _nextFocusCallback;
    // While set, the component holds the valid percents and the two percent fields below are
    // copies refreshed by their getters.
    bool _usingLayoutComponent = false;
    bool _unifySize = false;
    bool _enabled = true;
    bool _bright = true;
    bool _touchEnabled = false;
    bool _highlight = false;
    bool _affectByClipping = false;
    // False here although init turns it on: the difference is what gets that call past its check
    // for an unchanged value.
    bool _ignoreSize = false;
    bool _propagateTouchEvents = true;
    BrightStyle _brightStyle = BrightStyle::NONE;
    SizeType _sizeType = SizeType::ABSOLUTE;
    PositionType _positionType = PositionType::ABSOLUTE;
    int _actionTag = 0;
    Size _customSize;
    // A fraction of the parent's size, so 0.5 is half of it.
    Vec2 _sizePercent;
    Vec2 _positionPercent;
    // The result of the latest onTouchBegan; it is not cleared when the touch ends.
    bool _hit = false;
    // Retained, and set exactly while touch is enabled.
    EventListenerTouchOneByOne* _touchListener = nullptr;
    Vec2 _touchBeganPosition;
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;
    bool _flippedX = false;
    bool _flippedY = false;
    // One parameter per type, retained.
    std::map<LayoutParameter::Type, LayoutParameter*> _layoutParameters;
    // The key that getLayoutParameter looks up; it moves with each setLayoutParameter.
    LayoutParameter::Type _layoutParameterType = LayoutParameter::Type::NONE;
    bool _focused = false;
    bool _focusEnabled = true;
    // A bare pointer, so the target must outlive the widget or be cleared with a null target
    // first.
    Ref* _legacyTouchTarget = nullptr;
    LegacyTouchSelector _legacyTouchSelector = nullptr;
    TouchCallback _touchCallback;
    ClickCallback _clickCallback;
    StudioEventCallback _studioEventCallback;
    std::string _callbackType;
    std::string _callbackName;

    // Includes a part whose add was refused, so being listed here does not prove that the part is
    // a child of this widget.
    Vector<Node*> _heldRenderers;
    // The characters are not copied, so a role must be a literal or other text that outlives the
    // widget.
    std::vector<const char*> _rendererRoles; // by the index in _heldRenderers

    static Widget* _focusedWidget;
    static FocusNavigationController* _focusNavigationController;
};

} // namespace ui
} // namespace kite
