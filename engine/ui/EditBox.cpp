/*
 * Builds a text input widget and keeps it in step with the platform field that does the editing.
 * Both create paths run an init that makes the field, picks a background and ends in initCommon,
 * which sizes the box and listens for taps. Most setters store the value here and then hand it to
 * the field, if there is one. A finished tap opens the keyboard, a timer keeps the field's place
 * up to date while the box is on stage, and keyboard notifications work out how far the view must
 * move.
 */
#include "ui/EditBox.h"

#include <new>

#include "2d/ChildChecks.h"
#include "base/ScriptEngineManager.h"
#include "base/Timer.h"
#include "math/AffineTransform.h"
#include "ui/EditBoxImpl.h"
#include "ui/Scale9Sprite.h"

namespace kite::ui {

// Leaves the box without a field until an init method runs, which is why the methods below test
// _editBoxImpl first.
EditBox::EditBox() = default;

EditBox::~EditBox()
{
    // The field goes first, while the box is still whole: on Linux its destructor ends any editing
    // and releases the labels it shares with the box.
    delete _editBoxImpl;
    _editBoxImpl = nullptr;
    unregisterScriptEditBoxHandler();
}

EditBox* EditBox::create(const Size& size, const std::string& normalBackgroundFile, TextureResType texType)
{
    auto* box = new (std::nothrow) EditBox();
    if (!box)
        return nullptr;
    if (!box->initWithSizeAndBackgroundSprite(size, normalBackgroundFile, texType)) {
        // Deleted directly, since the box has not yet been handed to the autorelease pool.
        delete box;
        return nullptr;
    }
    box->autorelease();
    return box;
}

EditBox* EditBox::create(const Size& size, Scale9Sprite* normalSprite, Scale9Sprite* pressedSprite,
                         Scale9Sprite* disabledSprite)
{
    (void)pressedSprite;
    (void)disabledSprite;
    auto* box = new (std::nothrow) EditBox();
    if (!box)
        return nullptr;
    // A null normalSprite is accepted and gives a box with no background.
    if (!box->initWithSizeAndBackgroundSprite(size, normalSprite)) {
        delete box;
        return nullptr;
    }
    box->autorelease();
    return box;
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, const std::string& normalBackgroundFile,
                                              TextureResType texType)
{
    if (!Widget::init())
        return false;
    _editBoxImpl = __createSystemEditBox(this);
    // Must come before initCommon: on Linux this makes the labels that the field's setContentSize
    // then positions. It also picks the first font size, two thirds of the height, so a height of
    // 30 gives 20.
    _editBoxImpl->initWithSize(size);
    _editBoxImpl->setInputMode(InputMode::ANY);
    // With PLIST the name is that of a sprite frame; otherwise it is an image file.
    _backgroundSprite = texType == TextureResType::PLIST ? Scale9Sprite::createWithSpriteFrameName(normalBackgroundFile)
                                                         : Scale9Sprite::create(normalBackgroundFile);
    initCommon(size);
    return true;
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalSprite)
{
    // A background held elsewhere fails the box before the box places or sizes it.
    if (normalSprite && !acceptsChild(this, normalSprite, "EditBox::initWithSizeAndBackgroundSprite"))
        return false;
    if (!Widget::init())
        return false;
    _editBoxImpl = __createSystemEditBox(this);
    _editBoxImpl->initWithSize(size);
    _editBoxImpl->setInputMode(InputMode::ANY);
    _backgroundSprite = normalSprite;
    initCommon(size);
    return true;
}

void EditBox::initCommon(const Size& size)
{
    // Reaches the override below, so the field gets the size too.
    setContentSize(size);
    setPosition(Vec2(0, 0));
    if (_backgroundSprite) {
        // Centred in the box: a size of 200 by 40 puts it at (100, 20).
        _backgroundSprite->setPosition(Vec2(size.width * 0.5f, size.height * 0.5f));
        _backgroundSprite->setContentSize(size);
        addRenderer(_backgroundSprite, _backgroundSprite->getLocalZOrder(), _backgroundSprite->getTag(),
                    "background sprite");
    }
    setTouchEnabled(true);
    addTouchEventListener([this](Ref* sender, TouchEventType type) { touchDownAction(sender, type); });
}

void EditBox::touchDownAction(Ref* sender, TouchEventType controlEvent)
{
    (void)sender;
    // Other touch phases are ignored. On Linux a tap during editing changes nothing, as
    // openKeyboard returns at once.
    if (controlEvent == TouchEventType::ENDED && _editBoxImpl)
        _editBoxImpl->openKeyboard();
}

void EditBox::setText(const char* text)
{
    // Null leaves the text as it was; pass an empty string to clear it.
    if (!text)
        return;
    _text = text;
    if (_editBoxImpl)
        _editBoxImpl->setText(text);
}

const char* EditBox::getText() const
{
    // On Linux the pointer leads into a buffer that the field rebuilds on each read and each text
    // refresh, so copy the text before touching the box again.
    if (_editBoxImpl) {
        if (const char* text = _editBoxImpl->getText())
            return text;
    }
    return "";
}

void EditBox::setPlaceHolder(const char* text)
{
    if (!text)
        return;
    _placeHolder = text;
    if (_editBoxImpl)
        _editBoxImpl->setPlaceHolder(text);
}

const char* EditBox::getPlaceHolder() const
{
    // Answered from the widget's copy, not the field; the pointer holds until the next
    // setPlaceHolder.
    return _placeHolder.c_str();
}

void EditBox::setFont(const char* fontName, int fontSize)
{
    _fontName = fontName ? fontName : "";
    _fontSize = fontSize;
    // A null name is stored as empty and not passed on, but the size is kept for a later
    // setFontName.
    if (fontName && _editBoxImpl)
        _editBoxImpl->setFont(fontName, fontSize);
}

void EditBox::setFontName(const char* fontName)
{
    _fontName = fontName ? fontName : "";
    // -1 means no size was chosen yet. After setFontName alone the field keeps its font; a
    // following setFontSize(24) sends name and size together.
    if (_fontSize != -1 && _editBoxImpl)
        _editBoxImpl->setFont(_fontName.c_str(), _fontSize);
}

void EditBox::setFontSize(int fontSize)
{
    _fontSize = fontSize;
    // The mirror of setFontName: without a name the size waits here until one arrives.
    if (!_fontName.empty() && _editBoxImpl)
        _editBoxImpl->setFont(_fontName.c_str(), _fontSize);
}

void EditBox::setFontColor(const Color3B& color)
{
    // Three-part colours are taken as fully opaque.
    setFontColor(Color4B(color.r, color.g, color.b, 255));
}

void EditBox::setFontColor(const Color4B& color)
{
    _colText = color;
    if (_editBoxImpl)
        _editBoxImpl->setFontColor(color);
}

void EditBox::setPlaceholderFont(const char* fontName, int fontSize)
{
    _placeholderFontName = fontName ? fontName : "";
    _placeholderFontSize = fontSize;
    if (fontName && _editBoxImpl)
        _editBoxImpl->setPlaceholderFont(fontName, fontSize);
}

void EditBox::setPlaceholderFontName(const char* fontName)
{
    _placeholderFontName = fontName ? fontName : "";
    // The same waiting rule as setFontName, with the placeholder's own size. On Linux an empty
    // name falls back to the field's current font.
    if (_placeholderFontSize != -1 && _editBoxImpl)
        _editBoxImpl->setPlaceholderFont(_placeholderFontName.c_str(), _placeholderFontSize);
}

void EditBox::setPlaceholderFontSize(int fontSize)
{
    _placeholderFontSize = fontSize;
    if (!_placeholderFontName.empty() && _editBoxImpl)
        _editBoxImpl->setPlaceholderFont(_placeholderFontName.c_str(), _placeholderFontSize);
}

void EditBox::setPlaceholderFontColor(const Color3B& color)
{
    setPlaceholderFontColor(Color4B(color.r, color.g, color.b, 255));
}

void EditBox::setPlaceholderFontColor(const Color4B& color)
{
    _colPlaceHolder = color;
    if (_editBoxImpl)
        _editBoxImpl->setPlaceholderFontColor(color);
}

void EditBox::setInputMode(InputMode inputMode)
{
    _editBoxInputMode = inputMode;
    if (_editBoxImpl)
        _editBoxImpl->setInputMode(inputMode);
}

void EditBox::setInputFlag(InputFlag inputFlag)
{
    _editBoxInputFlag = inputFlag;
    if (_editBoxImpl)
        _editBoxImpl->setInputFlag(inputFlag);
}

void EditBox::setReturnType(KeyboardReturnType returnType)
{
    if (_editBoxImpl)
        _editBoxImpl->setReturnType(returnType);
}

void EditBox::setMaxLength(int maxLength)
{
    _maxLength = maxLength;
    if (_editBoxImpl)
        _editBoxImpl->setMaxLength(maxLength);
}

void EditBox::registerScriptEditBoxHandler(int handler)
{
    // The box holds one handler, so the earlier one is given back to the script engine before its
    // number is overwritten.
    unregisterScriptEditBoxHandler();
    _editBoxHandler = handler;
}

void EditBox::unregisterScriptEditBoxHandler()
{
    if (_editBoxHandler == 0)
        return;
    // A box released after the engine's teardown finds no manager, and must not make one.
    ScriptEngineManager* manager = ScriptEngineManager::peekInstance();
    if (ScriptEngineProtocol* engine = manager ? manager->getScriptEngine() : nullptr)
        engine->removeScriptHandler(_editBoxHandler);
    // Cleared even when no engine was found, so a second call does nothing.
    _editBoxHandler = 0;
}

std::string EditBox::getDescription() const
{
    return "EditBox";
}

void EditBox::setPosition(const Vec2& pos)
{
    // The widget moves first, because the Linux field works out its input rectangle from the
    // widget's transform while editing.
    Widget::setPosition(pos);
    if (_editBoxImpl)
        _editBoxImpl->setPosition(pos);
}

void EditBox::setAnchorPoint(const Vec2& anchorPoint)
{
    Widget::setAnchorPoint(anchorPoint);
    if (_editBoxImpl)
        _editBoxImpl->setAnchorPoint(anchorPoint);
}

void EditBox::setContentSize(const Size& size)
{
    Widget::setContentSize(size);
    // The background is not resized here; adaptRenderers does it once, however often the size
    // changed in between.
    _backgroundSizeDirty = true;
    if (_editBoxImpl)
        _editBoxImpl->setContentSize(size);
}

void EditBox::setVisible(bool visible)
{
    Widget::setVisible(visible);
    if (_editBoxImpl)
        _editBoxImpl->setVisible(visible);
}

void EditBox::adaptRenderers()
{
    if (!_backgroundSizeDirty)
        return;
    _backgroundSizeDirty = false;
    if (_backgroundSprite) {
        _backgroundSprite->setContentSize(_contentSize);
        _backgroundSprite->setPosition(Vec2(_contentSize.width * 0.5f, _contentSize.height * 0.5f));
    }
}

void EditBox::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    Widget::visit(renderer, parentTransform, parentFlags);
    if (_editBoxImpl)
        _editBoxImpl->visit();
}

void EditBox::onEnter()
{
    Widget::onEnter();
    if (_editBoxImpl)
        _editBoxImpl->onEnter();
    // Keeps the platform field over the widget while the scene moves.
    schedule(static_cast<SEL_SCHEDULE>(&EditBox::updatePosition), 0.1f);
}

void EditBox::onExit()
{
    Widget::onExit();
    // On Linux this also tells scripts "ended" and "return" if the box was being edited, so their
    // handlers can run while it leaves the scene.
    if (_editBoxImpl)
        _editBoxImpl->closeKeyboard();
}

void EditBox::updatePosition(float dt)
{
    if (_editBoxImpl)
        _editBoxImpl->updatePosition(dt);
}

void EditBox::keyboardWillShow(IMEKeyboardNotificationInfo& info)
{
    // The box in world coordinates, to compare with the keyboard's end rectangle.
    Rect rect = RectApplyTransform(Rect(0, 0, _contentSize.width, _contentSize.height), getNodeToWorldTransform());
    // Counted as covered a little before the keyboard reaches the field.
    rect.origin.y -= 4;
    if (!rect.intersectsRect(info.end))
        return;
    // From the lowered bottom of the box to the top of the keyboard. A box at y = 100 is lowered
    // to 96; with the keyboard's top at 300 the distance is 204.
    _adjustHeight = info.end.getMaxY() - rect.getMinY();
    if (_editBoxImpl)
        _editBoxImpl->doAnimationWhenKeyboardMove(info.duration, _adjustHeight);
}

void EditBox::keyboardDidShow(IMEKeyboardNotificationInfo& info)
{
    (void)info;
}

void EditBox::keyboardWillHide(IMEKeyboardNotificationInfo& info)
{
    // The same distance with its sign turned, 204 becoming -204, to undo the move made on showing.
    // The Linux field ignores both calls.
    if (_editBoxImpl)
        _editBoxImpl->doAnimationWhenKeyboardMove(info.duration, -_adjustHeight);
}

void EditBox::keyboardDidHide(IMEKeyboardNotificationInfo& info)
{
    (void)info;
}

} // namespace kite::ui
