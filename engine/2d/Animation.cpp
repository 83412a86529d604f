#include "2d/Animation.h"

#include <new>

#include "2d/SpriteFrame.h"
#include "runtime/Director.h"
#include "math/Rect.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace kite {

Animation* Animation::create()
{
    Animation* animation = new (std::nothrow) Animation();
    if (!animation)
        return nullptr;
    animation->init();
    animation->autorelease();
    return animation;
}

Animation* Animation::createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops)
{
    Animation* animation = new (std::nothrow) Animation();
    if (!animation)
        return nullptr;
    animation->initWithSpriteFrames(frames, delay, loops);
    animation->autorelease();
    return animation;
}

Animation* Animation::create(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops)
{
    Animation* animation = new (std::nothrow) Animation();
    if (!animation)
        return nullptr;
    animation->initWithAnimationFrames(frames, delayPerUnit, loops);
    animation->autorelease();
    return animation;
}

bool Animation::init()
{
    _loops = 1;
    _delayPerUnit = 0.0f;
    return true;
}

bool Animation::initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops)
{
    _delayPerUnit = delay;
    _loops = loops;
    for (SpriteFrame* frame : frames)
        addSpriteFrame(frame);
    return true;
}

bool Animation::initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops)
{
    _delayPerUnit = delayPerUnit;
    _loops = loops;
    _frames = frames;
    for (AnimationFrame* frame : frames)
        _totalDelayUnits += frame->getDelayUnits();
    return true;
}

void Animation::addSpriteFrame(SpriteFrame* frame)
{
    AnimationFrame* step = AnimationFrame::create(frame, 1.0f, ValueMap());
    if (!step)
        return;
    _frames.pushBack(step);
    _totalDelayUnits += 1.0f;
}

void Animation::addSpriteFrameWithFile(const std::string& filename)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    // An image that cannot be loaded adds no step.
    if (!texture)
        return;
    const Size size = texture->getContentSize();
    addSpriteFrameWithTexture(texture, Rect(0, 0, size.width, size.height));
}

void Animation::addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect)
{
    addSpriteFrame(SpriteFrame::createWithTexture(texture, rect));
}

Animation* Animation::clone() const
{
    Animation* copy = new (std::nothrow) Animation();
    if (!copy)
        return nullptr;
    copy->initWithAnimationFrames(_frames, _delayPerUnit, _loops);
    copy->setRestoreOriginalFrame(_restoreOriginalFrame);
    copy->autorelease();
    return copy;
}

} // namespace kite
