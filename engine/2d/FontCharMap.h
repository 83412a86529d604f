#pragma once

#include <string>

#include "2d/Font.h"

namespace kite {

class Texture2D;

// One image cut into a grid of equal cells, one character per cell from a first code on, left to
// right and top to bottom.
class FontCharMap : public Font
{
public:
    // From a property list ("textureFilename" next to the list, "itemWidth" and "itemHeight" in
    // pixels, "firstChar"). Autoreleased; null when the image cannot be loaded or a size is negative.
    static FontCharMap* create(const std::string& plistFile);
    // Cell sizes in points.
    static FontCharMap* create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    static FontCharMap* create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    FontAtlas* createFontAtlas() override;
    int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const override;

protected:
    FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
        : _texture(texture), _mapStartChar(startCharMap), _itemWidth(itemWidth), _itemHeight(itemHeight)
    {
    }

private:
    // Not retained here: the atlas retains it.
    Texture2D* _texture;
    int _mapStartChar;
    int _itemWidth;
    int _itemHeight;
};

} // namespace kite
