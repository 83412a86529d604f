/*
 * Shows a text by one of two routes. With a font atlas, each drawable letter becomes a quad in the
 * texture atlas of its page's batch; entry 0 of _pageBatches is the label itself and later entries
 * are child batches. Without an atlas, the whole text is rasterised into one texture, shown by a
 * child sprite with an optional shadow sprite beneath. Setters mostly store a value and mark the
 * layout dirty, and updateContent does the work when the label is visited, measured or asked for a
 * letter. Drawing then visits the sprites, queues plain letters as mergeable quads, or runs
 * onDraw, which sets colour uniforms and draws the shadow pass.
 */
#include "2d/Label.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "2d/Font.h"
#include "2d/FontAtlasCache.h"
#include "2d/FontFreeType.h"
#include "2d/LabelTextFormatter.h"
#include "2d/Sprite.h"
#include "base/EventCustom.h"
#include "base/EventListenerCustom.h"
#include "base/Refusal.h"
#include "base/StringUtils.h"
#include "math/Vec3.h"
#include "platform/FileUtils.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"

namespace kite {

// Divisor for the scale of distance-field labels in setTTFConfig: a request for size 25 at a
// content scale factor of 2 gives 25 / 50 * 2, a node scale of 1.
const int Label::DistanceFieldFontSize = 50;

namespace {

// Maps 0..255 to 0..1. A channel of 255 gives exactly 1, which batchedProgramState relies on when
// it compares the text colour with 1.
Color4F toColor4F(const Color4B& color)
{
    return Color4F(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

// Exact comparison is enough here, since equal bytes come out of toColor4F as equal floats.
bool sameColor(const Color4F& a, const Color4F& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

} // namespace

// ---- Creation ---------------------------------------------------------------------------------

Label* Label::create()
{
    return ktCreate(new (std::nothrow) Label());
}

// Nothing is rasterised here: the setters store the values, and the first updateContent makes the
// texture.
Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    return ktCreate(new (std::nothrow) Label(nullptr, hAlignment, vAlignment), [&](Label* label) {
        label->setSystemFontName(font);
        label->setSystemFontSize(fontSize);
        label->setDimensions(dimensions.width, dimensions.height);
        label->setString(text);
    });
}

// The size is cut to a whole number, so 24.9 asks for 24. The font comes first, because a label
// whose font fails is given up before its text is set.
Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    return ktCreate(new (std::nothrow) Label(nullptr, hAlignment, vAlignment), [&](Label* label) {
        // A missing or unreadable font says so once, from the font loader.
        if (!label->setTTFConfig(_ttfConfig(fontFile.c_str(), static_cast<int>(fontSize), GlyphCollection::DYNAMIC)))
            return false;
        label->setDimensions(dimensions.width, dimensions.height);
        label->setString(text);
        return true;
    });
}

Label* Label::createWithTTF(const _ttfConfig& ttfConfig, const std::string& text, TextHAlignment alignment,
                            int maxLineWidth)
{
    return ktCreate(new (std::nothrow) Label(nullptr, alignment), [&](Label* label) {
        if (!label->setTTFConfig(ttfConfig))
            return false;
        // Takes effect because this label has no fixed width yet; once setDimensions has given
        // one, setMaxLineWidth ignores its argument.
        label->setMaxLineWidth(static_cast<float>(maxLineWidth));
        label->setString(text);
        return true;
    });
}

Label* Label::createWithBMFont(const std::string& bmfontFilePath, const std::string& text,
                               const TextHAlignment& alignment, int maxLineWidth, const Vec2& imageOffset)
{
    return ktCreate(new (std::nothrow) Label(nullptr, alignment), [&](Label* label) {
        if (!label->setBMFontFilePath(bmfontFilePath, imageOffset))
            return false;
        label->setMaxLineWidth(static_cast<float>(maxLineWidth));
        label->setString(text);
        return true;
    });
}

Label* Label::createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap)
{
    return ktCreate(new (std::nothrow) Label(),
                    [&](Label* label) { return label->setCharMap(charMapFile, itemWidth, itemHeight, startCharMap); });
}

Label* Label::createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    return ktCreate(new (std::nothrow) Label(),
                    [&](Label* label) { return label->setCharMap(texture, itemWidth, itemHeight, startCharMap); });
}

Label* Label::createWithCharMap(const std::string& plistFile)
{
    return ktCreate(new (std::nothrow) Label(), [&](Label* label) { return label->setCharMap(plistFile); });
}

// Begins in the state reset leaves, then listens for the two atlas events. A purge makes the label
// give up its atlas, and the reset that follows makes it load the same configuration again. Both
// handlers compare the event's atlas with their own, so labels on other atlases are left alone.
Label::Label(FontAtlas* atlas, TextHAlignment hAlignment, TextVAlignment vAlignment, bool useDistanceField,
             bool useA8Shader)
    : _fontAtlas(atlas), _horizontalAlignment(hAlignment), _verticalAlignment(vAlignment),
      _distanceFieldOn(useDistanceField), _alphaShaderOn(useA8Shader)
{
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    reset();

    _purgeListener = EventListenerCustom::create(FontAtlas::CMD_PURGE_FONTATLAS, [this](EventCustom* event) {
        if (_fontKind != LabelFontKind::FREETYPE_FONT || !_fontAtlas || event->getUserData() != _fontAtlas)
            return;
        // The page batches and letter sprites use the textures of the atlas, so they go before the
        // reference to it is given back.
        removeAllChildrenWithCleanup(true);
        _systemFontSprite = nullptr;
        _shadowSprite = nullptr;
        _pageBatches.assign(1, this);
        // Only the identity is kept: giving the reference back may free the atlas.
        _purgedAtlas = _fontAtlas;
        _fontAtlas = nullptr;
        FontAtlasCache::releaseFontAtlas(_purgedAtlas);
    });
    _resetListener = EventListenerCustom::create(FontAtlas::CMD_RESET_FONTATLAS, [this](EventCustom* event) {
        if (_fontKind != LabelFontKind::FREETYPE_FONT || !_purgedAtlas || event->getUserData() != _purgedAtlas)
            return;
        // _purgedAtlas has served as an address to compare and is not dereferenced. setTTFConfig
        // then takes a fresh reference and marks the layout dirty, so the letters are placed again
        // at the next update.
        _purgedAtlas = nullptr;
        const _ttfConfig config = _currentTTFConfig;
        setTTFConfig(config);
    });
    if (_eventDispatcher) {
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_purgeListener, this);
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_resetListener, this);
    }
}

// Gives back what the label holds itself: the kerning array, its atlas reference and the retained
// stamp sprite. After a purge _fontAtlas is already null, so that reference is not given back
// twice.
Label::~Label()
{
    delete[] _kernings;
    if (_fontAtlas)
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
    if (_letterStamp)
        _letterStamp->release();
}

// Returns the label to the default system font without an atlas; the constructor uses it, and so
// does each font setter when its atlas can't be had. Colours, effects, shadow and blend choice are
// lost, while the text, alignment and dimensions stay.
void Label::reset()
{
    // A letter's exit or cleanup handler may let this label go while its children are removed
    // below: it lasts the frame, as through a layout. A label being made has no children, and
    // its maker deletes it when it fails.
    if (!_children.empty()) {
        retain();
        autorelease();
    }
    _currentTTFConfig = kite::_ttfConfig();
    _systemFontChanged = false;
    _systemFontName = "Helvetica";
    _systemFontSize = 12;
    // The child batches are about to be removed, so the list goes back to the label alone before
    // any handler can run.
    _pageBatches.assign(1, this);
    if (_fontAtlas) {
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
        _fontAtlas = nullptr;
    }
    _purgedAtlas = nullptr;
    _fontKind = LabelFontKind::SYSTEM_FONT;
    _effect = LabelEffect::PLAIN;
    _shadowBlur = 0;
    removeAllChildrenWithCleanup(true);
    _systemFontSprite = nullptr;
    _shadowSprite = nullptr;
    if (_letterStamp) {
        _letterStamp->release();
        _letterStamp = nullptr;
    }
    _textColor = Color4B::WHITE;
    _textColorF = Color4F(1, 1, 1, 1);
    setColor(Color3B::WHITE);
    _shadowEnabled = false;
    _clipMarginEnabled = false;
    _blendFuncSet = false;
    // A label whose font failed still shows its text, through the system font.
    _layoutDirty = true;
}

// ---- Fonts ------------------------------------------------------------------------------------

bool Label::setTTFConfig(const _ttfConfig& ttfConfig)
{
    // The argument may be this label's own configuration.
    const kite::_ttfConfig request = ttfConfig;
    // The cache hands over a reference with the atlas. It passes to setFontAtlas, which either
    // keeps it or releases it.
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(request);
    if (!atlas) {
        reset();
        return false;
    }
    _systemFontChanged = false;
    // Must be set before setFontAtlas, which picks a plain effect and program for the other font
    // kinds but leaves that choice to this method for FreeType.
    _fontKind = LabelFontKind::FREETYPE_FONT;
    setFontAtlas(atlas, request.distanceFieldEnabled, true);
    _currentTTFConfig = request;
    // An outline and a distance field exclude each other, and the outline wins. The stored
    // configuration is corrected too, so that enableGlow later sees that it has to ask for a
    // distance-field atlas.
    if (_currentTTFConfig.outlineSize > 0) {
        _currentTTFConfig.distanceFieldEnabled = false;
        _distanceFieldOn = false;
        _alphaShaderOn = false;
        _effect = LabelEffect::OUTLINE;
        updateShaderProgram();
    } else {
        _effect = LabelEffect::PLAIN;
        updateShaderProgram();
        if (request.distanceFieldEnabled) {
            // Glyphs are kept at one size and the node is scaled to the size asked for: 100 at a
            // content scale factor of 1 gives 100 / 50, a scale of 2. Node::setScale is called
            // directly because Label::setScale would multiply by the factor a second time. A scale
            // set earlier is replaced.
            _distanceFieldScale = static_cast<float>(request.fontSize) / DistanceFieldFontSize *
                                  Director::getInstance()->getContentScaleFactor();
            Node::setScale(_distanceFieldScale);
        }
    }
    return true;
}

bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset)
{
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(bmfontFilePath, imageOffset);
    if (!atlas) {
        reset();
        return false;
    }
    _bmFontFilePath = bmfontFilePath;
    // Set before setFontAtlas, which reads the kind to decide whether it picks the plain effect
    // and program itself.
    _fontKind = LabelFontKind::BITMAP_FONT;
    setFontAtlas(atlas);
    return true;
}

// The three overloads differ just in how the cache finds the atlas. If it finds none, reset drops
// the former font too, so a failed call does not leave the old one in place.
bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap)
{
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(charMapFile, itemWidth, itemHeight, startCharMap);
    if (!atlas) {
        reset();
        return false;
    }
    _fontKind = LabelFontKind::CHAR_MAP;
    setFontAtlas(atlas);
    return true;
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(texture, itemWidth, itemHeight, startCharMap);
    if (!atlas) {
        reset();
        return false;
    }
    _fontKind = LabelFontKind::CHAR_MAP;
    setFontAtlas(atlas);
    return true;
}

bool Label::setCharMap(const std::string& plistFile)
{
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(plistFile);
    if (!atlas) {
        reset();
        return false;
    }
    _fontKind = LabelFontKind::CHAR_MAP;
    setFontAtlas(atlas);
    return true;
}

// Marking the font changed is enough to turn an atlas label into a system-font one: updateContent
// then gives up the atlas. A successful setTTFConfig before that clears the mark and keeps the
// label on an atlas.
void Label::setSystemFontName(const std::string& systemFont)
{
    if (systemFont != _systemFontName) {
        _systemFontName = systemFont;
        _systemFontChanged = true;
    }
}

void Label::setSystemFontSize(float fontSize)
{
    if (_systemFontSize != fontSize) {
        _systemFontSize = fontSize;
        _systemFontChanged = true;
    }
}

// Takes over the caller's reference to atlas. The former atlas is released, the batch gets the new
// first page, and the layout is marked dirty.
void Label::setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled, bool useA8Shader)
{
    // The label already holds a reference to this atlas, so the extra one goes back and the layout
    // stays valid.
    if (atlas == _fontAtlas) {
        FontAtlasCache::releaseFontAtlas(atlas);
        return;
    }
    if (_fontAtlas) {
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
        _fontAtlas = nullptr;
    }
    _fontAtlas = atlas;

    // The blend function follows the page's alpha (premultiplied or not) unless one was set.
    Texture2D* page = atlas ? atlas->getTexture(0) : nullptr;
    // Kept aside because giving the batch a new page may set _blendFunc; a function chosen through
    // setBlendFunc is put back afterwards.
    const BlendFunc chosen = _blendFunc;
    if (_textureAtlas)
        setTexture(page);
    else if (page)
        SpriteBatchNode::initWithTexture(page, 30);
    if (_blendFuncSet)
        _blendFunc = chosen;

    // One sprite serves for all letters: updateQuads moves it from letter to letter and copies its
    // quad. It is nobody's child, so the label retains it. With the top-left anchor its position
    // is simply the letter's origin.
    if (!_letterStamp) {
        _letterStamp = Sprite::create();
        if (_letterStamp) {
            _letterStamp->setOpacityModifyRGB(_opacityModifyRGB);
            _letterStamp->retain();
            _letterStamp->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
        }
    }
    if (_letterStamp && _textureAtlas)
        _letterStamp->setBatchNode(this);
    // Replaces a height given earlier through setLineHeight, so a caller's own line height has to
    // be set after the font.
    if (atlas)
        _lineHeight = atlas->getCommonLineHeight();
    _layoutDirty = true;
    _distanceFieldOn = distanceFieldEnabled;
    _alphaShaderOn = useA8Shader;
    // For FreeType fonts setTTFConfig picks the effect and program after this call, when the
    // outline size is known.
    if (_fontKind != LabelFontKind::FREETYPE_FONT) {
        _effect = LabelEffect::PLAIN;
        updateShaderProgram();
    }
}

// ---- Text and layout parameters ---------------------------------------------------------------

void Label::setString(const std::string& text)
{
    if (text == _utf8Text)
        return;
    _utf8Text = text;
    _layoutDirty = true;
    // Converted into a local string first, so a conversion that fails does not leave a partial
    // result in _utf16Text.
    std::u16string utf16;
    if (StringUtils::UTF8ToUTF16(text, utf16))
        _utf16Text = std::move(utf16);
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    if (hAlignment != _horizontalAlignment || vAlignment != _verticalAlignment) {
        _horizontalAlignment = hAlignment;
        _verticalAlignment = vAlignment;
        _layoutDirty = true;
    }
}

// The width doubles as the wrapping limit. A width of 0 means no fixed width and leaves the limit
// to setMaxLineWidth.
void Label::setDimensions(float width, float height)
{
    if (width != _labelWidth || height != _labelHeight) {
        _labelWidth = width;
        _labelHeight = height;
        _dimensions = Size(width, height);
        _maxLineWidth = width;
        _layoutDirty = true;
    }
}

// A fixed width takes precedence: after setDimensions(200, 0), setMaxLineWidth(100) changes
// nothing and lines still wrap at 200.
void Label::setMaxLineWidth(float maxLineWidth)
{
    if (_labelWidth == 0 && _maxLineWidth != maxLineWidth) {
        _maxLineWidth = maxLineWidth;
        _layoutDirty = true;
    }
}

void Label::setLineBreakWithoutSpace(bool breakWithoutSpace)
{
    if (breakWithoutSpace != _lineBreakWithoutSpace) {
        _lineBreakWithoutSpace = breakWithoutSpace;
        _layoutDirty = true;
    }
}

void Label::setLineHeight(float height)
{
    if (_lineHeight != height) {
        _lineHeight = height;
        _layoutDirty = true;
    }
}

// Gives 0 while a system-font sprite is shown, since the rasteriser spaces those lines and
// _lineHeight plays no part.
float Label::getLineHeight() const
{
    return _systemFontSprite ? 0.0f : _lineHeight;
}

void Label::setAdditionalKerning(float space)
{
    if (_additionalKerning != space) {
        _additionalKerning = space;
        _layoutDirty = true;
    }
}

// The count is a product of the layout, so a dirty label is laid out here at once, which can add
// and remove child nodes.
int Label::getStringNumLines()
{
    if (_layoutDirty)
        updateContent();
    return _lineCount;
}

// In a system-font text the colour is part of the texture, so a colour other than the one in the
// font definition needs a new rasterisation. Atlas letters get _textColorF as a uniform when drawn
// and need no new layout.
void Label::setTextColor(const Color4B& color)
{
    const Color4B shown(_fontDefinition.fontFillColor.r, _fontDefinition.fontFillColor.g,
                        _fontDefinition.fontFillColor.b, _fontDefinition.fontAlpha);
    if (_fontKind == LabelFontKind::SYSTEM_FONT && color != shown)
        _layoutDirty = true;
    _textColor = color;
    _textColorF = toColor4F(color);
}

void Label::setFontDefinition(const FontDefinition& textDefinition)
{
    _fontDefinition = textDefinition;
    if (textDefinition.shadowEnabled) {
        // The shadow is taken out of the definition because the label draws it separately, through
        // enableShadow; left in, the rasteriser would be asked for it as well. An opacity of 0.5
        // becomes 127, as 127.5 is cut.
        _fontDefinition.shadowEnabled = false;
        enableShadow(Color4B(0, 0, 0, static_cast<uint8_t>(static_cast<int>(255 * textDefinition.shadowOpacity))),
                     textDefinition.shadowOffset, static_cast<int>(textDefinition.shadowBlur));
    }
    // From now on createSpriteForSystemFont uses this definition as it stands and no longer fills
    // it from the label's own font, alignment, size and colour.
    _definitionGiven = true;
}

// ---- Content ----------------------------------------------------------------------------------

void Label::updateContent()
{
    // A new system font name or size overrides an atlas font: with _fontAtlas null, the
    // system-font branch below is taken.
    if (_systemFontChanged) {
        if (_fontAtlas) {
            _pageBatches.assign(1, this);
            FontAtlasCache::releaseFontAtlas(_fontAtlas);
            _fontAtlas = nullptr;
        }
        _systemFontChanged = false;
    }
    // Both sprites are dropped whichever branch follows, because the label may have moved to an
    // atlas since they were made.
    if (_systemFontSprite) {
        removeOwnChild(_systemFontSprite);
        _systemFontSprite = nullptr;
    }
    if (_shadowSprite) {
        removeOwnChild(_shadowSprite);
        _shadowSprite = nullptr;
    }

    if (_fontAtlas) {
        std::u16string utf16;
        if (StringUtils::UTF8ToUTF16(_utf8Text, utf16))
            _utf16Text = std::move(utf16);
        // The order matters: alignText reads the line count, and the kernings have to match the
        // text before the formatter places its letters.
        computeStringNumLines();
        computeHorizontalKernings(_utf16Text);
        alignText();
    } else {
        // Lines count for a system-font text as well.
        computeStringNumLines();
        // The text comes before its shadow, which may share the text's texture and reads the font
        // definition filled in here.
        createSpriteForSystemFont();
        if (_shadowEnabled)
            createShadowSpriteForSystemFont();
    }
    _layoutDirty = false;
}

// Counts line breaks but leaves out one in the last position, since no text follows it. For
// "a\nb\n" the loop looks at the first three characters, finds one break and gives 2.
void Label::computeStringNumLines()
{
    if (_utf16Text.empty()) {
        _lineCount = 0;
        return;
    }
    int lines = 1;
    for (size_t i = 0; i + 1 < _utf16Text.length(); ++i) {
        if (_utf16Text[i] == u'\n')
            ++lines;
    }
    _lineCount = lines;
}

// Replaces the kerning array for the given text. The font may return none; the count is then 0, so
// it never promises entries behind a null pointer.
bool Label::computeHorizontalKernings(const std::u16string& stringToRender)
{
    delete[] _kernings;
    _kernings = nullptr;
    _kerningsCount = 0;
    if (!_fontAtlas)
        return false;
    int count = 0;
    _kernings = _fontAtlas->getFont()->getHorizontalKerningForTextUTF16(stringToRender, count);
    _kerningsCount = _kernings ? count : 0;
    return _kernings != nullptr;
}

// Null for a page without a batch, which happens when alignText could not create one. Callers then
// skip the letter.
SpriteBatchNode* Label::pageBatch(int page)
{
    return page >= 0 && page < static_cast<int>(_pageBatches.size()) ? _pageBatches[static_cast<size_t>(page)]
                                                                     : nullptr;
}

void Label::alignText()
{
    // Quads of an earlier text may stay in the atlases here; visit returns before drawing when the
    // text is empty.
    if (!_fontAtlas || _utf16Text.empty()) {
        setContentSize(Size::ZERO);
        return;
    }
    // updateQuads appends to these atlases and takes each quad's index from their current count,
    // so they must start empty.
    for (SpriteBatchNode* batch : _pageBatches) {
        if (batch->getTextureAtlas())
            batch->getTextureAtlas()->removeAllQuads();
    }
    // Done before the page count is read, so that any page it adds gets a batch below.
    _fontAtlas->prepareLetterDefinitions(_utf16Text);

    const int pages = _fontAtlas->getPageCount();
    // Pages that have a batch keep it. With one entry and three pages, batches are made for pages
    // 1 and 2.
    for (int index = static_cast<int>(_pageBatches.size()); index < pages; ++index) {
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(_fontAtlas->getTexture(index), 29);
        // Stops instead of skipping, because the position in _pageBatches has to equal the page
        // number.
        if (!batch)
            break;
        batch->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
        batch->setPosition(Vec2::ZERO);
        // Label::addChild does nothing, so the label's own children go in through Node. The tag of
        // -1 keeps a batch apart from letter sprites, whose tags are letter indices from 0 up.
        Node::addChild(batch, 0, -1);
        _pageBatches.push_back(batch);
    }

    LabelTextFormatter::createStringSprites(this);
    // A second placement is needed when the first came out wider than the limit and multilineText
    // reports that it rearranged the text. A limit of 0 means none.
    if (_maxLineWidth > 0 && _contentSize.width > _maxLineWidth && LabelTextFormatter::multilineText(this))
        LabelTextFormatter::createStringSprites(this);
    // A single line without a fixed width has nothing to be aligned against, and several
    // left-aligned lines without one are already in place.
    if (_labelWidth > 0 || (_lineCount > 1 && _horizontalAlignment != TextHAlignment::LEFT))
        LabelTextFormatter::alignText(this);

    // Letter sprites handed out by getLetter follow their letters.
    const int length = static_cast<int>(_utf16Text.length());
    std::vector<Sprite*> letterSprites;
    bool held = false;
    for (SpriteBatchNode* batch : _pageBatches) {
        // A copy, since removeChild changes the batch's own list during the loop.
        const Vector<Node*> children = batch->getChildren();
        for (Node* child : children) {
            const int tag = child->getTag();
            // A letter sprite's tag is its letter index. When the text shrinks from five letters
            // to three, the sprites tagged 3 and 4 go.
            if (tag >= length) {
                // A letter's exit handler may let this label go: it lasts the frame, through
                // whichever call is laying it out and the drawing of what it queued.
                if (!held) {
                    held = true;
                    retain();
                    autorelease();
                }
                batch->removeChild(child, true);
            } else if (tag >= 0) {
                Sprite* sprite = dynamic_cast<Sprite*>(child);
                if (!sprite || tag >= static_cast<int>(_letters.size()))
                    continue;
                // The same index may now stand for another glyph, perhaps on another page, so the
                // sprite takes that glyph's texture and cell.
                const FontLetterDefinition& definition = _letters[static_cast<size_t>(tag)].definition;
                sprite->setTexture(_fontAtlas->getTexture(definition.page));
                sprite->setTextureRect(
                    Rect(definition.cellX, definition.cellY, definition.cellWidth, definition.cellHeight));
                // Collected for later, because updateQuads has yet to assign the quad indices.
                letterSprites.push_back(sprite);
            }
        }
    }

    updateQuads();
    // Each letter's quad may have moved: its sprite drives the new one.
    for (Sprite* sprite : letterSprites) {
        const LetterInfo& letter = _letters[static_cast<size_t>(sprite->getTag())];
        if (sprite->getTag() < _shownLetterCount && letter.definition.drawable) {
            sprite->setAtlasIndex(letter.quadIndex);
            sprite->setDirty(true);
        }
    }
    // The new quads carry the stamp's colours, so the label's displayed colour and opacity are
    // written over them last.
    updateColor();
}

// Builds the quads from the recorded letters by moving the stamp over each one. Letters that are
// not drawable or have no batch get no quad, so letter and quad indices differ.
void Label::updateQuads()
{
    if (!_letterStamp)
        return;
    for (int index = 0; index < _shownLetterCount; ++index) {
        LetterInfo& letter = _letters[static_cast<size_t>(index)];
        if (!letter.definition.drawable)
            continue;
        SpriteBatchNode* batch = pageBatch(letter.definition.page);
        if (!batch || !batch->getTextureAtlas())
            continue;
        _letterStamp->setBatchNode(batch);
        _letterStamp->setTextureRect(Rect(letter.definition.cellX, letter.definition.cellY, letter.definition.cellWidth,
                                          letter.definition.cellHeight),
                                     false, letter.size);
        _letterStamp->setPosition(letter.origin);
        // The next free place in this page's atlas, so indices count per page. Of three letters on
        // one page with an undrawable middle one, the first gets 0 and the last gets 1.
        letter.quadIndex = static_cast<int>(batch->getTextureAtlas()->getTotalQuads());
        batch->insertQuadFromSprite(_letterStamp, letter.quadIndex);
    }
}

// Stores what updateQuads needs for one letter. _letters grows but is not shrunk here, so entries
// past _shownLetterCount may be left from a longer text and must not be read as current. The count
// rises with each call, so a pass has to record an index just once.
bool Label::recordLetterInfo(const Vec2& point, const FontLetterDefinition& letterDef, int spriteIndex)
{
    if (spriteIndex >= static_cast<int>(_letters.size()))
        _letters.resize(static_cast<size_t>(spriteIndex) + 1);
    LetterInfo& letter = _letters[static_cast<size_t>(spriteIndex)];
    letter.definition = letterDef;
    letter.origin = point;
    letter.size = Size(letterDef.cellWidth, letterDef.cellHeight);
    ++_shownLetterCount;
    return letterDef.drawable;
}

// Keeps a slot for a character that shows nothing, so that later letters keep their index in the
// text.
bool Label::recordPlaceholderInfo(int spriteIndex)
{
    if (spriteIndex >= static_cast<int>(_letters.size()))
        _letters.resize(static_cast<size_t>(spriteIndex) + 1);
    _letters[static_cast<size_t>(spriteIndex)].definition.drawable = false;
    ++_shownLetterCount;
    return false;
}

// Gives a sprite that drives the existing quad of one letter, or null for a bad index, an
// undrawable letter or a system-font text, whose letters are just parts of one texture. A second
// call with the same index finds the first sprite by its tag.
Sprite* Label::getLetter(int letterIndex)
{
    if (_systemFontChanged || _fontKind == LabelFontKind::SYSTEM_FONT)
        return nullptr;
    if (_layoutDirty)
        updateContent();
    // Checked after the layout, which may have changed the number of letters or the kind of label.
    if (_systemFontSprite || letterIndex < 0 || letterIndex >= _shownLetterCount || !_fontAtlas)
        return nullptr;
    const LetterInfo& letter = _letters[static_cast<size_t>(letterIndex)];
    if (!letter.definition.drawable)
        return nullptr;
    SpriteBatchNode* batch = pageBatch(letter.definition.page);
    if (!batch)
        return nullptr;
    if (Node* existing = batch->getChildByTag(letterIndex))
        return dynamic_cast<Sprite*>(existing);

    const FontLetterDefinition& definition = letter.definition;
    Sprite* sprite = Sprite::createWithTexture(
        _fontAtlas->getTexture(definition.page),
        Rect(definition.cellX, definition.cellY, definition.cellWidth, definition.cellHeight));
    if (!sprite)
        return nullptr;
    sprite->setBatchNode(batch);
    // The origin is the letter's top-left corner, while this sprite is placed by its centre:
    // origin (10, 40) with a cell of 8 by 12 gives (14, 34).
    sprite->setPosition(letter.origin.x + definition.cellWidth / 2, letter.origin.y - definition.cellHeight / 2);
    sprite->setOpacity(_opacity);
    // The letter's quad is already in the atlas. Adding the sprite without one makes it take over
    // quadIndex, so the letter is not drawn twice.
    batch->addSpriteWithoutQuad(sprite, letter.quadIndex, letterIndex);
    return sprite;
}

// ---- System font ------------------------------------------------------------------------------

void Label::createSpriteForSystemFont()
{
    // Also covers a label that has just given up an atlas font, so later calls treat it as a
    // system-font one.
    _fontKind = LabelFontKind::SYSTEM_FONT;
    if (!_definitionGiven) {
        _fontDefinition.fontName = _systemFontName;
        _fontDefinition.fontSize = static_cast<int32_t>(_systemFontSize);
        _fontDefinition.fontAlignmentH = _horizontalAlignment;
        _fontDefinition.fontAlignmentV = _verticalAlignment;
        _fontDefinition.fontDimensions = Size(_labelWidth, _labelHeight);
        _fontDefinition.fontFillColor = Color3B(_textColor);
        _fontDefinition.fontAlpha = _textColor.a;
        _fontDefinition.shadowEnabled = false;
        // The rasteriser draws a system font's outline as a stroke, so colour and width become
        // part of the texture and changing them needs a new layout.
        if (_effect == LabelEffect::OUTLINE && _outlineSize > 0) {
            _fontDefinition.strokeEnabled = true;
            _fontDefinition.strokeSize = static_cast<float>(_outlineSize);
            _fontDefinition.strokeColor = Color3B(_effectColor);
            _fontDefinition.strokeAlpha = _effectColor.a;
        } else {
            _fontDefinition.strokeEnabled = false;
        }
    }

    Texture2D* texture = new (std::nothrow) Texture2D();
    if (!texture)
        return;
    Sprite* sprite = nullptr;
    if (texture->initWithString(_utf8Text.c_str(), _fontDefinition))
        sprite = Sprite::createWithTexture(texture);
    // Gives back the reference that came with new. A sprite keeps the texture alive by its own;
    // without a sprite the texture goes here.
    texture->release();
    if (!sprite) {
        // Nothing to show (an empty text, or the rasteriser refused it).
        setContentSize(Size::ZERO);
        return;
    }
    _systemFontSprite = sprite;
    sprite->setCameraMask(getCameraMask());
    sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    setContentSize(sprite->getContentSize());
    if (_blendFuncSet)
        sprite->setBlendFunc(_blendFunc);
    Node::addChild(sprite, 0, -1);
    // Colour and opacity were last handed down before this sprite existed, so it is given the
    // current ones now.
    sprite->updateDisplayedColor(_displayedColor);
    sprite->updateDisplayedOpacity(_displayedOpacity);
}

// Makes the shadow as a second sprite moved by the offset. Does nothing without a text sprite, so
// an empty text has no shadow.
void Label::createShadowSpriteForSystemFont()
{
    if (!_systemFontSprite)
        return;
    // When the shadow would look just like the text, the text's texture is shared. White text with
    // a black shadow needs a second rasterisation, with fill and stroke both in the shadow colour.
    if (!_fontDefinition.strokeEnabled && _fontDefinition.fontFillColor == _shadowColor &&
        _fontDefinition.fontAlpha == _shadowOpacity) {
        _shadowSprite = Sprite::createWithTexture(_systemFontSprite->getTexture());
    } else {
        FontDefinition shadowDefinition = _fontDefinition;
        shadowDefinition.fontFillColor = _shadowColor;
        shadowDefinition.fontAlpha = _shadowOpacity;
        shadowDefinition.strokeColor = _shadowColor;
        shadowDefinition.strokeAlpha = _shadowOpacity;
        Texture2D* texture = new (std::nothrow) Texture2D();
        if (!texture)
            return;
        if (texture->initWithString(_utf8Text.c_str(), shadowDefinition))
            _shadowSprite = Sprite::createWithTexture(texture);
        texture->release();
    }
    if (!_shadowSprite)
        return;
    if (_blendFuncSet)
        _shadowSprite->setBlendFunc(_blendFunc);
    _shadowSprite->setCameraMask(getCameraMask());
    _shadowSprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    _shadowSprite->setPosition(_shadowOffset.width, _shadowOffset.height);
    Node::addChild(_shadowSprite, 0, -1);
    _shadowSprite->updateDisplayedColor(_displayedColor);
    _shadowSprite->updateDisplayedOpacity(_displayedOpacity);
}

// Goes straight to Node::removeChild, so it leaves the label's pointer alone: each caller has to
// set _systemFontSprite or _shadowSprite to null itself.
void Label::removeOwnChild(Node* child)
{
    // The child's exit or cleanup handler may let this label go while the caller still lays it out
    // or draws it: it lasts the frame.
    retain();
    autorelease();
    Node::removeChild(child, true);
}

// ---- Effects ----------------------------------------------------------------------------------

void Label::updateShaderProgram()
{
    // Stays null for a glow without a distance field, in which case the current program is kept.
    const char* program = nullptr;
    bool effectUniform = false;
    switch (_effect) {
    case LabelEffect::OUTLINE:
        program = GLProgram::SHADER_NAME_LABEL_OUTLINE;
        effectUniform = true;
        break;
    case LabelEffect::GLOW:
        if (_distanceFieldOn) {
            program = GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
            effectUniform = true;
        }
        break;
    case LabelEffect::PLAIN:
        if (_distanceFieldOn)
            program = GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL;
        else if (_alphaShaderOn)
            program = GLProgram::SHADER_NAME_LABEL_NORMAL;
        else
            program = GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR;
        break;
    default:
        return;
    }
    if (program)
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(program));
    GLProgram* glProgram = getGLProgram();
    if (!glProgram)
        return;
    // Uniform locations belong to one program, so they are looked up again after a change of
    // program.
    if (effectUniform)
        _effectColorUniform = glProgram->getUniformLocation("u_effectColor");
    _textColorUniform = glProgram->getUniformLocation("u_textColor");
}

void Label::enableOutline(const Color4B& outlineColor, int outlineSize)
{
    if (outlineSize > FontFreeType::MAX_OUTLINE) {
        refuseCall("Label::enableOutline", "an outline of " + std::to_string(outlineSize) +
                                               " pixels is wider than a label draws; use at most " +
                                               std::to_string(FontFreeType::MAX_OUTLINE));
        return;
    }
    // A size of 0 or less can't start an outline. On a FreeType label that already has one, it
    // changes just the colour.
    if (outlineSize <= 0 && _effect != LabelEffect::OUTLINE)
        return;
    if (_fontKind == LabelFontKind::FREETYPE_FONT) {
        _effectColorF = toColor4F(outlineColor);
        // The outline width belongs to the atlas configuration, so a new width needs another
        // atlas, whereas the colour is a uniform and takes effect at the next draw.
        if (outlineSize > 0 && _currentTTFConfig.outlineSize != outlineSize) {
            kite::_ttfConfig config = _currentTTFConfig;
            config.outlineSize = outlineSize;
            setTTFConfig(config);
        }
    } else if (_effectColor != outlineColor || _outlineSize != outlineSize) {
        _effectColor = outlineColor;
        _outlineSize = outlineSize;
        _effect = LabelEffect::OUTLINE;
        _layoutDirty = true;
    }
}

// Glow works on FreeType fonts alone and needs a distance-field atlas, which is requested here if
// the label lacks one. If that fails, setTTFConfig has already reset the label.
void Label::enableGlow(const Color4B& glowColor)
{
    if (_fontKind != LabelFontKind::FREETYPE_FONT)
        return;
    if (!_currentTTFConfig.distanceFieldEnabled) {
        kite::_ttfConfig config = _currentTTFConfig;
        config.distanceFieldEnabled = true;
        // Must be cleared along with the request, because setTTFConfig turns the distance field
        // off again for any outline above 0.
        config.outlineSize = 0;
        if (!setTTFConfig(config))
            return;
        _layoutDirty = true;
    }
    // Set after setTTFConfig, which leaves the effect plain.
    _effect = LabelEffect::GLOW;
    _effectColor = glowColor;
    _effectColorF = toColor4F(glowColor);
    updateShaderProgram();
}

void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int /*blurRadius*/)
{
    _shadowTransformDirty = true;
    _shadowEnabled = true;
    const float scale = Director::getInstance()->getContentScaleFactor();
    // Offsets are stored multiplied by the content scale factor: (2, -2) at a factor of 2 becomes
    // (4, -4).
    _shadowOffset = Size(offset.width * scale, offset.height * scale);
    _shadowBlur = 0;
    _shadowColor = Color3B(shadowColor);
    _shadowOpacity = shadowColor.a;

    const Color4F colorF = toColor4F(shadowColor);
    // An up-to-date system-font label gets its shadow at once; a dirty one gets it from
    // updateContent. The colour is part of the shadow's texture, so a new colour needs a new
    // sprite, while a new offset just moves the one there is.
    if (!_systemFontChanged && !_layoutDirty && _systemFontSprite) {
        if (!_shadowSprite) {
            createShadowSpriteForSystemFont();
        } else if (!sameColor(colorF, _shadowColorF)) {
            removeOwnChild(_shadowSprite);
            _shadowSprite = nullptr;
            createShadowSpriteForSystemFont();
        } else {
            _shadowSprite->setPosition(_shadowOffset.width, _shadowOffset.height);
        }
    }
    // Stored last, because the comparison above needs the previous colour.
    _shadowColorF = colorF;
}

void Label::disableEffect()
{
    disableEffect(LabelEffect::GLOW);
    disableEffect(LabelEffect::OUTLINE);
    disableEffect(LabelEffect::SHADOW);
}

void Label::disableEffect(LabelEffect effect)
{
    switch (effect) {
    case LabelEffect::OUTLINE:
        if (_effect == LabelEffect::OUTLINE) {
            // The outline is part of the atlas, so the label asks for an atlas without one. A
            // system-font text loses its stroke at the next layout, which the dirty mark below
            // causes.
            if (_fontKind == LabelFontKind::FREETYPE_FONT) {
                kite::_ttfConfig config = _currentTTFConfig;
                config.outlineSize = 0;
                setTTFConfig(config);
            }
            _effect = LabelEffect::PLAIN;
            _layoutDirty = true;
        }
        break;
    case LabelEffect::SHADOW:
        if (_shadowEnabled) {
            // Enough for atlas labels, whose shadow is an extra pass in onDraw; a system-font
            // shadow is a sprite and has to be removed.
            _shadowEnabled = false;
            if (_shadowSprite) {
                removeOwnChild(_shadowSprite);
                _shadowSprite = nullptr;
            }
        }
        break;
    case LabelEffect::GLOW:
        // The distance-field atlas stays and just the program changes, so glow can be turned on
        // again without loading a font.
        if (_effect == LabelEffect::GLOW) {
            _effect = LabelEffect::PLAIN;
            updateShaderProgram();
        }
        break;
    case LabelEffect::ALL:
        disableEffect(LabelEffect::SHADOW);
        disableEffect(LabelEffect::GLOW);
        disableEffect(LabelEffect::OUTLINE);
        break;
    default:
        break;
    }
}

// ---- Node overrides ---------------------------------------------------------------------------

std::string Label::getDescription() const
{
    std::string utf8;
    StringUtils::UTF16ToUTF8(_utf16Text, utf8);
    return "<Label | Tag = " + std::to_string(_tag) + ", Label = '" + utf8 + "'>";
}

// The node's stored scale includes the distance-field factor, which the getters divide out. With a
// factor of 0.5, setScaleX(2) stores 1 and getScaleX still answers 2.
void Label::setScaleX(float scaleX)
{
    Node::setScaleX(_distanceFieldOn ? scaleX * _distanceFieldScale : scaleX);
}

float Label::getScaleX() const
{
    return _distanceFieldOn ? _scaleX / _distanceFieldScale : _scaleX;
}

void Label::setScaleY(float scaleY)
{
    Node::setScaleY(_distanceFieldOn ? scaleY * _distanceFieldScale : scaleY);
}

float Label::getScaleY() const
{
    return _distanceFieldOn ? _scaleY / _distanceFieldScale : _scaleY;
}

void Label::setScale(float scale)
{
    Node::setScale(_distanceFieldOn ? scale * _distanceFieldScale : scale);
}

// Const for callers, yet it lays out a dirty label first, so it can replace child nodes.
const Size& Label::getContentSize() const
{
    if (_systemFontChanged || _layoutDirty)
        const_cast<Label*>(this)->updateContent();
    return _contentSize;
}

Rect Label::getBoundingBox() const
{
    // Called for the layout it may trigger, so that the box is built from the current size.
    getContentSize();
    return Node::getBoundingBox();
}

// Nodes from outside are ignored, neither added nor kept. The label's own children go in through
// Node::addChild and addSpriteWithoutQuad.
void Label::addChild(Node* /*child*/, int /*zOrder*/, int /*tag*/) {}

void Label::addChild(Node* /*child*/, int /*zOrder*/, const std::string& /*name*/) {}

void Label::removeChild(Node* child, bool cleanup)
{
    // The system-font sprites have no quad in the label's atlas (nor has the label an atlas, usually).
    if (child && (child == _systemFontSprite || child == _shadowSprite)) {
        // The pointer is cleared before the removal, so a handler that runs during it does not
        // reach a sprite on its way out.
        if (child == _systemFontSprite)
            _systemFontSprite = nullptr;
        else
            _shadowSprite = nullptr;
        Node::removeChild(child, cleanup);
        return;
    }
    SpriteBatchNode::removeChild(child, cleanup);
}

void Label::removeAllChildrenWithCleanup(bool cleanup)
{
    // A letter's handlers may let this label go during the removal.
    const Hold hold(this);
    SpriteBatchNode::removeAllChildrenWithCleanup(cleanup);
    // The system-font sprites and the child batches were among the children just removed, so the
    // pointers to them must go too.
    _systemFontSprite = nullptr;
    _shadowSprite = nullptr;
    _pageBatches.assign(1, this);
}

// Left empty because quads follow letter order, and the quadIndex of each letter depends on that
// order staying as it is.
void Label::sortAllChildren() {}

void Label::setOpacityModifyRGB(bool isOpacityModifyRGB)
{
    if (isOpacityModifyRGB != _opacityModifyRGB) {
        _opacityModifyRGB = isOpacityModifyRGB;
        updateColor();
    }
}

// Multiplies the parent's colour by the label's own, channel by channel: 128 and 200 give 25600 /
// 255, cut to 100. The result goes into the quads and on to the system-font sprites.
void Label::updateDisplayedColor(const Color3B& parentColor)
{
    _displayedColor.r = static_cast<uint8_t>(parentColor.r * _color.r / 255.0);
    _displayedColor.g = static_cast<uint8_t>(parentColor.g * _color.g / 255.0);
    _displayedColor.b = static_cast<uint8_t>(parentColor.b * _color.b / 255.0);
    updateColor();
    if (_systemFontSprite)
        _systemFontSprite->updateDisplayedColor(_displayedColor);
    if (_shadowSprite)
        _shadowSprite->updateDisplayedColor(_displayedColor);
}

void Label::updateDisplayedOpacity(uint8_t parentOpacity)
{
    _displayedOpacity = static_cast<uint8_t>(_opacity * parentOpacity / 255.0);
    updateColor();
    if (_systemFontSprite)
        _systemFontSprite->updateDisplayedOpacity(_displayedOpacity);
    if (_shadowSprite)
        _shadowSprite->updateDisplayedOpacity(_displayedOpacity);
}

void Label::setCameraMask(unsigned short mask, bool applyChildren)
{
    Node::setCameraMask(mask, applyChildren);
    // The sprites get the mask even when applyChildren is false, since they are the label's own
    // picture.
    if (_systemFontSprite)
        _systemFontSprite->setCameraMask(mask, applyChildren);
    if (_shadowSprite)
        _shadowSprite->setCameraMask(mask, applyChildren);
}

void Label::setBlendFunc(const BlendFunc& blendFunc)
{
    _blendFunc = blendFunc;
    // Marks the function as the caller's choice: setFontAtlas then keeps it, and system-font
    // sprites made later receive it. reset clears the mark.
    _blendFuncSet = true;
    if (_systemFontSprite)
        _systemFontSprite->setBlendFunc(blendFunc);
    if (_shadowSprite)
        _shadowSprite->setBlendFunc(blendFunc);
}

// Writes the displayed colour and opacity into the vertices of each page. The text colour is
// separate and takes no part here.
void Label::updateColor()
{
    if (!_textureAtlas)
        return;
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // The channels are multiplied by the opacity beforehand: colour (200, 100, 0) at opacity 128
    // becomes (100, 50, 0).
    if (_opacityModifyRGB) {
        const float alpha = _displayedOpacity / 255.0f;
        color.r = static_cast<uint8_t>(color.r * alpha);
        color.g = static_cast<uint8_t>(color.g * alpha);
        color.b = static_cast<uint8_t>(color.b * alpha);
    }
    for (SpriteBatchNode* batch : _pageBatches) {
        TextureAtlas* atlas = batch->getTextureAtlas();
        if (!atlas || atlas->getTotalQuads() == 0)
            continue;
        V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        const ssize_t count = atlas->getTotalQuads();
        for (ssize_t i = 0; i < count; ++i)
            quads[i].bl.colors = quads[i].br.colors = quads[i].tl.colors = quads[i].tr.colors = color;
    }
}

// ---- Drawing ----------------------------------------------------------------------------------

void Label::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible || _utf8Text.empty())
        return;
    if (_systemFontChanged || _layoutDirty)
        updateContent();

    // Comes after the layout, so that a content size changed by it can show in the flags.
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    if (_shadowEnabled && _shadowBlur <= 0 &&
        (_shadowTransformDirty || (flags & (TRANSFORM_CHANGED_FLAG | CONTENT_SIZE_CHANGED_FLAG)))) {
        // The shadow's transform is the label's own, moved by the offset.
        _position.x += _shadowOffset.width;
        _position.y += _shadowOffset.height;
        // Makes transform compute a matrix from the shifted position instead of using the cached
        // one.
        _nodeToParentDirty = _parentToNodeDirty = true;
        _shadowTransform = transform(parentTransform);
        _position.x -= _shadowOffset.width;
        _position.y -= _shadowOffset.height;
        // The cached matrix now contains the shadow's offset, so it is marked stale again for the
        // label itself.
        _nodeToParentDirty = _parentToNodeDirty = true;
        _shadowTransformDirty = false;
    }

    // The system-font sprites carry the camera mask themselves and are visited as nodes, so this
    // test concerns atlas labels.
    if (!_systemFontSprite && !isVisitableByVisitingCamera())
        return;

    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelView);
    if (_systemFontSprite) {
        // The shadow is visited first, so the text covers it.
        if (_shadowSprite)
            _shadowSprite->visit(renderer, _modelView, flags);
        _systemFontSprite->visit(renderer, _modelView, flags);
    } else {
        draw(renderer, _modelView, flags);
    }
    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // The answer is kept between frames and worked out again when the transform changes.
    if (flags & TRANSFORM_CHANGED_FLAG)
        _visibleInFrustum = renderer->checkVisibility(transform, _contentSize);
    if (!_visibleInFrustum)
        return;
    if (GLProgramState* state = batchedProgramState()) {
        queueBatchedPages(renderer, transform, flags, state);
        return;
    }
    _customCommand.init(_globalZOrder, transform, flags);
    const bool transformUpdated = (flags & TRANSFORM_CHANGED_FLAG) != 0;
    // Runs later, at render time, so the transform is captured by value.
    _customCommand.func = [this, transform, transformUpdated]() { onDraw(transform, transformUpdated); };
    renderer->addCommand(&_customCommand);
}

// Gives the program state with which the letters can be drawn as ordinary quads, or null when
// onDraw is needed. A shadow needs a second pass and effects need uniforms of their own, so either
// rules out batching, as does a program set from outside.
GLProgramState* Label::batchedProgramState() const
{
    if (!_textureAtlas || _shadowEnabled || _effect != LabelEffect::PLAIN || _distanceFieldOn)
        return nullptr;
    GLProgramState* own = getGLProgramState();
    if (!own)
        return nullptr;
    if (_fontKind == LabelFontKind::FREETYPE_FONT) {
        // Glyph coverage times the vertex colour: the label program with a white text colour, without the
        // uniform that keeps labels of other colours from drawing together.
        if (own != GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_LABEL_NORMAL) ||
            _textColorF.r != 1.f || _textColorF.g != 1.f || _textColorF.b != 1.f || _textColorF.a != 1.f)
            return nullptr;
        return GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR);
    }
    // For the other fonts the default program already multiplies texture by vertex colour; a state
    // with uniforms of its own could not be shared with other labels.
    if (own != GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR) ||
        own->getUniformCount() > 0)
        return nullptr;
    return own;
}

// The program transforms by its model-view matrix, so the quads are placed here and drawn with the
// identity: labels of one page texture, program and blend then merge into one draw, as sprites do.
void Label::queueBatchedPages(Renderer* renderer, const Mat4& transform, uint32_t flags, GLProgramState* state)
{
    // Lets letter sprites write pending changes into the atlas quads before these are copied.
    for (ssize_t i = 0; i < _children.size(); ++i)
        _children.at(i)->updateTransform();
    if (_placedQuads.size() < _pageBatches.size())
        _placedQuads.resize(_pageBatches.size());
    // Held by pointer, so commands already handed to the renderer keep their address when the list
    // grows.
    while (_pageCommands.size() < _pageBatches.size())
        _pageCommands.push_back(std::make_unique<QuadCommand>());
    for (size_t page = 0; page < _pageBatches.size(); ++page) {
        TextureAtlas* atlas = _pageBatches[page]->getTextureAtlas();
        const ssize_t count = atlas ? atlas->getTotalQuads() : 0;
        if (count <= 0 || !atlas->getTexture())
            continue;
        std::vector<V3F_C4B_T2F_Quad>& placed = _placedQuads[page];
        // Works on a copy, so the atlas keeps its quads in the label's own space for the next
        // frame or for onDraw.
        placed.assign(atlas->getQuads(), atlas->getQuads() + count);
        for (V3F_C4B_T2F_Quad& quad : placed) {
            for (V3F_C4B_T2F* corner : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
                Vec3 point;
                // The 1 makes the corner a point, so the transform's translation applies to it.
                transform.transformVector(corner->vertices.x, corner->vertices.y, corner->vertices.z, 1.f, &point);
                corner->vertices = point;
            }
        }
        QuadCommand& command = *_pageCommands[page];
        command.init(_globalZOrder, atlas->getTexture()->getName(), state, _blendFunc, placed.data(), count,
                     Mat4::IDENTITY, flags);
        renderer->addCommand(&command);
    }
}

void Label::onDraw(const Mat4& transform, bool /*transformUpdated*/)
{
    // With a single page, no quads means nothing to draw. With several, the first may be empty
    // while later ones hold letters.
    if (!_textureAtlas || (_pageBatches.size() == 1 && _textureAtlas->getTotalQuads() == 0))
        return;
    GLProgram* program = getGLProgram();
    if (!program)
        return;
    program->use();
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);

    auto drawPages = [this]() {
        for (ssize_t i = 0; i < _children.size(); ++i)
            _children.at(i)->updateTransform();
        for (SpriteBatchNode* batch : _pageBatches) {
            if (batch->getTextureAtlas())
                batch->getTextureAtlas()->drawQuads();
        }
    };
    const bool hasEffectUniform = _effect == LabelEffect::OUTLINE || _effect == LabelEffect::GLOW;

    if (_shadowEnabled) {
        Color3B realColor = _color;
        uint8_t displayedOpacity = _displayedOpacity;
        if (_fontKind == LabelFontKind::FREETYPE_FONT) {
            // For FreeType fonts the shadow colour goes into the uniforms, outline or glow
            // included, so the same quads serve both passes.
            program->setUniformLocationWith4f(_textColorUniform, _shadowColorF.r, _shadowColorF.g, _shadowColorF.b,
                                              _shadowColorF.a);
            if (hasEffectUniform)
                program->setUniformLocationWith4f(_effectColorUniform, _shadowColorF.r, _shadowColorF.g,
                                                  _shadowColorF.b, _shadowColorF.a);
        } else {
            // The other fonts have their colour in the vertices, so the label takes on the
            // shadow's colour for this pass. The opacity is set before setColor so that the colour
            // update writes both, and the restoring below keeps the same order.
            _displayedOpacity = _shadowOpacity;
            setColor(_shadowColor);
        }
        program->setUniformsForBuiltins(_shadowTransform);
        drawPages();
        if (_fontKind != LabelFontKind::FREETYPE_FONT) {
            _displayedOpacity = displayedOpacity;
            setColor(realColor);
        }
    }

    if (_fontKind == LabelFontKind::FREETYPE_FONT) {
        // The shadow pass may have left its own colour in these uniforms, so they are set again
        // for the text, which is drawn last and on top.
        program->setUniformLocationWith4f(_textColorUniform, _textColorF.r, _textColorF.g, _textColorF.b,
                                          _textColorF.a);
        if (hasEffectUniform)
            program->setUniformLocationWith4f(_effectColorUniform, _effectColorF.r, _effectColorF.g, _effectColorF.b,
                                              _effectColorF.a);
    }
    program->setUniformsForBuiltins(transform);
    drawPages();
}

} // namespace kite
