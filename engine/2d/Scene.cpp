/*
 * Draws a node tree once per visible camera. Cameras gather in a list of plain pointers that keeps
 * none of them alive; render sorts it when the order flag is set, then visits the tree and flushes
 * the renderer for each camera in turn. The default camera is an ordinary child, so the removal
 * methods keep its pointer in step with the child list.
 */
#include "2d/Scene.h"

#include <algorithm>
#include <new>

#include "2d/Camera.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "base/EventListenerCustom.h"
#include "base/StringUtils.h"
#include "renderer/Renderer.h"

namespace kite {

Scene::Scene()
{
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));

    _defaultCamera = Camera::create();
    if (_defaultCamera)
        addChild(_defaultCamera);

    // The node took its dispatcher from the director.
    _projectionListener = _eventDispatcher->addCustomEventListener(
        Director::EVENT_PROJECTION_CHANGED, [this](EventCustom* event) { onProjectionChanged(event); });
    if (_projectionListener)
        _projectionListener->retain();
}

Scene::~Scene()
{
    // The listener's lambda captures this, so it has to leave the dispatcher before the scene is
    // gone. The release pairs with the retain in the constructor.
    if (_projectionListener) {
        _eventDispatcher->removeEventListener(_projectionListener);
        _projectionListener->release();
    }
    // Cameras kept alive elsewhere must not point at a dead scene.
    for (Camera* camera : _cameras)
        camera->_scene = nullptr;
}

Scene* Scene::create()
{
    return ktCreate(new (std::nothrow) Scene(), [&](Scene* scene) { return scene->init(); });
}

Scene* Scene::createWithSize(const Size& size)
{
    return ktCreate(new (std::nothrow) Scene(), [&](Scene* scene) { scene->setContentSize(size); });
}

bool Scene::init()
{
    setContentSize(_director->getWinSize());
    return true;
}

std::string Scene::getDescription() const
{
    return StringUtils::format("<Scene | tag = %d>", _tag);
}

void Scene::onProjectionChanged(EventCustom* event)
{
    (void)event;
    if (_defaultCamera)
        _defaultCamera->initDefault();
}

void Scene::removeAllChildren()
{
    // A child's handlers may let this scene go during the removal.
    const Hold hold(this);
    Camera* camera = _defaultCamera;
    // The removal takes this camera out too, so the extra reference carries it over until it is a
    // child again.
    if (camera)
        camera->retain();
    Node::removeAllChildren();
    if (camera) {
        addChild(camera);
        _defaultCamera = camera;
        camera->release();
    }
}

void Scene::removeChild(Node* child, bool cleanup)
{
    // Forgotten before the removal, which may free the camera: the scene holds no reference of its
    // own for this pointer.
    if (child && child == _defaultCamera)
        _defaultCamera = nullptr;
    Node::removeChild(child, cleanup);
}

void Scene::removeAllChildrenWithCleanup(bool cleanup)
{
    _defaultCamera = nullptr;
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Scene::render(Renderer* renderer)
{
    Director* director = Director::getInstance();
    const Mat4 transform = getNodeToParentTransform();

    if (_cameraOrderDirty) {
        // Stable, so cameras of equal depth keep their places: depths 1, 0, 1 become 0, then the
        // two 1s in their old order.
        std::stable_sort(_cameras.begin(), _cameras.end(),
                         [](const Camera* a, const Camera* b) { return a->getDepth() < b->getDepth(); });
        _cameraOrderDirty = false;
    }

    // By index: a camera entering during a visit joins the list.
    for (size_t i = 0; i < _cameras.size(); ++i) {
        Camera* camera = _cameras[i];
        if (!camera->isVisible())
            continue;
        // A handler run by the visit may remove the camera: it lasts until its pass is drawn.
        camera->retain();
        Camera::_visitingCamera = camera;
        director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, camera->getViewProjectionMatrix());
        visit(renderer, transform, 0);
        // Flushed inside the loop, while this camera's matrix is still on the projection stack and
        // _visitingCamera still names it.
        renderer->render();
        director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        Camera::_visitingCamera = nullptr;
        camera->release();
    }
}

} // namespace kite
