/*
 * Shows one texture through a Scale9Sprite that initRenderer() adds to the widget. Loading a
 * texture, changing the size or switching nine-slicing does not place the renderer at once; it
 * sets _imageRendererAdaptDirty, and adaptRenderers() later scales and centres the renderer once
 * for all the changes. The texture's size is kept beside the widget's, because stretching and cap
 * insets are worked out from it.
 */
#include "ui/ImageView.h"

#include <new>

#include "2d/Sprite.h"
#include "ui/Scale9Sprite.h"
#include "ui/RendererHelpers.h"

// Keeps the registration below in programs that create image views by name only (see kite_ui in
// engine/CMakeLists.txt).
extern "C" {
// The extern declaration comes first because a const at namespace scope would otherwise have
// internal linkage, and no other object file could name the symbol.
extern const char kite_ui_keep_ImageView;
const char kite_ui_keep_ImageView = 0;
}

namespace kite::ui {

ObjectFactory::TInfo ImageView::__Type("ImageView", &ImageView::createInstance);

ImageView::ImageView() : _imageTextureSize(_contentSize) {}

ImageView::~ImageView() = default;

ImageView* ImageView::create()
{
    return ktCreate(new (std::nothrow) ImageView(), [](ImageView* made) { return made->init(); });
}

ImageView* ImageView::create(const std::string& imageFileName, TextureResType texType)
{
    return ktCreate(new (std::nothrow) ImageView(),
                    [&](ImageView* made) { return made->init(imageFileName, texType); });
}

Ref* ImageView::createInstance()
{
    return create();
}

bool ImageView::init()
{
    if (!Widget::init())
        return false;
    _imageTexType = TextureResType::LOCAL;
    return true;
}

bool ImageView::init(const std::string& imageFileName, TextureResType texType)
{
    if (!Widget::init())
        return false;
    loadTexture(imageFileName, texType);
    return true;
}

void ImageView::initRenderer()
{
    _imageRenderer = Scale9Sprite::create();
    _imageRenderer->setScale9Enabled(false);
    addRenderer(_imageRenderer, -1, -1, "image renderer");
}

void ImageView::loadTexture(const std::string& fileName, TextureResType texType)
{
    // Asking again for the same file from the same source is skipped, and an empty name leaves the
    // present picture in place.
    if (fileName.empty() || (fileName == _textureFile && texType == _imageTexType))
        return;
    _textureFile = fileName;
    _imageTexType = texType;
    detail::loadTextureInto(_imageRenderer, fileName, texType);
    // Read only after the load, since the widget's size below and later the insets and the stretch
    // depend on it.
    _imageTextureSize = _imageRenderer->getContentSize();
    updateChildrenDisplayedRGBA();
    updateContentSizeWithTextureSize(_imageTextureSize);
    _imageRendererAdaptDirty = true;
}

void ImageView::setTextureRect(const Rect& rect)
{
    if (_scale9Enabled)
        return;
    if (Sprite* image = _imageRenderer->getSprite())
        image->setTextureRect(rect);
}

void ImageView::setScale9Enabled(bool enabled)
{
    if (_scale9Enabled == enabled)
        return;
    _scale9Enabled = enabled;
    _imageRenderer->setScale9Enabled(enabled);
    detail::switchIgnoreSizeForScale9(this, enabled, _prevIgnoreSize);
    // The insets are applied again because applyCapInsets() takes the nine-slice flag that has
    // just changed.
    setCapInsets(_capInsets);
    _imageRendererAdaptDirty = true;
}

void ImageView::setCapInsets(const Rect& capInsets)
{
    _capInsets = detail::applyCapInsets(_imageRenderer, _scale9Enabled, capInsets, _imageTextureSize);
}

void ImageView::ignoreContentAdaptWithSize(bool ignore)
{
    // A nine-sliced picture is stretched to the widget's size, so following the texture's size is
    // refused, and _prevIgnoreSize keeps its value too.
    if (_scale9Enabled && ignore)
        return;
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

std::string ImageView::getDescription() const
{
    return "ImageView";
}

Node* ImageView::getVirtualRenderer()
{
    return _imageRenderer;
}

void ImageView::onSizeChanged()
{
    Widget::onSizeChanged();
    _imageRendererAdaptDirty = true;
}

void ImageView::adaptRenderers()
{
    if (_imageRendererAdaptDirty) {
        imageTextureScaleChangedWithSize();
        _imageRendererAdaptDirty = false;
    }
}

void ImageView::imageTextureScaleChangedWithSize()
{
    if (_ignoreSize) {
        if (!_scale9Enabled)
            _imageRenderer->setScale(1.f);
    } else if (_scale9Enabled) {
        _imageRenderer->setPreferredSize(_contentSize);
        _imageRenderer->setScale(1.f);
    } else {
        // A false result leaves the renderer where it was, without the centring below.
        if (!detail::stretchToSize(_imageRenderer, _imageTextureSize, _contentSize))
            return;
    }
    _imageRenderer->setPosition(_contentSize.width / 2, _contentSize.height / 2);
}

Widget* ImageView::createCloneInstance()
{
    return ImageView::create();
}

void ImageView::copySpecialProperties(Widget* model)
{
    auto* image = dynamic_cast<ImageView*>(model);
    if (!image)
        return;
    _prevIgnoreSize = image->_prevIgnoreSize;
    setScale9Enabled(image->_scale9Enabled);
    loadTexture(image->_textureFile, image->_imageTexType);
    // Comes last, so that the insets are applied with the size of the texture just loaded.
    setCapInsets(image->_capInsets);
}

} // namespace kite::ui
