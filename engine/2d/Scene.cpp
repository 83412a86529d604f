#include "2d/Scene.h"

#include <new>

namespace kite {

Scene* Scene::create()
{
    Scene* scene = new (std::nothrow) Scene();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

void Scene::render(Renderer* renderer)
{
    (void)renderer;
}

} // namespace kite
