/*
 * Builds a frame list together with the sum of its delay units, from which the duration is worked
 * out. Sprite frames, image files and texture areas end up in addSpriteFrame, which gives each a
 * weight of one unit; lists of ready AnimationFrames bring their own weights. The list also
 * carries a mark that a running Animate compares to notice a replacement.
 */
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
    return ktCreate(new (std::nothrow) Animation(), [&](Animation* animation) { animation->init(); });
}

Animation* Animation::createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops)
{
    return ktCreate(new (std::nothrow) Animation(),
                    [&](Animation* animation) { animation->initWithSpriteFrames(frames, delay, loops); });
}

Animation* Animation::create(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops)
{
    return ktCreate(new (std::nothrow) Animation(),
                    [&](Animation* animation) { animation->initWithAnimationFrames(frames, delayPerUnit, loops); });
}

// Sets one loop, where the field default of 0 would give an Animate a duration of zero.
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

unsigned Animation::nextFramesMark()
{
    static unsigned count = 0;
    return ++count;
}

// Units are added onto the running total, so this expects a fresh animation. Units 1, 2, 1 with
// 0.5 seconds per unit give a duration of 2 seconds.
bool Animation::initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops)
{
    _delayPerUnit = delayPerUnit;
    _loops = loops;
    _frames = frames;
    _framesMark = nextFramesMark();
    for (AnimationFrame* frame : frames)
        _totalDelayUnits += frame->getDelayUnits();
    return true;
}

void Animation::setFrames(const Vector<AnimationFrame*>& frames)
{
    _frames = frames;
    _framesMark = nextFramesMark();
}

// Appending keeps the mark: the list is not replaced, and Animate::update reads it by index.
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

// The copy gets the same frame list, not clones of its frames, but a mark of its own.
Animation* Animation::clone() const
{
    return ktCreate(new (std::nothrow) Animation(), [&](Animation* copy) {
        copy->initWithAnimationFrames(_frames, _delayPerUnit, _loops);
        copy->setRestoreOriginalFrame(_restoreOriginalFrame);
    });
}

} // namespace kite
