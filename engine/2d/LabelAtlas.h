#pragma once

#include <string>

#include "2d/Node.h"

namespace kite {

class Texture2D;

// Stand-in for the char-map label until labels exist: it keeps its text and sizes itself like the
// real label (text length x item width by item height) but draws nothing.
class LabelAtlas : public Node
{
public:
    static LabelAtlas* create();

    bool initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    void setString(const std::string& label);
    const std::string& getString() const { return _string; }

    void setIgnoreContentScaleFactor(bool ignore) { _ignoreContentScaleFactor = ignore; }
    bool isIgnoreContentScaleFactor() const { return _ignoreContentScaleFactor; }

protected:
    LabelAtlas() = default;
    ~LabelAtlas() override = default;

    std::string _string;
    int _itemWidth = 0;
    int _itemHeight = 0;
    int _mapStartChar = 0;
    bool _ignoreContentScaleFactor = false;
};

} // namespace kite
