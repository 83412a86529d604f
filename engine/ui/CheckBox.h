/*
 * Declares a toggle widget built from five sprites that share one index, Part: the renderer, file
 * name, texture type and adapt flag of a picture sit at the same position in four parallel arrays.
 * The load methods name the pictures, and the overrides of Widget's press and size hooks are where
 * the look can follow the state. Callers set and read the state through setSelected and
 * isSelected, and hear of changes through one stored callback.
 */
#pragma once

#include <array>
#include <functional>
#include <string>

#include "base/ObjectFactory.h"
#include "ui/Widget.h"

namespace kite {

class Sprite;

namespace ui {

// A two-state toggle: a box, a pressed box, a cross over the box when selected, and disabled
// versions of the box and the cross. Each completed tap flips the state and reports it.
class CheckBox : public Widget
{
public:
    // The numbers are written out because they can travel as plain ints: LegacySelector takes an
    // int where CheckBoxCallback takes this type.
    enum class EventType
    {
        SELECTED = 0,
        UNSELECTED = 1
    };
    using CheckBoxCallback = std::function<void(Ref*, EventType)>;
    // The old target-and-member-function form of the listener.
    using LegacySelector = void (Ref::*)(Ref*, int);

    CheckBox();
    static CheckBox* create();
    // The five names come in the order of Part, so the cross is third, between the pressed box and
    // the disabled box.
    static CheckBox* create(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);
    static CheckBox* create(const std::string& backGround, const std::string& cross,
                            TextureResType texType = TextureResType::LOCAL);
    // For the object factory.
    static Ref* createInstance();

    void loadTextures(const std::string& backGround, const std::string& backGroundSelected, const std::string& cross,
                      const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                      TextureResType texType = TextureResType::LOCAL);
    void loadTextureBackGround(const std::string& name, TextureResType texType = TextureResType::LOCAL);
    void loadTextureBackGroundSelected(const std::string& name, TextureResType texType = TextureResType::LOCAL);
    void loadTextureFrontCross(const std::string& name, TextureResType texType = TextureResType::LOCAL);
    void loadTextureBackGroundDisabled(const std::string& name, TextureResType texType = TextureResType::LOCAL);
    void loadTextureFrontCrossDisabled(const std::string& name, TextureResType texType = TextureResType::LOCAL);

    void setSelected(bool selected);
    bool isSelected() const { return _isSelected; }
    // Holds one callback: a second call replaces the first, and an empty function clears it.
    void addEventListener(const CheckBoxCallback& callback) { _checkBoxEventCallback = callback; }
    // Just stores the number; nothing is redrawn here, so a new scale shows when the value is next
    // read.
    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }

    std::string getDescription() const override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    bool init() override;
    virtual bool init(const std::string& backGround, const std::string& backGroundSelected, const std::string& cross,
                      const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                      TextureResType texType = TextureResType::LOCAL);

    static ObjectFactory::TInfo __Type;

protected:
    // The renderers in drawing order; names, types and adapt flags follow it.
    enum Part
    {
        BACKGROUND = 0,
        BACKGROUND_SELECTED,
        FRONT_CROSS,
        BACKGROUND_DISABLED,
        FRONT_CROSS_DISABLED,
        // Not a picture but the size of the arrays below: counting from 0, it is 5. A new part
        // must go before it.
        PART_COUNT
    };

    // Protected, so a box can't live on the stack or be deleted from outside; it goes away through
    // its reference count.
    ~CheckBox() override;

    void initRenderer() override;
    void onSizeChanged() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void releaseUpEvent() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

private:
    void loadPart(Part part, const std::string& name, TextureResType texType);
    void selectionEvent(EventType type);
    void backGroundTextureScaleChangedWithSize();
    void partTextureScaleChangedWithSize(Part part);

    // The braces make each pointer null until a renderer is made.
    std::array<Sprite*, PART_COUNT> _renderers{};
    // Begins true, so unless a constructor or an earlier setSelected changes it, the box reads as
    // selected.
    bool _isSelected = true;
    Ref* _checkBoxEventListener = nullptr;
    LegacySelector _checkBoxEventSelector = nullptr;
    CheckBoxCallback _checkBoxEventCallback;
    std::array<TextureResType, PART_COUNT> _texTypes{};
    float _zoomScale = 0.1f;
    float _backgroundTextureScaleX = 1.f;
    float _backgroundTextureScaleY = 1.f;
    std::array<std::string, PART_COUNT> _textureFiles;
    // One true per part, written by hand. A sixth part without a sixth true would start as false,
    // and so as already adapted.
    std::array<bool, PART_COUNT> _adaptDirty{true, true, true, true, true};
};

} // namespace ui
} // namespace kite
