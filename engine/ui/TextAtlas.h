#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "ui/Widget.h"

namespace kite {
class Label;
}

namespace kite::ui {

// Text drawn from a character-map image of equal cells, stretched to the widget's size unless
// ignore-size is on.
class TextAtlas : public Widget
{
public:
    TextAtlas();
    static TextAtlas* create();
    static TextAtlas* create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap);
    // For the object factory.
    static Ref* createInstance();

    // The first byte of startCharMap is the character of the map's first cell.
    void setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth, int itemHeight,
                     const std::string& startCharMap);
    void setString(const std::string& value);
    const std::string& getString() const;
    ssize_t getStringLength() const;

    std::string getDescription() const override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

    static ObjectFactory::TInfo __Type;

protected:
    ~TextAtlas() override;

    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void labelAtlasScaleChangedWithSize();

    Label* _labelAtlasRenderer = nullptr;
    std::string _stringValue;
    std::string _charMapFileName;
    int _itemWidth = 0;
    int _itemHeight = 0;
    std::string _startCharMap;
    bool _labelAtlasRendererAdaptDirty = true;
};

} // namespace kite::ui
