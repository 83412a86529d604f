/*
 * Declares a widget that is also the subject of a layout manager: through LayoutProtocol it hands
 * out its own child list and content size, and createLayoutManager() and doLayout() are the hooks
 * for placing them. Pending work is noted in flags such as _doLayoutDirty and _clippingRectDirty,
 * both raised from the start. Clipping has two routes, stencil and scissor, with separate visit
 * functions, render commands and saved graphics state. The focus search has its own group of index
 * and distance helpers.
 */
#pragma once

#include <functional>
#include <string>

#include "renderer/CustomCommand.h"
#include "renderer/GLStateCache.h"
#include "renderer/GroupCommand.h"
#include "ui/LayoutProtocol.h"
#include "ui/Widget.h"

namespace kite {

// Only pointers to these classes are held below, so a declaration is enough here; a source file
// that calls into them needs their full headers.
class DrawNode;
class LayerColor;
class LayerGradient;

namespace ui {

class Scale9Sprite;

// The container widget: places its children through the layout manager of its type, clips them to
// its rectangle with the stencil buffer or the scissor box, and paints a colour or gradient behind
// them. Anchored at its corner and keeping the size it is given.
class Layout : public Widget, public LayoutProtocol
{
    // Lets ScrollView reach the protected members, so a change to their meaning has to be checked
    // against that class too.
    friend class ScrollView;

public:
    enum class Type
    {
        ABSOLUTE,
        VERTICAL,
        HORIZONTAL,
        RELATIVE
    };
    // A scissor box is an axis-aligned rectangle in window coordinates and cannot follow a rotated
    // widget. The stencil buffer can hold any drawn shape, but has a limited number of bits for
    // nested levels.
    enum class ClippingType
    {
        STENCIL,
        SCISSOR
    };
    enum class BackGroundColorType
    {
        NONE,
        SOLID,
        GRADIENT
    };

    Layout() = default;
    static Layout* create();
    static Ref* createInstance();

    // ---- clipping ----
    virtual void setClippingEnabled(bool enabled);
    virtual bool isClippingEnabled() const { return _clippingEnabled; }
    void setClippingType(ClippingType type);
    ClippingType getClippingType() const { return _clippingType; }
    // World rectangle of the scissor, cut to every clipping layout above; cached until the size
    // changes or the layout enters again.
    const Rect& getClippingRect();

    // ---- layout ----
    virtual void setLayoutType(Type type);
    virtual Type getLayoutType() const { return _layoutType; }
    // Only raises the flag: no child moves during this call, and repeated calls add nothing.
    void requestDoLayout() { _doLayoutDirty = true; }
    virtual void forceDoLayout();
    void doLayout() override;
    LayoutManager* createLayoutManager() override;
    Size getLayoutContentSize() const override { return _contentSize; }
    // Hands out the live list by reference, not a copy, so adding or removing children while
    // walking it changes the list being walked.
    const Vector<Node*>& getLayoutElements() const override { return _children; }

    // ---- background ----
    void setBackGroundColorType(BackGroundColorType type);
    BackGroundColorType getBackGroundColorType() const { return _colorType; }
    void setBackGroundColor(const Color3B& color);
    const Color3B& getBackGroundColor() const { return _color; }
    void setBackGroundColor(const Color3B& startColor, const Color3B& endColor);
    const Color3B& getBackGroundStartColor() const { return _gradientStartColor; }
    const Color3B& getBackGroundEndColor() const { return _gradientEndColor; }
    void setBackGroundColorOpacity(uint8_t opacity);
    uint8_t getBackGroundColorOpacity() const { return _colorOpacity; }
    void setBackGroundColorVector(const Vec2& vector);
    const Vec2& getBackGroundColorVector() const { return _gradientVector; }
    // An empty name does nothing.
    void setBackGroundImage(const std::string& fileName, TextureResType type = TextureResType::LOCAL);
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return _backGroundScale9Enabled; }
    void setBackGroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackGroundImageCapInsets() const { return _backGroundImageCapInsets; }
    void setBackGroundImageColor(const Color3B& color);
    const Color3B& getBackGroundImageColor() const { return _backGroundImageColor; }
    void setBackGroundImageOpacity(uint8_t opacity);
    uint8_t getBackGroundImageOpacity() const { return _backGroundImageOpacity; }
    const Size& getBackGroundImageTextureSize() const { return _backGroundImageTextureSize; }
    void removeBackGroundImage();

    // ---- focus ----
    void setLoopFocus(bool loop) { _loopFocus = loop; }
    bool isLoopFocus() const { return _loopFocus; }
    void setPassFocusToChild(bool pass) { _passFocusToChild = pass; }
    bool isPassFocusToChild() const { return _passFocusToChild; }
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;

    // ---- node ----
    using Widget::addChild;
    // Declaring addChild here hides every base overload of that name; the using line brings back
    // those not overridden below. The four overrides cover the forms with order, tag and name, so
    // each of them enters through this class.
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    // A default argument is taken from the static type of the call, so a call through a base
    // pointer uses the base's default, not this one.
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void onEnter() override;
    void onExit() override;
    std::string getDescription() const override;
    bool init() override;

protected:
    // Protected, so outside code can neither delete a layout directly nor place one on the stack.
    ~Layout() override;

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void onChildDetached(Node* child) override;

    void supplyTheLayoutParameterLackToChild(Widget* child);
    void addBackGroundImage();
    void setStencilClippingSize();
    void stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void onBeforeVisitStencil();
    void onAfterDrawStencil();
    void onAfterVisitStencil();
    void onBeforeVisitScissor();
    void onAfterVisitScissor();

    // Focus search helpers.
    Widget* passFocusToChild(FocusDirection direction, Widget* current);
    void findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget);
    Widget* getNextFocusedWidget(FocusDirection direction, Widget* current);
    Widget* getPreviousFocusedWidget(FocusDirection direction, Widget* current);
    // Steps 2 and 3 of the search after index: from w on, skipping focus-disabled widgets.
    Widget* focusFrom(FocusDirection direction, Widget* current, Widget* candidate, bool forward);
    Widget* endOfSearch(Widget* current);
    Widget* getChildWidgetByIndex(ssize_t index) const;
    bool isLastWidgetInContainer(Widget* widget, FocusDirection direction) const;
    bool isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const;
    int findNearestChildWidgetIndex(FocusDirection direction, Widget* baseWidget);
    int findFarthestChildWidgetIndex(FocusDirection direction, Widget* baseWidget);
    float calculateNearestDistance(Widget* baseWidget);
    float calculateFarthestDistance(Widget* baseWidget);
    int findChildWidgetIndexByDistance(Widget* baseWidget, bool farthest);
    float calculateDistance(Widget* baseWidget, bool farthest);
    int findFirstFocusEnabledWidgetIndex();
    Widget* findFirstNonLayoutWidget();
    bool checkFocusEnabledChild() const;
    Vec2 getWorldCenterPoint(Widget* widget) const;
    Size getLayoutAccumulatedSize() const;

    // Takes a direction and a widget and returns an int, the same shape as the nearest and
    // farthest index finders above. It starts empty, and calling an empty std::function throws, so
    // it has to be assigned before a search calls it.
    std::function<int(FocusDirection, Widget*)> _passFocusToChildCallback;
    bool _backGroundScale9Enabled = false;
    // Null until there is an image sprite, so test it before use. The image settings are kept in
    // fields of their own, which lets the getters answer without a sprite.
    Scale9Sprite* _backGroundImage = nullptr;
    std::string _backGroundImageFileName;
    Rect _backGroundImageCapInsets;
    BackGroundColorType _colorType = BackGroundColorType::NONE;
    TextureResType _backGroundImageTexType = TextureResType::LOCAL;
    Size _backGroundImageTextureSize;
    Color3B _backGroundImageColor = Color3B::WHITE;
    uint8_t _backGroundImageOpacity = 255;
    LayerColor* _colorLayer = nullptr;
    LayerGradient* _gradientLayer = nullptr;
    Color3B _color = Color3B::WHITE;
    // Both ends start white, so a gradient looks like a flat colour until at least one of them is
    // changed.
    Color3B _gradientStartColor = Color3B::WHITE;
    Color3B _gradientEndColor = Color3B::WHITE;
    // Points straight down, as y grows upwards.
    Vec2 _gradientVector = Vec2(0.f, -1.f);
    uint8_t _colorOpacity = 255;
    bool _clippingEnabled = false;
    Type _layoutType = Type::ABSOLUTE;
    ClippingType _clippingType = ClippingType::STENCIL;
    DrawNode* _clippingStencil = nullptr;
    Rect _clippingRect;
    Layout* _clippingParent = nullptr;
    // Starts true because _clippingRect is only default-built at that point and must be computed
    // before its first use.
    bool _clippingRectDirty = true;
    // The saved graphics state is held per layout rather than in statics, so a nested clipping
    // layout does not overwrite what an outer one has put aside.
    GL::StencilState _savedStencil;
    bool _savedDepthWriteMask = true;
    uint32_t _layerMask = 0;
    // This level found no stencil bit left: it leaves the outer levels' clipping in force.
    bool _stencilRefused = false;
    bool _savedColorMask[4] = {true, true, true, true};
    bool _savedScissorEnabled = false;
    Rect _savedScissorRect;
    // The commands are members and so outlive the visit call that fills them in. There is one set
    // per layout: filling it again before it has run would change the commands already set up.
    GroupCommand _groupCommand;
    CustomCommand _beforeStencilCommand;
    CustomCommand _afterDrawStencilCommand;
    CustomCommand _afterVisitStencilCommand;
    CustomCommand _beforeScissorCommand;
    CustomCommand _afterScissorCommand;
    // True from the start, so a new layout counts as not yet placed.
    bool _doLayoutDirty = true;
    // The layout whose children this one holds (a scroll view's inner container): told too when
    // one leaves. Not retained; the owner clears it when it goes.
    Layout* _childrenOwner = nullptr;
    bool _touchIntercepting = false;
    bool _loopFocus = false;
    bool _passFocusToChild = true;
    bool _focusPassing = false;

    // The depth of the stencil clipping being drawn, 0 for the outermost.
    static int s_layer;
};

} // namespace ui
} // namespace kite
