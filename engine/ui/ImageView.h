/*
 * Declares a widget that shows a single picture through one Scale9Sprite. The public setters
 * record the picture, the nine-slice flag and the insets, while the protected overrides create the
 * renderer, react to size changes and copy the view into a clone. A dirty flag joins the two sides
 * by putting off the rescaling until adaptRenderers().
 */
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "ui/Widget.h"

namespace kite::ui {

class Scale9Sprite;

// One picture from an image file or a sprite frame, scaled whole to the widget's size or
// nine-sliced to fill it. Takes no touches of its own.
class ImageView : public Widget
{
public:
    ImageView();
    static ImageView* create();
    static ImageView* create(const std::string& imageFileName, TextureResType texType = TextureResType::LOCAL);
    // For the object factory.
    static Ref* createInstance();

    void loadTexture(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    void setTextureRect(const Rect& rect);
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }

    void ignoreContentAdaptWithSize(bool ignore) override;
    std::string getDescription() const override;
    Size getVirtualRendererSize() const override { return _imageTextureSize; }
    Node* getVirtualRenderer() override;
    bool init() override;
    virtual bool init(const std::string& imageFileName, TextureResType texType = TextureResType::LOCAL);

    static ObjectFactory::TInfo __Type;

protected:
    ~ImageView() override;

    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

private:
    void imageTextureScaleChangedWithSize();

    bool _scale9Enabled = false;
    // The ignore-size setting handed to switchIgnoreSizeForScale9() when nine-slicing is switched.
    bool _prevIgnoreSize = true;
    Rect _capInsets;
    // Made in initRenderer(), which has to run before a texture is loaded or nine-slicing is
    // switched.
    Scale9Sprite* _imageRenderer = nullptr;
    std::string _textureFile;
    TextureResType _imageTexType = TextureResType::LOCAL;
    // Size of the loaded texture, not of the widget; getVirtualRendererSize() reports it.
    Size _imageTextureSize;
    bool _imageRendererAdaptDirty = true;
};

} // namespace kite::ui
