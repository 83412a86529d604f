/*
 * Builds a self-running scene: build loads the animations, fills a batch with balls and adds the
 * spinner, and update then moves them all each frame. The balls' velocities live in the balls
 * vector beside sprite pointers that the node tree keeps alive.
 */
#include "app/SpriteDemo.h"

#include <new>

#include "2d/Animation.h"
#include "2d/AnimationCache.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/Director.h"

using namespace kite;

Scene* SpriteDemo::createScene()
{
    SpriteDemo* demo = new (std::nothrow) SpriteDemo();
    // Until autorelease is called below, the demo belongs to this function, so a failed build can
    // delete it directly.
    if (!demo || !demo->init() || !demo->build()) {
        delete demo;
        return nullptr;
    }
    demo->autorelease();
    Scene* scene = Scene::create();
    scene->addChild(demo);
    return scene;
}

bool SpriteDemo::build()
{
    // Must come before the lookups below, which stop the build when the ball frame or the
    // animation is absent.
    AnimationCache::getInstance()->addAnimationsWithFile("sprites/anims.plist");
    SpriteFrame* first = SpriteFrameCache::getInstance()->getSpriteFrameByName("ball-0");
    if (!first || !AnimationCache::getInstance()->getAnimation("spin"))
        return false;

    const Size size = getContentSize();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(first->getTexture(), kBalls);
    if (!batch)
        return false;
    addChild(batch);

    // A fixed walk through the window so every run starts from the same picture.
    unsigned int seed = 12345;
    // A linear congruential generator that relies on unsigned wrap-around. It scales the 16 bits
    // above the lowest 8 to 0 through 1: the first draw turns the seed into 3554416254, whose bits
    // give 56342, about 0.86.
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    for (int i = 0; i < kBalls; ++i) {
        Sprite* sprite = Sprite::createWithSpriteFrameName(i % 4 == 0   ? "ball-0"
                                                           : i % 4 == 1 ? "ball-1"
                                                           : i % 4 == 2 ? "ball-2"
                                                                        : "ball-3");
        if (!sprite)
            return false;
        sprite->setPosition(next() * size.width, next() * size.height);
        batch->addChild(sprite);
        // Each velocity component lies between -120 and 120 units per second.
        balls.push_back({sprite, (next() - 0.5f) * 240.0f, (next() - 0.5f) * 240.0f});
    }

    spinner = Sprite::createWithSpriteFrameName("spin-0");
    if (!spinner)
        return false;
    spinner->setScale(3);
    spinner->setPosition(size.width / 2, size.height / 2);
    addChild(spinner, 1);
    // Scheduled last, because update uses the spinner without a null test.
    scheduleUpdate();
    return true;
}

void SpriteDemo::update(float delta)
{
    const Size& size = getContentSize();
    for (Ball& ball : balls) {
        Vec2 p = ball.sprite->getPosition() + Vec2(ball.vx, ball.vy) * delta;
        if (p.x < 0 || p.x > size.width)
            ball.vx = -ball.vx;
        if (p.y < 0 || p.y > size.height)
            ball.vy = -ball.vy;
        ball.sprite->setPosition(p);
    }

    // Until actions can play animations, the spinner steps through its frames here.
    Animation* spin = AnimationCache::getInstance()->getAnimation("spin");
    // Rules out a division by a zero delay and a remainder by zero frames below.
    if (!spin || spin->getFrames().empty() || spin->getDelayPerUnit() <= 0)
        return;
    clock += delta;
    const float step = spin->getDelayPerUnit();
    const ssize_t frames = spin->getFrames().size();
    // Whole steps elapsed, wrapped to the frame count: at 0.95 seconds with a 0.1 second delay and
    // 4 frames, step 9 shows frame 1.
    const ssize_t index = static_cast<ssize_t>(clock / step) % frames;
    spinner->setDisplayFrameWithAnimationName("spin", index);
}
