#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "ui/Widget.h"

namespace kite::ui {

class Scale9Sprite;

// A progress bar: one picture shown from one end up to a percent of its length, cropped, or
// nine-sliced so that its ends keep their shape. Takes no touches.
class LoadingBar : public Widget
{
public:
    enum class Direction
    {
        LEFT = 0,
        RIGHT = 1
    };

    LoadingBar();
    static LoadingBar* create();
    static LoadingBar* create(const std::string& textureName, float percentage = 0.f);
    static LoadingBar* create(const std::string& textureName, TextureResType texType, float percentage = 0.f);
    // For the object factory.
    static Ref* createInstance();

    void loadTexture(const std::string& texture, TextureResType texType = TextureResType::LOCAL);
    void setPercent(float percent);
    float getPercent() const { return _percent; }
    void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }

    void ignoreContentAdaptWithSize(bool ignore) override;
    std::string getDescription() const override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override { return _barRendererTextureSize; }

    static ObjectFactory::TInfo __Type;

protected:
    ~LoadingBar() override;

    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

private:
    void updateProgressBar();
    void setScale9Scale();
    void barRendererScaleChangedWithSize();
    // Anchor and mirror of the picture for the current direction.
    void applyDirectionToRenderer();
    // The bar's anchor sits on the edge it grows from.
    void placeBarRenderer();

    Direction _direction = Direction::LEFT;
    float _percent = 100.f;
    float _totalLength = 0.f;
    Scale9Sprite* _barRenderer = nullptr;
    TextureResType _renderBarTexType = TextureResType::LOCAL;
    Size _barRendererTextureSize;
    bool _scale9Enabled = false;
    bool _prevIgnoreSize = true;
    Rect _capInsets;
    std::string _textureFile;
    bool _barRendererAdaptDirty = true;
};

} // namespace kite::ui
