/*
 * Arranges child widgets, paints a background behind them, clips them to its box and moves the
 * focus among them. Changes to the children, the type or the size mark the layout dirty, and
 * visit() runs doLayout() before it draws, so several changes cost one pass of the manager.
 * Clipping is done by callbacks that the renderer runs later, with s_layer counting the nested
 * stencil levels. The focus search climbs to parent layouts and goes down into nested ones;
 * _focusPassing tells a layout that the search is being handed to it.
 */
#include "ui/Layout.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <new>
#include <vector>

#include "2d/ChildChecks.h"
#include "2d/ClippingNode.h"
#include "2d/DrawNode.h"
#include "2d/LayerColor.h"
#include "2d/LayerGradient.h"
#include "base/Log.h"
#include "base/ObjectFactory.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"
#include "runtime/Director.h"
#include "ui/LinearHorizontalLayoutManager.h"
#include "ui/LinearLayoutParameter.h"
#include "ui/LinearVerticalLayoutManager.h"
#include "ui/RelativeLayoutManager.h"
#include "ui/RelativeLayoutParameter.h"
#include "ui/Scale9Sprite.h"

// The linker keeps an archive member only when something names it; a program that creates layouts
// by name alone names nothing here. Every program linking kite_ui asks for this symbol
// (engine/CMakeLists.txt), which keeps the registration below.
extern "C" {
// Declared before it is defined: a const at namespace scope has internal linkage unless an earlier
// declaration says extern, and the linker could not find it by name.
extern const char kite_ui_keep_Layout;
const char kite_ui_keep_Layout = 0;
}

namespace kite::ui {

// Index of the stencil level now open, -1 when there is none. All layouts share it:
// onBeforeVisitStencil() raises it and the matching onAfterVisitStencil() lowers it, even for a
// refused level, so the two calls must stay paired.
int Layout::s_layer = -1;

namespace {

const ObjectFactory::TInfo s_layoutType("Layout", &Layout::createInstance);

// The colour's z order is the lower one, so a background image is drawn over a background colour,
// and both come before content at zero or above.
constexpr int kBackGroundColorZ = -2;
constexpr int kBackGroundImageZ = -1;
constexpr int kBackGroundTag = -1;
// Stencil bits of the frame buffer, read at the first stencil clipping drawn; -1 until then.
int s_stencilBits = -1;
bool s_stencilDepthLogged = false;

} // namespace

Layout* Layout::create()
{
    return ktCreate(new (std::nothrow) Layout(), [](Layout* made) { return made->init(); });
}

Ref* Layout::createInstance()
{
    return Layout::create();
}

Layout::~Layout()
{
    // The stencil node is retained by hand in setClippingEnabled() and is in no child list, so its
    // reference has to be given back here.
    if (_clippingStencil)
        _clippingStencil->release();
}

bool Layout::init()
{
    if (!Widget::init())
        return false;
    // A layout keeps a size of its own instead of following a renderer's, and its anchor is its
    // lower left corner.
    ignoreContentAdaptWithSize(false);
    setContentSize(Size::ZERO);
    setAnchorPoint(Vec2::ZERO);
    // The starting choice for passFocusToChild(); findProperSearchingFunctor() replaces it once
    // there is a base widget and a plain widget below this layout to compare. The callback holds
    // this, so it belongs to one layout only.
    _passFocusToChildCallback = [this](FocusDirection direction, Widget* base) {
        return findNearestChildWidgetIndex(direction, base);
    };
    return true;
}

std::string Layout::getDescription() const
{
    return "Layout";
}

// ---- children ----

void Layout::addChild(Node* child)
{
    addChild(child, child->getLocalZOrder(), child->getTag());
}

void Layout::addChild(Node* child, int localZOrder)
{
    addChild(child, localZOrder, child->getTag());
}

void Layout::addChild(Node* child, int localZOrder, int tag)
{
    // A refused child leaves the layout as it was: no parameter is handed out and no dirty mark is
    // set.
    if (!acceptsChild(this, child, "Layout::addChild"))
        return;
    if (auto* widget = dynamic_cast<Widget*>(child))
        supplyTheLayoutParameterLackToChild(widget);
    // Marked first: the child's handlers may free this layout during the add.
    _doLayoutDirty = true;
    Widget::addChild(child, localZOrder, tag);
}

void Layout::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (!acceptsChild(this, child, "Layout::addChild"))
        return;
    if (auto* widget = dynamic_cast<Widget*>(child))
        supplyTheLayoutParameterLackToChild(widget);
    _doLayoutDirty = true;
    Widget::addChild(child, localZOrder, name);
}

void Layout::removeChild(Node* child, bool cleanup)
{
    _doLayoutDirty = true;
    Widget::removeChild(child, cleanup);
}

void Layout::removeAllChildren()
{
    _doLayoutDirty = true;
    Widget::removeAllChildren();
}

void Layout::removeAllChildrenWithCleanup(bool cleanup)
{
    _doLayoutDirty = true;
    Widget::removeAllChildrenWithCleanup(cleanup);
}

void Layout::onChildDetached(Node* child)
{
    Widget::onChildDetached(child);
    // When there is a _childrenOwner it hears of the detached child too, after the base class has
    // dealt with it.
    if (_childrenOwner)
        _childrenOwner->onChildDetached(child);
}

void Layout::supplyTheLayoutParameterLackToChild(Widget* child)
{
    if (!child)
        return;
    // Only a missing parameter or one of the wrong kind is replaced, so settings made on a fitting
    // parameter survive. Types outside these cases leave the child's parameter alone.
    switch (_layoutType) {
    case Type::HORIZONTAL:
    case Type::VERTICAL:
        if (!dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter()))
            child->setLayoutParameter(LinearLayoutParameter::create());
        break;
    case Type::RELATIVE:
        if (!dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter()))
            child->setLayoutParameter(RelativeLayoutParameter::create());
        break;
    default:
        break;
    }
}

// ---- layout ----

void Layout::setLayoutType(Type type)
{
    _layoutType = type;
    // Children added under the old type may lack the kind of parameter the new type works with,
    // and addChild() supplies it only to newcomers, so the present children are gone through here.
    for (ssize_t i = 0; i < _children.size(); ++i) {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i)))
            supplyTheLayoutParameterLackToChild(widget);
    }
    _doLayoutDirty = true;
}

void Layout::forceDoLayout()
{
    _doLayoutDirty = true;
    doLayout();
}

LayoutManager* Layout::createLayoutManager()
{
    switch (_layoutType) {
    case Type::VERTICAL:
        return LinearVerticalLayoutManager::create();
    case Type::HORIZONTAL:
        return LinearHorizontalLayoutManager::create();
    case Type::RELATIVE:
        return RelativeLayoutManager::create();
    default:
        return nullptr;
    }
}

void Layout::doLayout()
{
    if (!_doLayoutDirty)
        return;
    // Sorted first, so that the manager finds the children in their z order. The flag is cleared
    // last: whatever marks this layout dirty during the manager's own work is cleared with it and
    // does not cause another pass at the next visit. A type without a manager clears the flag as
    // well.
    sortAllChildren();
    if (LayoutManager* manager = createLayoutManager())
        manager->doLayout(this);
    _doLayoutDirty = false;
}

// ---- lifecycle and size ----

void Layout::onEnter()
{
    Widget::onEnter();
    // The stencil node is not a child, so entering, and leaving in onExit(), must be passed on to
    // it by hand.
    if (_clippingStencil)
        _clippingStencil->onEnter();
    // The layout may have come under another parent since it last ran, so both the arrangement and
    // the clipping rectangle are worked out afresh.
    _doLayoutDirty = true;
    _clippingRectDirty = true;
}

void Layout::onExit()
{
    Widget::onExit();
    if (_clippingStencil)
        _clippingStencil->onExit();
}

void Layout::onSizeChanged()
{
    Widget::onSizeChanged();
    // Returns at once unless stencil clipping is on, so it can be called here for any state of the
    // layout.
    setStencilClippingSize();
    _doLayoutDirty = true;
    _clippingRectDirty = true;
    if (_colorLayer)
        _colorLayer->setContentSize(_contentSize);
    if (_gradientLayer)
        _gradientLayer->setContentSize(_contentSize);
    if (_backGroundImage) {
        _backGroundImage->setPosition(Vec2(_contentSize.width / 2.f, _contentSize.height / 2.f));
        // Only a nine-sliced image is stretched to the new size; a plain one keeps its own size
        // and is just centred again.
        if (_backGroundScale9Enabled)
            _backGroundImage->setPreferredSize(_contentSize);
    }
}

// ---- drawing and clipping ----

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;
    // Renderers and children are brought up to date before anything is drawn, because drawing uses
    // the sizes and positions set here. An invisible layout has already returned and stays dirty
    // until it is shown.
    adaptRenderers();
    doLayout();
    if (!_clippingEnabled) {
        ProtectedNode::visit(renderer, parentTransform, parentFlags);
        return;
    }
    if (_clippingType == ClippingType::STENCIL)
        stencilClippingVisit(renderer, parentTransform, parentFlags);
    else
        scissorClippingVisit(renderer, parentTransform, parentFlags);
}

void Layout::setClippingEnabled(bool enabled)
{
    if (enabled == _clippingEnabled)
        return;
    _clippingEnabled = enabled;
    // Other clipping needs no node, so the flag is all that changes for it.
    if (_clippingType != ClippingType::STENCIL)
        return;
    if (enabled) {
        _clippingStencil = DrawNode::create();
        // The extra reference keeps the node alive beyond this call, since no child list holds it.
        // A layout that is already running has its own onEnter() behind it, so the node is entered
        // right here.
        _clippingStencil->retain();
        if (_running)
            _clippingStencil->onEnter();
        setStencilClippingSize();
    } else {
        if (_running)
            _clippingStencil->onExit();
        ktRetainAssign(_clippingStencil, static_cast<DrawNode*>(nullptr));
    }
}

void Layout::setClippingType(ClippingType type)
{
    if (type == _clippingType)
        return;
    const bool clipping = _clippingEnabled;
    // Clipping goes off under the old type and on again under the new one, so that the stencil
    // node is released or made as needed. Going from scissor to stencil with clipping on, the
    // first call only clears the flag and the second makes the node.
    setClippingEnabled(false);
    _clippingType = type;
    setClippingEnabled(clipping);
}

void Layout::setStencilClippingSize()
{
    if (!_clippingEnabled || _clippingType != ClippingType::STENCIL || !_clippingStencil)
        return;
    const Vec2 corners[4] = {Vec2::ZERO, Vec2(_contentSize.width, 0.f), Vec2(_contentSize.width, _contentSize.height),
                             Vec2(0.f, _contentSize.height)};
    const Color4F green(0.f, 1.f, 0.f, 1.f);
    // A DrawNode keeps what was drawn into it, so without clearing, a layout that shrank would
    // still let its old area through. The green is only a filler: the polygon is drawn either
    // while the stencil test fails for all pixels or with colour writes off.
    _clippingStencil->clear();
    _clippingStencil->drawPolygon(corners, 4, green, 0.f, green);
}

void Layout::stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelView);

    // The commands are members and their callbacks hold this, so the layout must stay alive until
    // the renderer has run them. The group gives set-up, children and clean-up a queue of their
    // own, which popGroup() closes.
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beforeStencilCommand.init(_globalZOrder);
    _beforeStencilCommand.func = [this]() { onBeforeVisitStencil(); };
    renderer->addCommand(&_beforeStencilCommand);

    _clippingStencil->visit(renderer, _modelView, flags);

    _afterDrawStencilCommand.init(_globalZOrder);
    _afterDrawStencilCommand.func = [this]() { onAfterDrawStencil(); };
    renderer->addCommand(&_afterDrawStencilCommand);

    sortAllChildren();
    sortAllProtectedChildren();
    // Both lists must be sorted, because the first node at zero or above ends each of the first
    // two loops. i and j then carry on from there after draw(), so no node is visited twice. An
    // ordinary child at -1 is visited before the protected background nodes and therefore lies
    // beneath them.
    ssize_t i = 0;
    for (; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (child->getLocalZOrder() >= 0)
            break;
        child->visit(renderer, _modelView, flags);
    }
    ssize_t j = 0;
    for (; j < _protectedChildren.size(); ++j) {
        Node* child = _protectedChildren.at(j);
        if (child->getLocalZOrder() >= 0)
            break;
        child->visit(renderer, _modelView, flags);
    }
    draw(renderer, _modelView, flags);
    for (; j < _protectedChildren.size(); ++j)
        _protectedChildren.at(j)->visit(renderer, _modelView, flags);
    for (; i < _children.size(); ++i)
        _children.at(i)->visit(renderer, _modelView, flags);

    _afterVisitStencilCommand.init(_globalZOrder);
    _afterVisitStencilCommand.func = [this]() { onAfterVisitStencil(); };
    renderer->addCommand(&_afterVisitStencilCommand);

    renderer->popGroup();
    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void Layout::onBeforeVisitStencil()
{
    // Raised before the test, so the outermost level is 0. With 8 stencil bits, levels 0 to 7 clip
    // and a ninth nested one is refused.
    ++s_layer;
    if (s_stencilBits < 0)
        s_stencilBits = GL::getStencilBits();
    // One bit per level: past the frame buffer's bits (or the mask's width) this level cannot clip,
    // so it leaves the levels above in force and keeps its own rectangle from colouring the screen.
    _stencilRefused = s_layer >= s_stencilBits || s_layer >= 31;
    if (_stencilRefused) {
        if (!s_stencilDepthLogged) {
            log("Layout: stencil clipping nested %d deep needs more than the %d stencil bits of the frame buffer; "
                "deeper layouts do not clip further",
                s_layer + 1, s_stencilBits);
            s_stencilDepthLogged = true;
        }
        // The stencil polygon of a refused level is drawn all the same, as its commands are
        // already queued. With colour and depth writes off it leaves no trace, and
        // onAfterDrawStencil() puts both settings back.
        GL::getColorMask(_savedColorMask);
        _savedDepthWriteMask = GL::isDepthWriteEnabled();
        GL::colorMask(false, false, false, false);
        GL::depthMask(false);
        return;
    }

    // Each level owns one bit, and _layerMask joins it to all the bits below: level 2 gives
    // layerBit 4 and _layerMask 7.
    const uint32_t layerBit = 1u << s_layer;
    _layerMask = layerBit | (layerBit - 1);
    _savedStencil = GL::getStencilState();

    GL::enableStencilTest(true);
    // Only this level's bit can be written, so clearing and drawing the shape leave the bits of
    // the enclosing levels as they are.
    GL::stencilMask(layerBit);
    _savedDepthWriteMask = GL::isDepthWriteEnabled();
    GL::depthMask(false);

    // COMPARE_NEVER makes each pixel fail, so nothing is coloured and the fail operation does the
    // work: the full-screen quad zeroes this level's bit, which a sibling clipped earlier at the
    // same depth may have left set.
    GL::stencilFunc(GL::COMPARE_NEVER, static_cast<int32_t>(layerBit), layerBit);
    GL::stencilOp(GL::STENCIL_OP_ZERO, GL::STENCIL_OP_KEEP, GL::STENCIL_OP_KEEP);
    ClippingNode::drawFullScreenQuadClearStencil();

    // The same failing test, now with REPLACE, sets the bit wherever the stencil node draws.
    GL::stencilFunc(GL::COMPARE_NEVER, static_cast<int32_t>(layerBit), layerBit);
    GL::stencilOp(GL::STENCIL_OP_REPLACE, GL::STENCIL_OP_KEEP, GL::STENCIL_OP_KEEP);
}

void Layout::onAfterDrawStencil()
{
    if (_stencilRefused) {
        GL::colorMask(_savedColorMask[0], _savedColorMask[1], _savedColorMask[2], _savedColorMask[3]);
        GL::depthMask(_savedDepthWriteMask);
        return;
    }
    GL::depthMask(_savedDepthWriteMask);
    // A pixel passes only if the bits of this level and of those below it are all set, which cuts
    // the children to the overlap of the nested boxes. At level 2 the stored value must read 7
    // under mask 7. The KEEP operations stop the children from altering the bits.
    GL::stencilFunc(GL::COMPARE_EQUAL, static_cast<int32_t>(_layerMask), _layerMask);
    GL::stencilOp(GL::STENCIL_OP_KEEP, GL::STENCIL_OP_KEEP, GL::STENCIL_OP_KEEP);
}

void Layout::onAfterVisitStencil()
{
    // A refused level saved no stencil state in this pass, so there is nothing to restore; the
    // count goes down in both cases.
    if (!_stencilRefused)
        GL::setStencilState(_savedStencil);
    --s_layer;
}

void Layout::scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // The scissor box is changed by commands, so that it takes effect around the children when the
    // renderer runs them and not during this visit.
    _beforeScissorCommand.init(_globalZOrder);
    _beforeScissorCommand.func = [this]() { onBeforeVisitScissor(); };
    renderer->addCommand(&_beforeScissorCommand);

    ProtectedNode::visit(renderer, parentTransform, parentFlags);

    _afterScissorCommand.init(_globalZOrder);
    _afterScissorCommand.func = [this]() { onAfterVisitScissor(); };
    renderer->addCommand(&_afterScissorCommand);
}

void Layout::onBeforeVisitScissor()
{
    // What was in force before, so that a layout nested in another gives its parent's box back.
    GLView* view = Director::getInstance()->getOpenGLView();
    _savedScissorEnabled = view->isScissorEnabled();
    // The old rectangle is read only when a scissor was in force; onAfterVisitScissor() checks the
    // same flag before it uses the saved value.
    if (_savedScissorEnabled)
        _savedScissorRect = view->getScissorRect();
    const Rect& clip = getClippingRect();
    GL::enableScissorTest(true);
    view->setScissorInPoints(clip.origin.x, clip.origin.y, clip.size.width, clip.size.height);
}

void Layout::onAfterVisitScissor()
{
    if (_savedScissorEnabled) {
        Director::getInstance()->getOpenGLView()->setScissorInPoints(
            _savedScissorRect.origin.x, _savedScissorRect.origin.y, _savedScissorRect.size.width,
            _savedScissorRect.size.height);
    } else {
        GL::enableScissorTest(false);
    }
}

const Rect& Layout::getClippingRect()
{
    if (!_clippingRectDirty)
        return _clippingRect;
    const Vec2 worldPos = convertToWorldSpace(Vec2::ZERO);
    const AffineTransform t = getNodeToWorldAffineTransform();
    const float scissorWidth = _contentSize.width * t.a;
    const float scissorHeight = _contentSize.height * t.d;

    _clippingParent = nullptr;
    // Only an unbroken chain of layouts is climbed: a parent of another class ends the search. The
    // nearest clipping layout is enough, since its own rectangle has already been cut to the one
    // above it.
    for (Node* parent = getParent(); parent;) {
        auto* layout = dynamic_cast<Layout*>(parent);
        if (!layout)
            break;
        if (layout->isClippingEnabled()) {
            _clippingParent = layout;
            break;
        }
        parent = parent->getParent();
    }

    float x = worldPos.x - scissorWidth * _anchorPoint.x;
    float y = worldPos.y - scissorHeight * _anchorPoint.y;
    float width = scissorWidth;
    float height = scissorHeight;
    if (_clippingParent) {
        // Each side that sticks out of the parent shortens the box. With a parent reaching from 0
        // to 100, a box at -20 that is 60 wide gives a leftOffset of -20, so x becomes 0 and the
        // width 40.
        const Rect parentRect = _clippingParent->getClippingRect();
        const float leftOffset = worldPos.x - parentRect.origin.x;
        if (leftOffset < 0.f) {
            x = parentRect.origin.x;
            width += leftOffset;
        }
        const float rightOffset = (worldPos.x + scissorWidth) - (parentRect.origin.x + parentRect.size.width);
        if (rightOffset > 0.f)
            width -= rightOffset;
        const float topOffset = (worldPos.y + scissorHeight) - (parentRect.origin.y + parentRect.size.height);
        if (topOffset > 0.f)
            height -= topOffset;
        const float bottomOffset = worldPos.y - parentRect.origin.y;
        if (bottomOffset < 0.f) {
            y = parentRect.origin.y;
            height += bottomOffset;
        }
        // A box wholly outside the parent ends up with a negative size: 60 wide at 150 against a
        // right edge of 100 gives 60 - 110 = -50. It is raised to 0, an empty rectangle.
        width = std::max(width, 0.f);
        height = std::max(height, 0.f);
    }
    _clippingRect = Rect(x, y, width, height);
    _clippingRectDirty = false;
    return _clippingRect;
}

// ---- background ----

void Layout::setBackGroundColorType(BackGroundColorType type)
{
    if (type == _colorType)
        return;
    auto drop = [this](auto*& layer) {
        if (layer) {
            removeRenderer(layer);
            layer = nullptr;
        }
    };
    // The old layer is dropped while _colorType still names it. The new one is then filled from
    // the stored fields, which the setters keep up to date even when there is no layer.
    switch (_colorType) {
    case BackGroundColorType::NONE:
        drop(_colorLayer);
        drop(_gradientLayer);
        break;
    case BackGroundColorType::SOLID:
        drop(_colorLayer);
        break;
    case BackGroundColorType::GRADIENT:
        drop(_gradientLayer);
        break;
    }
    _colorType = type;
    switch (_colorType) {
    case BackGroundColorType::SOLID:
        _colorLayer = LayerColor::create();
        _colorLayer->setContentSize(_contentSize);
        _colorLayer->setOpacity(_colorOpacity);
        _colorLayer->setColor(_color);
        addRenderer(_colorLayer, kBackGroundColorZ, kBackGroundTag, "background colour layer");
        break;
    case BackGroundColorType::GRADIENT:
        _gradientLayer = LayerGradient::create();
        _gradientLayer->setContentSize(_contentSize);
        _gradientLayer->setOpacity(_colorOpacity);
        _gradientLayer->setStartColor(_gradientStartColor);
        _gradientLayer->setEndColor(_gradientEndColor);
        _gradientLayer->setVector(_gradientVector);
        addRenderer(_gradientLayer, kBackGroundColorZ, kBackGroundTag, "background gradient layer");
        break;
    case BackGroundColorType::NONE:
        break;
    }
}

void Layout::setBackGroundColor(const Color3B& color)
{
    _color = color;
    if (_colorLayer)
        _colorLayer->setColor(color);
}

void Layout::setBackGroundColor(const Color3B& startColor, const Color3B& endColor)
{
    _gradientStartColor = startColor;
    _gradientEndColor = endColor;
    if (_gradientLayer) {
        _gradientLayer->setStartColor(startColor);
        _gradientLayer->setEndColor(endColor);
    }
}

void Layout::setBackGroundColorOpacity(uint8_t opacity)
{
    _colorOpacity = opacity;
    // The type tells which layer exists: setBackGroundColorType() makes the layer that belongs to
    // the type it sets, so the pointer used in each case is there.
    switch (_colorType) {
    case BackGroundColorType::SOLID:
        _colorLayer->setOpacity(opacity);
        break;
    case BackGroundColorType::GRADIENT:
        _gradientLayer->setOpacity(opacity);
        break;
    case BackGroundColorType::NONE:
        break;
    }
}

void Layout::setBackGroundColorVector(const Vec2& vector)
{
    _gradientVector = vector;
    if (_gradientLayer)
        _gradientLayer->setVector(vector);
}

void Layout::addBackGroundImage()
{
    _backGroundImage = Scale9Sprite::create();
    _backGroundImage->setScale9Enabled(false);
    addRenderer(_backGroundImage, kBackGroundImageZ, kBackGroundTag, "background image");
    _backGroundImage->setPosition(Vec2(_contentSize.width / 2.f, _contentSize.height / 2.f));
}

void Layout::setBackGroundImage(const std::string& fileName, TextureResType type)
{
    // An empty name changes nothing, which lets copySpecialProperties() pass on the name of a
    // model that has no picture; removeBackGroundImage() is the way to take one off.
    if (fileName.empty())
        return;
    if (!_backGroundImage) {
        addBackGroundImage();
        _backGroundImage->setScale9Enabled(_backGroundScale9Enabled);
    }
    _backGroundImageFileName = fileName;
    _backGroundImageTexType = type;
    if (type == TextureResType::LOCAL)
        _backGroundImage->initWithFile(fileName);
    else
        _backGroundImage->initWithSpriteFrameName(fileName);
    if (_backGroundScale9Enabled)
        _backGroundImage->setPreferredSize(_contentSize);
    _backGroundImageTextureSize = _backGroundImage->getContentSize();
    _backGroundImage->setPosition(Vec2(_contentSize.width / 2.f, _contentSize.height / 2.f));
    // Colour and opacity may have been set before there was a renderer, so the stored values are
    // put on it after each load.
    _backGroundImage->setColor(_backGroundImageColor);
    _backGroundImage->setOpacity(_backGroundImageOpacity);
}

void Layout::setBackGroundImageScale9Enabled(bool enabled)
{
    if (_backGroundScale9Enabled == enabled)
        return;
    _backGroundScale9Enabled = enabled;
    // The renderer is made here even without a picture: with an empty file name
    // setBackGroundImage() returns at once, and a later call with a name finds the renderer ready.
    if (!_backGroundImage) {
        addBackGroundImage();
        setBackGroundImage(_backGroundImageFileName, _backGroundImageTexType);
    }
    _backGroundImage->setScale9Enabled(_backGroundScale9Enabled);
    setBackGroundImageCapInsets(_backGroundImageCapInsets);
}

void Layout::setBackGroundImageCapInsets(const Rect& capInsets)
{
    _backGroundImageCapInsets = capInsets;
    // Outside nine-slice mode the insets are only stored; setBackGroundImageScale9Enabled() passes
    // them here again when the mode changes.
    if (_backGroundScale9Enabled && _backGroundImage)
        _backGroundImage->setCapInsets(capInsets);
}

void Layout::setBackGroundImageColor(const Color3B& color)
{
    _backGroundImageColor = color;
    if (_backGroundImage)
        _backGroundImage->setColor(color);
}

void Layout::setBackGroundImageOpacity(uint8_t opacity)
{
    _backGroundImageOpacity = opacity;
    if (_backGroundImage)
        _backGroundImage->setOpacity(opacity);
}

void Layout::removeBackGroundImage()
{
    if (!_backGroundImage)
        return;
    // Colour, opacity and the nine-slice flag stay stored, and the next setBackGroundImage()
    // applies them to its new renderer.
    removeRenderer(_backGroundImage);
    _backGroundImage = nullptr;
    _backGroundImageFileName.clear();
    _backGroundImageTextureSize = Size::ZERO;
}

// ---- cloning ----

Widget* Layout::createCloneInstance()
{
    return Layout::create();
}

void Layout::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<Layout*>(widget);
    if (!model)
        return;
    // The values go through the setters, so the clone builds layers, a background renderer and a
    // stencil node of its own and shares none of the model's. The focus callback is not copied,
    // because it holds the layout it was made in.
    setBackGroundImageScale9Enabled(model->_backGroundScale9Enabled);
    setBackGroundImage(model->_backGroundImageFileName, model->_backGroundImageTexType);
    setBackGroundImageCapInsets(model->_backGroundImageCapInsets);
    setBackGroundColorType(model->_colorType);
    setBackGroundColor(model->_color);
    setBackGroundColor(model->_gradientStartColor, model->_gradientEndColor);
    setBackGroundColorOpacity(model->_colorOpacity);
    setBackGroundColorVector(model->_gradientVector);
    setLayoutType(model->getLayoutType()); // a scroll view keeps its type in its inner container
    setClippingEnabled(model->_clippingEnabled);
    setClippingType(model->_clippingType);
    _loopFocus = model->_loopFocus;
    _passFocusToChild = model->_passFocusToChild;
    _touchIntercepting = model->_touchIntercepting;
}

// ---- focus ----

Widget* Layout::findNextFocusedWidget(FocusDirection direction, Widget* current)
{
    // There are two ways in. If this layout has the focus or the search is handed to it, the
    // search goes down to a child when _passFocusToChild is set and otherwise up to the parent. In
    // the other case the search starts from current and follows this layout's axis.
    if (_focusPassing || isFocused()) {
        auto* parent = dynamic_cast<Layout*>(getParent());
        // Cleared before going on, so that a later search does not take this layout for the
        // receiver again.
        _focusPassing = false;
        if (_passFocusToChild) {
            Widget* next = passFocusToChild(direction, current);
            // A layout as the answer means that no plain widget inside took the focus, so the
            // search goes on in the parent. Without a parent that layout is the result.
            if (dynamic_cast<Layout*>(next) && parent) {
                parent->_focusPassing = true;
                return parent->findNextFocusedWidget(direction, this);
            }
            return next;
        }
        if (!parent)
            return this;
        parent->_focusPassing = true;
        return parent->findNextFocusedWidget(direction, this);
    }
    if (!current)
        return nullptr;
    // A plain widget that does not hold the focus is no starting point for a move and is returned
    // as it is.
    if (!current->isFocused() && !dynamic_cast<Layout*>(current))
        return current;

    const bool horizontal = _layoutType == Type::HORIZONTAL;
    const bool vertical = _layoutType == Type::VERTICAL;
    if (!horizontal && !vertical)
        return current;
    const bool along = horizontal ? (direction == FocusDirection::LEFT || direction == FocusDirection::RIGHT)
                                  : (direction == FocusDirection::UP || direction == FocusDirection::DOWN);
    if (along) {
        const bool backwards = direction == FocusDirection::LEFT || direction == FocusDirection::UP;
        return backwards ? getPreviousFocusedWidget(direction, current) : getNextFocusedWidget(direction, current);
    }
    if (direction != FocusDirection::LEFT && direction != FocusDirection::RIGHT && direction != FocusDirection::UP &&
        direction != FocusDirection::DOWN)
        return current;
    // Across its own axis the search has to leave this layout, for example UP in a horizontal one.
    // If the containers above have nothing further in that direction and looping cannot help
    // either, current is the answer.
    if (isLastWidgetInContainer(this, direction) && !isWidgetAncestorSupportLoopFocus(current, direction))
        return current;
    return Widget::findNextFocusedWidget(direction, this);
}

Widget* Layout::passFocusToChild(FocusDirection direction, Widget* current)
{
    // Returning this, a layout, tells findNextFocusedWidget() that no child can take the focus.
    if (!checkFocusEnabledChild())
        return this;
    Widget* previous = _focusedWidget;
    findProperSearchingFunctor(direction, previous);
    const int index = _passFocusToChildCallback ? _passFocusToChildCallback(direction, previous) : 0;
    Widget* next = getChildWidgetByIndex(index);
    // A nested layout chooses among its own children and sees to the focus event itself, so an
    // event is sent from here only for a plain widget.
    if (auto* layout = dynamic_cast<Layout*>(next)) {
        layout->_focusPassing = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    dispatchFocusEvent(current, next);
    return next;
}

void Layout::findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget)
{
    if (!baseWidget)
        return;
    Widget* first = findFirstNonLayoutWidget();
    if (!first)
        return;
    // The nearest child is chosen when the first plain widget lies ahead of the base in the
    // direction of travel, the farthest when it lies behind. Going RIGHT from x 50 with that
    // widget at 200 gives nearest; from x 300 it gives farthest.
    const Vec2 base = getWorldCenterPoint(baseWidget);
    const Vec2 firstCenter = getWorldCenterPoint(first);
    bool nearest = false;
    switch (direction) {
    case FocusDirection::LEFT:
        nearest = base.x > firstCenter.x;
        break;
    case FocusDirection::RIGHT:
        nearest = base.x <= firstCenter.x;
        break;
    case FocusDirection::UP:
        nearest = base.y < firstCenter.y;
        break;
    case FocusDirection::DOWN:
        nearest = base.y > firstCenter.y;
        break;
    }
    if (nearest) {
        _passFocusToChildCallback = [this](FocusDirection d, Widget* w) { return findNearestChildWidgetIndex(d, w); };
    } else {
        _passFocusToChildCallback = [this](FocusDirection d, Widget* w) { return findFarthestChildWidgetIndex(d, w); };
    }
}

Widget* Layout::endOfSearch(Widget* current)
{
    // A layout answers with itself, which findNextFocusedWidget() reads as nothing found inside; a
    // plain widget gives way to _focusedWidget.
    return dynamic_cast<Layout*>(current) ? current : _focusedWidget;
}

// Moves to candidate, skipping focus-disabled widgets in the search direction. A search that comes
// back to a widget it skipped (every widget child disabled) ends on the current widget.
Widget* Layout::focusFrom(FocusDirection direction, Widget* current, Widget* candidate, bool forward)
{
    // current moves along with the skipped widgets, so the real starting point is kept apart for
    // the focus event. With children A, B (disabled) and C, going forward from A skips B, reaches
    // C at index 2 and dispatches the event from A to C.
    Widget* const start = current;
    std::vector<Widget*> skipped;
    Widget* w = candidate;
    while (true) {
        if (!w)
            return current;
        if (w->isFocusEnabled()) {
            if (auto* layout = dynamic_cast<Layout*>(w)) {
                layout->_focusPassing = true;
                return layout->findNextFocusedWidget(direction, layout);
            }
            dispatchFocusEvent(start, w);
            return w;
        }
        if (std::find(skipped.begin(), skipped.end(), w) != skipped.end())
            return start;
        skipped.push_back(w);
        // Repeat from the skipped widget.
        current = w;
        const ssize_t at = _children.getIndex(current);
        const ssize_t index = forward ? at + 1 : at - 1;
        if (forward ? index < _children.size() : index >= 0) {
            w = getChildWidgetByIndex(index);
            continue;
        }
        if (_loopFocus) {
            // Wrapping round makes sense only if some child can take the focus; otherwise the
            // search ends here.
            if (!checkFocusEnabledChild())
                return endOfSearch(current);
            w = getChildWidgetByIndex(forward ? 0 : _children.size() - 1);
            continue;
        }
        if (isLastWidgetInContainer(current, direction) && !isWidgetAncestorSupportLoopFocus(this, direction))
            return endOfSearch(current);
        return Widget::findNextFocusedWidget(direction, this);
    }
}

Widget* Layout::getNextFocusedWidget(FocusDirection direction, Widget* current)
{
    const ssize_t index = _children.getIndex(current) + 1;
    if (index < _children.size())
        return focusFrom(direction, current, getChildWidgetByIndex(index), true);
    // Past the last child there are three ways on: wrap to the start when this layout loops, stop
    // when the containers above offer nothing further, or let Widget carry the search on from this
    // layout.
    if (_loopFocus) {
        if (!checkFocusEnabledChild())
            return endOfSearch(current);
        return focusFrom(direction, current, getChildWidgetByIndex(0), true);
    }
    if (isLastWidgetInContainer(current, direction) && !isWidgetAncestorSupportLoopFocus(this, direction))
        return endOfSearch(current);
    return Widget::findNextFocusedWidget(direction, this);
}

Widget* Layout::getPreviousFocusedWidget(FocusDirection direction, Widget* current)
{
    const ssize_t at = _children.getIndex(current);
    // The first child and a current that is not among the children both give -1, and so go
    // straight to the looping and leaving steps below.
    const ssize_t index = at < 0 ? -1 : at - 1;
    if (index >= 0)
        return focusFrom(direction, current, getChildWidgetByIndex(index), false);
    if (_loopFocus) {
        if (!checkFocusEnabledChild())
            return endOfSearch(current);
        return focusFrom(direction, current, getChildWidgetByIndex(_children.size() - 1), false);
    }
    if (isLastWidgetInContainer(current, direction) && !isWidgetAncestorSupportLoopFocus(this, direction))
        return endOfSearch(current);
    return Widget::findNextFocusedWidget(direction, this);
}

Widget* Layout::getChildWidgetByIndex(ssize_t index) const
{
    const ssize_t count = _children.size();
    // The index need not hold a widget. The search runs from it to the end and then from 0 up to
    // it, so null means that there is no widget child at all. With a widget only at 0, index 2 of
    // three children still finds it.
    for (ssize_t i = std::max<ssize_t>(index, 0); i < count; ++i) {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i)))
            return widget;
    }
    for (ssize_t i = 0; i < std::min(index, count); ++i) {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i)))
            return widget;
    }
    return nullptr;
}

bool Layout::isLastWidgetInContainer(Widget* widget, FocusDirection direction) const
{
    // Climbs through the parents: along the direction's axis the widget must stand at the edge,
    // while a layout lying across it does not matter. The second of three children in a vertical
    // layout gives false for DOWN; for LEFT it gives true if no further layout encloses that one.
    // A parent of another type gives false at once.
    for (Widget* at = widget;;) {
        auto* parent = dynamic_cast<Layout*>(at->getParent());
        if (!parent)
            return true;
        const Vector<Node*>& siblings = parent->getChildren();
        const ssize_t index = siblings.getIndex(at);
        const bool first = index == 0;
        const bool last = index == siblings.size() - 1;
        if (parent->_layoutType == Type::HORIZONTAL) {
            if (direction == FocusDirection::LEFT && !first)
                return false;
            if (direction == FocusDirection::RIGHT && !last)
                return false;
        } else if (parent->_layoutType == Type::VERTICAL) {
            if (direction == FocusDirection::UP && !first)
                return false;
            if (direction == FocusDirection::DOWN && !last)
                return false;
        } else {
            return false;
        }
        at = parent;
    }
}

bool Layout::isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const
{
    // The nearest looping ancestor decides, and only along its own axis; those above it are not
    // asked. The climb starts at the parent, so the widget's own loop setting does not count.
    for (Widget* at = widget;;) {
        auto* parent = dynamic_cast<Layout*>(at->getParent());
        if (!parent)
            return false;
        if (parent->isLoopFocus()) {
            if (parent->_layoutType == Type::HORIZONTAL)
                return direction == FocusDirection::LEFT || direction == FocusDirection::RIGHT;
            if (parent->_layoutType == Type::VERTICAL)
                return direction == FocusDirection::UP || direction == FocusDirection::DOWN;
            return false;
        }
        at = parent;
    }
}

int Layout::findNearestChildWidgetIndex(FocusDirection, Widget* baseWidget)
{
    return findChildWidgetIndexByDistance(baseWidget, false);
}

int Layout::findFarthestChildWidgetIndex(FocusDirection, Widget* baseWidget)
{
    return findChildWidgetIndexByDistance(baseWidget, true);
}

// The focus-enabled child nearest to (or farthest from) the base widget; a nested layout counts
// with its own nearest (farthest) child.
int Layout::findChildWidgetIndexByDistance(Widget* baseWidget, bool farthest)
{
    // Without a base outside this layout there is no distance to compare, so the first enabled
    // child is taken.
    if (!baseWidget || baseWidget == this)
        return findFirstFocusEnabledWidgetIndex();
    const Vec2 base = getWorldCenterPoint(baseWidget);
    // Starts at the worst value, so that a real distance replaces it; the strict comparison below
    // keeps the earlier child on a tie. With the base at x 240 and children centred at 100 and 250
    // on the same line, nearest finds index 1 and farthest index 0.
    float best = farthest ? -FLT_MAX : FLT_MAX;
    int found = 0;
    for (ssize_t i = 0; i < _children.size(); ++i) {
        auto* widget = dynamic_cast<Widget*>(_children.at(i));
        if (!widget || !widget->isFocusEnabled())
            continue;
        float distance;
        if (auto* layout = dynamic_cast<Layout*>(widget))
            distance = layout->calculateDistance(baseWidget, farthest);
        else
            distance = getWorldCenterPoint(widget).distance(base);
        if (farthest ? distance > best : distance < best) {
            best = distance;
            found = static_cast<int>(i);
        }
    }
    return found;
}

namespace {

// Whole units, as the comparison of nested layouts counts them.
float truncatedDistance(float distance)
{
    // The limits are tested first because casting a float outside the int range is undefined. The
    // negated comparison also catches NaN, which becomes INT_MAX. 12.9 becomes 12, and the FLT_MAX
    // of a nested layout with nothing to measure becomes INT_MAX.
    if (!(distance < static_cast<float>(INT_MAX)))
        return static_cast<float>(INT_MAX);
    if (!(distance > static_cast<float>(INT_MIN)))
        return static_cast<float>(INT_MIN);
    return static_cast<float>(static_cast<int>(distance));
}

} // namespace

float Layout::calculateNearestDistance(Widget* baseWidget)
{
    return calculateDistance(baseWidget, false);
}

float Layout::calculateFarthestDistance(Widget* baseWidget)
{
    return calculateDistance(baseWidget, true);
}

float Layout::calculateDistance(Widget* baseWidget, bool farthest)
{
    const Vec2 base = getWorldCenterPoint(baseWidget);
    float best = farthest ? -FLT_MAX : FLT_MAX;
    for (ssize_t i = 0; i < _children.size(); ++i) {
        float distance;
        // Nested layouts are measured whether or not they are focus-enabled, unlike plain widgets.
        // If nothing can be measured, the starting value goes back: FLT_MAX for nearest, -FLT_MAX
        // for farthest.
        if (auto* layout = dynamic_cast<Layout*>(_children.at(i))) {
            distance = truncatedDistance(layout->calculateDistance(baseWidget, farthest));
        } else if (auto* widget = dynamic_cast<Widget*>(_children.at(i)); widget && widget->isFocusEnabled()) {
            distance = truncatedDistance(getWorldCenterPoint(widget).distance(base));
        } else {
            continue;
        }
        best = farthest ? std::max(best, distance) : std::min(best, distance);
    }
    return best;
}

int Layout::findFirstFocusEnabledWidgetIndex()
{
    for (ssize_t i = 0; i < _children.size(); ++i) {
        auto* widget = dynamic_cast<Widget*>(_children.at(i));
        if (widget && widget->isFocusEnabled())
            return static_cast<int>(i);
    }
    // 0 also stands for having no enabled child, so a caller that must tell the two apart asks
    // checkFocusEnabledChild() first, as passFocusToChild() does.
    return 0;
}

Widget* Layout::findFirstNonLayoutWidget()
{
    for (ssize_t i = 0; i < _children.size(); ++i) {
        // A nested layout is searched in its place among the children, and one without plain
        // widgets is passed over. Focus-disabled widgets count too, as the result serves only as a
        // position to compare with.
        if (auto* layout = dynamic_cast<Layout*>(_children.at(i))) {
            if (Widget* found = layout->findFirstNonLayoutWidget())
                return found;
        } else if (auto* widget = dynamic_cast<Widget*>(_children.at(i))) {
            return widget;
        }
    }
    return nullptr;
}

bool Layout::checkFocusEnabledChild() const
{
    for (ssize_t i = 0; i < _children.size(); ++i) {
        auto* widget = dynamic_cast<Widget*>(_children.at(i));
        if (widget && widget->isFocusEnabled())
            return true;
    }
    return false;
}

Vec2 Layout::getWorldCenterPoint(Widget* widget) const
{
    auto* layout = dynamic_cast<Layout*>(widget);
    // For a layout the centre comes from the space its children add up to, not from its content
    // size, which init() leaves at zero until someone sets it.
    const Size size = layout ? layout->getLayoutAccumulatedSize() : widget->getContentSize();
    return widget->convertToWorldSpace(Vec2(size.width / 2.f, size.height / 2.f));
}

Size Layout::getLayoutAccumulatedSize() const
{
    Size total;
    int widgetCount = 0;
    for (ssize_t i = 0; i < _children.size(); ++i) {
        if (auto* layout = dynamic_cast<Layout*>(_children.at(i))) {
            total = total + layout->getLayoutAccumulatedSize();
        } else if (auto* widget = dynamic_cast<Widget*>(_children.at(i))) {
            ++widgetCount;
            Margin margin;
            if (LayoutParameter* parameter = widget->getLayoutParameter())
                margin = parameter->getMargin();
            const Size size = widget->getContentSize();
            // Half of each pair of margins is added: a left and a right margin of 10 make the
            // widget count as 10 wider.
            total = total + Size(size.width + (margin.left + margin.right) * 0.5f,
                                 size.height + (margin.top + margin.bottom) * 0.5f);
        }
    }
    if (widgetCount > 0) {
        // The loop has summed both axes, but across the layout's axis the children do not follow
        // one another, so that side is cut to the average. Widgets of 100 by 40 and 60 by 60 in a
        // horizontal layout sum to 160 by 100, and 100 - 100 / 2 * 1 leaves a height of 50.
        if (_layoutType == Type::HORIZONTAL)
            total.height -= total.height / widgetCount * (widgetCount - 1);
        else if (_layoutType == Type::VERTICAL)
            total.width -= total.width / widgetCount * (widgetCount - 1);
    }
    return total;
}

} // namespace kite::ui
