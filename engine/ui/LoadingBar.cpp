/*
 * Draws a progress bar by showing part of one picture: a plain picture is cropped through its
 * texture rect, a nine-sliced one is resized. Loading a texture records its full size, from which
 * the crop and the stretch are worked out. Most setters store their value and update the renderer
 * at once, while a size change only raises a dirty flag that adaptRenderers settles later.
 * Direction decides the anchor, the mirroring and the edge on which the renderer sits.
 */
#include "ui/LoadingBar.h"

#include <new>

#include "2d/Sprite.h"
#include "ui/Scale9Sprite.h"
#include "ui/RendererHelpers.h"

// Keeps the registration below in programs that create loading bars by name only.
extern "C" {
// A namespace-scope const has internal linkage in C++; declaring it extern first lets other object
// files refer to it.
extern const char kite_ui_keep_LoadingBar;
const char kite_ui_keep_LoadingBar = 0;
}

namespace kite::ui {

ObjectFactory::TInfo LoadingBar::__Type("LoadingBar", &LoadingBar::createInstance);

LoadingBar::LoadingBar() = default;

LoadingBar::~LoadingBar() = default;

LoadingBar* LoadingBar::create()
{
    return ktCreate(new (std::nothrow) LoadingBar(), [](LoadingBar* made) { return made->init(); });
}

LoadingBar* LoadingBar::create(const std::string& textureName, float percentage)
{
    return create(textureName, TextureResType::LOCAL, percentage);
}

LoadingBar* LoadingBar::create(const std::string& textureName, TextureResType texType, float percentage)
{
    LoadingBar* bar = create();
    if (!bar)
        return nullptr;
    bar->loadTexture(textureName, texType);
    bar->setPercent(percentage);
    return bar;
}

Ref* LoadingBar::createInstance()
{
    return create();
}

void LoadingBar::initRenderer()
{
    _barRenderer = Scale9Sprite::create();
    _barRenderer->setScale9Enabled(false);
    addRenderer(_barRenderer, -1, -1, "bar renderer");
    // Matches the default LEFT direction, because setDirection returns early when given the
    // current one.
    _barRenderer->setAnchorPoint(Vec2(0.f, 0.5f));
}

void LoadingBar::applyDirectionToRenderer()
{
    const bool mirror = _direction == Direction::RIGHT;
    _barRenderer->setAnchorPoint(mirror ? Vec2(1.f, 0.5f) : Vec2(0.f, 0.5f));
    // Only the plain picture is mirrored; a nine-sliced bar just changes its anchor.
    if (!_scale9Enabled) {
        if (Sprite* image = _barRenderer->getSprite())
            image->setFlippedX(mirror);
    }
}

void LoadingBar::placeBarRenderer()
{
    // A RIGHT bar of length 300 is pinned at x 300, so it shrinks towards that edge.
    const float x = _direction == Direction::RIGHT ? _totalLength : 0.f;
    _barRenderer->setPosition(x, _contentSize.height / 2.f);
}

void LoadingBar::loadTexture(const std::string& texture, TextureResType texType)
{
    if (texture.empty())
        return;
    _renderBarTexType = texType;
    _textureFile = texture;
    detail::loadTextureInto(_barRenderer, texture, texType);
    // Read before updateProgressBar crops anything, since every later crop is a fraction of this
    // full width.
    _barRendererTextureSize = _barRenderer->getContentSize();
    applyDirectionToRenderer();
    _barRenderer->setCapInsets(_capInsets);
    updateChildrenDisplayedRGBA();
    barRendererScaleChangedWithSize();
    updateContentSizeWithTextureSize(_barRendererTextureSize);
    // The new picture needs the stored percent applied here, as setPercent skips an unchanged
    // value.
    updateProgressBar();
    _barRendererAdaptDirty = true;
}

void LoadingBar::setPercent(float percent)
{
    if (percent > 100.f)
        percent = 100.f;
    if (percent < 0.f)
        percent = 0.f;
    if (percent == _percent)
        return;
    _percent = percent;
    // Without a length the percent is only stored; loadTexture applies it later.
    if (_totalLength <= 0.f)
        return;
    updateProgressBar();
}

void LoadingBar::updateProgressBar()
{
    if (_scale9Enabled) {
        setScale9Scale();
        return;
    }
    Sprite* image = _barRenderer->getSprite();
    if (!image)
        return;
    // The rect keeps its origin and changes its width: a 200 wide picture at 25 percent shows 50.
    // Starting from the full texture width, not the current rect, keeps repeated calls from
    // shrinking it further.
    Rect rect = image->getTextureRect();
    rect.size.width = _barRendererTextureSize.width * (_percent / 100.f);
    image->setTextureRect(rect, image->isTextureRectRotated(), rect.size);
}

void LoadingBar::setScale9Scale()
{
    // A length of 300 at 40 percent gives a width of 120.
    const float width = _percent / 100.f * _totalLength;
    _barRenderer->setPreferredSize(Size(width, _contentSize.height));
}

void LoadingBar::setDirection(Direction direction)
{
    if (_direction == direction)
        return;
    _direction = direction;
    placeBarRenderer();
    applyDirectionToRenderer();
}

void LoadingBar::setScale9Enabled(bool enabled)
{
    if (_scale9Enabled == enabled)
        return;
    _scale9Enabled = enabled;
    _barRenderer->setScale9Enabled(enabled);
    detail::switchIgnoreSizeForScale9(this, enabled, _prevIgnoreSize);
    // How the insets are applied depends on the mode, so they are set again after the switch.
    setCapInsets(_capInsets);
    updateProgressBar();
    _barRendererAdaptDirty = true;
}

void LoadingBar::setCapInsets(const Rect& capInsets)
{
    _capInsets = detail::applyCapInsets(_barRenderer, _scale9Enabled, capInsets, _barRendererTextureSize);
}

void LoadingBar::ignoreContentAdaptWithSize(bool ignore)
{
    // A nine-sliced bar cannot follow its texture size. Accepted requests are kept in
    // _prevIgnoreSize, which setScale9Enabled hands to the mode switch.
    if (_scale9Enabled && ignore)
        return;
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

std::string LoadingBar::getDescription() const
{
    return "LoadingBar";
}

Node* LoadingBar::getVirtualRenderer()
{
    return _barRenderer;
}

void LoadingBar::onSizeChanged()
{
    Widget::onSizeChanged();
    _barRendererAdaptDirty = true;
}

void LoadingBar::adaptRenderers()
{
    if (_barRendererAdaptDirty) {
        barRendererScaleChangedWithSize();
        _barRendererAdaptDirty = false;
    }
}

void LoadingBar::barRendererScaleChangedWithSize()
{
    if (_unifySize) {
        _totalLength = _contentSize.width;
        setPercent(_percent);
    } else if (_ignoreSize) {
        if (!_scale9Enabled) {
            _totalLength = _barRendererTextureSize.width;
            _barRenderer->setScale(1.f);
        }
    } else {
        _totalLength = _contentSize.width;
        // Nine slices take the new size directly and go back to scale 1; a plain picture is
        // stretched instead.
        if (_scale9Enabled) {
            setScale9Scale();
            _barRenderer->setScale(1.f);
        } else {
            if (!detail::stretchToSize(_barRenderer, _barRendererTextureSize, _contentSize))
                return;
        }
    }
    placeBarRenderer();
}

Widget* LoadingBar::createCloneInstance()
{
    return LoadingBar::create();
}

void LoadingBar::copySpecialProperties(Widget* model)
{
    auto* bar = dynamic_cast<LoadingBar*>(model);
    if (!bar)
        return;
    // The mode is set before the texture, and loadTexture draws with the clone's current percent
    // and direction; the setters after it then bring in the model's values.
    _prevIgnoreSize = bar->_prevIgnoreSize;
    setScale9Enabled(bar->_scale9Enabled);
    loadTexture(bar->_textureFile, bar->_renderBarTexType);
    setCapInsets(bar->_capInsets);
    setPercent(bar->_percent);
    setDirection(bar->_direction);
}

} // namespace kite::ui
