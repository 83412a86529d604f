#pragma once

#include <string>

#include "2d/BlendProtocol.h"
#include "2d/LabelProtocol.h"
#include "2d/Node.h"
#include "platform/FontDefinition.h"

namespace kite {

class Label;
class Sprite;

// The older bitmap-font label: a node that owns one bitmap-font Label and forwards to it. Tags
// address the inner label's letters.
class LabelBMFont : public Node, public LabelProtocol, public BlendProtocol
{
public:
    static LabelBMFont* create();
    // Null when the BMFont file cannot be read.
    static LabelBMFont* create(const std::string& str, const std::string& fntFile, float width = 0,
                               TextHAlignment alignment = TextHAlignment::LEFT, const Vec2& imageOffset = Vec2::ZERO);

    bool initWithString(const std::string& str, const std::string& fntFile, float width = 0,
                        TextHAlignment alignment = TextHAlignment::LEFT, const Vec2& imageOffset = Vec2::ZERO);

    void setString(const std::string& newString) override;
    const std::string& getString() const override;
    virtual void setAlignment(TextHAlignment alignment);
    virtual void setWidth(float width);
    virtual void setLineBreakWithoutSpace(bool breakWithoutSpace);
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;
    virtual Sprite* getLetter(int id);

    // Only a different file changes anything: a new offset alone is not applied.
    void setFntFile(const std::string& fntFile, const Vec2& imageOffset = Vec2::ZERO);
    const std::string& getFntFile() const { return _fntFile; }

    Label* getInnerLabel() const { return _label; }

    std::string getDescription() const override;
    const Size& getContentSize() const override;
    Node* getChildByTag(int tag) const override;
    Rect getBoundingBox() const override;
    void setColor(const Color3B& color) override;
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    bool isOpacityModifyRGB() const override;

    LabelBMFont();
    ~LabelBMFont() override;

private:
    void followInnerSize();

    std::string _fntFile;
    // Held: a script may take it out of the children, and every setter goes on using it.
    Label* _label;
};

} // namespace kite
