/*
 * Makes sprite items from image file names or sprite frames. The create overloads fill in empty
 * names and an empty callback, and all loading goes through initWithNormalImage, which passes the
 * resulting sprites to the base class. The frame setters replace one look on an existing item.
 */
#include "2d/MenuItemImage.h"

#include <new>

#include "2d/Sprite.h"

namespace kite {

namespace {

Node* spriteFromFile(const std::string& name)
{
    // An empty name means the look is left out, so it becomes null without a load being tried.
    return name.empty() ? nullptr : Sprite::create(name);
}

} // namespace

MenuItemImage* MenuItemImage::create()
{
    return ktCreate(new (std::nothrow) MenuItemImage(), [](MenuItemImage* item) { return item->init(); });
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage)
{
    return create(normalImage, selectedImage, std::string(), ktMenuCallback());
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage)
{
    return create(normalImage, selectedImage, disabledImage, ktMenuCallback());
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage, const ktMenuCallback& callback)
{
    return ktCreate(new (std::nothrow) MenuItemImage(), [&](MenuItemImage* item) {
        return item->initWithNormalImage(normalImage, selectedImage, disabledImage, callback);
    });
}

bool MenuItemImage::init()
{
    // Gives a valid item with no looks at all; the setters can supply them afterwards.
    return initWithNormalImage(std::string(), std::string(), std::string(), ktMenuCallback());
}

bool MenuItemImage::initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                                        const std::string& disabledImage, const ktMenuCallback& callback)
{
    return initWithNormalSprite(spriteFromFile(normalImage), spriteFromFile(selectedImage),
                                spriteFromFile(disabledImage), callback);
}

void MenuItemImage::setNormalSpriteFrame(SpriteFrame* frame)
{
    // Going through setNormalImage also replaces the old sprite and resizes the item to the new
    // one. The selected and disabled setters leave the size alone.
    setNormalImage(Sprite::createWithSpriteFrame(frame));
}

void MenuItemImage::setSelectedSpriteFrame(SpriteFrame* frame)
{
    setSelectedImage(Sprite::createWithSpriteFrame(frame));
}

void MenuItemImage::setDisabledSpriteFrame(SpriteFrame* frame)
{
    setDisabledImage(Sprite::createWithSpriteFrame(frame));
}

} // namespace kite
