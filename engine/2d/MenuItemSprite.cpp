/*
 * Shows one of up to three child nodes depending on whether the item is normal, pressed or
 * disabled. The setters pass through replaceImage, which adds the new child and removes the old
 * one, and then updateImagesVisibility picks what is shown. The image pointers refer to children
 * of the item, and onChildDetached clears them when a child leaves by another route.
 */
#include "2d/MenuItemSprite.h"

#include <initializer_list>
#include <new>

#include "2d/ChildChecks.h"

namespace kite {

namespace {

// The image a setter may keep: one that a handler took out again on the way is no image.
Node* stillChild(const Node* item, Node* image)
{
    return image && image->getParent() == item ? image : nullptr;
}

} // namespace

MenuItemSprite* MenuItemSprite::create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite)
{
    return create(normalSprite, selectedSprite, disabledSprite, ktMenuCallback());
}

MenuItemSprite* MenuItemSprite::create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                       const ktMenuCallback& callback)
{
    return ktCreate(new (std::nothrow) MenuItemSprite(), [&](MenuItemSprite* item) {
        return item->initWithNormalSprite(normalSprite, selectedSprite, disabledSprite, callback);
    });
}

bool MenuItemSprite::initWithNormalSprite(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                          const ktMenuCallback& callback)
{
    // An image held elsewhere fails the item before it holds any of them.
    for (Node* image : {normalSprite, selectedSprite, disabledSprite})
        if (image && !acceptsChild(this, image, "MenuItemSprite::initWithNormalSprite"))
            return false;
    // Must come before the setters, because updateImagesVisibility reads _enabled. Were it still
    // false, an item with a disabled image would start out showing that one.
    initWithCallback(callback);
    setNormalImage(normalSprite);
    setSelectedImage(selectedSprite);
    setDisabledImage(disabledSprite);
    if (_normalImage)
        setContentSize(_normalImage->getContentSize());
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

bool MenuItemSprite::replaceImage(Node* old, Node* image, int tag, const char* call)
{
    // Refused before anything changes: the old image stays.
    if (image && !keepsOrAcceptsChild(this, image, call))
        return false;
    // An image already held in another role is not added a second time and keeps the tag it has.
    if (image && image->getParent() != this) {
        addChild(image, 0, tag);
        image->setAnchorPoint(Vec2::ZERO);
    }
    // One node can serve two roles, for example as both the selected and the disabled image.
    // Replacing it in one role then counts 2 uses and leaves it a child for the other.
    const int uses = (old == _normalImage) + (old == _selectedImage) + (old == _disabledImage);
    if (old && old != image && uses < 2)
        removeChild(old, true);
    return true;
}

void MenuItemSprite::setNormalImage(Node* image)
{
    if (image == _normalImage)
        return;
    if (!replaceImage(_normalImage, image, NORMAL_TAG, "MenuItemSprite::setNormalImage"))
        return;
    // Checked again after replaceImage, since adding or removing children can run handlers that
    // take the image out.
    _normalImage = stillChild(this, image);
    // Without a normal image the item keeps the size it had.
    if (_normalImage)
        setContentSize(_normalImage->getContentSize());
    updateImagesVisibility();
}

void MenuItemSprite::setSelectedImage(Node* image)
{
    // The node already used as the normal image is ignored here, and the previous selected image
    // stays.
    if (image == _normalImage || image == _selectedImage)
        return;
    if (!replaceImage(_selectedImage, image, SELECTED_TAG, "MenuItemSprite::setSelectedImage"))
        return;
    _selectedImage = stillChild(this, image);
    updateImagesVisibility();
}

void MenuItemSprite::setDisabledImage(Node* image)
{
    if (image == _normalImage || image == _disabledImage)
        return;
    if (!replaceImage(_disabledImage, image, DISABLED_TAG, "MenuItemSprite::setDisabledImage"))
        return;
    _disabledImage = stillChild(this, image);
    updateImagesVisibility();
}

void MenuItemSprite::updateImagesVisibility()
{
    // A disabled item without a disabled image goes on showing its normal one.
    if (_enabled || !_disabledImage) {
        if (_normalImage)
            _normalImage->setVisible(true);
        if (_selectedImage)
            _selectedImage->setVisible(false);
        if (_disabledImage)
            _disabledImage->setVisible(false);
    } else {
        if (_normalImage)
            _normalImage->setVisible(false);
        if (_selectedImage)
            _selectedImage->setVisible(false);
        // Shown last on purpose: if the same node is also the selected image, the line that hides
        // that one has already run.
        _disabledImage->setVisible(true);
    }
}

void MenuItemSprite::selected()
{
    MenuItem::selected();
    if (!_normalImage)
        return;
    // Hidden before the selected image is shown, so a node used for both ends up visible.
    if (_disabledImage)
        _disabledImage->setVisible(false);
    if (_selectedImage) {
        _normalImage->setVisible(false);
        _selectedImage->setVisible(true);
    } else {
        _normalImage->setVisible(true);
    }
}

void MenuItemSprite::unselected()
{
    MenuItem::unselected();
    if (!_normalImage)
        return;
    _normalImage->setVisible(true);
    if (_selectedImage)
        _selectedImage->setVisible(false);
    if (_disabledImage)
        _disabledImage->setVisible(false);
}

void MenuItemSprite::setEnabled(bool enabled)
{
    // An unchanged value returns early, so a pressed item that is enabled again keeps its pressed
    // look.
    if (_enabled == enabled)
        return;
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

void MenuItemSprite::onChildDetached(Node* child)
{
    MenuItem::onChildDetached(child);
    // Each pointer is tested separately because a single node may fill more than one role.
    if (child == _normalImage)
        _normalImage = nullptr;
    if (child == _selectedImage)
        _selectedImage = nullptr;
    if (child == _disabledImage)
        _disabledImage = nullptr;
}

} // namespace kite
