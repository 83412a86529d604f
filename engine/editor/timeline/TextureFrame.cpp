/*
 * Swaps a sprite's image when its key frame is entered, keeping the sprite's blend function.
 * setNode must come first, as it finds the sprite that onEnter works on; for any other node
 * onEnter does nothing.
 */
#include "editor/timeline/TextureFrame.h"

#include "2d/Node.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"

namespace studio::timeline {

TextureFrame* TextureFrame::create()
{
    auto* frame = new TextureFrame();
    frame->autorelease();
    return frame;
}

void TextureFrame::setNode(kite::Node* node)
{
    Frame::setNode(node);
    // Cast once here rather than on each entry; a null node or one that is not a sprite leaves
    // _sprite null.
    _sprite = dynamic_cast<kite::Sprite*>(node);
}

void TextureFrame::onEnter(Frame* nextFrame, int currentFrameIndex)
{
    (void)nextFrame;
    (void)currentFrameIndex;
    if (!_sprite)
        return;
    // A new frame or texture may bring its own blend function; the one the node had stays.
    const kite::BlendFunc blend = _sprite->getBlendFunc();
    // The name is tried as a cached sprite frame first, and only if none is found is it handed to
    // setTexture as a texture name.
    if (kite::SpriteFrame* spriteFrame = kite::SpriteFrameCache::getInstance()->getSpriteFrameByName(_textureName))
        _sprite->setSpriteFrame(spriteFrame);
    else
        _sprite->setTexture(_textureName);
    const kite::BlendFunc now = _sprite->getBlendFunc();
    // Compared first so that the setter runs only when the swap really changed the blend function.
    if (now.src != blend.src || now.dst != blend.dst)
        _sprite->setBlendFunc(blend);
}

Frame* TextureFrame::clone()
{
    TextureFrame* frame = TextureFrame::create();
    frame->setTextureName(_textureName);
    frame->cloneProperty(this);
    return frame;
}

} // namespace studio::timeline
