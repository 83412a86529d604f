#pragma once

#include <memory>
#include <string>
#include <vector>

#include "2d/FontAtlas.h"
#include "2d/LabelProtocol.h"
#include "2d/SpriteBatchNode.h"
#include "2d/TTFConfig.h"
#include "platform/FontDefinition.h"
#include "renderer/CustomCommand.h"
#include "renderer/QuadCommand.h"

namespace kite {

class EventListenerCustom;
class Sprite;

enum class LabelEffect
{
    PLAIN = 0,
    OUTLINE = 1,
    SHADOW = 2,
    GLOW = 3,
    // Only as an argument of disableEffect.
    ALL = 4
};

// The engine's text node. It shows a UTF-8 string in a TrueType font rasterised into shared glyph
// pages, a BMFont, a char map, or the system font rasterised as one bitmap. The first three draw
// one quad per letter: the label is the batch of page 0 and owns a batch child for every further
// page. A system-font label owns a sprite (and one more for its shadow). Content is rebuilt lazily,
// at the latest when the label is visited. Main thread only.
class Label : public SpriteBatchNode, public LabelProtocol
{
public:
    static const int DistanceFieldFontSize;

    enum class LabelFontKind
    {
        FREETYPE_FONT = 0,
        BITMAP_FONT = 1,
        CHAR_MAP = 2,
        SYSTEM_FONT = 3
    };

    // One per UTF-16 code unit of the laid-out text.
    struct LetterInfo
    {
        // A cleared drawable flag marks a placeholder (a line feed, a letter the font lacks).
        FontLetterDefinition definition;
        // Top-left corner of the letter's quad in label space, points.
        Vec2 origin;
        Size size;
        // The letter's quad in its page's quad array.
        int quadIndex = 0;
    };

    static Label* create();
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithTTF(const _ttfConfig& ttfConfig, const std::string& text,
                                TextHAlignment alignment = TextHAlignment::LEFT, int maxLineWidth = 0);
    static Label* createWithBMFont(const std::string& bmfontFilePath, const std::string& text,
                                   const TextHAlignment& alignment = TextHAlignment::LEFT, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2::ZERO);
    static Label* createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    static Label* createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static Label* createWithCharMap(const std::string& plistFile);

    // Font selection; false (after reset) when the font cannot be had.
    virtual bool setTTFConfig(const _ttfConfig& ttfConfig);
    virtual const _ttfConfig& getTTFConfig() const { return _currentTTFConfig; }
    virtual bool setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset = Vec2::ZERO);
    const std::string& getBMFontFilePath() const { return _bmFontFilePath; }
    virtual bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(const std::string& plistFile);
    virtual void setSystemFontName(const std::string& systemFont);
    virtual const std::string& getSystemFontName() const { return _systemFontName; }
    virtual void setSystemFontSize(float fontSize);
    virtual float getSystemFontSize() const { return _systemFontSize; }
    virtual void requestSystemFontRefresh() { _systemFontChanged = true; }

    void setString(const std::string& text) override;
    const std::string& getString() const override { return _utf8Text; }

    virtual void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }

    // Effects. The shadow offset is in points; the blur is not used.
    virtual void enableShadow(const Color4B& shadowColor = Color4B::BLACK, const Size& offset = Size(2, -2),
                              int blurRadius = 0);
    // The size in pixels; the default only changes the colour of an outline already set.
    virtual void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    virtual void enableGlow(const Color4B& glowColor);
    virtual void disableEffect();
    virtual void disableEffect(LabelEffect effect);
    LabelEffect getLabelEffectType() const { return _effect; }
    bool isShadowEnabled() const { return _shadowEnabled; }
    // Pixels.
    Size getShadowOffset() const { return _shadowOffset; }
    const Color4F& getEffectColor() const { return _effectColorF; }

    // Layout.
    void setAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _verticalAlignment); }
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    TextHAlignment getTextAlignment() const { return _horizontalAlignment; }
    void setHorizontalAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _verticalAlignment); }
    TextHAlignment getHorizontalAlignment() const { return _horizontalAlignment; }
    void setVerticalAlignment(TextVAlignment vAlignment) { setAlignment(_horizontalAlignment, vAlignment); }
    TextVAlignment getVerticalAlignment() const { return _verticalAlignment; }
    void setLineBreakWithoutSpace(bool breakWithoutSpace);
    void setMaxLineWidth(float maxLineWidth);
    float getMaxLineWidth() const { return _maxLineWidth; }
    void setWidth(float width) { setDimensions(width, _labelHeight); }
    float getWidth() const { return _labelWidth; }
    void setHeight(float height) { setDimensions(_labelWidth, height); }
    float getHeight() const { return _labelHeight; }
    void setDimensions(float width, float height);
    const Size& getDimensions() const { return _dimensions; }
    // Pixels.
    void setLineHeight(float height);
    float getLineHeight() const;
    void setAdditionalKerning(float space);
    float getAdditionalKerning() const { return _additionalKerning; }
    void setClipMarginEnabled(bool clipEnabled) { _clipMarginEnabled = clipEnabled; }
    bool isClipMarginEnabled() const { return _clipMarginEnabled; }

    // Lines of the laid-out text (0 for an empty one).
    int getStringNumLines();
    // Code units of the laid-out text.
    int getStringLength() const { return static_cast<int>(_utf16Text.length()); }
    FontAtlas* getFontAtlas() { return _fontAtlas; }
    LabelFontKind getFontKind() const { return _fontKind; }
    // Letters the last layout recorded.
    int getShownLetterCount() const { return _shownLetterCount; }
    const std::vector<LetterInfo>& getLetters() const { return _letters; }
    const std::u16string& getUTF16String() const { return _utf16Text; }

    // A sprite standing for one letter, which drives that letter's quad from then on; null for a
    // system-font label, past the laid-out letters or for a letter without a glyph.
    virtual Sprite* getLetter(int letterIndex);

    virtual void setFontDefinition(const FontDefinition& textDefinition);
    const FontDefinition& getFontDefinition() const { return _fontDefinition; }

    // The whole content rebuild; runs by itself when the label is next visited or measured.
    virtual void updateContent();

    // Node overrides.
    std::string getDescription() const override;
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    using SpriteBatchNode::setScale;
    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;
    using SpriteBatchNode::addChild;
    // Both refuse, and so every shorter form: the label adds its own children.
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    // A sprite or page of the label's own that leaves it is forgotten; the next content update makes new ones.
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void sortAllChildren() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;

    // Distance-field scale (fontSize / 50 x the content scale factor), 1 otherwise.
    float getDistanceFieldScale() const { return _distanceFieldScale; }
    bool isDistanceFieldEnabled() const { return _distanceFieldOn; }
    // The sprites of a system-font label (null otherwise).
    Sprite* getSystemFontSprite() const { return _systemFontSprite; }
    Sprite* getShadowSprite() const { return _shadowSprite; }
    bool isLayoutDirty() const { return _layoutDirty; }
    bool isSystemFontChanged() const { return _systemFontChanged; }
    // The batches that draw the pages, the label itself first.
    const std::vector<SpriteBatchNode*>& getPageBatches() const { return _pageBatches; }

    Label(FontAtlas* atlas = nullptr, TextHAlignment hAlignment = TextHAlignment::LEFT,
          TextVAlignment vAlignment = TextVAlignment::TOP, bool useDistanceField = false, bool useA8Shader = false);
    ~Label() override;

protected:
    friend class LabelTextFormatter;

    void updateColor() override;

    void onDraw(const Mat4& transform, bool transformUpdated);
    // The shared program state the label's quads draw with among other commands, or null when the label
    // needs its own draw (effects, shadows, a text colour, a program of its own).
    GLProgramState* batchedProgramState() const;
    void queueBatchedPages(Renderer* renderer, const Mat4& transform, uint32_t flags, GLProgramState* state);

    virtual void setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled = false, bool useA8Shader = false);
    virtual void alignText();
    virtual void updateShaderProgram();

    bool recordLetterInfo(const Vec2& point, const FontLetterDefinition& letterDef, int spriteIndex);
    bool recordPlaceholderInfo(int spriteIndex);
    void computeStringNumLines();
    bool computeHorizontalKernings(const std::u16string& stringToRender);
    void updateQuads();
    void createSpriteForSystemFont();
    void createShadowSpriteForSystemFont();
    void reset();
    void removeOwnChild(Node* child);
    SpriteBatchNode* pageBatch(int page);

    bool _opacityModifyRGB = false;
    bool _layoutDirty = false;
    bool _systemFontChanged = false;
    std::string _systemFontName;
    float _systemFontSize = 12;
    LabelFontKind _fontKind = LabelFontKind::SYSTEM_FONT;

    std::vector<SpriteBatchNode*> _pageBatches;
    FontAtlas* _fontAtlas = nullptr;
    std::vector<LetterInfo> _letters;
    int _shownLetterCount = 0;

    EventListenerCustom* _purgeListener = nullptr;
    EventListenerCustom* _resetListener = nullptr;
    // The atlas given back on a purge, kept only to recognise the reset that follows.
    FontAtlas* _purgedAtlas = nullptr;

    _ttfConfig _currentTTFConfig;
    std::string _bmFontFilePath;

    // Letter stamp: one sprite that writes every letter's quad.
    Sprite* _letterStamp = nullptr;

    float _additionalKerning = 0;
    int* _kernings = nullptr;
    int _kerningsCount = 0;
    float _lineHeight = 0;
    bool _lineBreakWithoutSpace = false;
    float _maxLineWidth = 0;
    Size _dimensions;
    float _labelWidth = 0;
    float _labelHeight = 0;
    TextHAlignment _horizontalAlignment = TextHAlignment::LEFT;
    TextVAlignment _verticalAlignment = TextVAlignment::TOP;
    int _lineCount = -1;
    std::u16string _utf16Text;
    std::string _utf8Text;

    float _distanceFieldScale = 1;
    bool _distanceFieldOn = false;
    bool _alphaShaderOn = false;

    LabelEffect _effect = LabelEffect::PLAIN;
    Color4B _effectColor;
    Color4F _effectColorF{0, 0, 0, 1};
    int _outlineSize = 0;

    int _effectColorUniform = 0;
    int _textColorUniform = 0;
    CustomCommand _customCommand;
    // The pages' quads placed in the scene, one command each, for labels that batch.
    std::vector<std::vector<V3F_C4B_T2F_Quad>> _placedQuads;
    std::vector<std::unique_ptr<QuadCommand>> _pageCommands;
    bool _visibleInFrustum = true;

    bool _shadowTransformDirty = false;
    bool _shadowEnabled = false;
    Size _shadowOffset;
    int _shadowBlur = 0;
    Mat4 _shadowTransform;
    Color3B _shadowColor = Color3B::BLACK;
    uint8_t _shadowOpacity = 0;
    Color4F _shadowColorF{0, 0, 0, 1};
    Sprite* _shadowSprite = nullptr;

    Color4B _textColor = Color4B::WHITE;
    Color4F _textColorF{1, 1, 1, 1};

    bool _clipMarginEnabled = false;
    bool _blendFuncSet = false;

    FontDefinition _fontDefinition;
    bool _definitionGiven = false;
    Sprite* _systemFontSprite = nullptr;

private:
    Label(const Label&) = delete;
    Label& operator=(const Label&) = delete;
};

} // namespace kite
