/*
 * Drives labels through their public setters and checks what they end up holding: font kind,
 * atlas, blend function, shader program, sprites and letter quads. Text changes are laid out
 * lazily, so many tests call getContentSize() only to force the rebuild before they look at
 * sprites, atlases or the dirty flag. Failed setters and creators are tested next to working ones,
 * because a label must stay usable after a font fails to load. The later tests cover the older
 * LabelTTF and LabelBMFont wrappers through their inner label, and the conversion between pixels
 * and points at a content scale factor of 2.
 */
#include <gtest/gtest.h>

#include <string>

#include "2d/FontAtlas.h"
#include "2d/Label.h"
#include "2d/LabelBMFont.h"
#include "2d/LabelTTF.h"
#include "2d/LabelTestSupport.h"
#include "2d/Sprite.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/TextureAtlas.h"

using namespace kite;

namespace {

// Adds a scale factor reset, a program check and two font paths to the shared label fixture. The
// box font at `boxes` has letters 10 pixels wide at scale factor 1, which the positions and widths
// below rely on.
class GlLabelTest : public test::LabelFixture
{
protected:
    void TearDown() override
    {
        // Two tests set the scale factor to 2. Without this reset a later test would get its sizes
        // in halved points. The check covers a test that ends with no director, where there is
        // nothing to reset.
        if (Director::peekInstance())
            director->setContentScaleFactor(1);
        test::LabelFixture::TearDown();
    }
    static bool uses(Label* label, const char* program)
    {
        // Compares addresses, so the label must hold the very program object the cache has under
        // that name; an equal program built elsewhere would not match.
        return label->getGLProgram() == GLProgramCache::getInstance()->getGLProgram(program);
    }
    const std::string sans = test::fontFile("DejaVu Sans");
    const std::string boxes = test::fontFixture("boxes.fnt");
};

TEST_F(GlLabelTest, ASystemFontLabelRastersItsWholeText)
{
    Label* label = Label::create();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getFontKind(), Label::LabelFontKind::SYSTEM_FONT);
    EXPECT_EQ(label->getSystemFontName(), "Helvetica");
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 12);
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::LEFT);
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::TOP);
    label->setString("Hello\nthere");
    // Asking for the size builds the bitmap. The sprite check below and the clean dirty flag
    // further down depend on this call.
    const Size size = label->getContentSize();
    EXPECT_GT(size.width, 10);
    EXPECT_GT(size.height, 20);
    ASSERT_NE(label->getSystemFontSprite(), nullptr);
    EXPECT_EQ(label->getSystemFontSprite()->getContentSize().width, size.width);
    EXPECT_EQ(label->getLineHeight(), 0) << "no line height while a system-font sprite shows";
    EXPECT_EQ(label->getStringNumLines(), 2);
    // The whole text is one bitmap here, so there are no letters to hand out and no atlas behind
    // them.
    EXPECT_EQ(label->getLetter(0), nullptr);
    EXPECT_EQ(label->getFontAtlas(), nullptr);

    // A new text colour for the system font means a new bitmap.
    EXPECT_FALSE(label->isLayoutDirty());
    // White is the colour the label already has, so this call must leave it clean; only the change
    // to red costs a new bitmap.
    label->setTextColor(Color4B::WHITE);
    EXPECT_FALSE(label->isLayoutDirty());
    label->setTextColor(Color4B::RED);
    EXPECT_TRUE(label->isLayoutDirty());

    // An empty text has nothing to show and no size.
    label->setString("");
    // The size has to be asked first: that rebuild is what drops the old sprite checked on the
    // next line.
    EXPECT_EQ(label->getContentSize().width, 0);
    EXPECT_EQ(label->getSystemFontSprite(), nullptr);
    EXPECT_EQ(label->getStringNumLines(), 0);

    // A width of 100 with height 0 fixes only the width. The content is then exactly 100 wide,
    // whatever the three letters measure.
    Label* made = Label::createWithSystemFont("abc", "DejaVu Sans", 20, Size(100, 0), TextHAlignment::CENTER);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getSystemFontName(), "DejaVu Sans");
    EXPECT_FLOAT_EQ(made->getWidth(), 100);
    EXPECT_EQ(made->getHorizontalAlignment(), TextHAlignment::CENTER);
    EXPECT_FLOAT_EQ(made->getContentSize().width, 100);
    EXPECT_EQ(made->getDescription(), "<Label | Tag = -1, Label = 'abc'>");
}

TEST_F(GlLabelTest, FontKindTransitions)
{
    // A failed font setter leaves a system-font label with default settings that keeps its text.
    Label* ttf = Label::createWithTTF("Keep me", sans, 24);
    ASSERT_NE(ttf, nullptr);
    // Red has no green in it, so the green value of 255 checked after the failure proves that the
    // colour was reset.
    ttf->setTextColor(Color4B::RED);
    ttf->getContentSize();
    EXPECT_EQ(ttf->getFontKind(), Label::LabelFontKind::FREETYPE_FONT);
    // The image does not exist, so the setter returns false. By then the TrueType setup is already
    // gone: the label does not go back to its former font.
    EXPECT_FALSE(ttf->setCharMap(test::fontFixture("missing.png"), 16, 32, 48));
    EXPECT_EQ(ttf->getFontKind(), Label::LabelFontKind::SYSTEM_FONT);
    EXPECT_EQ(ttf->getFontAtlas(), nullptr);
    EXPECT_EQ(ttf->getSystemFontName(), "Helvetica");
    EXPECT_FLOAT_EQ(ttf->getSystemFontSize(), 12);
    EXPECT_EQ(ttf->getTextColor().g, 255) << "white again";
    EXPECT_EQ(ttf->getString(), "Keep me");
    EXPECT_GT(ttf->getContentSize().width, 0);
    EXPECT_NE(ttf->getSystemFontSprite(), nullptr);
    // The label held the only cached atlas, so falling back to the system font must empty the
    // cache.
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), 0u);

    // A system font name on a TrueType label takes over at the next rebuild and lets the atlas go.
    Label* named = Label::createWithTTF("Named", sans, 24);
    named->getContentSize();
    ASSERT_EQ(FontAtlasCache::getCachedAtlasCount(), 1u);
    named->setSystemFontName("DejaVu Sans");
    EXPECT_TRUE(named->isSystemFontChanged());
    // Letters are refused as soon as the change is pending, even though the atlas is not let go
    // until the rebuild that the next getContentSize() triggers.
    EXPECT_EQ(named->getLetter(0), nullptr);
    named->getContentSize();
    EXPECT_EQ(named->getFontKind(), Label::LabelFontKind::SYSTEM_FONT);
    EXPECT_EQ(named->getFontAtlas(), nullptr);
    EXPECT_NE(named->getSystemFontSprite(), nullptr);
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), 0u);

    // Only the TrueType setter clears a pending system font change.
    Label* pending = Label::create();
    // Setting a size on a label that already uses the system font also raises the pending flag.
    // The bitmap font setter succeeds and still leaves it raised.
    pending->setSystemFontSize(30);
    ASSERT_TRUE(pending->setBMFontFilePath(boxes));
    EXPECT_TRUE(pending->isSystemFontChanged());
    ASSERT_TRUE(pending->setTTFConfig(_ttfConfig(sans.c_str(), 12)));
    EXPECT_FALSE(pending->isSystemFontChanged());
    EXPECT_EQ(pending->getFontKind(), Label::LabelFontKind::FREETYPE_FONT);

    // Blending follows the page: premultiplied images, then plain alpha glyph pages.
    Label* switched = Label::createWithBMFont(boxes, "AB");
    EXPECT_EQ(switched->getBlendFunc().src, BlendFunc::ALPHA_PREMULTIPLIED.src);
    ASSERT_TRUE(switched->setTTFConfig(_ttfConfig(sans.c_str(), 20)));
    EXPECT_EQ(switched->getBlendFunc().src, BlendFunc::ALPHA_NON_PREMULTIPLIED.src);
    // Up to here each font setter picked the blend function. Once one is set by hand, the setters
    // leave it alone, as the switch back to the bitmap font shows.
    switched->setBlendFunc(BlendFunc::ADDITIVE);
    ASSERT_TRUE(switched->setBMFontFilePath(boxes));
    EXPECT_EQ(switched->getBlendFunc().dst, BlendFunc::ADDITIVE.dst) << "a chosen blend function stays";

    // Creating functions fail when the font cannot be set up.
    EXPECT_EQ(Label::createWithTTF("x", "missing.ttf", 12), nullptr);
    EXPECT_EQ(Label::createWithTTF(_ttfConfig("missing.ttf", 12), "x"), nullptr);
    EXPECT_EQ(Label::createWithBMFont("missing.fnt", "x"), nullptr);
    EXPECT_EQ(Label::createWithCharMap(test::fontFixture("digits-negative.plist")), nullptr);
    // The cast gives the null pointer the texture type, so the overload taking a texture is called
    // and has to cope with null.
    EXPECT_EQ(Label::createWithCharMap(static_cast<Texture2D*>(nullptr), 16, 32, 48), nullptr);
    Label* map = Label::createWithCharMap(test::fontFixture("digits.plist"));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getFontKind(), Label::LabelFontKind::CHAR_MAP);
    EXPECT_FLOAT_EQ(map->getLineHeight(), 32);
}

TEST_F(GlLabelTest, DistanceFieldScaleHidesBehindTheScaleGetters)
{
    _ttfConfig config(sans.c_str(), 25, GlyphCollection::DYNAMIC, nullptr, true);
    Label* label = Label::createWithTTF(config, "df");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isDistanceFieldEnabled());
    // Distance-field glyphs are rastered at size 50 and scaled down to the requested size: 25 / 50
    // = 0.5.
    EXPECT_FLOAT_EQ(label->getDistanceFieldScale(), 0.5f);
    EXPECT_FLOAT_EQ(label->getScaleX(), 1);
    EXPECT_FLOAT_EQ(label->getScaleY(), 1);
    Node* node = label;
    // The node's scale is the caller's scale times the distance-field scale: 1 * 0.5 here, and 2 *
    // 0.5 = 1 after setScale(2). getScaleX() and getScaleY() report only the caller's part.
    EXPECT_FLOAT_EQ(node->getScale(), 0.5f);
    label->setScale(2);
    EXPECT_FLOAT_EQ(node->getScale(), 1);
    EXPECT_FLOAT_EQ(label->getScaleX(), 2);
    // The x and y scales differ from here on, so the node no longer has one common scale to
    // compare and only the y getter is asked.
    label->setScaleY(4);
    EXPECT_FLOAT_EQ(label->getScaleY(), 4);
    EXPECT_TRUE(uses(label, GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL));

    // At scale factor 2 the same request is drawn from glyphs of 25 points.
    director->setContentScaleFactor(2);
    Label* sharp = Label::createWithTTF(config, "df");
    // The request is 25 points * 2 = 50 pixels, the raster size itself, so the scale is 50 / 50 =
    // 1.
    EXPECT_FLOAT_EQ(sharp->getDistanceFieldScale(), 1.0f);
}

TEST_F(GlLabelTest, ProgramsFollowTheKindAndTheEffect)
{
    Label* ttf = Label::createWithTTF("Text", sans, 24);
    Label* bitmap = Label::createWithBMFont(boxes, "AB");
    Label* map = Label::createWithCharMap(test::fontFixture("digits.plist"));
    ASSERT_TRUE(ttf && bitmap && map);
    EXPECT_TRUE(uses(ttf, GLProgram::SHADER_NAME_LABEL_NORMAL));
    EXPECT_TRUE(uses(bitmap, GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    EXPECT_TRUE(uses(map, GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));

    // The default outline size is for recolouring an outline: without one it changes nothing.
    FontAtlas* plain = ttf->getFontAtlas();
    // No size is passed, so the default applies. On a label without an outline the effect, atlas
    // and program must all stay as they were.
    ttf->enableOutline(Color4B::BLUE);
    EXPECT_EQ(ttf->getLabelEffectType(), LabelEffect::PLAIN);
    EXPECT_EQ(ttf->getFontAtlas(), plain);
    EXPECT_TRUE(uses(ttf, GLProgram::SHADER_NAME_LABEL_NORMAL));
    ttf->enableOutline(Color4B::BLUE, 2);
    EXPECT_EQ(ttf->getLabelEffectType(), LabelEffect::OUTLINE);
    // Only addresses are compared; `plain` is not dereferenced after the label has moved to
    // another atlas.
    EXPECT_NE(ttf->getFontAtlas(), plain) << "an atlas of outlined glyphs";
    EXPECT_EQ(ttf->getTTFConfig().outlineSize, 2);
    EXPECT_TRUE(uses(ttf, GLProgram::SHADER_NAME_LABEL_OUTLINE));
    // Effect colours are held as floats from 0 to 1, so a full blue of 255 reads as 1.
    EXPECT_FLOAT_EQ(ttf->getEffectColor().b, 1);
    // The same call without a size now finds an outline: it changes the colour and keeps the size
    // of 2.
    ttf->enableOutline(Color4B::GREEN);
    EXPECT_FLOAT_EQ(ttf->getEffectColor().g, 1) << "recoloured";
    EXPECT_EQ(ttf->getTTFConfig().outlineSize, 2);
    ttf->disableEffect(LabelEffect::OUTLINE);
    EXPECT_EQ(ttf->getLabelEffectType(), LabelEffect::PLAIN);
    EXPECT_EQ(ttf->getTTFConfig().outlineSize, 0);
    EXPECT_TRUE(uses(ttf, GLProgram::SHADER_NAME_LABEL_NORMAL));

    // Glow needs a distance field: a TrueType label switches to one, a bitmap font ignores it.
    bitmap->enableGlow(Color4B::RED);
    EXPECT_EQ(bitmap->getLabelEffectType(), LabelEffect::PLAIN);
    ttf->enableGlow(Color4B::RED);
    EXPECT_EQ(ttf->getLabelEffectType(), LabelEffect::GLOW);
    EXPECT_TRUE(ttf->isDistanceFieldEnabled());
    // The requested size over the raster size: 24 / 50 = 0.48.
    EXPECT_FLOAT_EQ(ttf->getDistanceFieldScale(), 24.0f / 50.0f);
    EXPECT_TRUE(uses(ttf, GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW));
    ttf->disableEffect(LabelEffect::GLOW);
    EXPECT_EQ(ttf->getLabelEffectType(), LabelEffect::PLAIN);
    EXPECT_TRUE(uses(ttf, GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL)) << "the atlas stays a distance field";

    // An outline on a bitmap font is only recorded.
    bitmap->enableOutline(Color4B::GREEN, 3);
    // Unlike glow, which leaves a bitmap label PLAIN, the outline changes the reported effect type
    // although the program stays the same. The effect type alone therefore does not tell how a
    // label is drawn.
    EXPECT_EQ(bitmap->getLabelEffectType(), LabelEffect::OUTLINE);
    EXPECT_TRUE(uses(bitmap, GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
}

TEST_F(GlLabelTest, SystemFontShadowIsASecondSprite)
{
    Label* label = Label::createWithSystemFont("Shade", "DejaVu Sans", 20);
    // Builds the text sprite first, so that enableShadow() can make the shadow sprite at once and
    // it can be read without another layout.
    label->getContentSize();
    label->enableShadow(Color4B::BLACK, Size(3, -3));
    Sprite* shadow = label->getShadowSprite();
    ASSERT_NE(shadow, nullptr);
    EXPECT_NE(label->getSystemFontSprite(), nullptr);
    EXPECT_FLOAT_EQ(shadow->getPositionX(), 3);
    EXPECT_FLOAT_EQ(shadow->getPositionY(), -3);

    // Only the offset changed: the same sprite moves.
    label->enableShadow(Color4B::BLACK, Size(5, -1));
    EXPECT_EQ(label->getShadowSprite(), shadow);
    EXPECT_FLOAT_EQ(shadow->getPositionX(), 5);

    // A new colour makes a new shadow sprite.
    label->enableShadow(Color4B::RED, Size(5, -1));
    EXPECT_NE(label->getShadowSprite(), nullptr);
    // The old sprite may be gone by now, so `shadow` serves only as an address to compare with.
    EXPECT_NE(label->getShadowSprite(), shadow);

    // Rebuilds keep the shadow; disabling it removes the sprite.
    label->setString("Shady");
    label->getContentSize();
    EXPECT_NE(label->getShadowSprite(), nullptr);
    label->disableEffect(LabelEffect::SHADOW);
    EXPECT_EQ(label->getShadowSprite(), nullptr);
    EXPECT_FALSE(label->isShadowEnabled());

    // A stroke reaches the system font through the outline effect.
    label->enableOutline(Color4B::BLUE, 2);
    EXPECT_TRUE(label->isLayoutDirty());
    label->getContentSize();
    // The stroke is read after the layout forced above. The caller only set an effect; the font
    // definition shows it as a stroke of the same size, 2.
    EXPECT_TRUE(label->getFontDefinition().strokeEnabled);
    EXPECT_FLOAT_EQ(label->getFontDefinition().strokeSize, 2);

    // A given font definition is used as it is; its shadow becomes the label's.
    FontDefinition definition;
    definition.fontName = "DejaVu Sans";
    definition.fontSize = 16;
    definition.shadowEnabled = true;
    definition.shadowOffset = Size(2, -2);
    definition.shadowOpacity = 0.5f;
    Label* given = Label::create();
    given->setFontDefinition(definition);
    // The shadow moves from the definition to the label: the stored definition has it switched
    // off, and the label draws it as its own sprite after the next layout.
    EXPECT_FALSE(given->getFontDefinition().shadowEnabled);
    EXPECT_TRUE(given->isShadowEnabled());
    given->setString("given");
    given->getContentSize();
    EXPECT_EQ(given->getFontDefinition().fontSize, 16);
    EXPECT_NE(given->getShadowSprite(), nullptr);
}

TEST_F(GlLabelTest, LettersAreSpritesThatDriveTheirQuads)
{
    // The space counts as a letter, so the indices are A 0, B 1, space 2, C 3 and D 4. Index 5 is
    // the first one past the end.
    Label* label = Label::createWithBMFont(boxes, "AB CD");
    ASSERT_NE(label, nullptr);
    Sprite* a = label->getLetter(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(label->getLetter(0), a) << "the same sprite on later calls";
    EXPECT_EQ(a->getTag(), 0);
    EXPECT_EQ(a->getParent(), label);
    // The A starts at x = 0 and is 10 wide, so its centre is at 5.
    EXPECT_FLOAT_EQ(a->getPositionX(), 5) << "the letter's centre";
    EXPECT_EQ(label->getLetter(-1), nullptr);
    EXPECT_EQ(label->getLetter(5), nullptr);
    Sprite* space = label->getLetter(2);
    EXPECT_NE(space, nullptr) << "a space of the box font has a (zero) box";

    // Moving the sprite moves the letter's quad in the label's atlas.
    TextureAtlas* atlas = label->getTextureAtlas();
    a->setPosition(a->getPosition() + Vec2(50, 0));
    // No frame is drawn in this test, so the sprite is told by hand to write its position into the
    // quad. The left edge then goes from 0 to 50.
    a->updateTransform();
    EXPECT_FLOAT_EQ(atlas->getQuads()[0].bl.vertices.x, 50);

    // A new text re-stamps the quads; the sprite follows its letter, and one past the text goes.
    Sprite* d = label->getLetter(4);
    ASSERT_NE(d, nullptr);
    // The label lets go of this sprite when the text shrinks to two letters. The extra reference
    // keeps it valid for the getParent() check and is given back right after.
    d->retain();
    label->setString("AB");
    // setString() alone does not touch the letter sprites; this forces the layout that removes the
    // one at index 4 and keeps the one at index 0.
    label->getContentSize();
    EXPECT_EQ(d->getParent(), nullptr);
    d->release();
    EXPECT_EQ(a->getParent(), label);
    EXPECT_EQ(label->getLetter(0), a);

    Label* ttf = Label::createWithTTF("x", sans, 12);
    EXPECT_NE(ttf->getLetter(0), nullptr);
    EXPECT_EQ(Label::create()->getLetter(0), nullptr);
}

TEST_F(GlLabelTest, TheOldLabelClassesForwardToALabel)
{
    LabelTTF* ttf = LabelTTF::create("Old", "DejaVu Sans", 20);
    ASSERT_NE(ttf, nullptr);
    const Size first = ttf->getContentSize();
    EXPECT_GT(first.width, 0);
    ttf->setString("Older text");
    EXPECT_GT(ttf->getContentSize().width, first.width) << "asked at once";
    // The node's own size follows at the next visit even when nobody asks.
    LabelTTF* quiet = LabelTTF::create("Quiet", "DejaVu Sans", 20);
    Scene* scene = Scene::create();
    scene->addChild(quiet);
    scene->addChild(ttf);
    director->runWithScene(scene);
    frame();
    // The qualified call skips the wrapper's own getContentSize(), which would bring the size up
    // to date by itself. It reads the stored size, so only the frame in between can have changed
    // it.
    const Size before = quiet->Node::getContentSize();
    quiet->setString("Quiet, longer");
    frame();
    EXPECT_GT(quiet->Node::getContentSize().width, before.width);
    // Removing the shadow also removes a stroke.
    ttf->enableStroke(Color3B::BLUE, 2);
    EXPECT_EQ(ttf->getInnerLabel()->getLabelEffectType(), LabelEffect::OUTLINE);
    ttf->disableShadow();
    EXPECT_EQ(ttf->getInnerLabel()->getLabelEffectType(), LabelEffect::PLAIN);
    ttf->setFlippedX(true);
    EXPECT_FLOAT_EQ(ttf->getInnerLabel()->getScaleX(), -1);
    // The expected text is 35 characters long; whatever the description says after the font name
    // is left unchecked.
    EXPECT_EQ(ttf->getDescription().substr(0, 35), "<LabelTTF | FontName = DejaVu Sans,");

    LabelBMFont* bm = LabelBMFont::create("ABC", boxes);
    ASSERT_NE(bm, nullptr);
    scene->addChild(bm);
    EXPECT_FLOAT_EQ(bm->getContentSize().width, 30);
    // Tags address letters, not children.
    Node* first0 = bm->getChildByTag(0);
    ASSERT_NE(first0, nullptr);
    EXPECT_NE(first0, bm->getInnerLabel());
    EXPECT_EQ(first0, bm->getLetter(0));
    bm->setString("ABCD");
    // Four letters of 10 make 40. The stored size is right straight after setString(), with no
    // frame or size request in between, unlike LabelTTF above.
    EXPECT_FLOAT_EQ(bm->Node::getContentSize().width, 40);
    EXPECT_EQ(LabelBMFont::create("x", "missing.fnt"), nullptr);
    EXPECT_EQ(bm->getDescription(), "<LabelBMFont | Tag = -1, Label = 'ABCD'>");

    // The same file with another offset changes nothing.
    const Vec2 offsetBefore = Vec2::ZERO;
    bm->setFntFile(boxes, Vec2(8, 8));
    EXPECT_EQ(bm->getFntFile(), boxes);
    FontLetterDefinition letter;
    ASSERT_TRUE(bm->getInnerLabel()->getFontAtlas()->getLetterDefinitionForChar(u'A', letter));
    // The A's cell starts at x = 1 in the image. Had the offset of 8 been applied, this would read
    // 9.
    EXPECT_FLOAT_EQ(letter.cellX, 1 + offsetBefore.x);
}

TEST_F(GlLabelTest, BitmapImageOffsetMovesTheCellsInPoints)
{
    director->setContentScaleFactor(2);
    Label* label = Label::createWithBMFont(boxes, "A", TextHAlignment::LEFT, 0, Vec2(2, 4));
    ASSERT_NE(label, nullptr);
    FontLetterDefinition a;
    ASSERT_TRUE(label->getFontAtlas()->getLetterDefinitionForChar(u'A', a));
    // The box at (1, 1) in pixels: half a point, then one point right and two down.
    EXPECT_FLOAT_EQ(a.cellX, 1.5f);
    EXPECT_FLOAT_EQ(a.cellY, 2.5f);
    // Cell sizes are in points, 10 pixels / 2 = 5, while the advance checked next stays in pixels.
    // Code that mixes the two must convert.
    EXPECT_FLOAT_EQ(a.cellWidth, 5);
    EXPECT_EQ(a.advance, 10) << "pixels";
    // The char-map list cuts cells of its pixel sizes over the scale factor.
    Label* wide = Label::createWithCharMap(test::fontFixture("digits-wide.plist"));
    ASSERT_NE(wide, nullptr);
    FontLetterDefinition zero, four, five;
    FontAtlas* atlas = wide->getFontAtlas();
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'0', zero));
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'4', four));
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(u'5', five)) << "80 points hold five cells";
    // The cells are 32 pixels wide, so 32 / 2 = 16 points. The digit 4 is the fifth cell and
    // starts at 4 * 16 = 64; a 5 would start at 80, where the image ends. The advance again stays
    // at 32 pixels.
    EXPECT_FLOAT_EQ(zero.cellWidth, 16);
    EXPECT_FLOAT_EQ(four.cellX, 64);
    EXPECT_EQ(zero.advance, 32);
}

} // namespace
