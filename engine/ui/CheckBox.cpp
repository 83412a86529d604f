/*
 * Draws a check box from five sprites held in an array indexed by part: three backgrounds and two
 * crosses. The loaders all go through loadPart, which remembers file name and type, and the press
 * state handlers test those names to choose between a special picture and a fallback by zoom or
 * grey. Only the background sets the widget's size, and its fitted scale is shared with the cross.
 * A completed touch arrives in releaseUpEvent, which flips the selection and then tells the
 * listeners, while setSelected changes the state silently.
 */
#include "ui/CheckBox.h"

#include <new>

#include "2d/Sprite.h"
#include "ui/RendererHelpers.h"

// Keeps the registration below in programs that create check boxes by name only.
extern "C" {
extern const char kite_ui_keep_CheckBox;
const char kite_ui_keep_CheckBox = 0;
}

namespace kite::ui {

ObjectFactory::TInfo CheckBox::__Type("CheckBox", &CheckBox::createInstance);

CheckBox::CheckBox()
{
    // loadPart compares against these types, so they need a defined value before the first load.
    _texTypes.fill(TextureResType::LOCAL);
    setTouchEnabled(true);
}

CheckBox::~CheckBox() = default;

CheckBox* CheckBox::create()
{
    return ktCreate(new (std::nothrow) CheckBox(), [](CheckBox* made) { return made->init(); });
}

CheckBox* CheckBox::create(const std::string& backGround, const std::string& backGroundSelected,
                           const std::string& cross, const std::string& backGroundDisabled,
                           const std::string& frontCrossDisabled, TextureResType texType)
{
    return ktCreate(new (std::nothrow) CheckBox(), [&](CheckBox* made) {
        return made->init(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    });
}

// The three parts left empty are skipped by loadPart, so this box shows a press by zooming and the
// disabled state by greying.
CheckBox* CheckBox::create(const std::string& backGround, const std::string& cross, TextureResType texType)
{
    return ktCreate(new (std::nothrow) CheckBox(),
                    [&](CheckBox* made) { return made->init(backGround, "", cross, "", "", texType); });
}

Ref* CheckBox::createInstance()
{
    return create();
}

bool CheckBox::init()
{
    if (!Widget::init())
        return false;
    // Brings the flag and the cross's visibility into agreement, so a new box starts unselected.
    if (_isSelected) {
        _isSelected = false;
        _renderers[FRONT_CROSS]->setVisible(false);
    }
    return true;
}

bool CheckBox::init(const std::string& backGround, const std::string& backGroundSelected, const std::string& cross,
                    const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                    TextureResType texType)
{
    // Runs the plain init first, since it leads to the sprites that loadTextures fills.
    if (!init())
        return false;
    loadTextures(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    return true;
}

void CheckBox::initRenderer()
{
    // The order has to match the Part values, because one index picks both the sprite and its role
    // name.
    static const char* const roles[PART_COUNT] = {"background renderer", "selected background renderer",
                                                  "cross renderer", "disabled background renderer",
                                                  "disabled cross renderer"};
    for (size_t part = 0; part < _renderers.size(); ++part) {
        _renderers[part] = Sprite::create();
        addRenderer(_renderers[part], -1, -1, roles[part]);
    }
}

void CheckBox::loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled, TextureResType texType)
{
    loadTextureBackGround(backGround, texType);
    loadTextureBackGroundSelected(backGroundSelected, texType);
    loadTextureFrontCross(cross, texType);
    loadTextureBackGroundDisabled(backGroundDisabled, texType);
    loadTextureFrontCrossDisabled(frontCrossDisabled, texType);
}

void CheckBox::loadTextureBackGround(const std::string& name, TextureResType texType)
{
    loadPart(BACKGROUND, name, texType);
}

void CheckBox::loadTextureBackGroundSelected(const std::string& name, TextureResType texType)
{
    loadPart(BACKGROUND_SELECTED, name, texType);
}

void CheckBox::loadTextureFrontCross(const std::string& name, TextureResType texType)
{
    loadPart(FRONT_CROSS, name, texType);
}

void CheckBox::loadTextureBackGroundDisabled(const std::string& name, TextureResType texType)
{
    loadPart(BACKGROUND_DISABLED, name, texType);
}

void CheckBox::loadTextureFrontCrossDisabled(const std::string& name, TextureResType texType)
{
    loadPart(FRONT_CROSS_DISABLED, name, texType);
}

// Skips an empty name, which therefore never clears a part, and a picture that is already loaded.
// The same name with another type does load again.
void CheckBox::loadPart(Part part, const std::string& name, TextureResType texType)
{
    if (name.empty() || (name == _textureFiles[part] && texType == _texTypes[part]))
        return;
    // The stored name doubles as the sign that the part has a picture: the pressed and disabled
    // handlers test it for being empty.
    _textureFiles[part] = name;
    _texTypes[part] = texType;
    detail::loadTextureInto(_renderers[part], name, texType);
    updateChildrenDisplayedRGBA();
    // Other parts are stretched to the widget instead of resizing it.
    if (part == BACKGROUND)
        updateContentSizeWithTextureSize(_renderers[BACKGROUND]->getContentSize());
    _adaptDirty[part] = true;
}

// Sends no event, so code can set the state without setting off its own callbacks.
void CheckBox::setSelected(bool selected)
{
    if (selected == _isSelected)
        return;
    _isSelected = selected;
    _renderers[FRONT_CROSS]->setVisible(selected);
}

// The state flips before the event goes out, so a listener that asks the box sees the new value.
void CheckBox::releaseUpEvent()
{
    Widget::releaseUpEvent();
    if (_isSelected) {
        setSelected(false);
        selectionEvent(EventType::UNSELECTED);
    } else {
        setSelected(true);
        selectionEvent(EventType::SELECTED);
    }
}

void CheckBox::selectionEvent(EventType type)
{
    // A callback may drop the last other reference to this box. The extra one keeps it alive for
    // the calls that follow, until the matching release.
    retain();
    if (_checkBoxEventCallback)
        _checkBoxEventCallback(this, type);
    if (_studioEventCallback)
        _studioEventCallback(this, static_cast<int>(type));
    // The member call needs both the target object and the method pointer, so either one missing
    // turns this route off.
    if (_checkBoxEventListener && _checkBoxEventSelector)
        (_checkBoxEventListener->*_checkBoxEventSelector)(this, static_cast<int>(type));
    release();
}

void CheckBox::onPressStateChangedToNormal()
{
    Sprite* box = _renderers[BACKGROUND];
    Sprite* cross = _renderers[FRONT_CROSS];
    box->setVisible(true);
    _renderers[BACKGROUND_SELECTED]->setVisible(false);
    _renderers[BACKGROUND_DISABLED]->setVisible(false);
    _renderers[FRONT_CROSS_DISABLED]->setVisible(false);
    // Undoes the grey program that the disabled handler may have set; the scales below undo the
    // press zoom.
    box->setGLProgramState(getNormalGLProgramState());
    cross->setGLProgramState(getNormalGLProgramState());
    box->setScale(_backgroundTextureScaleX, _backgroundTextureScaleY);
    cross->setScale(_backgroundTextureScaleX, _backgroundTextureScaleY);
    // Only shows the cross and never hides it here; hiding on deselection is done by setSelected.
    if (_isSelected)
        cross->setVisible(true);
}

void CheckBox::onPressStateChangedToPressed()
{
    Sprite* box = _renderers[BACKGROUND];
    Sprite* cross = _renderers[FRONT_CROSS];
    box->setGLProgramState(getNormalGLProgramState());
    cross->setGLProgramState(getNormalGLProgramState());
    // With a selected background the press swaps pictures and leaves the scales alone. Otherwise
    // box and cross grow together: a fitted scale of 1.5 and a zoom of 0.1 give 1.6.
    if (!_textureFiles[BACKGROUND_SELECTED].empty()) {
        box->setVisible(false);
        _renderers[BACKGROUND_SELECTED]->setVisible(true);
        _renderers[BACKGROUND_DISABLED]->setVisible(false);
        _renderers[FRONT_CROSS_DISABLED]->setVisible(false);
    } else {
        box->setScale(_backgroundTextureScaleX + _zoomScale, _backgroundTextureScaleY + _zoomScale);
        cross->setScale(_backgroundTextureScaleX + _zoomScale, _backgroundTextureScaleY + _zoomScale);
    }
}

void CheckBox::onPressStateChangedToDisabled()
{
    Sprite* box = _renderers[BACKGROUND];
    Sprite* cross = _renderers[FRONT_CROSS];
    // Both disabled pictures are required for the swap; if just one is loaded, the normal
    // background is greyed instead.
    if (!_textureFiles[BACKGROUND_DISABLED].empty() && !_textureFiles[FRONT_CROSS_DISABLED].empty()) {
        box->setVisible(false);
        _renderers[BACKGROUND_DISABLED]->setVisible(true);
    } else {
        box->setGLProgramState(getGrayGLProgramState());
        cross->setGLProgramState(getGrayGLProgramState());
    }
    _renderers[BACKGROUND_SELECTED]->setVisible(false);
    cross->setVisible(false);
    box->setScale(_backgroundTextureScaleX, _backgroundTextureScaleY);
    cross->setScale(_backgroundTextureScaleX, _backgroundTextureScaleY);
    if (_isSelected)
        _renderers[FRONT_CROSS_DISABLED]->setVisible(true);
}

Node* CheckBox::getVirtualRenderer()
{
    return _renderers[BACKGROUND];
}

// Natural size of the background, read from the sprite, so the other parts do not count.
Size CheckBox::getVirtualRendererSize() const
{
    return _renderers[BACKGROUND]->getContentSize();
}

std::string CheckBox::getDescription() const
{
    return "CheckBox";
}

void CheckBox::onSizeChanged()
{
    Widget::onSizeChanged();
    // Only marks the parts; adaptRenderers does the scaling later.
    _adaptDirty.fill(true);
}

void CheckBox::adaptRenderers()
{
    for (int part = BACKGROUND; part < PART_COUNT; ++part) {
        if (!_adaptDirty[part])
            continue;
        // The background has its own method because its factors are stored for the press state
        // handlers; the other parts are fitted and forgotten.
        if (part == BACKGROUND)
            backGroundTextureScaleChangedWithSize();
        else
            partTextureScaleChangedWithSize(static_cast<Part>(part));
        _adaptDirty[part] = false;
    }
}

void CheckBox::backGroundTextureScaleChangedWithSize()
{
    Sprite* box = _renderers[BACKGROUND];
    if (!_ignoreSize) {
        if (!detail::stretchToSize(box, box->getContentSize(), _contentSize, &_backgroundTextureScaleX,
                                   &_backgroundTextureScaleY)) {
            // No usable fit was found, so the factors fall back to 1 and the press state handlers
            // still have a defined scale. The position stays as it was.
            _backgroundTextureScaleX = _backgroundTextureScaleY = 1.f;
            return;
        }
    } else {
        box->setScale(1.f);
        _backgroundTextureScaleX = _backgroundTextureScaleY = 1.f;
    }
    box->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
}

void CheckBox::partTextureScaleChangedWithSize(Part part)
{
    Sprite* renderer = _renderers[part];
    if (_ignoreSize) {
        renderer->setScale(1.f);
    } else {
        // Passes no place for the factors, and on a false result the sprite keeps its position.
        if (!detail::stretchToSize(renderer, renderer->getContentSize(), _contentSize))
            return;
    }
    renderer->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
}

Widget* CheckBox::createCloneInstance()
{
    return CheckBox::create();
}

void CheckBox::copySpecialProperties(Widget* model)
{
    auto* box = dynamic_cast<CheckBox*>(model);
    if (!box)
        return;
    // Parts the model never loaded have empty names and are skipped, so the clone takes the same
    // fallbacks.
    for (int part = BACKGROUND; part < PART_COUNT; ++part)
        loadPart(static_cast<Part>(part), box->_textureFiles[part], box->_texTypes[part]);
    setSelected(box->_isSelected);
    // The clone reports to the same target and callbacks as the model. They are copied after
    // setSelected, which sends no event anyway.
    _checkBoxEventListener = box->_checkBoxEventListener;
    _checkBoxEventSelector = box->_checkBoxEventSelector;
    _checkBoxEventCallback = box->_checkBoxEventCallback;
    _studioEventCallback = box->_studioEventCallback;
    _zoomScale = box->_zoomScale;
    // Starting values for the press state handlers, replaced when adaptRenderers next fits the
    // background.
    _backgroundTextureScaleX = box->_backgroundTextureScaleX;
    _backgroundTextureScaleY = box->_backgroundTextureScaleY;
}

} // namespace kite::ui
