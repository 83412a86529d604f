#pragma once

#include "2d/Node.h"
#include "math/Frustum.h"

namespace kite {

class AABB;
class Scene;

// A node that supplies the view-projection matrix a scene is rendered with. The view is the
// inverse of the camera's node-to-world transform, so moving the node moves the view. A camera
// sees the nodes whose camera mask shares a bit with its flag; a scene renders its cameras in
// order of depth.
class Camera : public Node
{
public:
    enum class Type
    {
        PERSPECTIVE = 1,
        ORTHOGRAPHIC = 2
    };

    // The camera whose render pass is under way; null outside Scene::render.
    static Camera* _visitingCamera;
    static const Camera* getVisitingCamera() { return _visitingCamera; }

    // The director's projection at depth 0: how a scene's default camera is made.
    static Camera* create();
    // Field of view in degrees. Depth stays -1.
    static Camera* createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    // A view of zoomX by zoomY points from the origin. Depth stays -1.
    static Camera* createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);
    // The default camera of the running scene; null when no scene runs.
    static Camera* getDefaultCamera();

    // Rebuilds the projection for the director's projection mode and window size.
    bool initDefault();

    Type getType() const { return _cameraType; }
    unsigned short getCameraFlag() const { return _cameraFlag; }
    void setCameraFlag(unsigned short flag) { _cameraFlag = flag; }
    int getDepth() const { return _depth; }
    void setDepth(int depth);

    // Turns the camera, from where it stands, towards the target.
    virtual void lookAt(const Vec3& target, const Vec3& up = Vec3(0.f, 1.f, 0.f));

    const Mat4& getProjectionMatrix() const { return _projection; }
    const Mat4& getViewMatrix() const;
    const Mat4& getViewProjectionMatrix() const;

    // World point to window point in points, Y growing down from the top.
    Vec2 project(const Vec3& src) const;
    // Window point (z: 0 near plane .. 1 far plane) to world point.
    Vec3 unproject(const Vec3& src) const;
    void unproject(const Size& viewport, const Vec3& src, Vec3* dst) const;

    bool isVisibleInFrustum(const AABB& aabb) const;
    // How far in front of the camera the origin of the given model matrix lies.
    float getDepthInView(const Mat4& transform) const;

    void setScene(Scene* scene);

    void onEnter() override;
    void onExit() override;

protected:
    Camera() = default;
    ~Camera() override;

    void setPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    void setOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);

    Scene* _scene = nullptr;
    Mat4 _projection;
    mutable Mat4 _view;
    mutable Mat4 _viewInverse;
    mutable Mat4 _viewProjection;
    Type _cameraType = Type::PERSPECTIVE;
    float _fieldOfView = 0.f;
    float _zoom[2] = {0.f, 0.f};
    float _aspectRatio = 0.f;
    float _nearPlane = 0.f;
    float _farPlane = 0.f;
    mutable bool _viewProjectionDirty = true;
    unsigned short _cameraFlag = 1;
    mutable Frustum _frustum;
    mutable bool _frustumDirty = true;
    int _depth = -1;

    friend class Scene;
};

} // namespace kite
