/*
 * Declares a text node for system fonts whose text state lives in an inner Label. Besides the
 * pointer to that label it keeps only a flag saying that its own size may be out of date. Setters
 * raise the flag, and the size is caught up either when the node is visited or when a caller asks
 * for it.
 */
#pragma once

#include <string>

#include "2d/BlendProtocol.h"
#include "2d/LabelProtocol.h"
#include "2d/Node.h"
#include "platform/FontDefinition.h"

namespace kite {

// Declared only: the class holds just a pointer, so users of this header need Label.h only to work
// with the inner label itself.
class Label;

// The older system-font label: a node that owns one system-font Label and forwards to it. Its own
// content size follows the inner label's.
class LabelTTF : public Node, public LabelProtocol, public BlendProtocol
{
public:
    static LabelTTF* create();
    static LabelTTF* create(const std::string& string, const std::string& fontName, float fontSize,
                            const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::CENTER,
                            TextVAlignment vAlignment = TextVAlignment::TOP);
    // Takes the definition by non-const reference, so a temporary cannot be passed.
    static LabelTTF* createWithFontDefinition(const std::string& string, FontDefinition& textDefinition);

    // Can be called again on a live label: it replaces text, font name and size, box and
    // alignment, and returns true in every case.
    bool initWithString(const std::string& string, const std::string& fontName, float fontSize,
                        const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::CENTER,
                        TextVAlignment vAlignment = TextVAlignment::TOP);
    bool initWithStringAndTextDefinition(const std::string& string, FontDefinition& textDefinition);

    void setString(const std::string& label) override;
    const std::string& getString() const override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;
    // Mirrors the inner label only; this node's scale and its other children are untouched.
    virtual void setFlippedX(bool flippedX);
    virtual void setFlippedY(bool flippedY);

    void setTextDefinition(const FontDefinition& theDefinition);
    const FontDefinition& getTextDefinition() const;
    // The trailing flags are kept for old callers and not used.
    void enableShadow(const Size& shadowOffset, float shadowOpacity, float shadowBlur, bool mustUpdateTexture = true);
    void disableShadow(bool mustUpdateTexture = true);
    void enableStroke(const Color3B& strokeColor, float strokeSize, bool mustUpdateTexture = true);
    void disableStroke(bool mustUpdateTexture = true);
    void setFontFillColor(const Color3B& tintColor, bool mustUpdateTexture = true);

    TextHAlignment getHorizontalAlignment() const;
    void setHorizontalAlignment(TextHAlignment alignment);
    TextVAlignment getVerticalAlignment() const;
    void setVerticalAlignment(TextVAlignment verticalAlignment);
    const Size& getDimensions() const;
    void setDimensions(const Size& dim);
    float getFontSize() const;
    void setFontSize(float fontSize);
    const std::string& getFontName() const;
    void setFontName(const std::string& fontName);

    // Changes made through this pointer do not mark the size as stale: the size getters still see
    // them, a visit on its own does not.
    Label* getInnerLabel() const { return _renderLabel; }

    std::string getDescription() const override;
    // Updates the stored size despite being const. The reference is to that stored size, so it
    // shows later updates too.
    const Size& getContentSize() const override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    Rect getBoundingBox() const override;

    LabelTTF();
    ~LabelTTF() override;

protected:
    // Held: a script may take it out of the children, and every setter goes on using it.
    Label* _renderLabel;
    // Raised by setters that may change the extent of the text and lowered by visit alone.
    bool _contentDirty = false;
};

} // namespace kite
