#pragma once

#include <string>

#include "2d/AtlasNode.h"
#include "2d/LabelProtocol.h"

namespace kite {

// A byte string shown through a char map on one line at a fixed pitch: one quad per byte, each
// showing the grid cell of that byte (not UTF-8 aware). The cheapest text node, for digits and
// counters.
class LabelAtlas : public AtlasNode, public LabelProtocol
{
public:
    static LabelAtlas* create();
    static LabelAtlas* create(const std::string& string, const std::string& charMapFile, int itemWidth, int itemHeight,
                              int startCharMap);
    // From a char-map property list; null when the list or its image cannot be had.
    static LabelAtlas* create(const std::string& string, const std::string& fntFile);

    bool initWithString(const std::string& string, const std::string& charMapFile, int itemWidth, int itemHeight,
                        int startCharMap);
    bool initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    bool initWithString(const std::string& string, const std::string& fntFile);

    // Ignored until the label has its char map.
    void setString(const std::string& label) override;
    const std::string& getString() const override { return _text; }

    void updateAtlasValues() override;
    std::string getDescription() const override;

protected:
    LabelAtlas() = default;
    ~LabelAtlas() override = default;

    void updateColor() override;

    std::string _text;
    // The byte value of the first cell.
    int _firstCode = 0;
};

} // namespace kite
