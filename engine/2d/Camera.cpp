/*
 * Builds a projection, combines it with the inverse of the node's world transform, and uses the
 * product to map points and cull boxes. The matrices are refreshed lazily: the projection setters
 * raise two dirty flags, getViewMatrix raises them again when the node has moved, and the
 * view-projection and frustum getters each clear their own. The camera also keeps itself in the
 * camera list of at most one scene, joining on enter or through setScene and leaving on exit or
 * destruction.
 */
#include "2d/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "2d/Scene.h"
#include "runtime/Director.h"
#include "math/AABB.h"
#include "math/Vec4.h"

namespace kite {

Camera* Camera::_visitingCamera = nullptr;

namespace {
constexpr float kRadToDeg = 57.2957802f;
} // namespace

Camera* Camera::create()
{
    return ktCreate(new (std::nothrow) Camera(), [&](Camera* camera) {
        camera->initDefault();
        camera->setDepth(0);
    });
}

Camera* Camera::createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane)
{
    return ktCreate(new (std::nothrow) Camera(),
                    [&](Camera* camera) { camera->setPerspective(fieldOfView, aspectRatio, nearPlane, farPlane); });
}

Camera* Camera::createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane)
{
    return ktCreate(new (std::nothrow) Camera(),
                    [&](Camera* camera) { camera->setOrthographic(zoomX, zoomY, nearPlane, farPlane); });
}

Camera* Camera::getDefaultCamera()
{
    Scene* scene = Director::getInstance()->getRunningScene();
    return scene ? scene->getDefaultCamera() : nullptr;
}

void Camera::setPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane)
{
    _cameraType = Type::PERSPECTIVE;
    _fieldOfView = fieldOfView;
    _aspectRatio = aspectRatio;
    _nearPlane = nearPlane;
    _farPlane = farPlane;
    Mat4::createPerspective(fieldOfView, aspectRatio, nearPlane, farPlane, &_projection);
    // getViewMatrix detects only movement of the node, so a new projection has to mark both cached
    // results stale itself.
    _viewProjectionDirty = true;
    _frustumDirty = true;
}

void Camera::setOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane)
{
    _cameraType = Type::ORTHOGRAPHIC;
    _zoom[0] = zoomX;
    _zoom[1] = zoomY;
    _nearPlane = nearPlane;
    _farPlane = farPlane;
    Mat4::createOrthographicOffCenter(0, zoomX, 0, zoomY, nearPlane, farPlane, &_projection);
    _viewProjectionDirty = true;
    _frustumDirty = true;
}

// A custom projection leaves the matrix, position and rotation as they were; the result is true in
// every mode.
bool Camera::initDefault()
{
    const Size size = _director->getWinSize();
    switch (_director->getProjection()) {
    case Director::Projection::_3D: {
        const float zeye = _director->getZEye();
        // The eye stands zeye in front of the z = 0 plane, so the far plane lies half a window
        // height behind that plane: 320 points for a height of 640.
        setPerspective(60, size.width / size.height, 10, zeye + size.height / 2);
        const Vec3 eye(size.width / 2, size.height / 2, zeye);
        const Vec3 center(size.width / 2, size.height / 2, 0.f);
        setPosition3D(eye);
        lookAt(center, Vec3(0.f, 1.f, 0.f));
        break;
    }
    case Director::Projection::_2D:
        setOrthographic(size.width, size.height, -1024, 1024);
        setPosition3D(Vec3(0.f, 0.f, 0.f));
        // Clears the rotation that an earlier 3D setup or lookAt may have left.
        setRotation3D(Vec3(0.f, 0.f, 0.f));
        break;
    case Director::Projection::CUSTOM:
        break;
    }
    return true;
}

void Camera::setDepth(int depth)
{
    if (depth == _depth)
        return;
    _depth = depth;
    // Without a scene there is nothing to reorder yet; setScene raises the same flag when the
    // camera joins one.
    if (_scene)
        _scene->_cameraOrderDirty = true;
}

void Camera::lookAt(const Vec3& target, const Vec3& up)
{
    Vec3 upAxis = up;
    upAxis.normalize();
    // The camera looks down its negative Z axis, so Z points from the target back to the eye. From
    // (0, 0, 10) towards the origin with Y up, the axes come out as X (1, 0, 0), Y (0, 1, 0) and Z
    // (0, 0, 1), which is no rotation. The target must differ from the position, and up must not
    // be parallel to the line of sight, or the axes have no direction.
    Vec3 zaxis = getPosition3D() - target;
    zaxis.normalize();
    Vec3 xaxis;
    Vec3::cross(upAxis, zaxis, &xaxis);
    xaxis.normalize();
    Vec3 yaxis;
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    Mat4 rotation;
    rotation.m[0] = xaxis.x;
    rotation.m[1] = xaxis.y;
    rotation.m[2] = xaxis.z;
    rotation.m[3] = 0.f;
    rotation.m[4] = yaxis.x;
    rotation.m[5] = yaxis.y;
    rotation.m[6] = yaxis.z;
    rotation.m[7] = 0.f;
    rotation.m[8] = zaxis.x;
    rotation.m[9] = zaxis.y;
    rotation.m[10] = zaxis.z;
    rotation.m[11] = 0.f;

    Quaternion q;
    Quaternion::createFromRotationMatrix(rotation, &q);
    const float rx = std::atan2(2.f * (q.w * q.x + q.y * q.z), 1.f - 2.f * (q.x * q.x + q.y * q.y));
    // Rounding can carry the sine slightly past 1, where asin would return NaN.
    const float ry = std::asin(std::clamp(2.f * (q.w * q.y - q.z * q.x), -1.f, 1.f));
    const float rz = std::atan2(2.f * (q.w * q.z + q.x * q.y), 1.f - 2.f * (q.y * q.y + q.z * q.z));
    setRotation3D(Vec3(rx * kRadToDeg, ry * kRadToDeg, -rz * kRadToDeg));
}

const Mat4& Camera::getViewMatrix() const
{
    const Mat4 viewInverse = getNodeToWorldTransform();
    // Comparing the whole matrix also catches a parent that moved, and spares the inversion while
    // nothing changed.
    if (std::memcmp(viewInverse.m, _viewInverse.m, sizeof(viewInverse.m)) != 0) {
        _viewProjectionDirty = true;
        _frustumDirty = true;
        _viewInverse = viewInverse;
        _view = viewInverse.getInversed();
    }
    return _view;
}

const Mat4& Camera::getViewProjectionMatrix() const
{
    // Called for its side effect: it refreshes _view and may raise the dirty flag tested next.
    getViewMatrix();
    if (_viewProjectionDirty) {
        _viewProjectionDirty = false;
        Mat4::multiply(_projection, _view, &_viewProjection);
    }
    return _viewProjection;
}

Vec2 Camera::project(const Vec3& src) const
{
    const Size size = _director->getWinSize();
    Vec4 clip;
    getViewProjectionMatrix().transformVector(Vec4(src.x, src.y, src.z, 1.f), &clip);
    // Dividing by w gives -1 to 1 on both axes, with Y then flipped: in an 800 by 600 window, (0,
    // 0) lands at (400, 300) and y = 1 at the top, 0.
    return Vec2((clip.x / clip.w + 1.f) * 0.5f * size.width, (1.f - (clip.y / clip.w + 1.f) * 0.5f) * size.height);
}

Vec3 Camera::unproject(const Vec3& src) const
{
    Vec3 dst;
    unproject(_director->getWinSize(), src, &dst);
    return dst;
}

void Camera::unproject(const Size& viewport, const Vec3& src, Vec3* dst) const
{
    // Reverses project: Y is flipped and each coordinate scaled to -1 to 1. With an 800 by 600
    // viewport, (400, 0, 0) becomes (0, 1, -1), the top middle of the near plane.
    Vec4 screen(src.x / viewport.width, (viewport.height - src.y) / viewport.height, src.z, 1.f);
    screen.x = screen.x * 2.f - 1.f;
    screen.y = screen.y * 2.f - 1.f;
    screen.z = screen.z * 2.f - 1.f;
    getViewProjectionMatrix().getInversed().transformVector(&screen);
    // With w at zero the undivided coordinates are returned.
    if (screen.w != 0.f) {
        screen.x /= screen.w;
        screen.y /= screen.w;
        screen.z /= screen.w;
    }
    *dst = Vec3(screen.x, screen.y, screen.z);
}

bool Camera::isVisibleInFrustum(const AABB& aabb) const
{
    // This must come before the flag test, since fetching the matrix is what marks the frustum
    // stale after a move.
    const Mat4& viewProjection = getViewProjectionMatrix();
    if (_frustumDirty) {
        _frustum.initFrustum(viewProjection);
        _frustumDirty = false;
    }
    return !_frustum.isOutOfFrustum(aabb);
}

float Camera::getDepthInView(const Mat4& transform) const
{
    // The view matrix is the inverse of the node-to-world transform, kept up to date lazily.
    const Mat4& v = getViewMatrix();
    // Only the view-space Z of the origin is computed, negated so that points in front are
    // positive: an unrotated camera at z = 10 and an origin at z = 4 give -(4 - 10) = 6.
    return -(v.m[2] * transform.m[12] + v.m[6] * transform.m[13] + v.m[10] * transform.m[14] + v.m[14]);
}

Camera::~Camera()
{
    // A camera given to a scene without being added to it is still in the scene's list.
    setScene(nullptr);
}

// Leaves the old scene's list before joining the new one; null only leaves. Leaving needs no
// reordering, because erasing keeps the others in sequence.
void Camera::setScene(Scene* scene)
{
    if (scene == _scene)
        return;
    if (_scene) {
        auto& cameras = _scene->_cameras;
        cameras.erase(std::remove(cameras.begin(), cameras.end(), this), cameras.end());
        _scene = nullptr;
    }
    if (scene) {
        _scene = scene;
        auto& cameras = scene->_cameras;
        if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) {
            cameras.push_back(this);
            scene->_cameraOrderDirty = true;
        }
    }
}

void Camera::onEnter()
{
    // The nearest scene above, not the root: a scene added under a node of another keeps its
    // cameras to itself, or the running scene would draw its whole tree once more for each.
    if (!_scene) {
        for (Node* above = getParent(); above; above = above->getParent()) {
            if (auto* scene = dynamic_cast<Scene*>(above)) {
                setScene(scene);
                break;
            }
        }
    }
    Node::onEnter();
}

void Camera::onExit()
{
    // Forgetting the scene lets the next onEnter search again from wherever the camera is then
    // attached.
    setScene(nullptr);
    Node::onExit();
}

} // namespace kite
