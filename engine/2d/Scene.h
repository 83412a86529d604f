#pragma once

#include <string>
#include <vector>

#include "2d/Node.h"

namespace kite {

class BaseLight;
class Camera;
class EventCustom;
class EventListenerCustom;
class Renderer;

// Root of a node tree that the director runs. Renders itself once per visible camera, in order of
// camera depth, and rebuilds its default camera when the director's projection changes.
class Scene : public Node
{
public:
    static Scene* create();
    // A scene of the given size; init is not called.
    static Scene* createWithSize(const Size& size);

    std::string getDescription() const override;

    Camera* getDefaultCamera() const { return _defaultCamera; }
    // Cameras that entered this scene, in render order once the scene has rendered.
    const std::vector<Camera*>& getCameras() const { return _cameras; }
    // Lights that entered this scene.
    const std::vector<BaseLight*>& getLights() const { return _lights; }

    // Keeps the default camera as the only child.
    void removeAllChildren() override;
    // The default camera taken away otherwise is forgotten with it.
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // Visits the tree and draws it once per visible camera; the director calls it every frame.
    virtual void render(Renderer* renderer);

    void onProjectionChanged(EventCustom* event);

    bool init() override;

protected:
    Scene();
    ~Scene() override;

    std::vector<Camera*> _cameras;
    Camera* _defaultCamera = nullptr;
    bool _cameraOrderDirty = true;
    EventListenerCustom* _projectionListener = nullptr;
    std::vector<BaseLight*> _lights;

    friend class BaseLight;
    friend class Camera;
};

} // namespace kite
