/*
 * Builds its node tree once in init and reuses it for each message. show rewrites the texts, swaps
 * the picture and takes the director's notification slot, and dismiss gives that slot back. The
 * overlay therefore counts as shown only while it is visible and also holds the slot.
 */
#include "app/ProgressOverlay.h"

#include <new>

#include "2d/Label.h"
#include "2d/LayerColor.h"
#include "2d/Sprite.h"
#include "platform/FileUtils.h"
#include "runtime/Director.h"

using namespace kite;

ProgressOverlay* ProgressOverlay::create()
{
    return ktCreate(new (std::nothrow) ProgressOverlay(), [](ProgressOverlay* overlay) { return overlay->init(); });
}

bool ProgressOverlay::init()
{
    if (!Node::init())
        return false;
    const Size window = Director::getInstance()->getWinSize();
    _dim = LayerColor::create(Color4B(0, 0, 0, 128), window.width, window.height);
    _box = LayerColor::create(Color4B(40, 40, 40, 230), kBoxWidth, kBoxHeight);
    _label = Label::createWithSystemFont("", "", 20);
    _detail = Label::createWithSystemFont("", "", 14);
    // Checked before anything is attached, so the code below and show can use these four pointers
    // without testing them.
    if (!_dim || !_box || !_label || !_detail)
        return false;
    addChild(_dim);
    // Centres the box by its corner: a 960 by 640 window gives (360, 260).
    _box->setPosition(Vec2((window.width - kBoxWidth) * 0.5f, (window.height - kBoxHeight) * 0.5f));
    addChild(_box);
    // Relative to the box, not the window: the label sits at (120, 54) and the detail at (120,
    // 24).
    _label->setPosition(Vec2(kBoxWidth * 0.5f, kBoxHeight * 0.45f));
    _detail->setPosition(Vec2(kBoxWidth * 0.5f, kBoxHeight * 0.2f));
    _box->addChild(_label);
    _box->addChild(_detail);
    setVisible(false);
    return true;
}

void ProgressOverlay::show(const std::string& label, const std::string& detail, const std::string& image)
{
    _labelText = label;
    _detailText = detail;
    _label->setString(label);
    _detail->setString(detail);
    // The old picture goes first, and its pointer is cleared because this call may not make a new
    // one.
    if (_image) {
        _image->removeFromParent();
        _image = nullptr;
    }
    if (!image.empty() && FileUtils::getInstance()->isFileExist(image)) {
        _image = Sprite::create(image);
        if (_image) {
            _image->setPosition(Vec2(kBoxWidth * 0.5f, kBoxHeight * 0.78f));
            _box->addChild(_image);
        }
    }
    setVisible(true);
    Director::getInstance()->setNotificationNode(this);
}

void ProgressOverlay::dismiss()
{
    setVisible(false);
    Director* director = Director::getInstance();
    // Another node may have taken the slot since show, and it must stay there.
    if (director->getNotificationNode() == this)
        director->setNotificationNode(nullptr);
}

bool ProgressOverlay::isShown() const
{
    return isVisible() && Director::getInstance()->getNotificationNode() == this;
}
