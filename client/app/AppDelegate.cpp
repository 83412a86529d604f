#include "app/AppDelegate.h"

#include "app/SpriteDemo.h"

#include "2d/Scene.h"
#include "base/Director.h"
#include "base/Types.h"

using namespace kite;

bool AppDelegate::applicationDidFinishLaunching()
{
    Director* director = Director::getInstance();
    director->setAnimationInterval(1.0 / 60);
    director->setClearColor(Color4F(0.08f, 0.12f, 0.2f, 1.0f));
    Scene* demo = SpriteDemo::createScene();
    director->runWithScene(demo ? demo : Scene::create());
    return true;
}

void AppDelegate::applicationDidEnterBackground()
{
    Director::getInstance()->stopAnimation();
}

void AppDelegate::applicationWillEnterForeground()
{
    Director::getInstance()->startAnimation();
}
